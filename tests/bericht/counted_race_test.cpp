// The statistics of races as the evening counts them: struck laps and double
// presses out, estimated halves in but never among the best, laps past
// `dauer` and a disqualified lane not counted; and the texts that go into
// markup with every special character escaped.

#include <gtest/gtest.h>

#include "auswertung/bericht/counted_race.hpp"
#include "auswertung/bericht/diplomas.hpp"
#include "auswertung/bericht/html_report.hpp"
#include "auswertung/bericht/statistics_text.hpp"
#include "tests/abend/evening_fixtures.hpp"

namespace rundomat::testing {
namespace {

using namespace auswertung::abend;

std::string Korrektur(const std::string& body) {
  return "[[korrektur]]\nrennen = 1\nbahn = 1\n" + body + "grund = \"x\"\n";
}

// Anna: 10, 0.2 (a double press), 9.8, 10, 12, 9.9. The figures worked out
// by hand: the spread is the population standard deviation of the laps.
TEST(CountedRace, StatisticsAfterTheCorrections) {
  const RaceLaps race = Race(1, "Anna", {10, 0.2, 9.8, 10, 12, 9.9}, "Bert", {10.2, 10.2, 10.2, 10.2});
  struct Case {
    std::string name;
    std::string file;
    std::string statistics;
  };
  const std::vector<Case> cases = {
      {"as logged: the double press is a lap", "",
       "Median 9.950 s, Gleichmäßigkeit 3.855 s (über 6 Runden), beste drei am Stück 20.000 s (Runden 1 bis 3), "
       "Schnitt der drei besten 6.633 s"},
      {"below the minimum lap: it joins the next", "mindestrunde = 0.5\n",
       "Median 10.000 s, Gleichmäßigkeit 0.811 s (über 5 Runden), beste drei am Stück 30.000 s (Runden 1 bis 3), "
       "Schnitt der drei besten 9.967 s"},
      {"a missed lap: its halves count, never for the best three",
       "mindestrunde = 0.5\n" + Korrektur("runde = 5\naktion = \"nachtragen\"\n"),
       "Median 9.950 s, Gleichmäßigkeit 1.874 s (über 6 Runden), beste drei am Stück 30.000 s (Runden 1 bis 3), "
       "Schnitt der drei besten 9.967 s"},
      {"laps past dauer do not count", "mindestrunde = 0.5\ndauer = \"0:40\"\n",
       "Median 10.000 s, Gleichmäßigkeit 0.000 s (über 3 Runden), beste drei am Stück 30.000 s (Runden 1 bis 3), "
       "Schnitt der drei besten 10.000 s"},
      {"disqualified: none", Korrektur("aktion = \"disqualifiziert\"\n"), "keine gezählte Runde"},
  };
  for (const Case& c : cases) {
    const auto counted = auswertung::CountedOf(CorrectRace(EveningOf(kFourDrivers + c.file), race));
    EXPECT_EQ(auswertung::StatisticsText(counted.lanes[0].Statistics()), c.statistics) << c.name;
  }
}

TEST(CountedRace, OneLapRaceAndLaneFiguresOverRaces) {
  const auto one = auswertung::CountedOf(CorrectRace(EveningOf(kFourDrivers), Race(1, "Anna", {9.5}, "Bert", {})));
  EXPECT_EQ(auswertung::StatisticsText(one.lanes[0].Statistics()),
            "Median 9.500 s, Gleichmäßigkeit 0.000 s (über 1 Runde)");
  EXPECT_EQ(auswertung::StatisticsText(one.lanes[1].Statistics()), "keine gezählte Runde");
  // Anna on lane 1, then as "ANNA" on lane 2: one driver with each lane's figures.
  const auto swapped = auswertung::CountedOf(
      CorrectRace(EveningOf(kFourDrivers), Race(2, "Bert", {10, 10}, "ANNA", {9, 11, 10})));
  const auto drivers = auswertung::DriverFigures({&one, &swapped});
  ASSERT_EQ(drivers.size(), 2u);
  EXPECT_EQ(drivers[0].name, "Anna");
  EXPECT_EQ(drivers[0].races, 2u);
  EXPECT_EQ(auswertung::OptionalTimeText(drivers[0].lanes[0].best), "9.500");
  EXPECT_EQ(auswertung::OptionalTimeText(drivers[0].lanes[1].Mean()), "10.000");
  EXPECT_EQ(auswertung::StatisticsText(drivers[0].overall),
            "Median 9.750 s, Gleichmäßigkeit 0.740 s (über 4 Runden), beste drei am Stück 30.000 s (Runden 1 bis 3), "
            "Schnitt der drei besten 9.500 s");
  EXPECT_EQ(drivers[0].bestThreeRace, 2u);
}

TEST(Markup, EveryFieldEscaped) {
  EXPECT_EQ(auswertung::MarkupEscaped("<img src=x onerror='a&b'> \"q\""),
            "&lt;img src=x onerror=&#39;a&amp;b&#39;&gt; &quot;q&quot;");
  auswertung::Diploma d{"1.", "A<&>B", "Abend \"1\"", "28.12.2026", "10 Punkte", "2 Rennen, 2 Siege", "9.500 s"};
  EXPECT_EQ(
      auswertung::FilledTemplate("<t>{platz} {name}|{titel}|{datum}|{ergebnis}|{rennen}|{beste_runde}|{nichts}</t>", d),
      "<t>1. A&lt;&amp;&gt;B|Abend &quot;1&quot;|28.12.2026|10 Punkte|2 Rennen, 2 Siege|9.500 s|{nichts}</t>");
}

}  // namespace
}  // namespace rundomat::testing
