#include "platform/terminal/terminal_signals.hpp"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/ending_signals.hpp"
#include "platform/kept_line.hpp"

namespace rundomat {
namespace {

// Besides the ending signals: the terminal's own.
constexpr int kTerminalSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

// A signal handler reaches nothing but these. The handled signals only write
// their number into the self-pipe; the platform's wait does the work.
volatile std::sig_atomic_t gSignalPipe = -1;
// What a crash must still undo, prepared while the terminal is ours.
struct CrashRestore {
  volatile std::sig_atomic_t armed = 0;
  termios shellModes{};
  char leave[128]{};
  std::size_t leaveLength = 0;
  KeptLine report;  // the error report's line, once there is one
};
CrashRestore gCrashRestore;

void OnSignal(int signal) {
  const int savedErrno = errno;
  const auto number = static_cast<unsigned char>(signal);
  if (gSignalPipe >= 0) [[maybe_unused]]
    const auto written = write(gSignalPipe, &number, 1);
  errno = savedErrno;
}

// Runs once (SA_RESETHAND). The signal is raised again, so that its default
// ends the process when the handler returns also when it was sent from
// outside: a real fault would strike again, a kill would not.
void OnFatalSignal(int signal) {
  if (gCrashRestore.armed) {
    tcsetattr(STDIN_FILENO, TCSANOW, &gCrashRestore.shellModes);
    [[maybe_unused]] const auto left = write(STDOUT_FILENO, gCrashRestore.leave, gCrashRestore.leaveLength);
    [[maybe_unused]] const auto said = write(STDERR_FILENO, gCrashRestore.report.text, gCrashRestore.report.length);
  }
  raise(signal);
}

void Catch(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchTerminalSignals(int pipeWriteEnd) {
  gSignalPipe = pipeWriteEnd;
  for (int signal : EndingSignals()) Catch(signal, OnSignal, SA_RESTART);
  for (int signal : kTerminalSignals) Catch(signal, OnSignal, SA_RESTART);
}

void ArmCrashRestore(const termios& shellModes, std::string_view leave) {
  leave = leave.substr(0, std::min(leave.size(), sizeof gCrashRestore.leave));
  std::memcpy(gCrashRestore.leave, leave.data(), leave.size());
  gCrashRestore.leaveLength = leave.size();
  gCrashRestore.shellModes = shellModes;
  gCrashRestore.armed = 1;
}

void DisarmCrashRestore() { gCrashRestore.armed = 0; }

void CatchCrashSignals() {
  for (int signal : kCrashSignals) Catch(signal, OnFatalSignal, SA_RESETHAND);
}

void KeepCrashReport(std::string_view line) { gCrashRestore.report.Keep(line); }

void ReleaseTerminalSignals() {
  if (gSignalPipe < 0) return;
  for (int signal : EndingSignals()) Catch(signal, SIG_DFL, 0);
  for (int signal : kTerminalSignals) Catch(signal, SIG_DFL, 0);
  for (int signal : kCrashSignals) Catch(signal, SIG_DFL, 0);
  gSignalPipe = -1;
}

void SetModes(const termios& modes) {
  sigset_t ttou, saved;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &saved);
  while (tcsetattr(STDIN_FILENO, TCSADRAIN, &modes) != 0 && errno == EINTR) {
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

void StopUntilContinued() {
  Catch(SIGTSTP, SIG_DFL, 0);
  raise(SIGTSTP);
  Catch(SIGTSTP, OnSignal, SA_RESTART);
}

}  // namespace rundomat
