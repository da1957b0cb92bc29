#pragma once
// The two lap logs that a call names, read and paired into races. Lines the
// reader skips are reported on stderr as "f1.rnd:LINE: reason".

#include <array>
#include <filesystem>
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

// A log that cannot be read: "label: reason".
class UnreadableLog : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LaneCursor;

// Both files indexed (standings and summaries, no rows) and paired. A file
// of the folder that is not there is an empty lane, told once on `err`; a
// folder with neither is an UnreadableLog. Rows under `minimumLap` are double
// presses (analysis/double_presses.hpp). Not movable: the races point into
// the tables.
class LapLogs {
 public:
  LapLogs(const LogPaths& paths, std::ostream& err, double minimumLap = 0);
  LapLogs(const LapLogs&) = delete;
  LapLogs& operator=(const LapLogs&) = delete;

  const std::vector<analysis::Race>& Races() const { return races_; }
  const LogPaths& Paths() const { return paths_; }

  // Race N (1-based), or for 0 the last race (nullptr when there is none);
  // WrongCall for a race that the logs do not have.
  const analysis::Race* Select(std::size_t number) const;
  // The races a call with `--rennen N` (0: all) covers.
  std::vector<const analysis::Race*> Covered(std::size_t number) const;
  // The rows of a table of lane 1 or 2, read again; a file that cannot be
  // read or has changed since is an UnreadableLog naming it.
  std::unique_ptr<LaneCursor> Rows(int lane, const analysis::LapTable& table) const;

 private:
  LogPaths paths_;
  std::array<std::vector<analysis::LapTable>, 2> tables_;
  std::vector<analysis::Race> races_;
};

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
