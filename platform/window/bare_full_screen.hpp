#pragma once
// Full screen where no window manager runs (a bare X server such as a kiosk's
// or Xvfb). Nobody grants SDL's request there, and SDL waits 100 ms for it at
// every F11 with the keys unread meanwhile, so lap keys typed then would be
// counted late. Without a window manager the window covers the screen itself.

#include <X11/Xlib.h>

namespace rundomat {

class BareFullScreen {
 public:
  BareFullScreen(Display* display, Window window) : display_(display), window_(window) {}

  // True when a window manager looks after the windows of the display's
  // screen; SDL's own full screen is for then.
  static bool WindowManagerRuns(Display* display);

  // Covers the screen, or gives the window its place and size back.
  void Toggle();

 private:
  Display* display_;
  Window window_;
  bool full_ = false;
  int x_ = 0, y_ = 0;
  unsigned width_ = 0, height_ = 0;
};

}  // namespace rundomat
