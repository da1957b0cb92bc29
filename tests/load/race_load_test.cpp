// Whole runs under load on the simulated platform: a lap key held for ten
// minutes, ten thousand laps in one race, names at the line-input limit, a
// thousand races in one log, and keys arriving far faster than the loop polls.
// Board rows and log bytes are checked whole.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.hpp"
#include "tests/support/files.hpp"
#include "tests/support/race_run.hpp"
#include "tests/support/scenario.hpp"

namespace rundomat::testing {
namespace {

// Midnight: the clock readings of a race stay below 1024 s, where single
// precision holds every hundredth well inside three decimals.
constexpr LocalTime kMidnight{2024, 3, 5, 0, 0, 0, 0};

// The dialogue is typed ahead and its closing pause ends just before 1 s;
// "s" at 2 s with every countdown pause ended by Shift starts the race at 4 s.
constexpr double kRaceStart = 4.0;

// A race of Anna and Bert without a lap target in a run from midnight,
// started at kRaceStart.
class RaceFromMidnight : public RaceRun {
 public:
  explicit RaceFromMidnight(std::optional<float> lockout) : RaceRun(lockout, kMidnight) {
    AnswerDialogueAhead("0", "Anna", "Bert");
    StartRace(2);
  }
};

// Large logs: the first line that differs, readable, instead of a diff of
// megabytes.
void ExpectSameLog(const std::string& actual, const std::string& expected) {
  std::size_t line = 1, start = 0;
  while (start < actual.size() && start < expected.size()) {
    const std::size_t endA = actual.find('\n', start);
    const std::size_t endE = expected.find('\n', start);
    const std::string a = actual.substr(start, endA == std::string::npos ? endA : endA - start + 1);
    const std::string e = expected.substr(start, endE == std::string::npos ? endE : endE - start + 1);
    if (a != e) {
      ADD_FAILURE() << "line " << line << "\n  actual:   " << Cp437ToUtf8(a) << "\n  expected: " << Cp437ToUtf8(e);
      return;
    }
    if (endA == std::string::npos) break;
    start = endA + 1;
    ++line;
  }
  EXPECT_EQ(actual.size(), expected.size()) << "the logs agree in their first " << line << " lines";
}

// Hundredths as a time field "######.###" or "#####.###" of the given width.
std::string Field(long hundredths, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*ld.%02ld0", width - 4, hundredths / 100, hundredths % 100);
  return text;
}

// A counter in the field "###": a value too wide gets "%" in front.
std::string LapsField(long laps) {
  char text[32];
  std::snprintf(text, sizeof text, laps > 999 ? "%%%ld" : "%3ld", laps);
  return text;
}

std::string Crlf(std::string_view line) { return std::string(line) + "\r\n"; }

std::string Header(std::string_view name, std::string_view time) {
  return Crlf(std::string("┌─Rundomatika⌐─"_cp) + std::string(name) + std::string("─────────┐"_cp)) +
         Crlf(std::string("│Vom: 03-05-2024 "_cp) + std::string(time) + std::string("      │"_cp)) +
         Crlf("│Runde  Rundenzeit Zwischenzeit│"_cp) + Crlf("├──────────────────────────────┤"_cp);
}

std::string LapRow(long laps, long lastLap, long split) {
  return Crlf(std::string("│"_cp) + LapsField(laps) + "    " + Field(lastLap, 10) + "   " + Field(split, 10) +
              std::string("│"_cp));
}

// Rows in the log for laps at the given splits, in hundredths of race time.
std::string LapRows(const std::vector<long>& splits) {
  std::string rows;
  long previous = 0;
  for (std::size_t i = 0; i < splits.size(); ++i) {
    rows += LapRow(static_cast<long>(i + 1), splits[i] - previous, splits[i]);
    previous = splits[i];
  }
  return rows;
}

// The summary of a race in which the participant counted no lap.
std::string EmptySummary() {
  return Crlf("├──────────────────────────────┤"_cp) + Crlf("│beste Rundenzeit: %1000.000     │"_cp) +
         Crlf("│mittlere Rundenzeit:   0.000  │"_cp) + Crlf("└──────────────────────────────┘"_cp);
}

std::string Question(std::string_view answer) {
  return std::string(22, ' ') + "Wollen sie noch ein Rennen starten? (j\\n):" + std::string(answer);
}

// A lap key held for ten minutes, auto-repeating at 30 Hz, in each program.
struct HeldKeyCase {
  const char* build;
  std::optional<float> lockout;
  long laps;
  std::vector<std::string> lane1;  // board fields of rows 10 to 15
};

void PrintTo(const HeldKeyCase& c, std::ostream* os) { *os << c.build; }

class HeldLapKey : public ::testing::TestWithParam<HeldKeyCase> {};

constexpr int kRepeats = 30 * 600;

INSTANTIATE_TEST_SUITE_P(
    Load, HeldLapKey,
    ::testing::Values(
        // Every repeat comes within 0.3 s of the one before and restarts the
        // interval: only the first press of the hold counts.
        HeldKeyCase{
            "rundomat", 0.3f, 1, {"   10.000", "        1", "       -1", "   10.000", "   10.000", "   10.000"}},
        HeldKeyCase{"rundomat2",
                    std::nullopt,
                    kRepeats,
                    {"  609.970", "      %18000", "      %-18000", "    0.040", "    0.034", "    0.030"}}),
    [](const auto& instance) { return std::string(instance.param.build); });

TEST_P(HeldLapKey, CountsOncePerLockoutOrEveryRepeat) {
  const HeldKeyCase& c = GetParam();
  // Press i comes at 10 s + i/30 s of race time; the clock then reads
  // 10 s + floor((20 i + 3) / 6) hundredths.
  std::vector<long> splits;
  for (long i = 0; i < c.laps; ++i) splits.push_back(1000 + (20 * i + 3) / 6);

  RaceFromMidnight run(c.lockout);
  for (int i = 0; i < kRepeats; ++i) run.TypeInRace(10 + i / 30.0, "g");
  run.TypeInRace(620, "s");
  ASSERT_TRUE(run.RunUntil(kRaceStart + 621).timedOut);  // in the finish question

  EXPECT_EQ(run.race.lane1.lapsDriven, static_cast<float>(c.laps));
  // The last repeat's reading, 609.97 s into the race.
  if (c.lockout) {
    EXPECT_EQ(run.race.lastLapKeyTime, 4.0f + 609.97f);
  }
  EXPECT_EQ(Rows(8, 9), BoardRows(8, 9, {" 00:00:04", "  620.000"}, {" 00:00:04", "  620.000"}));
  EXPECT_EQ(Rows(10, 15), BoardRows(10, 15, c.lane1, {}));
  ExpectSameLog(ReadBytes("f1.rnd"), Header("Anna", "00:00:01") + LapRows(splits));
  EXPECT_EQ(ReadBytes("f2.rnd"), Header("Bert", "00:00:01"));
}

TEST(Load, TenThousandLapsInOneRaceShowPercentAbove999) {
  RaceFromMidnight run(std::nullopt);
  // Participant 1 every hundredth from 1 s on, participant 2 every tenth, a
  // quarter of a hundredth after participant 1's key of that moment.
  std::vector<long> splits1, splits2;
  for (int i = 0; i < 10000; ++i) {
    run.TypeInRace(1 + i / 100.0, "g");
    splits1.push_back(100 + i);
  }
  for (int i = 0; i < 1000; ++i) {
    run.TypeInRace(1 + i / 10.0 + 0.0025, "G");
    splits2.push_back(100 + 10 * i);
  }
  run.TypeInRace(101, "s");
  ASSERT_TRUE(run.RunUntil(kRaceStart + 102).timedOut);

  EXPECT_EQ(Rows(10, 15),
            BoardRows(10, 15, {"  100.990", "      %10000", "      %-10000", "    0.010", "    0.010", "    0.010"},
                      {"  100.900", "      %1000", "      %-1000", "    0.100", "    0.101", "    0.100"}));
  EXPECT_EQ(RowTrimmed(23), "   █                  Anna       hat gewonnen!!!");
  ExpectSameLog(ReadBytes("f1.rnd"), Header("Anna", "00:00:01") + LapRows(splits1));
  ExpectSameLog(ReadBytes("f2.rnd"), Header("Bert", "00:00:01") + LapRows(splits2));
}

TEST(Load, NamesOfTheLongestLineInput) {
  std::string name1, name2;
  for (int i = 0; i < 255; ++i) {
    name1 += static_cast<char>('0' + i % 10);
    name2 += static_cast<char>('a' + i % 10);
  }
  RaceRun run(0.3f, kMidnight);
  // A 256th character is refused with a beep.
  run.AnswerDialogueAhead("1", name1 + "X", name2);
  run.StartRace(2);
  run.TypeInRace(5, "G");
  run.TypeInRace(10, "j\r");
  ASSERT_TRUE(run.RunUntil(kRaceStart + 12).timedOut);  // stop mode of the second race

  EXPECT_EQ(run.platform.beeps(), 1);
  EXPECT_EQ(run.race.name1, name1);
  EXPECT_EQ(run.race.name2, name2);
  EXPECT_EQ(run.race.winner, 2);
  // The names run over their rows by the text rules: each line end on the
  // window's last row scrolls the board, eight times while it is drawn.
  const auto part = [](const std::string& name, std::size_t from, std::size_t count) {
    return name.substr(from, count);
  };
  std::string clockRow = "  zu fahrende Runden :";
  clockRow.resize(56, ' ');
  const std::string expected[] = {
      "  Rennzeit           :",
      "  Zwischenzeit       :",
      "  gefahrene Runden   :",
      clockRow + "00:00:16",
      "  letzte Rundenzeit  :",
      "  mittlere Rundenzeit:",
      part(name2, 0, 80),
      part(name2, 80, 80),
      // The race clock is written over the name at its own cells.
      part(name2, 160, 24) + "    0.000" + part(name2, 193, 9) + "    0.000" + part(name2, 211, 29),
      part(name2, 240, 15),
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      " " + Cp437ToUtf8(std::string(74, "─"_cp[0])),
      "  s: Stop   g:",
      part(name1, 0, 80),
      part(name1, 80, 80),
      part(name1, 160, 80),
      part(name1, 240, 15) + "   G:",
      part(name2, 0, 80),
      part(name2, 80, 80),
      part(name2, 160, 80),
      part(name2, 240, 15),
      "  im Stoppmodus:   n: neues Rennen    b:beenden   s: starten",
      "",
      "",
  };
  for (int r = 1; r <= 30; ++r) EXPECT_EQ(RowTrimmed(r), expected[r - 1]) << "row " << r;

  // The logs keep the names whole: title lines of 280 characters.
  const std::string lap = LapRow(1, 500, 500) + Crlf("├──────────────────────────────┤"_cp) +
                          Crlf("│beste Rundenzeit:   5.000     │"_cp) + Crlf("│mittlere Rundenzeit:   5.000  │"_cp) +
                          Crlf("└──────────────────────────────┘"_cp);
  EXPECT_EQ(ReadBytes("f1.rnd"), Header(name1, "00:00:01") + EmptySummary() + Header(name1, "00:00:14"));
  EXPECT_EQ(ReadBytes("f2.rnd"), Header(name2, "00:00:01") + lap + Header(name2, "00:00:14"));
}

TEST(Load, AThousandRacesAppendedToOneLogKeepEverythingBefore) {
  // What earlier runs left in the logs, byte for byte.
  const std::string earlier1 = Header("Alt", "23:59:58") + LapRow(1, 1234, 1234) + EmptySummary();
  const std::string earlier2 = Header("Ältere"_cp, "23:59:58") + EmptySummary();
  RaceRun run(0.3f, kMidnight);
  WriteBytes("f1.rnd", earlier1);
  WriteBytes("f2.rnd", earlier2);
  run.AnswerDialogueAhead("0", "Anna", "Bert");
  // "n" every tenth of a second, then "b": each "n" closes the race's tables
  // and opens the next.
  for (int k = 0; k < 1000; ++k) run.Type(2 + 0.1 * k + 0.005, "n");
  run.Type(102.005, "b");
  const RunResult result = run.RunUntil(130);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.status, 0);

