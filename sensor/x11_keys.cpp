/*
 * Connects to the X display and turns each lap key into fake key events there. Connect opens the
 * display, checks for XTest and XKEYBOARD and looks up the two key codes, so the other methods use
 * them unchecked; when a check fails it closes the display itself, since no X11Keys exists yet
 * whose destructor would. Watch hands out the connection's descriptor, and Serve finds it again by
 * its number and empties the event queue. A lost connection comes back as no error: Xlib calls
 * DisplayLost, which ends the process.
 */
#include "sensor/x11_keys.hpp"

#include <csignal>
#include <cstdlib>
#include <iostream>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include "sensor/messages.hpp"

namespace rundomat::sensor {

struct X11Keys::Connection {
  Display* display = nullptr;
  KeyCode letterG = 0;
  KeyCode shift = 0;
};

namespace {

// Xlib ends the process after this handler; the record is written through,
// so nothing is lost.
int DisplayLost(Display*) {
  Tell("Verbindung zum Bildschirm verloren");
  _exit(kExitFault);
}

// Counts only a locked Caps Lock, not one merely held down. A failed query reads as off.
bool CapsLockOn(Display* display) {
  XkbStateRec state{};
  return XkbGetState(display, XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask) != 0;
}

}  // namespace

std::unique_ptr<X11Keys> X11Keys::Connect(std::string& error) {
  auto x = std::make_unique<Connection>();
  const char* name = std::getenv("DISPLAY");
  x->display = XOpenDisplay(nullptr);
  if (x->display == nullptr) {
    error = name && *name ? std::string("der X-Bildschirm ") + name + " ist nicht erreichbar"
                          : std::string("kein X-Bildschirm: DISPLAY ist nicht gesetzt");
    return nullptr;
  }
  int event = 0;
  int failure = 0;
  int major = 0;
  int minor = 0;
  int opcode = 0;
  if (!XTestQueryExtension(x->display, &event, &failure, &major, &minor)) {
    XCloseDisplay(x->display);
    error = "der X-Bildschirm nimmt keine Tasten an (die Erweiterung XTest fehlt)";
    return nullptr;
  }
  // XkbQueryExtension takes the wanted version from these two and writes the server's back.
  // XTestQueryExtension has just filled them with its own, so they must be set anew.
  major = XkbMajorVersion;
  minor = XkbMinorVersion;
  if (!XkbQueryExtension(x->display, &opcode, &event, &failure, &major, &minor)) {
    XCloseDisplay(x->display);
    error = "der X-Bildschirm zeigt den Zustand der Feststelltaste nicht (die Erweiterung XKEYBOARD fehlt)";
    return nullptr;
  }
  x->letterG = XKeysymToKeycode(x->display, XK_g);
  x->shift = XKeysymToKeycode(x->display, XK_Shift_L);
  if (x->letterG == 0 || x->shift == 0) {
    XCloseDisplay(x->display);
    error = "die Tastaturbelegung des X-Bildschirms hat keine Taste g oder Umschalt";
    return nullptr;
  }
  XSetIOErrorHandler(DisplayLost);
  return std::unique_ptr<X11Keys>(new X11Keys(std::move(x)));
}

X11Keys::X11Keys(std::unique_ptr<Connection> connection) : x_(std::move(connection)) {}

X11Keys::~X11Keys() { XCloseDisplay(x_->display); }

// With Caps Lock on, 'G' gives shift = (true != true) = false and the bare key is sent; 'g' gives
// (false != true) = true and Shift is held around it.
void X11Keys::TypeLapKey(char key) {
  const bool upper = key == 'G';
  // Caps Lock and Shift each turn the letter's case.
  const bool shift = upper != CapsLockOn(x_->display);
  if (shift) XTestFakeKeyEvent(x_->display, x_->shift, True, CurrentTime);
  XTestFakeKeyEvent(x_->display, x_->letterG, True, CurrentTime);
  XTestFakeKeyEvent(x_->display, x_->letterG, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(x_->display, x_->shift, False, CurrentTime);
  // The events wait in Xlib's output buffer until it is flushed; without this the key could arrive
  // late.
  XFlush(x_->display);
}

void X11Keys::Watch(std::vector<pollfd>& fds) { fds.push_back({ConnectionNumber(x_->display), POLLIN, 0}); }

std::optional<int> X11Keys::Serve(const std::vector<pollfd>& fds) {
  for (const pollfd& p : fds) {
    if (p.fd != ConnectionNumber(x_->display) || p.revents == 0) continue;
    // Nothing is asked for but what the server sends unasked; reading it
    // finds a lost connection, which ends in DisplayLost.
    while (XPending(x_->display) > 0) {
      XEvent e;
      XNextEvent(x_->display, &e);
    }
  }
  return std::nullopt;
}

std::optional<int> X11Keys::OnSignal(int number) {
  if (number == SIGCHLD || number == SIGWINCH) return std::nullopt;
  return kExitOk;
}

}  // namespace rundomat::sensor
