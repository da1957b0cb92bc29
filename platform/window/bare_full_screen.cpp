/*
 * Moves and resizes the window by plain Xlib requests between its own rectangle and the whole
 * screen, and tells from a root window property whether a window manager is there to do it.
 */
#include "platform/window/bare_full_screen.hpp"

namespace rundomat {

bool BareFullScreen::WindowManagerRuns(Display* display) {
  // A window manager of today names its check window on the root window.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* value = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                                        &format, &items, &after, &value);
  if (value != nullptr) XFree(value);
  // A missing property also returns Success, with no items, so the count must decide.
  return status == Success && items > 0;
}

void BareFullScreen::Toggle() {
  if (full_) {
    XMoveResizeWindow(display_, window_, x_, y_, width_, height_);
  } else {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window_, &attributes);
    // Kept before the window grows; the next Toggle restores exactly these.
    x_ = attributes.x;
    y_ = attributes.y;
    width_ = static_cast<unsigned>(attributes.width);
    height_ = static_cast<unsigned>(attributes.height);
    Screen* screen = attributes.screen;
    XMoveResizeWindow(display_, window_, 0, 0, static_cast<unsigned>(WidthOfScreen(screen)),
                      static_cast<unsigned>(HeightOfScreen(screen)));
  }
  full_ = !full_;
  // Xlib may hold requests back until flushed.
  XFlush(display_);
}

}  // namespace rundomat
