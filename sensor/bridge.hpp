#pragma once
// The bridge's one loop: lines from the sensor become lap keys at the
// target, every signal goes into the record, the device is found again when
// it comes back, and signals end the bridge as the target says.

#include <string>
#include <string_view>

#include "sensor/key_target.hpp"
#include "sensor/sensor_line.hpp"
#include "sensor/serial_source.hpp"
#include "sensor/signal_record.hpp"
#include "sensor/signal_rules.hpp"

namespace rundomat::sensor {

class Bridge {
 public:
  Bridge(SerialSource& serial, SignalRecord& record, const RulesSettings& rules, KeyTarget& target);

  // Until the target ends the bridge; returns the exit status. `signals` is
  // a signalfd of the signals the target is told of.
  int Run(int signals);

 private:
  void ReadSerial();
  void OnLine(std::string_view line, bool overlong, std::int64_t hostMicros, std::int64_t wallMicros);
  void TellVerdict(int lane, const Verdict& verdict);
  int MillisToReopen() const;
  void TryReopen();
  int Finish(int status) const;

  SerialSource& serial_;
  SignalRecord& record_;
  RulesSettings settings_;
  SignalRules rules_;
  KeyTarget& target_;
  LineSplitter lines_;
  DeviceClock deviceClock_;
  std::int64_t nextReopenMicros_ = 0;  // monotonic, while the device is away
  long unknownLines_ = 0;
  bool recordFailed_ = false;
};

}  // namespace rundomat::sensor
