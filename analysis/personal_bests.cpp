/*
 * Gathers, for each name, the races and laps driven and the best times. PersonalBestsTally::Add
 * takes one race and files both lanes' figures in a map keyed by name; Result moves the entries
 * out and sorts them. PersonalBests does both for a whole vector, with the figures taken from the
 * tables or from the caller's function.
 */
#include "analysis/personal_bests.hpp"

#include <algorithm>
#include <map>

namespace rundomat::analysis {

LaneFigures TableFigures(const LapTable& table) {
  return {table.standings.rows > 0, table.LapsDriven(), table.BestLap(), table.MeanLap()};
}

std::vector<PersonalBest> PersonalBests(const std::vector<Race>& races) {
  // Add asks for figures only after it has found a table, so Table(lane) is not null here.
  return PersonalBests(races, [](const Race& race, Lane lane) { return TableFigures(*race.Table(lane)); });
}

void PersonalBestsTally::Add(const Race& race, const Figures& figures) {
  for (const Lane lane : kLanes) {
    const LapTable* table = race.Table(lane);
    if (!table) continue;
    const LaneFigures counted = figures(race, lane);
    if (!counted.driven) continue;
    Entry& named = byName_[table->name];
    PersonalBest& entry = named.best;
    entry.name = table->name;
    // The same name in both lanes of a race is one race of that name.
    if (named.lastRace != race.number) ++entry.races;
    named.lastRace = race.number;
    entry.laps += counted.laps;
    // The strict comparison keeps the earlier added race when two best laps are equal.
    if (counted.bestLap && (!entry.bestLap || *counted.bestLap < *entry.bestLap)) {
      entry.bestLap = counted.bestLap;
      entry.bestLapSetUp = race.SetUp();
      entry.bestLapRace = race.number;
    }
    if (counted.meanLap && (!entry.bestMean || *counted.meanLap < *entry.bestMean)) entry.bestMean = counted.meanLap;
  }
}

std::vector<PersonalBest> PersonalBestsTally::Result() && {
  std::vector<PersonalBest> out;
  out.reserve(byName_.size());
  for (auto& [name, entry] : byName_) out.push_back(std::move(entry.best));
  // The map yields the names in order, and the stable sort keeps that order among equal laps and
  // among names without one.
  std::stable_sort(out.begin(), out.end(), [](const PersonalBest& a, const PersonalBest& b) {
    if (a.bestLap && b.bestLap) return *a.bestLap < *b.bestLap;
    return a.bestLap.has_value() && !b.bestLap.has_value();
  });
  return out;
}

std::vector<PersonalBest> PersonalBests(const std::vector<Race>& races, const PersonalBestsTally::Figures& figures) {
  PersonalBestsTally tally;
  for (const Race& race : races) tally.Add(race, figures);
  return std::move(tally).Result();
}

}  // namespace rundomat::analysis
