#pragma once
// The record of every signal (--protokoll): one line each, written through
// as it comes, like the lap logs, so a killed bridge keeps all of them.

#include <optional>
#include <string>

#include "sensor/signal_rules.hpp"

namespace rundomat::sensor {

struct RecordedSignal {
  std::int64_t monotonicMicros = 0;
  std::int64_t wallMicros = 0;  // since the epoch; shown as local time
  int lane = 0;
  std::optional<std::uint32_t> stamp;
  Verdict verdict;
};

// "MONOTON DATUM UHRZEIT BAHN STEMPEL ABSTAND ERGEBNIS", for example
// "5123.004211 2026-12-25 20:48:28.123456 1 48213377 1.502310 Runde".
std::string RecordLine(const RecordedSignal& signal);

class SignalRecord {
 public:
  SignalRecord() = default;
  ~SignalRecord();
  SignalRecord(const SignalRecord&) = delete;
  SignalRecord& operator=(const SignalRecord&) = delete;

  // Opens the file for appending; an empty text when it worked, else why not.
  std::string Open(const std::string& path);

  // One line; false when it could not be written.
  bool Write(const RecordedSignal& signal);

 private:
  int fd_ = -1;
};

}  // namespace rundomat::sensor
