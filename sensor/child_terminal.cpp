#include "sensor/child_terminal.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rundomat::sensor {
namespace {

constexpr int kSignalStatusBase = 128;

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = write(fd, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;  // a terminal that hung up takes nothing more
    data += done;
    size -= static_cast<std::size_t>(done);
  }
}

// The shell's form of a process's end: its status, or 128 + the signal.
int ShellStatus(int status) {
  if (WIFSIGNALED(status)) return kSignalStatusBase + WTERMSIG(status);
  return WEXITSTATUS(status);
}

[[noreturn]] void RunChild(const std::vector<std::string>& argv, int master, int slave, int reportFd) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // An ignored signal stays ignored across exec; the program gets them as
  // in the operator's terminal.
  std::signal(SIGPIPE, SIG_DFL);
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  // Its errors go where the bridge's go when those are not on the terminal.
  if (isatty(STDERR_FILENO)) dup2(slave, STDERR_FILENO);
  if (slave > STDERR_FILENO) close(slave);
  close(master);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  const int error = errno;
  WriteAll(reportFd, reinterpret_cast<const char*>(&error), sizeof error);
  _exit(127);
}

}  // namespace

std::unique_ptr<ChildTerminal> ChildTerminal::Start(const std::vector<std::string>& argv, std::string& error) {
  std::optional<termios> modes;
  termios current{};
  if (tcgetattr(STDIN_FILENO, &current) == 0) modes = current;
  winsize size{};
  const bool sized = ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0 || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0;

  // The program's terminal starts in the modes the operator's has.
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, modes ? &*modes : nullptr, sized ? &size : nullptr) != 0) {
    error = std::string("kein Pseudoterminal frei: ") + std::strerror(errno);
    return nullptr;
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  // The child tells through this pipe why its exec failed; a successful
  // exec closes it.
  int report[2] = {-1, -1};
  const pid_t child = pipe2(report, O_CLOEXEC) == 0 ? fork() : -1;
  if (child < 0) {
    error = std::string("kein Prozess möglich: ") + std::strerror(errno);
    for (const int fd : {master, slave, report[0], report[1]}) {
      if (fd >= 0) close(fd);
    }
    return nullptr;
  }
  if (child == 0) RunChild(argv, master, slave, report[1]);
  close(slave);
  close(report[1]);
  int execError = 0;
  ssize_t got;
  do {
    got = read(report[0], &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == sizeof execError) {
    waitpid(child, nullptr, 0);
    close(master);
    error = argv[0] + " lässt sich nicht starten: " + std::strerror(execError);
    return nullptr;
  }
  auto terminal = std::unique_ptr<ChildTerminal>(new ChildTerminal(master, child, modes));
  if (modes) {
    termios raw = *modes;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  }
  return terminal;
}

ChildTerminal::ChildTerminal(int master, pid_t child, std::optional<termios> operatorModes)
    : master_(master), child_(child), operatorModes_(operatorModes) {}

ChildTerminal::~ChildTerminal() {
  GiveTerminalBack();
  close(master_);
}

void ChildTerminal::GiveTerminalBack() {
  if (operatorModes_) tcsetattr(STDIN_FILENO, TCSADRAIN, &*operatorModes_);
  operatorModes_.reset();
}

void ChildTerminal::TypeLapKey(char key) { WriteAll(master_, &key, 1); }

void ChildTerminal::Watch(std::vector<pollfd>& fds) {
  if (readInput_) fds.push_back({STDIN_FILENO, POLLIN, 0});
  if (readOutput_) fds.push_back({master_, POLLIN, 0});
}

std::optional<int> ChildTerminal::Serve(const std::vector<pollfd>& fds) {
  for (const pollfd& p : fds) {
    if (p.revents == 0) continue;
    if (p.fd == STDIN_FILENO) PassInput();
    if (p.fd == master_) PassOutput();
  }
  return std::nullopt;
}

void ChildTerminal::PassInput() {
  char buffer[4096];
  const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
  if (got > 0) {
    WriteAll(master_, buffer, static_cast<std::size_t>(got));
  } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
    readInput_ = false;  // the keyboard is gone; the sensor's keys still go in
  }
}

void ChildTerminal::PassOutput() {
  char buffer[16384];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got > 0) {
    WriteAll(STDOUT_FILENO, buffer, static_cast<std::size_t>(got));
  } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
    readOutput_ = false;  // EIO: every holder of the program's terminal closed it
  }
}

void ChildTerminal::CopySize() const {
  winsize size{};
  if (ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0 || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel tells the program by SIGWINCH
  }
}

std::optional<int> ChildTerminal::Reap() {
  int status = 0;
  if (waitpid(child_, &status, WNOHANG) != child_) return std::nullopt;
  // What it wrote last, then the terminal as the operator had it.
  const int flags = fcntl(master_, F_GETFL);
  fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  while (readOutput_) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    PassOutput();
  }
  GiveTerminalBack();
  return ShellStatus(status);
}

std::optional<int> ChildTerminal::OnSignal(int number) {
  switch (number) {
    case SIGCHLD: return Reap();
    case SIGWINCH: CopySize(); return std::nullopt;
    default:
      // The program decides how it ends; the bridge ends with its status.
      kill(child_, number);
      return std::nullopt;
  }
}

}  // namespace rundomat::sensor
