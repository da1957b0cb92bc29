// Every correction on a small race: laps, times, splits, best lap and the
// result after it; `dauer` with the part of the lap under way.

#include <gtest/gtest.h>

#include "tests/abend/evening_fixtures.hpp"

namespace rundomat::testing {
namespace {

using namespace auswertung::abend;

// One row of the table: what to add to the evening file, and what lane 1 and the race must look
// like after it. The times are compared as text, so a difference in the third decimal fails.
struct Case {
  std::string name;
  std::string file;  // after the drivers
  std::string laps;  // lane 1 after the corrections
  std::string best;  // lane 1's best lap, "–" for none
  std::string result;
  std::string raceTime;
  std::optional<analysis::Lane> winner;
};

using enum analysis::Lane;

// A note's lane as "1" or "2", "0" for the whole race.
std::string LaneText(std::optional<analysis::Lane> lane) {
  return std::to_string(lane ? analysis::NumberOf(*lane) : 0);
}

// A correction of race 1, lane 1, which is Anna in these tests. The body brings the action and its
// own keys, each line with its newline. In TOML a key after a table header belongs to that table,
// so top-level keys such as mindestrunde have to stand before this text, never after it.
std::string Korrektur(const std::string& body) {
  return "[[korrektur]]\nrennen = 1\nbahn = 1\n" + body + "grund = \"x\"\n";
}

// Anna: 10, 0.2 (a double press), 9.8, 10; Bert: 10.2 four times.
TEST(Corrections, EachCorrectionOnOneRace) {
  // Both lanes log four laps, Anna in 30.0 s and Bert in 40.8 s. Anna therefore wins only while
  // she keeps four laps, by finishing earlier; with three, Bert wins whatever the times are.
  const RaceLaps race = Race(1, "Anna", {10, 0.2, 9.8, 10}, "Bert", {10.2, 10.2, 10.2, 10.2});
  // Striking lap 2 joins its 0.2 s to the next lap: 0.2 + 9.8 = 10.0, and the splits after it
  // stay. A struck last lap has no next one, so its time drops out and the race time falls to 20.
  // The added lap halves lap 1 into 5 + 5, and the best lap stays 10 because estimates do not
  // count.
  const std::vector<Case> cases = {
      {"as logged", "", "10.000/10.000 0.200/10.200 9.800/20.000 10.000/30.000", "0.200", "4", "30.000", kOne},
      {"struck: its time goes to the next lap", Korrektur("runde = 2\naktion = \"streichen\"\n"),
       "10.000/10.000 10.000/20.000+ 10.000/30.000", "10.000", "3", "30.000", kTwo},
      {"below the minimum lap", "mindestrunde = 0.5\n", "10.000/10.000 10.000/20.000+ 10.000/30.000", "10.000", "3",
       "30.000", kTwo},
      {"the last lap struck goes", Korrektur("runde = 4\naktion = \"streichen\"\n"),
       "10.000/10.000 0.200/10.200 9.800/20.000", "0.200", "3", "20.000", kTwo},
      {"a missed lap: two estimated halves, never the best",
       "mindestrunde = 0.5\n" + Korrektur("runde = 1\naktion = \"nachtragen\"\n"),
       "5.000/5.000~ 5.000/10.000~ 10.000/20.000+ 10.000/30.000", "10.000", "4", "30.000", kOne},
      {"seconds of penalty on the race time", "mindestrunde = 0.5\n" + Korrektur("aktion = \"strafe\"\nsekunden = 2\n"),
       "10.000/10.000 10.000/20.000+ 10.000/30.000", "10.000", "3", "32.000", kTwo},
      {"a lap of penalty", Korrektur("aktion = \"strafe\"\nrunden = 1\n"),
       "10.000/10.000 0.200/10.200 9.800/20.000 10.000/30.000", "0.200", "3", "30.000", kTwo},
      {"disqualified: no best, nothing from the race", Korrektur("aktion = \"disqualifiziert\"\n"),
       "10.000/10.000 0.200/10.200 9.800/20.000 10.000/30.000", "–", "0", "30.000", kTwo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CorrectedRace corrected = CorrectRace(EveningOf(kFourDrivers + c.file), race);
    const CorrectedLane& anna = corrected.lanes[0];
    EXPECT_EQ(LapsOf(anna), c.laps);
    EXPECT_EQ(auswertung::OptionalTimeText(anna.bestLap), c.best);
    // A result can hold part of a lap, so it is printed with three decimals like a time; the table
    // gives whole laps, and "4" is compared as "4.000".
    EXPECT_EQ(auswertung::TimeText(anna.result), c.result + ".000");
    EXPECT_EQ(auswertung::TimeText(anna.raceTime), c.raceTime);
    EXPECT_EQ(corrected.Winner(), c.winner);
  }
}

// Bert is named in two spellings that differ only in case, and both must reach lane 2. His penalty
// note comes before the note on lap 2, although the file has them the other way round. Declaring
// the race invalid does not stop the lap corrections: his second lap still becomes 5.1 + 5.1.
TEST(Corrections, NotesSayWhatWasDone) {
  const RaceLaps race = Race(4, "Anna", {10, 0.2, 9.8, 10}, "Bert", {10.2, 10.2});
  const CorrectedRace corrected = CorrectRace(
      EveningOf(
          std::string(kFourDrivers) + "mindestrunde = 0.5\n" +
          "[[korrektur]]\nrennen = 4\nname = \"bert\"\nrunde = 2\naktion = \"nachtragen\"\ngrund = \"übersehen\"\n" +
          "[[korrektur]]\nrennen = 4\nname = \"BERT\"\naktion = \"strafe\"\nsekunden = 1.5\ngrund = \"Frühstart\"\n" +
          "[[korrektur]]\nrennen = 4\naktion = \"ungueltig\"\ngrund = \"Unfall\"\n"),
      race);
  // The lanes' own notes come first, then those on the whole race, so the expected list fixes the
  // order within each lane as well.
  std::vector<std::string> texts;
  for (const auto& lane : corrected.lanes) {
    for (const auto& note : lane.notes) texts.push_back(LaneText(note.lane) + " " + note.text);
  }
  for (const auto& note : corrected.notes) texts.push_back(LaneText(note.lane) + " " + note.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"1 Runde 2 gestrichen: 0,2 s unter der Mindestrunde 0,5 s",
                                             "2 1,5 s Strafe (Frühstart)", "2 Runde 2 nachgetragen (übersehen)",
                                             "0 ungültig (Unfall)"}));
  EXPECT_TRUE(corrected.invalid);
  EXPECT_EQ(LapsOf(corrected.lanes[1]), "10.200/10.200 5.100/15.300~ 5.100/20.400~");
}

// dauer: the laps within the time count, and the lap under way at the end
// by the time into it over its own time; when the race stopped first, over
// the mean lap; a penalty in seconds makes the time run out sooner.
TEST(Corrections, DurationCountsThePartOfTheLapUnderWay) {
  struct Duration {
    std::string name;
    std::string file;
    std::vector<double> laps;
    std::string result;
    std::string raceTime;
  };
  // At 0:35 three laps end at 30, and 5 s of the next lap's 20 make 3.25. With no next lap logged,
  // 5 s over the mean of 10 make 3.5. At 1:00 two laps leave 40 s, four mean laps, yet the part
  // stops at 0.99. Ten penalty seconds leave 25 s: two laps and 5/10. The race time here is the
  // split of the last full lap, without the penalty.
  const std::vector<Duration> cases = {
      {"a quarter of the next lap", "dauer = \"0:35\"\n", {10, 10, 10, 20, 10}, "3.250", "30.000"},
      {"exactly on the end of a lap", "dauer = \"0:30\"\n", {10, 10, 10, 20}, "3.000", "30.000"},
      {"stopped before the end: over the mean lap", "dauer = \"0:35\"\n", {10, 10, 10}, "3.500", "30.000"},
      {"never a whole lap for one not finished", "dauer = \"1:00\"\n", {10, 10}, "2.990", "20.000"},
      {"penalty seconds run the time out sooner",
       "dauer = \"0:35\"\n" + Korrektur("aktion = \"strafe\"\nsekunden = 10\n"),
       {10, 10, 10, 20},
       "2.500",
       "20.000"},
      {"a struck lap is no lap under way",
       "dauer = \"0:25\"\nmindestrunde = 1\n",
       {10, 10, 0.5, 9.5, 10},
       "2.500",
       "20.000"},
  };
  for (const Duration& c : cases) {
    SCOPED_TRACE(c.name);
    // Bert's lane is present but has no laps; only Anna's lane is checked.
    const CorrectedRace corrected = CorrectRace(EveningOf(kFourDrivers + c.file), Race(1, "Anna", c.laps, "Bert", {}));
    EXPECT_EQ(auswertung::TimeText(corrected.lanes[0].result), c.result);
    EXPECT_EQ(auswertung::TimeText(corrected.lanes[0].raceTime), c.raceTime);
  }
}

}  // namespace
}  // namespace rundomat::testing
