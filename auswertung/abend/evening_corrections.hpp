#pragma once
// The evening's corrections for the commands that show the logs: with an
// evening file beside the logs (or named by --abend) the races of the
// evening come corrected and marked; `--roh` shows the logs as they are.

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "auswertung/abend/reckoning.hpp"
#include "auswertung/command.hpp"
#include "auswertung/lap_logs.hpp"
#include "auswertung/records.hpp"

namespace rundomat::auswertung::abend {

struct EveningChoice {
  std::string file;  // --abend DATEI
  bool raw = false;  // --roh
};

void AddEveningChoice(CLI::App& sub, EveningChoice& choice);

class EveningCorrections {
 public:
  // Reads the evening file when there is one to apply. `minimumLap` of the
  // call stands for the evening's own when the file gives none.
  // EveningFileError for a fault of the file; FileFault when the file
  // --abend names cannot be read.
  EveningCorrections(const LapLogs& logs, const EveningChoice& choice, double minimumLap);

  bool Active() const { return evening_.has_value(); }
  const Evening& TheEvening() const { return *evening_; }
  const Reckoning& Result() const { return reckoning_; }
  // The race corrected, when it is one of the evening's.
  const CorrectedRace* Of(std::size_t race) const;
  // What became of a race of the evening: the heat it drove, or why none.
  const RaceAssignment* AssignmentOf(std::size_t race) const;

 private:
  std::optional<Evening> evening_;
  Reckoning reckoning_;
};

// A command's run over the corrected logs: the logs read with the double-press
// minimum, the evening's corrections taken, then `run`, whose status it
// returns; a fault of the evening file is told as TellingEveningFaults tells it.
int RunOnCorrectedLogs(const Invocation& call, double minimumLap, const EveningChoice& evening,
                       const std::function<int(const LapLogs&, const EveningCorrections&)>& run);

// The same for a command that ends with status 0 once it has written.
int WithCorrectedLogs(const Invocation& call, double minimumLap, const EveningChoice& evening,
                      const std::function<void(const LapLogs&, const EveningCorrections&)>& write);

// The records of csv and json with the evening's races corrected: their
// laps as counted, `korrigiert` set where a correction touched them.
void ForEachLap(const LapLogs& logs, const EveningCorrections& corrections, const analysis::Race& race,
                const std::function<void(const LapRecord&)>& onLap);
RaceRecord SummaryOf(const EveningCorrections& corrections, const analysis::Race& race);

// The evening's word for a race in `liste`: "Lauf 3", "außer Wertung", …
std::string EveningRemark(const EveningCorrections& corrections, std::size_t race);

}  // namespace rundomat::auswertung::abend
