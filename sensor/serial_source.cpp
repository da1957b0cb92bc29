#include "sensor/serial_source.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace rundomat::sensor {

bool BaudSpeed(long baud, speed_t& speed) {
  static constexpr std::pair<long, speed_t> kRates[] = {{1200, B1200},       {2400, B2400},       {4800, B4800},
                                                        {9600, B9600},       {19200, B19200},     {38400, B38400},
                                                        {57600, B57600},     {115200, B115200},   {230400, B230400},
                                                        {460800, B460800},   {500000, B500000},   {576000, B576000},
                                                        {921600, B921600},   {1000000, B1000000}, {2000000, B2000000},
                                                        {3000000, B3000000}, {4000000, B4000000}};
  for (const auto& [rate, value] : kRates) {
    if (rate == baud) {
      speed = value;
      return true;
    }
  }
  return false;
}

SerialSource::SerialSource(std::string path, speed_t speed) : path_(std::move(path)), speed_(speed) {}

SerialSource::~SerialSource() { Close(); }

std::string SerialSource::Open() {
  // Non-blocking also for the open itself: a line that waits for its modem's
  // carrier would hold it up otherwise.
  const int fd = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) return path_ + " gibt es nicht";
    return path_ + " lässt sich nicht öffnen: " + std::strerror(error);
  }
  termios modes{};
  if (!isatty(fd) || tcgetattr(fd, &modes) != 0) {
    close(fd);
    return path_ + " ist keine serielle Leitung";
  }
  // Raw bytes: no echo back to the device, no line editing, no signals,
  // CR left as it comes; the modem lines do not matter.
  cfmakeraw(&modes);
  modes.c_cflag |= CLOCAL | CREAD;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  cfsetispeed(&modes, speed_);
  cfsetospeed(&modes, speed_);
  if (tcsetattr(fd, TCSANOW, &modes) != 0) {
    const int error = errno;
    close(fd);
    return path_ + " lässt sich nicht einstellen: " + std::strerror(error);
  }
  fd_ = fd;
  return {};
}

SerialSource::Read SerialSource::ReadAvailable(std::string& bytes) {
  char buffer[4096];
  const ssize_t got = read(fd_, buffer, sizeof buffer);
  if (got > 0) {
    bytes.assign(buffer, static_cast<std::size_t>(got));
    return Read::Data;
  }
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return Read::Nothing;
  // End of file or EIO: the device was unplugged (or a pty's other side closed).
  Close();
  return Read::Gone;
}

void SerialSource::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace rundomat::sensor
