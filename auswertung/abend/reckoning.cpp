/*
 * Rebuilds a whole evening from scratch: the corrections are checked against the races, the plan
 * is built, the evening's races are loaded and corrected, then matched to heats and ranked. Later
 * steps work on the results of earlier ones, so their order is fixed.
 */
#include "auswertung/abend/reckoning.hpp"

namespace rundomat::auswertung::abend {
namespace {

std::string DateText(const CalendarDate& d) {
  const auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return two(d.day) + "." + two(d.month) + "." + std::to_string(d.year);
}

void CheckRaces(const Evening& evening, const std::vector<analysis::Race>& races) {
  for (const Correction& c : evening.corrections) {
    const std::string number = "Rennen " + std::to_string(c.race);
    if (races.empty()) evening.Fail(c.raceAt, number + " gibt es nicht: die Dateien enthalten kein Rennen");
    // Race numbers start at 1 and index the vector below as c.race - 1, so a number past the end
    // has to stop here.
    if (c.race > races.size()) {
      evening.Fail(c.raceAt, number + " gibt es nicht (Rennen 1 bis " + std::to_string(races.size()) + ")");
    }
    const analysis::Race& race = races[c.race - 1];
    if (!OnEvening(evening, race)) {
      // The first ten characters of GermanText serve as the date, the length of DateText's
      // DD.MM.YYYY.
      const auto setUp = race.SetUp();
      evening.Fail(c.raceAt, number + (setUp ? " ist vom " + setUp->GermanText().substr(0, 10) : " hat kein Datum") +
                                 ", nicht vom Abend am " + DateText(*evening.date));
    }
  }
}

}  // namespace

bool OnEvening(const Evening& evening, const analysis::Race& race) {
  if (!evening.date) return true;
  const auto setUp = race.SetUp();
  // Once the evening has a date, a race without a set-up time does not belong to it.
  return setUp && CalendarDate{setUp->year, setUp->month, setUp->day} == *evening.date;
}

Reckoning Reckon(const Evening& evening, const std::vector<analysis::Race>& races,
                 const std::array<std::filesystem::path, 2>& files) {
  CheckRaces(evening, races);
  Reckoning out;
  out.plan = PlanHeats(evening.drivers.size(), evening.mode);
  for (const analysis::Race& race : races) {
    if (OnEvening(evening, race)) out.races.push_back(CorrectRace(evening, LoadRace(race, files)));
  }
  out.matching = MatchRaces(evening, out.plan, out.races);
  out.standings = RankDrivers(evening, out.matching, out.races);
  return out;
}

}  // namespace rundomat::auswertung::abend
