/*
 * Runs a single-threaded poll loop over the signalfd, the serial device and the target's own
 * descriptors. Bytes from the device are split into lines, parsed into signals and judged by the
 * rules; a counted lap is typed at the target before messages and record are dealt with. While the
 * device is away, the poll timeout drives the attempts to open it again. The loop ends when the
 * target hands back a status or poll fails.
 */
#include "sensor/bridge.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <vector>

#include <sys/signalfd.h>
#include <unistd.h>

#include "sensor/messages.hpp"

namespace rundomat::sensor {
namespace {

// How often a device that went away is looked for again.
constexpr int kReopenMillis = 200;
constexpr std::int64_t kMicrosPerSecond = 1'000'000;

std::int64_t Micros(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<std::int64_t>(t.tv_sec) * kMicrosPerSecond + t.tv_nsec / 1000;
}

// A line as it can be shown: bytes of a wrong baud rate are no text.
std::string Printable(std::string_view line) {
  std::string shown;
  // Bytes from 0x80 up become '?' whether char is signed or not: as negative values they fail the
  // first test, as large ones the second.
  for (const char c : line) shown += (c >= 0x20 && c < 0x7F) ? c : '?';
  return shown;
}

std::string LaneName(int lane) { return "Bahn " + std::to_string(lane); }

}  // namespace

// The serial source, record and target are held by reference and must outlive the bridge.
Bridge::Bridge(SerialSource& serial, SignalRecord& record, const RulesSettings& rules, KeyTarget& target)
    : serial_(serial), record_(record), settings_(rules), rules_(rules), target_(target) {}

int Bridge::Run(int signals) {
  std::vector<pollfd> fds;
  for (;;) {
    // Rebuilt on each pass, because the device can come or go and the target may stop watching a
    // descriptor. Signals are at index 0, an open device at 1, the target's entries after them.
    fds.clear();
    fds.push_back({signals, POLLIN, 0});
    if (serial_.fd() >= 0) fds.push_back({serial_.fd(), POLLIN, 0});
    // Kept from before TryReopen, which may open the device later in this pass, when the list has
    // no entry for it.
    const std::size_t ownFds = fds.size();
    target_.Watch(fds);
    const int ready = poll(fds.data(), fds.size(), serial_.fd() >= 0 ? -1 : MillisToReopen());
    if (ready < 0 && errno != EINTR) {
      Tell(std::string("poll: ") + std::strerror(errno));
      return kExitFault;
    }
    // Comes before the check of ready, since a timeout, where poll returns 0, is the usual moment
    // to try again.
    if (serial_.fd() < 0 && MillisToReopen() == 0) TryReopen();
    if (ready <= 0) continue;
    // The sensor first: its keys are the ones that are timed.
    if (ownFds > 1 && fds[1].revents != 0) ReadSerial();
    const std::vector<pollfd> targetFds(fds.begin() + static_cast<long>(ownFds), fds.end());
    if (const auto status = target_.Serve(targetFds)) return Finish(*status);
    if (fds[0].revents != 0) {
      signalfd_siginfo info{};
      // Several signals may be waiting. The loop stops when no full record is read, so the
      // descriptor must be non-blocking.
      while (read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (const auto status = target_.OnSignal(static_cast<int>(info.ssi_signo))) return Finish(*status);
      }
    }
  }
}

int Bridge::Finish(int status) const {
  if (unknownLines_ > 0) {
    Tell(std::to_string(unknownLines_) + (unknownLines_ == 1 ? " Zeile" : " Zeilen") +
         " vom Sensor ohne Signal übergangen");
  }
  return status;
}

void Bridge::ReadSerial() {
  std::string bytes;
  switch (serial_.ReadAvailable(bytes)) {
    case SerialSource::Read::Nothing: return;
    case SerialSource::Read::Gone:
      // Half a line from before the break must not be joined to the first bytes after it.
      lines_.Drop();
      nextReopenMicros_ = Micros(CLOCK_MONOTONIC) + kReopenMillis * 1000;
      Tell("der Sensor an " + serial_.path() + " ist getrennt; sobald er wieder da ist, zählt er weiter");
      return;
    case SerialSource::Read::Data: break;
  }
  // Read once per chunk, so lines that arrive together share one host time and only a device stamp
  // can tell them apart. The monotonic clock is not moved when the wall clock is set.
  const std::int64_t host = Micros(CLOCK_MONOTONIC);
  const std::int64_t wall = Micros(CLOCK_REALTIME);
  lines_.Feed(bytes, [&](std::string_view line, bool overlong) { OnLine(line, overlong, host, wall); });
}

void Bridge::OnLine(std::string_view line, bool overlong, std::int64_t hostMicros, std::int64_t wallMicros) {
  const auto signal = overlong ? std::nullopt : ParseSensorLine(line);
  if (!signal) {
    // Only the first such line is quoted; Finish reports the total, that one included.
    if (unknownLines_++ == 0) {
      Tell("vom Sensor eine Zeile, die kein Signal ist: \"" + Printable(line) + (overlong ? "…" : "") +
           "\" (Baudrate falsch?); weitere werden nur gezählt");
    }
    return;
  }
  Moment moment{hostMicros, std::nullopt};
  if (signal->stamp) moment.deviceMicros = deviceClock_.Extend(*signal->stamp);
  const Verdict verdict = rules_.Judge(signal->lane, moment);
  // The key before anything else: it is what the race program times.
  if (verdict.outcome == Outcome::Lap) target_.TypeLapKey(signal->lane == 1 ? 'g' : 'G');
  TellVerdict(signal->lane, verdict);
  // Write stands first in the condition, so each signal is still tried after a failure; the flag
  // only keeps the message from repeating.
  if (!record_.Write({hostMicros, wallMicros, signal->lane, signal->stamp, verdict}) && !recordFailed_) {
    recordFailed_ = true;
    Tell(std::string("das Protokoll lässt sich nicht weiter schreiben: ") + std::strerror(errno));
  }
}

void Bridge::TellVerdict(int lane, const Verdict& verdict) {
  if (verdict.freedNow) Tell(LaneName(lane) + " zählt wieder: ihr Sensor war 2 s lang ruhig");
  if (verdict.mutedNow) {
    Tell(LaneName(lane) + ": mehr als " + std::to_string(settings_.mostSignalsPerSecond) +
         " Signale in einer Sekunde, der Sensor ist gestört; die Bahn zählt erst wieder, wenn 2 s lang kein Signal "
         "kommt");
  }
}

int Bridge::MillisToReopen() const {
  const std::int64_t left = nextReopenMicros_ - Micros(CLOCK_MONOTONIC);
  // Rounded up, so 0 means the wait is really over: 1 µs left gives (1 + 999) / 1000 = 1 ms.
  return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
}

// On a steady interval, not at each key the operator types meanwhile.
void Bridge::TryReopen() {
  // Set before the attempt, so a failed one also waits 200 ms instead of leaving poll with a
  // timeout of 0.
  nextReopenMicros_ = Micros(CLOCK_MONOTONIC) + kReopenMillis * 1000;
  if (serial_.Open().empty()) Tell("der Sensor an " + serial_.path() + " ist wieder verbunden");
}

}  // namespace rundomat::sensor
