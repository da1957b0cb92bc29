#include "sensor/messages.hpp"

#include <string>

#include <termios.h>
#include <unistd.h>

namespace rundomat::sensor {

void Tell(std::string_view text) {
  // A terminal that the race program has in raw mode does not turn LF into
  // CR LF: the line would start where the last one ended.
  termios modes{};
  const bool raw = tcgetattr(STDERR_FILENO, &modes) == 0 && (modes.c_oflag & OPOST) == 0;
  std::string line = std::string(kProgram) + ": ";
  line += text;
  line += raw ? "\r\n" : "\n";
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t done = write(STDERR_FILENO, data, left);
    if (done <= 0) return;
    data += done;
    left -= static_cast<std::size_t>(done);
  }
}

}  // namespace rundomat::sensor
