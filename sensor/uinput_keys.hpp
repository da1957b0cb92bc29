#pragma once
// Lap keys from a virtual keyboard (uinput, through libevdev), for the Linux
// console and Wayland. The keyboard's Caps Lock light, which the system sets
// on every keyboard, tells the lock state, so "G" is always G.

#include <memory>
#include <string>

#include "sensor/key_target.hpp"

struct libevdev;
struct libevdev_uinput;

namespace rundomat::sensor {

class UinputKeys : public KeyTarget {
 public:
  // Nothing, with `error` set, when the virtual keyboard cannot be made.
  static std::unique_ptr<UinputKeys> Create(std::string& error);
  ~UinputKeys() override;

  void TypeLapKey(char key) override;
  void Watch(std::vector<pollfd>& fds) override;
  std::optional<int> Serve(const std::vector<pollfd>& fds) override;
  std::optional<int> OnSignal(int number) override;

 private:
  UinputKeys(int fd, libevdev* device, libevdev_uinput* keyboard);
  void Key(unsigned code, int value);

  int fd_;
  libevdev* device_;
  libevdev_uinput* keyboard_;
  bool capsLock_ = false;
};

}  // namespace rundomat::sensor
