#pragma once
// Lap keys as XTest key events to the focused window of the X display. The
// lock state is read before each key: with Caps Lock on, Shift makes the
// lower-case letter, so "G" is always G and "g" always g.

#include <memory>
#include <string>

#include "sensor/key_target.hpp"

namespace rundomat::sensor {

class X11Keys : public KeyTarget {
 public:
  // Nothing, with `error` set, when no display takes XTest keys.
  static std::unique_ptr<X11Keys> Connect(std::string& error);
  ~X11Keys() override;

  void TypeLapKey(char key) override;
  void Watch(std::vector<pollfd>& fds) override;
  std::optional<int> Serve(const std::vector<pollfd>& fds) override;
  std::optional<int> OnSignal(int number) override;

 private:
  struct Connection;
  explicit X11Keys(std::unique_ptr<Connection> connection);

  std::unique_ptr<Connection> x_;
};

}  // namespace rundomat::sensor
