#pragma once
// The call of the commands that write the results into a file, bericht and
// xlsx: which races they count and how they read them.

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/bericht/counted_race.hpp"
#include "auswertung/command.hpp"

namespace rundomat::auswertung {

struct CountedRacesChoice {
  RaceChoice race;  // none: the evening's races, or all
  bool all = false;
  double minimumLap = 0;
  abend::EveningChoice evening;
};

// `--rennen N` or `--alle`, `--mindestrunde S`, `--abend DATEI` or `--roh`.
void AddCountedRacesChoice(CLI::App& sub, CountedRacesChoice& choice);

// Refuses a `file` that is one of the logs, then reads the corrected logs and
// hands `write` the races counted; returns the status.
int WithCountedRaces(
    const Invocation& call, const CountedRacesChoice& choice, const std::string& file,
    const std::function<void(const abend::EveningCorrections&, const std::vector<CountedRace>&)>& write);

}  // namespace rundomat::auswertung
