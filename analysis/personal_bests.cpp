#include "analysis/personal_bests.hpp"

#include <algorithm>
#include <map>

namespace rundomat::analysis {

LaneFigures TableFigures(const LapTable& table) {
  return {table.standings.rows > 0, table.LapsDriven(), table.BestLap(), table.MeanLap()};
}

std::vector<PersonalBest> PersonalBests(const std::vector<Race>& races) {
  return PersonalBests(races, [](const Race& race, int lane) {
    return TableFigures(*race.lanes[static_cast<std::size_t>(lane - 1)]);
  });
}

std::vector<PersonalBest> PersonalBests(const std::vector<Race>& races,
                                        const std::function<LaneFigures(const Race&, int lane)>& figures) {
  std::map<std::string, PersonalBest> byName;
  std::map<std::string, std::size_t> lastRace;
  for (const Race& race : races) {
    for (int lane = 1; lane <= 2; ++lane) {
      const LapTable* table = race.lanes[static_cast<std::size_t>(lane - 1)];
      if (!table) continue;
      const LaneFigures counted = figures(race, lane);
      if (!counted.driven) continue;
      PersonalBest& entry = byName[table->name];
      entry.name = table->name;
      // The same name in both lanes of a race is one race of that name.
      if (lastRace[table->name] != race.number) ++entry.races;
      lastRace[table->name] = race.number;
      entry.laps += counted.laps;
      if (counted.bestLap && (!entry.bestLap || *counted.bestLap < *entry.bestLap)) {
        entry.bestLap = counted.bestLap;
        entry.bestLapSetUp = race.SetUp();
        entry.bestLapRace = race.number;
      }
      if (counted.meanLap && (!entry.bestMean || *counted.meanLap < *entry.bestMean)) entry.bestMean = counted.meanLap;
    }
  }
  std::vector<PersonalBest> out;
  out.reserve(byName.size());
  for (auto& [name, entry] : byName) out.push_back(std::move(entry));
  std::stable_sort(out.begin(), out.end(), [](const PersonalBest& a, const PersonalBest& b) {
    if (a.bestLap && b.bestLap) return *a.bestLap < *b.bestLap;
    return a.bestLap.has_value() && !b.bestLap.has_value();
  });
  return out;
}

}  // namespace rundomat::analysis
