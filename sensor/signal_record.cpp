/*
 * Formats judged signals as text lines and appends them to a file. Open comes first; until it has
 * succeeded, Write does nothing and still reports success, so a caller can leave recording off
 * without a special case. A line holds both clocks, lane, stamp, distance to the last lap and
 * outcome, separated by spaces.
 */
#include "sensor/signal_record.hpp"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace rundomat::sensor {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

// The signal that mutes a lane gets its own word, apart from those ignored after it.
const char* OutcomeWord(const Verdict& v) {
  switch (v.outcome) {
    case Outcome::Lap: return "Runde";
    case Outcome::HoldOff: return "Sperrzeit";
    case Outcome::Muted: return v.mutedNow ? "gestört" : "stumm";
  }
  return "";
}

// 1502310 becomes "1.502310"; without the padding to six digits, 5123004211 would read as
// 5123.4211.
std::string Seconds(std::int64_t micros) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64 ".%06" PRId64, micros / kMicrosPerSecond, micros % kMicrosPerSecond);
  return text;
}

}  // namespace

std::string RecordLine(const RecordedSignal& s) {
  const std::time_t seconds = static_cast<std::time_t>(s.wallMicros / kMicrosPerSecond);
  std::tm local{};
  localtime_r(&seconds, &local);
  char wall[40];
  std::strftime(wall, sizeof wall, "%Y-%m-%d %H:%M:%S", &local);
  char fraction[16];
  std::snprintf(fraction, sizeof fraction, ".%06" PRId64, s.wallMicros % kMicrosPerSecond);

  std::string line = Seconds(s.monotonicMicros) + " " + wall + fraction + " " + std::to_string(s.lane) + " ";
  line += s.stamp ? std::to_string(*s.stamp) : "-";
  line += " ";
  // Before a lane's first lap there is no distance; the dash keeps the columns in place.
  line += s.verdict.sinceLastLapMicros ? Seconds(*s.verdict.sinceLastLapMicros) : "-";
  line += " ";
  line += OutcomeWord(s.verdict);
  if (s.verdict.freedNow) line += " frei";
  line += "\n";
  return line;
}

SignalRecord::~SignalRecord() {
  if (fd_ >= 0) close(fd_);
}

std::string SignalRecord::Open(const std::string& path) {
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd_ < 0) return path + " lässt sich nicht schreiben: " + std::strerror(errno);
  return {};
}

bool SignalRecord::Write(const RecordedSignal& signal) {
  if (fd_ < 0) return true;
  // One write per line: with O_APPEND each line lands whole.
  const std::string line = RecordLine(signal);
  // A short write counts as failed too.
  return write(fd_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

}  // namespace rundomat::sensor
