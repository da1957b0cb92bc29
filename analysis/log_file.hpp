#pragma once
// Reading a lap log file as it stands: read-only and without a lock (a race
// program may be writing it), in pieces of a fixed size, so a file of any
// length is read in bounded memory. Anything but a regular file is refused.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/lap_table.hpp"
#include "analysis/log_line.hpp"

namespace rundomat::analysis {

// A file that cannot be read; the message is German, without the path.
class LogFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A line that was skipped, with its 1-based number and the reason.
struct LogDiagnostic {
  std::uint64_t line = 0;
  std::string message;
};

using DiagnosticSink = std::function<void(const LogDiagnostic&)>;

// Every table of the file with its standings and summary, but without its
// rows; skipped lines go to `onSkipped` as they are found.
std::vector<LapTable> IndexLapLog(const std::filesystem::path& path, const DiagnosticSink& onSkipped);

// Every table of the file with all its rows. Memory grows with the rows:
// for small files and tests.
std::vector<LapTable> ReadLapLog(const std::filesystem::path& path, const DiagnosticSink& onSkipped);

// The rows of one table of an index, read again from its file, one at a time.
// Only the bytes that the index saw are read, so a file that has grown since
// gives the same rows.
class LapCursor {
 public:
  LapCursor(const std::filesystem::path& path, const LapTable& table);
  ~LapCursor();
  LapCursor(const LapCursor&) = delete;
  LapCursor& operator=(const LapCursor&) = delete;

  std::optional<LapRow> Next();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace rundomat::analysis
