// Races matched to heats and the standings worked out from them.

#include <gtest/gtest.h>

#include <map>

#include "auswertung/abend/evening_text.hpp"
#include "auswertung/abend/heat_matching.hpp"
#include "auswertung/abend/standings.hpp"
#include "tests/abend/evening_fixtures.hpp"

namespace rundomat::testing {
namespace {

using namespace auswertung::abend;

Reckoning ReckonRaces(const Evening& evening, const std::vector<RaceLaps>& races) {
  Reckoning r;
  r.plan = PlanHeats(evening.drivers.size(), evening.mode);
  for (const RaceLaps& race : races) r.races.push_back(CorrectRace(evening, race));
  r.matching = MatchRaces(evening, r.plan, r.races);
  r.standings = RankDrivers(evening, r.matching, r.races);
  return r;
}

std::vector<std::string> PlanLines(const Evening& evening, const Reckoning& r) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < r.plan.size(); ++i) {
    out.push_back(HeatText(evening, r.plan[i]) + " | " + HeatStateText(evening, r, i));
  }
  for (const auto& a : r.matching.races) out.push_back(RaceFateText(r, a));
  return out;
}

std::vector<std::string> StandingLines(const Reckoning& r) {
  std::vector<std::string> out;
  for (const StandingRow& row : r.standings.rows) {
    out.push_back(std::to_string(row.place) + ". " + row.name + " " + std::to_string(row.races) + "/" +
                  std::to_string(row.wins) + "/" + std::to_string(row.losses) + " " + std::to_string(row.points) +
                  " P " + LapsText(row.laps) + " R best " + auswertung::OptionalTimeText(row.bestLap) + " (" +
                  std::to_string(row.bestLapRace) + ") mean " + auswertung::OptionalTimeText(row.meanLap));
  }
  return out;
}

// The plan of four: Anna-Bert, Carla-Dieter, Carla-Anna, Dieter-Bert,
// Anna-Dieter, Bert-Carla.
TEST(Matching, RacesFillTheirHeats) {
  const Evening evening = EveningOf(std::string(kFourDrivers) +
                                    "[[korrektur]]\nrennen = 5\naktion = \"ungueltig\"\ngrund = \"Unfall\"\n");
  const Reckoning r =
      ReckonRaces(evening, {
                               Race(1, "Anna", {10, 10}, "Bert", {11, 11}),
                               Race(2, "Gast", {10}, "Anna", {10}),             // a guest: practice
                               Race(3, "DIETER", {10, 10}, "carla", {11, 11}),  // lanes swapped, names in other case
                               Race(4, "Bert", {10}, "Anna", {11}),             // the pair again: its heat is driven
                               Race(5, "Carla", {10}, "Anna", {11}),            // declared invalid
                               Race(6, "Anna", {}, "Carla", {}),                // left without a lap
                               Race(7, "Carla", {10, 10}, "Anna", {9, 9}),      // drives heat 3 again
                               Race(8, "Dieter", {10}, "Bert", {10.5}, false),  // still running
                           });
  // A race just set up, without a lap yet, drives its heat.
  const Reckoning setUp = ReckonRaces(evening, {Race(1, "Anna", {}, "Bert", {}, false)});
  EXPECT_EQ(RaceFateText(setUp, setUp.matching.races[0]), "Rennen 1: Lauf 1 (läuft)");
  EXPECT_EQ(PlanLines(evening, r),
            (std::vector<std::string>{
                "Lauf 1: Anna (Bahn 1) gegen Bert (Bahn 2) | Rennen 1: Anna gewinnt 2:2",
                "Lauf 2: Carla (Bahn 1) gegen Dieter (Bahn 2) | Rennen 3, Bahnen getauscht: DIETER gewinnt 2:2",
                "Lauf 3: Carla (Bahn 1) gegen Anna (Bahn 2) | Rennen 7: Anna gewinnt 2:2",
                "Lauf 4: Dieter (Bahn 1) gegen Bert (Bahn 2) | Rennen 8: läuft",
                "Lauf 5: Anna (Bahn 1) gegen Dieter (Bahn 2) | als Nächstes",
                "Lauf 6: Bert (Bahn 1) gegen Carla (Bahn 2) | offen",
                "Rennen 1: Lauf 1 (Anna gewinnt 2:2)",
                "Rennen 2: außer Wertung („Gast“ fährt an diesem Abend nicht mit)",
                "Rennen 3: Lauf 2, Bahnen getauscht (DIETER gewinnt 2:2)",
                "Rennen 4: außer Wertung (Lauf 1 (Anna gegen Bert) ist schon gefahren (Rennen 1))",
                "Rennen 5: Lauf 3: ungültig (Unfall), der Lauf bleibt offen",
                "Rennen 6: außer Wertung (ohne eine Runde)",
                "Rennen 7: Lauf 3, neu gefahren für Rennen 5 (Anna gewinnt 2:2)",
                "Rennen 8: Lauf 4 (läuft)",
            }));
  // Only the heats driven and ended count.
  EXPECT_EQ(StandingLines(r), (std::vector<std::string>{
                                  "1. Anna 2/2/0 4 P 4 R best 9.000 (7) mean 9.500",
                                  "2. Dieter 1/1/0 2 P 2 R best 10.000 (3) mean 10.000",
                                  "3. Carla 2/0/2 0 P 4 R best 10.000 (7) mean 10.500",
                                  "4. Bert 1/0/1 0 P 2 R best 11.000 (1) mean 11.000",
                              }));
}

