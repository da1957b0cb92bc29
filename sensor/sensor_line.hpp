#pragma once
// One line of the sensor's serial protocol: "1" or "2" for the lane, then
// optionally the device's time stamp in microseconds ("1 48213377"); the
// line end (LF or CR LF) already taken off.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rundomat::sensor {

struct SensorLine {
  int lane = 0;
  std::optional<std::uint32_t> stamp;

  bool operator==(const SensorLine&) const = default;
};

// Nothing for a line of any other form.
std::optional<SensorLine> ParseSensorLine(std::string_view line);

// Splits the bytes a serial line gives into lines, whatever pieces they come
// in. A line too long for the protocol is kept only as far as it shows that
// and is handed on as overlong: its kept start may look like a signal.
class LineSplitter {
 public:
  // `each(line, overlong)` for every line ended.
  template <typename Each>
  void Feed(std::string_view bytes, Each&& each) {
    for (const char c : bytes) {
      if (c == '\n') {
        if (!overlong_ && !pending_.empty() && pending_.back() == '\r') pending_.pop_back();
        each(std::string_view(pending_), overlong_);
        pending_.clear();
        overlong_ = false;
      } else if (pending_.size() < kLongestKept) {
        pending_ += c;
      } else {
        overlong_ = true;
      }
    }
  }

  // A line cut off by the device going away.
  void Drop() {
    pending_.clear();
    overlong_ = false;
  }

  static constexpr std::size_t kLongestKept = 80;

 private:
  std::string pending_;
  bool overlong_ = false;
};

}  // namespace rundomat::sensor
