// The companion's reader on logs of the real writer: races written by LapLog
// are read back with ReadLapLog, and writing the values it read gives the
// same bytes again, for every kind of row.

#include <string>
#include <vector>

#include "analysis/log_file.hpp"
#include "laplog/lap_log.hpp"
#include "tests/laplog/log_test_support.hpp"
#include "tests/support/scenario.hpp"

namespace rundomat::testing {
namespace {

struct Lap {
  float lapsDriven, lastLap, splitTime;
};

struct Race {
  std::string name;  // CP437 bytes
  std::vector<Lap> laps;
  float bestLap, meanLap;
};

// Every race into lane 1, an empty one beside it in lane 2.
void WriteRaces(const std::vector<Race>& races) {
  RaceState state = AnnaAndBertAtSetUp();
  for (const Race& race : races) {
    state.name1 = race.name;
    state.lane1 = kLaneAtSetUp;
    LapLog("open", state);
    for (const Lap& lap : race.laps) {
      state.lane1.lapsDriven = lap.lapsDriven;
      state.lane1.lastLap = lap.lastLap;
      state.lane1.splitTime = lap.splitTime;
      LapLog("F1", state);
    }
    state.lane1.bestLap = race.bestLap;
    state.lane1.meanLap = race.meanLap;
    LapLog("close", state);
  }
}

// The races as the reader gives them back, with every line accounted for.
std::vector<Race> ReadRaces(const std::string& file) {
  std::vector<Race> races;
  std::uint64_t end = 0;
  const auto tables = analysis::ReadLapLog(file, [&](const analysis::LogDiagnostic& skipped) {
    ADD_FAILURE() << file << " line " << skipped.line << ": " << skipped.message;
  });
  for (const analysis::LapTable& table : tables) {
    EXPECT_TRUE(table.closed) << table.name;
    EXPECT_TRUE(table.setUp.has_value()) << table.name;
    EXPECT_EQ(table.beginOffset, end) << table.name;
    end = table.endOffset;
    Race race{table.name, {}, 0, 0};
    for (const analysis::LapRow& row : table.laps) {
      race.laps.push_back({static_cast<float>(row.lap.value), static_cast<float>(row.lapTime.value),
                           static_cast<float>(row.split.value)});
    }
    if (table.loggedBest) race.bestLap = static_cast<float>(table.loggedBest->value);
    if (table.loggedMean) race.meanLap = static_cast<float>(table.loggedMean->value);
    races.push_back(race);
  }
  EXPECT_EQ(end, ReadBytes(file).size()) << file;
  return races;
}

TEST_F(ConsoleTest, WhatTheReaderReadsWritesTheSameBytesAgain) {
  const std::vector<Race> races = {
      {"Anna", {{1, 15.75f, 15.75f}, {2, 0.0625f, 15.8125f}, {3, 999.9996f, 1015.8121f}}, 0.0625f, 338.604f},
      // No laps: the best lap keeps its start value, which overflows its field.
      {"", {}, kLaneAtSetUp.bestLap, 0},
      {Cp437("Jürgen-Maximilian von der Großen Aue, Rennstall Süd ─────────┐ ÄÖÜ"),
       {{4, 12.3456f, 999999.9f}, {5, 9.9996f, 1234567}},
       9.9996f,
       246913.4f},
      // Too wide for their fields: in full behind "%", then in exponent form.
      {"Bert", {{1000, 1234.5f, 1e6f}, {1e7f, 3.4028235e38f, -1e8f}, {-5, 0.0004f, 0}}, 999.9996f, 1234.5f},
  };
  std::string f1, f2;
  {
    TemporaryFolder written;
    WriteRaces(races);
    f1 = ReadBytes("f1.rnd");
    f2 = ReadBytes("f2.rnd");
    const std::vector<Race> read = ReadRaces("f1.rnd");
    EXPECT_EQ(read.size(), races.size());
    EXPECT_EQ(ReadRaces("f2.rnd").size(), races.size());

    TemporaryFolder rewritten;
    WriteRaces(read);
    EXPECT_EQ(ReadBytes("f1.rnd"), f1);
    EXPECT_EQ(ReadBytes("f2.rnd"), f2);
  }
  // Every kind of row is in the file the reader had to read.
  for (std::string_view row :
       {"│%1000      1234.500   %1000000.000│", "│% 10E+06    % 34028.235E+34   %-100000000.000│",
        "│ -5         0.000        0.000│", "┌─Rundomatika⌐──────────┐"}) {
    EXPECT_NE(f1.find(Cp437(row) + "\r\n"), std::string::npos) << row;
  }
}

}  // namespace
}  // namespace rundomat::testing