// Every heat of the plan driven: the winner of each pair (given as "A B"
// in name order) drives two laps, the other one, each at its own lap time.
std::vector<RaceLaps> RacesWon(const Evening& evening, const std::map<std::string, std::string>& beats,
                               const std::map<std::string, double>& lapOf) {
  std::vector<RaceLaps> races;
  for (const Heat& heat : PlanHeats(evening.drivers.size(), evening.mode)) {
    const std::string a = evening.drivers[heat.drivers[0]];
    const std::string b = evening.drivers[heat.drivers[1]];
    const std::string winner = beats.at(a < b ? a + " " + b : b + " " + a);
    const auto laps = [&](const std::string& who) {
      const double lap = lapOf.count(who) ? lapOf.at(who) : 10;
      return who == winner ? std::vector<double>{lap, lap} : std::vector<double>{lap};
    };
    races.push_back(Race(races.size() + 1, a, laps(a), b, laps(b)));
  }
  return races;
}

std::vector<std::string> Places(const Reckoning& r) {
  std::vector<std::string> out;
  for (const auto& row : r.standings.rows) out.push_back(std::to_string(row.place) + ". " + row.name);
  return out;
}

// Equal points: the races among the equal ones decide, then the best lap;
// equal in all of it is the same place.
TEST(Standings, TiesByTheRacesAmongThemThenTheBestLap) {
  const Evening five = EveningOf("fahrer = [\"Anna\", \"Bert\", \"Carla\", \"Dieter\", \"Emil\"]\n");
  // A cycle Anna > Bert > Carla > Anna, all three beat Dieter and Emil; Bert
  // has the best lap.
  const Reckoning cycle = ReckonRaces(five, RacesWon(five,
                                                     {{"Anna Bert", "Anna"},
                                                      {"Bert Carla", "Bert"},
                                                      {"Anna Carla", "Carla"},
                                                      {"Anna Dieter", "Anna"},
                                                      {"Anna Emil", "Anna"},
                                                      {"Bert Dieter", "Bert"},
                                                      {"Bert Emil", "Bert"},
                                                      {"Carla Dieter", "Carla"},
                                                      {"Carla Emil", "Carla"},
                                                      {"Dieter Emil", "Emil"}},
                                                     {{"Bert", 9}}));
  EXPECT_EQ(StandingLines(cycle), (std::vector<std::string>{
                                      "1. Bert 4/3/1 6 P 7 R best 9.000 (1) mean 9.000",
                                      "2. Anna 4/3/1 6 P 7 R best 10.000 (1) mean 10.000",
                                      "2. Carla 4/3/1 6 P 7 R best 10.000 (2) mean 10.000",
                                      "4. Emil 4/1/3 2 P 5 R best 10.000 (3) mean 10.000",
                                      "5. Dieter 4/0/4 0 P 4 R best 10.000 (2) mean 10.000",
                                  }));
  // Two pairs equal on points: each pair's own race decides before the
  // better best lap of Bert and of Dieter.
  const Evening four = EveningOf(kFourDrivers);
  const Reckoning pairs = ReckonRaces(four, RacesWon(four,
                                                     {{"Anna Bert", "Anna"},
                                                      {"Anna Carla", "Anna"},
                                                      {"Bert Carla", "Bert"},
                                                      {"Bert Dieter", "Bert"},
                                                      {"Carla Dieter", "Carla"},
                                                      {"Anna Dieter", "Dieter"}},
                                                     {{"Bert", 9}, {"Dieter", 9.5}}));
  EXPECT_EQ(Places(pairs), (std::vector<std::string>{"1. Anna", "2. Bert", "3. Carla", "4. Dieter"}));
  EXPECT_EQ(
      TieRuleText(Scoring::kPunkte),
      "Bei gleichen Punkten entscheiden die Punkte aus den Rennen der Gleichen untereinander, dann die beste Runde.");
}

