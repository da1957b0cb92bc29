#pragma once
// The options that csv and json share: `--rennen N` for one race and
// `--je-rennen` for one record per race instead of one per lap.

#include <CLI/CLI.hpp>

#include <cstddef>

#include "auswertung/command.hpp"

namespace rundomat::auswertung {

struct ExportOptions {
  RaceChoice race;  // none: every race
  bool perRace = false;
  double minimumLap = 0;
};

inline void AddExportOptions(CLI::App& sub, ExportOptions& options) {
  AddRaceOption(sub, options.race, "nur das Rennen mit der Nummer N");
  sub.add_flag("--je-rennen", options.perRace,
               "ein Datensatz je Rennen (Namen, Runden, beste und mittlere Runde) statt einer je Runde");
  AddMinimumLapOption(sub, options.minimumLap);
}

}  // namespace rundomat::auswertung
