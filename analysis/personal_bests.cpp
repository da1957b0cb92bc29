#include "analysis/personal_bests.hpp"

#include <algorithm>
#include <map>

namespace rundomat::analysis {

std::vector<PersonalBest> PersonalBests(const std::vector<Race>& races) {
  std::map<std::string, PersonalBest> byName;
  std::map<std::string, std::size_t> lastRace;
  for (const Race& race : races) {
    for (const LapTable* table : race.lanes) {
      // A table without a lap (a race left before its start) is no race driven.
      if (!table || table->standings.rows == 0) continue;
      PersonalBest& entry = byName[table->name];
      entry.name = table->name;
      // The same name in both lanes of a race is one race of that name.
      if (lastRace[table->name] != race.number) ++entry.races;
      lastRace[table->name] = race.number;
      entry.laps += table->LapsDriven();
      if (const auto best = table->BestLap(); best && (!entry.bestLap || *best < *entry.bestLap)) {
        entry.bestLap = best;
        entry.bestLapSetUp = race.SetUp();
        entry.bestLapRace = race.number;
      }
      if (const auto mean = table->MeanLap(); mean && (!entry.bestMean || *mean < *entry.bestMean)) {
        entry.bestMean = mean;
      }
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
