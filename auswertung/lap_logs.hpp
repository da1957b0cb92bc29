#pragma once
// The two lap logs that a call names, read and paired into races. Lines the
// reader skips are reported on stderr as "f1.rnd:LINE: reason".

#include <array>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/lap_table.hpp"
#include "analysis/log_file.hpp"
#include "analysis/races.hpp"

namespace rundomat::auswertung {

struct LogSource {
  std::filesystem::path path;
  std::string label;      // the path as the call gave it, for messages
  bool inFolder = false;  // ORDNER/fN.rnd, not named with --f1/--f2
};

struct LogPaths {
  std::array<LogSource, 2> lanes;  // f1.rnd, f2.rnd
  std::string folder;              // as the call gave it, for messages
};

// ORDNER/f1.rnd and ORDNER/f2.rnd unless a file is named directly.
LogPaths ResolvePaths(const std::string& folder, const std::string& f1, const std::string& f2);

// A file that cannot be read (a log, the evening file, a diploma template)
// or made and written (an output), or a reading beyond the free memory:
// "label: reason", exit 1.
class FileFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LaneCursor;

// Which race a call names with `--rennen N` (from 1), or none when the option
// is not given and the command takes its default: the last race where it
// shows one, every race where it writes them all.
using RaceChoice = std::optional<std::size_t>;

// One race read again, with its tables.
struct SelectedRace {
  std::array<std::optional<analysis::LapTable>, 2> tables;
  analysis::Race race;  // points into `tables`
};

using RaceVisit = std::function<void(const analysis::Race&)>;

// Both files read once through and paired into races, which are then read
// again from the files as often as a command goes through them: what is kept
// does not grow with the files, so a log of any size is read in the memory of
// one table. A file of the folder that is not there is an empty lane, told
// once on `err`; a folder with neither is a FileFault. Rows under
// `minimumLap` are double presses (analysis/double_presses.hpp). A command
// that goes through the races once takes them from the first reading, as
// `onRace` (a race and its tables live during its call only).
class LapLogs {
 public:
  LapLogs(const LogPaths& paths, std::ostream& err, double minimumLap = 0, const RaceVisit& onRace = {});

  const LogPaths& Paths() const { return paths_; }
  std::size_t RaceCount() const { return raceCount_; }

  // The races from `first` to `last` (1-based; 0: to the end), oldest first,
  // read again as the first reading saw them. A race and its tables live
  // during its call only. A log that no longer reads so is a FileFault.
  void ForEachRace(const RaceVisit& onRace, std::size_t first = 1, std::size_t last = 0) const;
  // WrongCall for `--rennen N` of a race that the logs do not have.
  void CheckNumber(std::size_t number) const;
  // The chosen race, or every race when none is chosen, read again; WrongCall
  // for a race that the logs do not have.
  void ForEachCovered(const RaceChoice& choice, const RaceVisit& onRace) const;
  // The chosen race, or the last when none is chosen (nullptr when there is
  // none); WrongCall for a race that the logs do not have.
  std::unique_ptr<SelectedRace> Select(const RaceChoice& choice) const;
  // Every race, kept: for a command that needs all races at once, as the
  // races of one club evening; its memory grows with the tables.
  std::vector<std::unique_ptr<SelectedRace>> AllRaces() const;
  // The rows of the race's table in the lane, read again (nullptr when the
  // lane has none); a file that cannot be read or has changed since is a
  // FileFault naming it.
  std::unique_ptr<LaneCursor> Rows(const analysis::Race& race, analysis::Lane lane) const;

 private:
  struct WalkEnd {
    std::size_t races = 0;
    std::array<std::uint64_t, 2> bytes{};
    std::array<std::uint64_t, 2> tables{};
    bool whole = false;  // every table was read
  };
  // Pairs the tables of both files into races, race by race, as far as
  // `onRace` says to go on; the first reading (`err` given) reports skipped
  // lines and reads to the files' ends, every later one to the first's.
  WalkEnd Walk(const std::function<bool(const analysis::Race&)>& onRace, std::ostream* err) const;

  LogPaths paths_;
  double minimumLap_;
  std::array<bool, 2> present_{};
  std::array<std::uint64_t, 2> limits_{};  // the bytes of each file that the first reading saw
  std::array<std::uint64_t, 2> tables_{};  // and its tables
  std::size_t raceCount_ = 0;
};

// The rows of a table of the log `source`, as LapLogs::Rows gives them.
class LaneCursor {
 public:
  LaneCursor(const LogSource& source, const analysis::LapTable& table);
  // The next lap, with the double presses it took in.
  std::optional<analysis::FoldedLap> Next();

 private:
  std::string label_;
  std::optional<analysis::LapCursor> cursor_;
};

}  // namespace rundomat::auswertung
