#include "laplog/lap_log.hpp"

#include <string>

#include "console/console.hpp"
#include "platform/cp437.hpp"

namespace rundomat {
namespace {

constexpr int kBufferSize = 18000;

constexpr std::string_view kTitleStart = "┌─Rundomatika⌐─"_cp;
constexpr std::string_view kTitleEnd = "─────────┐"_cp;
constexpr std::string_view kDateStart = "│Vom: "_cp;
constexpr std::string_view kDateEnd = "      │"_cp;
constexpr std::string_view kHeadings = "│Runde  Rundenzeit Zwischenzeit│"_cp;
constexpr std::string_view kRule = "├──────────────────────────────┤"_cp;
constexpr std::string_view kLapRow = "│###    ######.###   ######.###│"_cp;
constexpr std::string_view kBestLine = "│beste Rundenzeit: ###.###     │"_cp;
constexpr std::string_view kMeanLine = "│mittlere Rundenzeit: ###.###  │"_cp;
constexpr std::string_view kBottom = "└──────────────────────────────┘"_cp;

// The date and time are read per file, so the two headers may differ when
// the clock moves on between them.
void WriteHeader(int channel, std::string_view name) {
  WriteToFile(channel, {kTitleStart, name, kTitleEnd});
  const std::string date = DateText();
  const std::string time = TimeText();
  WriteToFile(channel, {kDateStart, date, " ", time, kDateEnd});
  WriteToFile(channel, {kHeadings});
  WriteToFile(channel, {kRule});
}

void WriteLapRow(int channel, const LaneStandings& lane) {
  WriteFormatted(channel, kLapRow, {lane.lapsDriven, lane.lastLap, lane.splitTime});
}

void WriteSummary(int channel, const LaneStandings& lane) {
  WriteToFile(channel, {kRule});
  WriteFormatted(channel, kBestLine, {lane.bestLap});
  WriteFormatted(channel, kMeanLine, {lane.meanLap});
  WriteToFile(channel, {kBottom});
}

}  // namespace

void LapLog(std::string_view command, const RaceState& race) {
  if (command == "open") {
    OpenOutputFile("f1.rnd", 1, kBufferSize);
    OpenOutputFile("f2.rnd", 2, kBufferSize);
    WriteHeader(1, race.name1);
    WriteHeader(2, race.name2);
  } else if (command == "close") {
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
