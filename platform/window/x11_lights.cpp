/*
 * Carries three keyboard indicators to and from status-byte bits over one borrowed X connection.
 * The constructor looks up indicator names and modifier masks once; Read and Show then use these
 * for every call.
 */
#include "platform/window/x11_lights.hpp"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "platform/platform.hpp"

namespace rundomat {

X11Lights::X11Lights(Display* display) : display_(display) {
  capsIndicator_ = XInternAtom(display_, "Caps Lock", False);
  numIndicator_ = XInternAtom(display_, "Num Lock", False);
  scrollIndicator_ = XInternAtom(display_, "Scroll Lock", False);
  // Which modifier carries Num Lock depends on the keyboard map; 0 means none does, and Set then
  // skips the locking.
  numMask_ = XkbKeysymToModifiers(display_, XK_Num_Lock);
  scrollMask_ = XkbKeysymToModifiers(display_, XK_Scroll_Lock);
}

std::uint8_t X11Lights::Read() const {
  std::uint8_t bits = 0;
  if (IndicatorOn(capsIndicator_)) bits |= kCapsLockBit;
  if (IndicatorOn(numIndicator_)) bits |= kNumLockBit;
  if (IndicatorOn(scrollIndicator_)) bits |= kScrollLockBit;
  return bits;
}

void X11Lights::Show(std::uint8_t statusByte) {
  Set(LockMask, capsIndicator_, statusByte & kCapsLockBit);
  Set(numMask_, numIndicator_, statusByte & kNumLockBit);
  Set(scrollMask_, scrollIndicator_, statusByte & kScrollLockBit);
  // Xlib buffers the requests; without the flush the lights could change late.
  XFlush(display_);
}

bool X11Lights::IndicatorOn(Atom indicator) const {
  Bool on = False;
  // An indicator that the keyboard does not have counts as off.
  return XkbGetNamedIndicator(display_, indicator, nullptr, &on, nullptr, nullptr) && on;
}

void X11Lights::Set(unsigned mask, Atom indicator, bool on) {
  // The mask limits the change to this lock; other modifiers keep their state.
  if (mask != 0) XkbLockModifiers(display_, XkbUseCoreKbd, mask, on ? mask : 0);
  // An LED that no modifier drives (Scroll Lock, as a rule) is set itself.
  XkbSetNamedIndicator(display_, indicator, True, on ? True : False, False, nullptr);
}

}  // namespace rundomat