// Equal laps: the one who finished the last lap first wins, not lane 2 as
// the race program says; the standings say where they differ. The best lap
// of each race earns its bonus.
TEST(Standings, EqualLapsGoToTheEarlierFinishAndTheBestLapEarnsItsBonus) {
  const Evening evening = EveningOf(
      "fahrer = [\"Anna\", \"Bert\"]\nmodus = \"spurwechsel\"\n"
      "punkte = { sieg = 3, niederlage = 1, beste_runde = 1 }\n");
  const Reckoning r = ReckonRaces(
      evening, {
                   Race(1, "Anna", {10, 10}, "Bert", {10.5, 10.5}),  // equal laps, Anna first: the program named Bert
                   Race(2, "Bert", {9.5, 13}, "Anna", {11, 11}),     // equal laps, Anna first again, Bert the best lap
               });
  EXPECT_EQ(StandingLines(r), (std::vector<std::string>{
                                  "1. Anna 2/2/0 7 P 4 R best 10.000 (1) mean 10.500",
                                  "2. Bert 2/0/2 3 P 4 R best 9.500 (2) mean 10.875",
                              }));
  ASSERT_EQ(r.standings.differences.size(), 1u);
  EXPECT_EQ(DifferenceText(r, r.standings.differences[0]),
            "Rennen 1: gewertet Anna als Sieger, das Rennprogramm nannte Bert (gleiche Runden: wer die letzte zuerst "
            "beendete, gewinnt)");
}

// With `wertung = "runden"` the laps of all races add up, parts of laps
// under way included; a disqualified driver gets nothing from the race.
TEST(Standings, ByLapsWithDuration) {
  const Evening evening = EveningOf(
      "fahrer = [\"Anna\", \"Bert\", \"Carla\"]\nwertung = \"runden\"\ndauer = \"0:25\"\n"
      "[[korrektur]]\nrennen = 3\nname = \"Carla\"\naktion = \"disqualifiziert\"\n"
      "grund = \"Abkürzung\"\n");
  // The plan of three: Anna-Bert, Bert-Carla, Carla-Anna.
  const Reckoning r = ReckonRaces(evening, {
                                               Race(1, "Anna", {10, 10, 10}, "Bert", {8, 8, 8, 8}),
                                               Race(2, "Bert", {9, 9, 9}, "Carla", {12, 12, 12}),
                                               Race(3, "Carla", {5, 5, 5, 5, 5, 5}, "Anna", {10, 10, 10}),
                                           });
  EXPECT_EQ(StandingLines(r), (std::vector<std::string>{
                                  "1. Bert 2/2/0 4 P 5,90 R best 8.000 (1) mean 8.400",
                                  "2. Anna 2/1/1 2 P 5 R best 10.000 (1) mean 10.000",
                                  "3. Carla 2/0/2 0 P 2,08 R best 12.000 (2) mean 12.000",
                              }));
  EXPECT_EQ(r.standings.rows[2].corrections.size(), 1u);
  EXPECT_EQ(NoteText(r.standings.rows[2].corrections[0]), "Rennen 3: disqualifiziert (Abkürzung)");
}

}  // namespace
}  // namespace rundomat::testing
