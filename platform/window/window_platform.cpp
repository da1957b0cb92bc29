#include "platform/window/window_platform.hpp"
#include "platform/system_clock.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/audio/tone_player.hpp"
#include "platform/ending_signals.hpp"
#include "platform/quiet_stderr.hpp"
#include "platform/window/bare_full_screen.hpp"
#include "platform/window/display_connection.hpp"
#include "platform/window/signal_watcher.hpp"
#include "platform/window/window_input.hpp"
#include "platform/window/window_layout.hpp"
#include "platform/window/window_picture.hpp"
#include "platform/window/x11_lights.hpp"

namespace rundomat {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBeepFrequency = 800;
constexpr double kBeepSeconds = 0.1;
constexpr std::chrono::seconds kConnectLimit{5};

class WindowPlatform : public Platform {
 public:
  explicit WindowPlatform(sigset_t previousMask) : previousMask_(previousMask) {}
  ~WindowPlatform() override { Close(); }

  bool Open(std::string& error) {
    const int scale = StartScale();
    window_ = SDL_CreateWindow("rundomat", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kPixelWidth * scale,
                               kPixelHeight * scale, SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) return Failed(error, "the window cannot be opened");
    if (SDL_GetWindowSurface(window_) == nullptr) return Failed(error, "the window cannot be drawn");
    picture_.emplace(window_);

    signalEvent_ = SDL_RegisterEvents(1);
    if (signalEvent_ != static_cast<Uint32>(-1)) watcher_.emplace(signalEvent_);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
      lights_.emplace(info.info.x11.display);
      if (!BareFullScreen::WindowManagerRuns(info.info.x11.display)) {
        bareFullScreen_.emplace(info.info.x11.display, info.info.x11.window);
      }
    }
    lockBitsAtStart_ = ReadLockBits();
    tones_.emplace();
    SDL_StartTextInput();
    // Each X event first, for the modifiers of a key's own moment.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    picture_->Redraw();
    return true;
  }

  void Present(const ScreenFrame& frame) override { picture_->Show(frame); }

  void WaitInput(std::chrono::nanoseconds timeout, std::vector<InputEvent>& events) override {
    // A day is "for ever" here and keeps the deadline and SDL's int in range.
    const auto deadline = Clock::now() + std::min(timeout, std::chrono::nanoseconds(std::chrono::hours(24)));
    Drain(events);
    while (events.empty()) {
      const auto left = deadline - Clock::now();
      if (left <= std::chrono::nanoseconds(0)) break;
      // SDL blocks on the X connection in whole milliseconds; rounded up, so
      // a wait for the clock's next step ends after it, not just before.
      SDL_Event e;
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      if (SDL_WaitEventTimeout(&e, static_cast<int>(ms)) != 0) {
        Handle(e, events);
        Drain(events);
      }
    }
  }

  double MonotonicSeconds() override { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

  LocalTime LocalNow() override { return SystemLocalNow(); }

  void StartTone(int frequency, double seconds) override {
    if (tones_) tones_->Start(frequency, seconds);
  }
  void Beep() override { StartTone(kBeepFrequency, kBeepSeconds); }

  void ShowLights(std::uint8_t statusByte) override {
    if (!lights_) return;
    lights_->Show(statusByte);
    lightsChanged_ = true;
  }
  std::uint8_t LockBitsAtStart() override { return lockBitsAtStart_; }
  bool InputRedirected() override { return false; }
  void KeepReport(std::string_view line) override { KeepReportForDisplayLoss(line); }

  [[noreturn]] void Exit(int status, std::string_view message) override {
    Close();
    if (!message.empty()) {
      std::fwrite(message.data(), 1, message.size(), stderr);
      if (message.back() != '\n') std::fputc('\n', stderr);
    }
    std::fflush(nullptr);
    std::exit(status);
  }

 private:
  static int StartScale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    return InitialScale(usable.w, usable.h, kPixelWidth, kPixelHeight);
  }

  bool Failed(std::string& error, const char* what) {
    error = std::string(what) + ": " + SDL_GetError();
    return false;
  }

  std::uint8_t ReadLockBits() const {
    if (lights_) return lights_->Read();
    const SDL_Keymod mod = SDL_GetModState();
    std::uint8_t bits = 0;
    if (mod & KMOD_CAPS) bits |= kCapsLockBit;
    if (mod & KMOD_NUM) bits |= kNumLockBit;
    if (mod & KMOD_SCROLL) bits |= kScrollLockBit;
    return bits;
  }

