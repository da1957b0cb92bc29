// The ncurses terminal: the graphics screen on the terminal's alternate
// screen, the text screen on its normal screen (so the farewell stays), keys
// read as raw bytes and parsed by TerminalInputParser.

#include "platform/terminal/terminal_platform.hpp"
#include "platform/system_clock.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <langinfo.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include <curses.h>
#include <term.h>

#include "platform/audio/tone_player.hpp"
#include "platform/ending_signals.hpp"
#include "platform/terminal/terminal_cells.hpp"
#include "platform/terminal/terminal_input_parser.hpp"
#include "platform/terminal/terminal_signals.hpp"

namespace rundomat {
namespace {

std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

void WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

timespec ToTimespec(double seconds) {
  seconds = std::max(seconds, 0.0);
  timespec t{};
  t.tv_sec = static_cast<time_t>(seconds);
  t.tv_nsec = static_cast<long>((seconds - static_cast<double>(t.tv_sec)) * 1e9);
  return t;
}

// ncursesw draws Unicode only under a UTF-8 character type; a terminal today
// is one even where the locale says otherwise. Only LC_CTYPE: numbers must
// keep their decimal point.
void ChooseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

constexpr const char* kTooFewFiles = "the terminal display needs more open files than the limit allows (ulimit -n)";

// ncurses says nothing of why it failed; a start that reached the limit of
// open files must not blame the terminal.
bool OutOfFiles() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) close(fd);
  return fd < 0 && errno == EMFILE;
}

class TerminalPlatform final : public Platform {
 public:
  bool Start(std::string& error);
  ~TerminalPlatform() override;

  void Present(const ScreenFrame& frame) override;
  void WaitInput(std::chrono::nanoseconds timeout, std::vector<InputEvent>& events) override;
  double MonotonicSeconds() override;
  LocalTime LocalNow() override;
  void StartTone(int frequency, double seconds) override { tones_.Start(frequency, seconds); }
  void Beep() override { beep(); }
  void ShowLights(std::uint8_t) override {}  // a terminal has no lights
  std::uint8_t LockBitsAtStart() override { return 0; }
  bool InputRedirected() override { return !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO); }
  [[noreturn]] void Exit(int status, std::string_view message) override;
  void KeepReport(std::string_view line) override;

 private:
  void TakeKeyboard();
  void InitColours();
  std::string LeaveSequence() const;
  void Restore();
  // Draws the cells in `changed`, or all of them when it is null.
  void Draw(const std::vector<int>* changed);
  void SwitchScreen(ScreenMode mode);
  bool TooSmall() const;
  void ShowTooSmall();
  void Put(int index);
  void Resize();
  void Suspend();
  void HandleSignals(std::vector<InputEvent>& events);
  void ReadKeys(bool ready, std::vector<InputEvent>& events);

  SCREEN* screen_ = nullptr;
  int pipe_[2] = {-1, -1};
  bool restored_ = false;
  termios shellModes_{}, progModes_{};
  std::string enterAlternate_, leaveAlternate_;
  bool onAlternate_ = false;
  bool brightByBold_ = false;  // eight-colour terminals show 8-15 as bold
  bool inputClosed_ = false;
  TerminalInputParser parser_;
  TonePlayer tones_;
  // The cells of the last frame presented, and what the terminal shows.
  TerminalGrid grid_;
  std::optional<ScreenMode> shownMode_;
  bool showingMessage_ = false;
  const std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
};

bool TerminalPlatform::Start(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "the terminal display needs standard input and output on a terminal";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "the terminal display needs TERM to name the terminal type";
    return false;
  }
  int errorCode = 0;
  if (setupterm(term, STDOUT_FILENO, &errorCode) != OK) {
    error = "the terminal type TERM=" + std::string(term) + " is not in the terminal database";
    return false;
  }
  const bool addressable = !Capability("cup").empty();
  del_curterm(cur_term);
  if (!addressable) {
    error = "the terminal type TERM=" + std::string(term) + " cannot place the cursor";
    return false;
  }
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = errno == EMFILE ? kTooFewFiles : std::string("no pipe for the signals: ") + std::strerror(errno);
    return false;
  }
  tcgetattr(STDIN_FILENO, &shellModes_);
  ChooseUtf8Locale();
  // Our handlers stand before ncurses starts, so it installs none of its own.
  CatchTerminalSignals(pipe_[1]);
  IgnoreWriteSignals();
  errno = 0;
  screen_ = newterm(term, stdout, stdin);
  if (screen_ == nullptr) {
    const bool outOfMemory = errno == ENOMEM;
    error = outOfMemory    ? "not enough memory"
            : OutOfFiles() ? kTooFewFiles
                           : "ncurses cannot drive the terminal TERM=" + std::string(term);
    return false;
  }
  // The switch between the screens is ours: ncurses enters the alternate
  // screen here and would leave it in endwin, which we therefore never call.
  enterAlternate_ = Capability("smcup");
  leaveAlternate_ = Capability("rmcup");
  onAlternate_ = !enterAlternate_.empty();
  TakeKeyboard();
  // The keys are ours to read: without this every refresh would poll standard
  // input twice to cut its drawing short for a key.
  typeahead(-1);
  InitColours();
  curs_set(0);
  refresh();  // out with what ncurses has to say first, before our own writes
  ArmCrashRestore(shellModes_, LeaveSequence());
  CatchCrashSignals();
  Resize();
  return true;
}