  std::string expected1 = earlier1 + Header("Anna", "00:00:01") + EmptySummary();
  std::string expected2 = earlier2 + Header("Bert", "00:00:01") + EmptySummary();
  for (int k = 0; k < 1000; ++k) {
    // Opened at 2 s + k tenths; the time of day is rounded to the second.
    const int second = (200 + 10 * k + 50) / 100;
    char time[16];
    std::snprintf(time, sizeof time, "00:%02d:%02d", second / 60, second % 60);
    expected1 += Header("Anna", time) + EmptySummary();
    expected2 += Header("Bert", time) + EmptySummary();
  }
  ExpectSameLog(ReadBytes("f1.rnd"), expected1);
  ExpectSameLog(ReadBytes("f2.rnd"), expected2);
}

TEST(Load, KeysArrivingFasterThanTheLoopPollsAreNeitherLostNorReordered) {
  RaceFromMidnight run(std::nullopt);
  // A hundred bursts a hundredth apart, thirty keys each at one instant; the
  // last burst ends the race and types the start of the finish answer.
  std::vector<long> splits1, splits2;
  for (int b = 0; b < 100; ++b) {
    std::string burst;
    for (int j = 0; j < 30; ++j) {
      const bool second = (7 * j + b) % 5 == 0;
      burst += second ? 'G' : 'g';
      (second ? splits2 : splits1).push_back(500 + b);
    }
    if (b == 99) burst += "sEnde";
    run.TypeInRace(5 + b / 100.0, burst);
  }
  ASSERT_TRUE(run.RunUntil(kRaceStart + 10).timedOut);  // in the finish question

  const long laps1 = static_cast<long>(splits1.size()), laps2 = static_cast<long>(splits2.size());
  ASSERT_EQ(laps1 + laps2, 3000);
  EXPECT_EQ(Rows(10, 13),
            BoardRows(10, 13,
                      {"    5.990", "      " + LapsField(laps1), "      %-" + std::to_string(laps1), "    0.000"},
                      {"    5.990", "      " + LapsField(laps2), "      %-" + std::to_string(laps2), "    0.000"}));
  EXPECT_EQ(RowTrimmed(25), Question("Ende"));
  ExpectSameLog(ReadBytes("f1.rnd"), Header("Anna", "00:00:01") + LapRows(splits1));
  ExpectSameLog(ReadBytes("f2.rnd"), Header("Bert", "00:00:01") + LapRows(splits2));
}

}  // namespace
}  // namespace rundomat::testing
