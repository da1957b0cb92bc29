#pragma once
// The two lap logs that a call names, read and paired into races. Lines the
// reader skips are reported on stderr as "f1.rnd:LINE: reason".

#include <array>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "analysis/lap_table.hpp"
#include "analysis/races.hpp"

namespace rundomat::auswertung {

struct LogSource {
  std::filesystem::path path;
  std::string label;  // the path as the call gave it, for messages
};

struct LogPaths {
  std::array<LogSource, 2> lanes;  // f1.rnd, f2.rnd
};

// ORDNER/f1.rnd and ORDNER/f2.rnd unless a file is named directly.
LogPaths ResolvePaths(const std::string& folder, const std::string& f1, const std::string& f2);

// A log that cannot be read: "label: reason".
class UnreadableLog : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Both files indexed (standings and summaries, no rows) and paired. Not
// movable: the races point into the tables.
class LapLogs {
 public:
  LapLogs(const LogPaths& paths, std::ostream& err);
  LapLogs(const LapLogs&) = delete;
  LapLogs& operator=(const LapLogs&) = delete;

  const std::vector<analysis::Race>& Races() const { return races_; }
  const LogPaths& Paths() const { return paths_; }

  // Race N (1-based), or for 0 the last race (nullptr when there is none);
  // WrongCall for a race that the logs do not have.
  const analysis::Race* Select(std::size_t number) const;
  // The races a call with `--rennen N` (0: all) covers.
  std::vector<const analysis::Race*> Covered(std::size_t number) const;

 private:
  LogPaths paths_;
  std::array<std::vector<analysis::LapTable>, 2> tables_;
  std::vector<analysis::Race> races_;
};

}  // namespace rundomat::auswertung