TerminalPlatform::~TerminalPlatform() {
  Restore();
  ReleaseTerminalSignals();
  if (screen_ != nullptr) delscreen(screen_);
  for (int fd : pipe_) {
    if (fd >= 0) close(fd);
  }
}

// Keys arrive byte by byte and unchanged: Ctrl+C as a character, Ctrl+S and
// Ctrl+Q too. Ctrl+Z still stops the program through the terminal.
void TerminalPlatform::TakeKeyboard() {
  cbreak();
  noecho();
  nonl();
  termios modes{};
  tcgetattr(STDIN_FILENO, &modes);
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  modes.c_lflag |= ISIG;
  modes.c_cc[VINTR] = _POSIX_VDISABLE;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  SetModes(modes);
  progModes_ = modes;
}

void TerminalPlatform::InitColours() {
  if (!has_colors()) return;
  start_color();
  brightByBold_ = COLORS < 16;
  for (int colour = 0; colour < 16; ++colour) {
    const int ansi = brightByBold_ ? AnsiColour(colour) & 7 : AnsiColour(colour);
    init_pair(static_cast<short>(colour + 1), static_cast<short>(ansi), COLOR_BLACK);
  }
  bkgdset(COLOR_PAIR(1) | ' ');
}

// What gives the terminal back: plain colours, a visible cursor, the normal
// screen, and on it the cursor below our rows.
std::string TerminalPlatform::LeaveSequence() const {
  std::string leave = Capability("sgr0") + Capability("cnorm");
  if (onAlternate_) {
    leave += leaveAlternate_;
  } else if (grid_.mode()) {
    leave += tiparm(tigetstr("cup"), grid_.rows() - 1, 0);
    leave += "\r\n";
  }
  return leave;
}

// Back to the terminal the program found: its modes, its normal screen, and
// on the text screen the cursor below the text.
void TerminalPlatform::Restore() {
  if (restored_ || screen_ == nullptr) return;
  restored_ = true;
  DisarmCrashRestore();
  WriteAll(LeaveSequence());
  SetModes(shellModes_);
  ReleaseTerminalSignals();
}

void TerminalPlatform::Exit(int status, std::string_view message) {
  Restore();
  if (!message.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::exit(status);
}

void TerminalPlatform::KeepReport(std::string_view line) { KeepCrashReport(line); }

void TerminalPlatform::Present(const ScreenFrame& frame) {
  const std::vector<int>& changed = grid_.Update(frame);
  Draw(&changed);
}

// Written past ncurses, whose output is flushed after every drawing.
void TerminalPlatform::SwitchScreen(ScreenMode mode) {
  const bool wantAlternate = mode == ScreenMode::Graphics && !enterAlternate_.empty();
  if (wantAlternate == onAlternate_) return;
  WriteAll(wantAlternate ? enterAlternate_ : leaveAlternate_);
  onAlternate_ = wantAlternate;
  ArmCrashRestore(shellModes_, LeaveSequence());
}

bool TerminalPlatform::TooSmall() const { return COLS < kColumns || LINES < grid_.rows(); }

void TerminalPlatform::ShowTooSmall() {
  erase();
  const std::string message = "The terminal is " + std::to_string(COLS) + "x" + std::to_string(LINES) +
                              ", too small: rundomat needs " + std::to_string(kColumns) + "x" +
                              std::to_string(grid_.rows()) + ".";
  const auto width = static_cast<std::size_t>(std::max(COLS, 1));
  attrset(COLOR_PAIR(16) | (brightByBold_ ? A_BOLD : A_NORMAL));
  for (std::size_t at = 0, row = 0; at < message.size() && row < static_cast<std::size_t>(LINES); at += width, ++row) {
    mvaddnstr(static_cast<int>(row), 0, message.c_str() + at, static_cast<int>(width));
  }
  attrset(A_NORMAL);
}

void TerminalPlatform::Put(int index) {
  const TerminalCell& cell = grid_.at(index);
  const wchar_t text[2] = {static_cast<wchar_t>(cell.ch), L'\0'};
  const attr_t bold = brightByBold_ && cell.colour >= 8 ? A_BOLD : A_NORMAL;
  cchar_t c{};
  setcchar(&c, text, bold, static_cast<short>(cell.colour + 1), nullptr);
  mvadd_wch(index / kColumns, index % kColumns, &c);
}

void TerminalPlatform::Draw(const std::vector<int>* changed) {
  const std::optional<ScreenMode> mode = grid_.mode();
  if (!mode) return;
  bool full = changed == nullptr || shownMode_ != mode;
  shownMode_ = mode;
  SwitchScreen(*mode);
  if (TooSmall()) {
    ShowTooSmall();
    showingMessage_ = true;
  } else {
    if (showingMessage_) full = true;
    showingMessage_ = false;
    if (full) {
      erase();
      for (int index = 0; index < grid_.rows() * kColumns; ++index) Put(index);
    } else {
      for (int index : *changed) Put(index);
    }
  }
  if (full) clearok(curscr, TRUE);
  refresh();
}

void TerminalPlatform::Resize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  Draw(nullptr);
}

