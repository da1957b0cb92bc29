/*
 * Keeps two lap logs side by side, one per lane, driven by command words. "open" starts both files
 * with their headers, "F1" or "F2" adds the row of one lane, and "close" writes the summaries.
 * Only the channel numbers 1 and 2 tie these calls together, so "open" must come first.
 */
#include "laplog/lap_log.hpp"

#include <string>

#include "console/console.hpp"
#include "logformat/log_format.hpp"

namespace rundomat {
namespace {

constexpr int kBufferSize = 18000;

// The date and time are read per file, so the two headers may differ when
// the clock moves on between them.
void WriteHeader(int channel, std::string_view name) {
  WriteToFile(channel, {logformat::kTitleStart, name, logformat::kTitleEnd});
  const std::string date = DateText();
  const std::string time = TimeText();
  WriteToFile(channel, {logformat::kDateStart, date, logformat::kDateTimeGap, time, logformat::kDateEnd});
  WriteToFile(channel, {logformat::kHeadings});
  WriteToFile(channel, {logformat::kRule});
}

void WriteLapRow(int channel, const LaneStandings& lane) {
  // The values fill the row's number fields from left to right, so their order must match kLapRow.
  WriteFormatted(channel, logformat::kLapRow, {lane.lapsDriven, lane.lastLap, lane.splitTime});
}

void WriteSummary(int channel, const LaneStandings& lane) {
  WriteToFile(channel, {logformat::kRule});
  WriteFormatted(channel, logformat::kBestLine, {lane.bestLap});
  WriteFormatted(channel, logformat::kMeanLine, {lane.meanLap});
  WriteToFile(channel, {logformat::kBottom});
}

}  // namespace

void LapLog(std::string_view command, const RaceState& race) {
  if (command == "open") {
    OpenOutputFile("f1.rnd", 1, kBufferSize);
    OpenOutputFile("f2.rnd", 2, kBufferSize);
    WriteHeader(1, race.name1);
    WriteHeader(2, race.name2);
  } else if (command == "close") {
    // The summaries need the channels still open, so they go before CloseAllFiles.
    WriteSummary(1, race.lane1);
    WriteSummary(2, race.lane2);
    CloseAllFiles();
  } else if (command == "F1") {
    WriteLapRow(1, race.lane1);
  } else if (command == "F2") {
    WriteLapRow(2, race.lane2);
  }
}

}  // namespace rundomat
