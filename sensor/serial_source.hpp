#pragma once
// The sensor's serial line: opened by its path in raw mode, read without
// waiting, and opened again by the same path after the device went away, so
// a /dev/serial/by-id/ link finds the board when it is plugged back.

#include <string>
#include <string_view>

#include <termios.h>

namespace rundomat::sensor {

// The termios speed of a baud rate, or nothing for a rate the line lacks.
bool BaudSpeed(long baud, speed_t& speed);

class SerialSource {
 public:
  SerialSource(std::string path, speed_t speed);
  ~SerialSource();
  SerialSource(const SerialSource&) = delete;
  SerialSource& operator=(const SerialSource&) = delete;

  // Opens the line; an empty text when it worked, else why not (German).
  std::string Open();

  // The open line's descriptor, -1 while the device is gone.
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  enum class Read { Data, Nothing, Gone };
  // What the line holds now; Gone closes it.
  Read ReadAvailable(std::string& bytes);

 private:
  void Close();

  std::string path_;
  speed_t speed_;
  int fd_ = -1;
};

}  // namespace rundomat::sensor