// Ctrl+Z: the shell gets its terminal back while we are stopped.
void TerminalPlatform::Suspend() {
  WriteAll(LeaveSequence());
  SetModes(shellModes_);
  StopUntilContinued();
  SetModes(progModes_);
  if (onAlternate_) WriteAll(enterAlternate_);
  WriteAll(Capability("civis"));
  Resize();
}

// The handled signals write one byte each into the self-pipe.
void TerminalPlatform::HandleSignals(std::vector<InputEvent>& events) {
  unsigned char signals[64];
  ssize_t n = 0;
  do {
    n = read(pipe_[0], signals, sizeof signals);
    for (ssize_t i = 0; i < n; ++i) {
      switch (signals[i]) {
        case SIGWINCH: Resize(); break;
        case SIGTSTP: Suspend(); break;
        case SIGCONT: Draw(nullptr); break;
        default: events.push_back(InputEvent::Terminated(static_cast<std::uint8_t>(128 + signals[i])));
      }
    }
  } while (n == static_cast<ssize_t>(sizeof signals));
}

// Reads standard input when `ready`; the parser also hears that time went by,
// so a lone Esc counts once its wait is over.
void TerminalPlatform::ReadKeys(bool ready, std::vector<InputEvent>& events) {
  char buffer[4096];
  std::string_view bytes;
  if (ready) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      bytes = {buffer, static_cast<std::size_t>(n)};
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // The terminal is gone, as after a hang-up.
      inputClosed_ = true;
      events.push_back(InputEvent::Terminated(128 + SIGHUP));
    }
  }
  if (bytes.empty() && !parser_.Deadline()) return;
  TerminalInputParser::Keys keys = parser_.Feed(bytes, MonotonicSeconds());
  events.insert(events.end(), keys.events.begin(), keys.events.end());
  for (int i = 0; i < keys.refused; ++i) Beep();
}

// One ppoll on the self-pipe and the keyboard per wait; only what it finds
// ready is read. The running race waits here about a hundred times a second,
// each time until the clock's next hundredth or a key; stop mode once a
// second, until the time of day turns; the questions until a key.
void TerminalPlatform::WaitInput(std::chrono::nanoseconds timeout, std::vector<InputEvent>& events) {
  const double end = MonotonicSeconds() + std::chrono::duration<double>(timeout).count();
  for (;;) {
    const double wake = std::min(end, parser_.Deadline().value_or(end));
    // A closed keyboard stays out: its hang-up would wake every wait at once.
    pollfd fds[2] = {{pipe_[0], POLLIN, 0}, {inputClosed_ ? -1 : STDIN_FILENO, POLLIN, 0}};
    const timespec wait = ToTimespec(wake - MonotonicSeconds());
    const int ready = ppoll(fds, 2, &wait, nullptr);
    if (ready < 0 && errno == EINTR) continue;  // a signal: its byte is in the pipe now
    if (ready > 0 && fds[0].revents != 0) HandleSignals(events);
    ReadKeys(ready > 0 && fds[1].revents != 0, events);
    if (!events.empty()) return;
    if (ready == 0 && wake >= end) return;
    if (MonotonicSeconds() >= end) return;
  }
}

double TerminalPlatform::MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count();
}

LocalTime TerminalPlatform::LocalNow() { return SystemLocalNow(); }

}  // namespace

std::unique_ptr<Platform> OpenTerminalPlatform(std::string& error) {
  auto platform = std::make_unique<TerminalPlatform>();
  if (!platform->Start(error)) return nullptr;
  return platform;
}

}  // namespace rundomat
