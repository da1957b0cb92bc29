#include "analysis/personal_bests.hpp"

#include <algorithm>

namespace rundomat::analysis {

void PersonalBestsTally::Add(const Race& race) {
  for (const LapTable* table : race.lanes) {
    // A table without a lap (a race left before its start) is no race driven.
    if (!table || table->standings.rows == 0) continue;
    Entry& named = byName_[table->name];
    PersonalBest& entry = named.best;
    entry.name = table->name;
    // The same name in both lanes of a race is one race of that name.
    if (named.lastRace != race.number) ++entry.races;
    named.lastRace = race.number;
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

std::vector<PersonalBest> PersonalBestsTally::Result() && {
  std::vector<PersonalBest> out;
  out.reserve(byName_.size());
  for (auto& [name, entry] : byName_) out.push_back(std::move(entry.best));
  std::stable_sort(out.begin(), out.end(), [](const PersonalBest& a, const PersonalBest& b) {
    if (a.bestLap && b.bestLap) return *a.bestLap < *b.bestLap;
    return a.bestLap.has_value() && !b.bestLap.has_value();
  });
  return out;
}

std::vector<PersonalBest> PersonalBests(const std::vector<Race>& races) {
  PersonalBestsTally tally;
  for (const Race& race : races) tally.Add(race);
  return std::move(tally).Result();
}

}  // namespace rundomat::analysis
