#pragma once
// Where the lap keys go: a race program in a pseudo-terminal of the bridge's
// own, the focused window of an X display, or a virtual keyboard.

#include <poll.h>
#include <optional>
#include <vector>

namespace rundomat::sensor {

class KeyTarget {
 public:
  virtual ~KeyTarget() = default;

  // "g" for lane 1, "G" for lane 2, arriving as that character.
  virtual void TypeLapKey(char key) = 0;

  // The descriptors the target reads, added to the bridge's poll ...
  virtual void Watch(std::vector<pollfd>& fds) = 0;
  // ... and served when they are ready; an exit status when the target has
  // ended the bridge.
  virtual std::optional<int> Serve(const std::vector<pollfd>& fds) = 0;

  // An ending signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT), a SIGCHLD or a
  // SIGWINCH arrived; an exit status when the bridge ends on it.
  virtual std::optional<int> OnSignal(int number) = 0;
};

}  // namespace rundomat::sensor
