/*
 * Creates a virtual keyboard through uinput and types the lap keys on it. It sends key codes, not
 * characters, so the letter's case depends on Caps Lock: Serve takes that state from the light
 * events the system sends back on the same descriptor, and TypeLapKey uses it to decide about
 * Shift. The object holds descriptor, device description and keyboard from Create until its
 * destructor.
 */
#include "sensor/uinput_keys.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include "sensor/messages.hpp"

namespace rundomat::sensor {
namespace {

constexpr const char* kUinput = "/dev/uinput";

std::string OpenFailure(int error) {
  const std::string path = kUinput;
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return path + " gibt es nicht: das Kernelmodul uinput ist nicht geladen (modprobe uinput)";
    case EACCES:
    case EPERM:
    case EROFS:
      return path + " ist nicht beschreibbar: als root starten oder einer Gruppe, der " + path +
             " gehört, das Schreiben erlauben (udev-Regel)";
    default: return path + " lässt sich nicht öffnen: " + std::strerror(error);
  }
}

}  // namespace

std::unique_ptr<UinputKeys> UinputKeys::Create(std::string& error) {
  const int fd = open(kUinput, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = OpenFailure(errno);
    return nullptr;
  }
  libevdev* device = libevdev_new();
  libevdev_set_name(device, "rundomat-sensor");
  libevdev_enable_event_type(device, EV_KEY);
  libevdev_enable_event_code(device, EV_KEY, KEY_G, nullptr);
  libevdev_enable_event_code(device, EV_KEY, KEY_LEFTSHIFT, nullptr);
  // A keyboard with a Caps Lock light is told the lock state.
  libevdev_enable_event_type(device, EV_LED);
  libevdev_enable_event_code(device, EV_LED, LED_CAPSL, nullptr);
  libevdev_uinput* keyboard = nullptr;
  const int made = libevdev_uinput_create_from_device(device, fd, &keyboard);
  if (made != 0) {
    libevdev_free(device);
    close(fd);
    // libevdev returns a negative errno, hence the sign.
    error = std::string("die virtuelle Tastatur lässt sich nicht anlegen: ") + std::strerror(-made);
    return nullptr;
  }
  return std::unique_ptr<UinputKeys>(new UinputKeys(fd, device, keyboard));
}

UinputKeys::UinputKeys(int fd, libevdev* device, libevdev_uinput* keyboard)
    : fd_(fd), device_(device), keyboard_(keyboard) {}

// The keyboard goes first, while its descriptor is still open; libevdev does not close a
// descriptor it was handed.
UinputKeys::~UinputKeys() {
  libevdev_uinput_destroy(keyboard_);
  libevdev_free(device_);
  close(fd_);
}

// The report event completes the step; until it comes, readers do not act on the key change.
void UinputKeys::Key(unsigned code, int value) {
  libevdev_uinput_write_event(keyboard_, EV_KEY, code, value);
  libevdev_uinput_write_event(keyboard_, EV_SYN, SYN_REPORT, 0);
}

void UinputKeys::TypeLapKey(char key) {
  // Caps Lock turns Shift round: with it on, 'g' needs Shift and 'G' goes without; with it off,
  // the reverse.
  const bool shift = (key == 'G') != capsLock_;
  if (shift) Key(KEY_LEFTSHIFT, 1);
  Key(KEY_G, 1);
  Key(KEY_G, 0);
  if (shift) Key(KEY_LEFTSHIFT, 0);
}

void UinputKeys::Watch(std::vector<pollfd>& fds) { fds.push_back({fd_, POLLIN, 0}); }

std::optional<int> UinputKeys::Serve(const std::vector<pollfd>& fds) {
  for (const pollfd& p : fds) {
    if (p.fd != fd_ || p.revents == 0) continue;
    // What the system sends the keyboard: its lights.
    input_event e{};
    // Drains the queue; the loop can end on an empty queue because the descriptor is non-blocking.
    // The latest Caps Lock event wins.
    while (read(fd_, &e, sizeof e) == static_cast<ssize_t>(sizeof e)) {
      if (e.type == EV_LED && e.code == LED_CAPSL) capsLock_ = e.value != 0;
    }
  }
  return std::nullopt;
}

std::optional<int> UinputKeys::OnSignal(int number) {
  // This target has no use for a child's end or a new terminal size; other signals end the bridge
  // with success.
  if (number == SIGCHLD || number == SIGWINCH) return std::nullopt;
  return kExitOk;
}

}  // namespace rundomat::sensor
