#pragma once
// The keyboard's lock lights through the X keyboard extension. Locking the
// modifiers (rather than only lighting the LEDs) keeps the X server's own
// Caps and Num Lock in step with the console's status byte.

#include <X11/Xlib.h>

#include <cstdint>

namespace rundomat {

class X11Lights {
 public:
  explicit X11Lights(Display* display);

  // The lights as the status byte's lock bits.
  std::uint8_t Read() const;
  void Show(std::uint8_t statusByte);

 private:
  bool IndicatorOn(Atom indicator) const;
  void Set(unsigned mask, Atom indicator, bool on);

  Display* display_;
  Atom capsIndicator_, numIndicator_, scrollIndicator_;
  unsigned numMask_ = 0, scrollMask_ = 0;
};

}  // namespace rundomat
