/*
 * Reads one sensor line strictly: a lane digit, then optionally a blank and a 32-bit stamp, with
 * blanks around the line ignored and any other form giving nothing.
 */
#include "sensor/sensor_line.hpp"

#include <charconv>
#include <limits>

namespace rundomat::sensor {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<SensorLine> ParseSensorLine(std::string_view line) {
  line = Trimmed(line);
  if (line.empty() || (line.front() != '1' && line.front() != '2')) return std::nullopt;
  SensorLine parsed{line.front() - '0', std::nullopt};
  std::string_view rest = line.substr(1);
  if (rest.empty()) return parsed;
  // Without this, "12" would pass as lane 1 with stamp 2.
  if (!IsBlank(rest.front())) return std::nullopt;
  rest = Trimmed(rest);
  std::uint64_t stamp = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), stamp);
  // Read in 64 bits, then held to 32: 4294967295 passes, 4294967296 does not. The end check
  // refuses "5x".
  if (error != std::errc() || end != rest.data() + rest.size() || stamp > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  parsed.stamp = static_cast<std::uint32_t>(stamp);
  return parsed;
}

}  // namespace rundomat::sensor