  void Drain(std::vector<InputEvent>& events) {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) Handle(e, events);
    input_.Settle(events);
    if (needsRedraw_) {
      picture_->Redraw();
    } else if (needsRepaint_) {
      picture_->Repaint();
    }
    needsRedraw_ = needsRepaint_ = false;
  }

  void Handle(const SDL_Event& e, std::vector<InputEvent>& events) {
    WindowInputActions actions;
    input_.Feed(e, events, actions);
    for (int i = 0; i < actions.refused; ++i) Beep();
    if (actions.toggleFullScreen) ToggleFullScreen();
    switch (e.type) {
      case SDL_QUIT: events.push_back(InputEvent::Terminated(1)); break;
      case SDL_SYSWMEVENT: TakeKeyMoment(*e.syswm.msg); break;
      case SDL_WINDOWEVENT: OnWindowEvent(e.window.event); break;
      default:
        if (e.type == signalEvent_) {
          events.push_back(InputEvent::Terminated(static_cast<std::uint8_t>(128 + e.user.code)));
        }
    }
  }

  // X keeps the modifiers held before a key in the key's own event.
  void TakeKeyMoment(const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = message.msg.x11.event;
    if (x.type != KeyPress && x.type != KeyRelease) return;
    Uint16 held = 0;
    if (x.xkey.state & ShiftMask) held |= KMOD_SHIFT;
    if (x.xkey.state & ControlMask) held |= KMOD_CTRL;
    if (x.xkey.state & Mod1Mask) held |= KMOD_ALT;
    input_.KeyMoment(held);
  }

  // A new size needs the picture scaled anew; a window uncovered or shown
  // again only needs its pixels sent once more.
  void OnWindowEvent(Uint8 event) {
    switch (event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED: needsRedraw_ = true; break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED: needsRepaint_ = true; break;
      default: break;
    }
  }

  void ToggleFullScreen() {
    if (bareFullScreen_) {
      bareFullScreen_->Toggle();
      return;
    }
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    needsRedraw_ = true;
  }

  // Gives back what the program found: the lock lights, the display, the
  // signals. Safe to call twice.
  void Close() {
    if (closed_) return;
    closed_ = true;
    tones_.reset();
    if (lights_ && lightsChanged_) lights_->Show(lockBitsAtStart_);
    lights_.reset();
    watcher_.reset();
    picture_.reset();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }

  sigset_t previousMask_;
  SDL_Window* window_ = nullptr;
  std::optional<WindowPicture> picture_;
  bool needsRedraw_ = false;
  bool needsRepaint_ = false;
  WindowInput input_;

  Uint32 signalEvent_ = static_cast<Uint32>(-1);
  std::optional<SignalWatcher> watcher_;
  std::optional<X11Lights> lights_;
  std::optional<BareFullScreen> bareFullScreen_;
  std::optional<TonePlayer> tones_;
  std::uint8_t lockBitsAtStart_ = 0;
  bool lightsChanged_ = false;
  bool closed_ = false;
};

// SDL falls back to drawing into memory when it reaches no display; such a
// window nobody sees, unless the user asked for that driver by name.
bool IsHeadless(const char* driver) {
  const std::string_view name = driver != nullptr ? driver : "";
  return name == "offscreen" || name == "dummy" || name == "evdev";
}

bool InitVideo(std::string& error) {
  // A failed connection is SDL's to report; one that hangs is not.
  if (!XServerAnswers(kConnectLimit, error)) return false;
  {
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("no display for the window: ") + SDL_GetError();
      return false;
    }
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (IsHeadless(driver) && (asked == nullptr || std::string_view(asked) != driver)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "no display for the window (DISPLAY and WAYLAND_DISPLAY reach none)";
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Platform> OpenWindowPlatform(std::string& error) {
  // Blocked before SDL starts any thread, so every thread inherits the mask
  // and the signals reach only the watcher.
  sigset_t previous;
  const sigset_t ending = EndingSignalSet();
  pthread_sigmask(SIG_BLOCK, &ending, &previous);
  IgnoreWriteSignals();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The picture is scaled into the window's own memory and only the changed
  // cells go to the display, which needs no GPU and spares the GL stack (tens
  // of MB, and under a software GL a copy of the whole window each frame).
  // A renderer named in SDL_RENDER_DRIVER still gets its way, through SDL's
  // accelerated framebuffer, and SDL_FRAMEBUFFER_ACCELERATION in the
  // environment wins over both defaults.
  const char* renderer = SDL_getenv("SDL_RENDER_DRIVER");
  const bool rendererAsked = renderer != nullptr && *renderer != '\0' && SDL_strcasecmp(renderer, "software") != 0;
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, rendererAsked ? "1" : "0", SDL_HINT_DEFAULT);
  if (!InitVideo(error)) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return nullptr;
  }
  EndOnDisplayLoss();
  auto platform = std::make_unique<WindowPlatform>(previous);
  if (!platform->Open(error)) return nullptr;
  return platform;
}

}  // namespace rundomat
