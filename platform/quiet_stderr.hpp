#pragma once
// Keeps stderr closed while SDL looks for a device, for the tone player and
// the window alike: the libraries under it (sound, display) report what they
// do not find on stderr by themselves, which the user does not need to read;
// SDL's own error text stays available.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace rundomat {

class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace rundomat
