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

#include "analysis/double_presses.hpp"
#include "analysis/lap_table.hpp"
#include "analysis/log_line.hpp"

namespace rundomat::analysis {

// A file that cannot be read; the message is German, without the path.
class LogFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file is not there at all.
class LogFileMissing : public LogFileError {
 public:
  LogFileMissing() : LogFileError("Datei nicht gefunden") {}
};

// A table no longer holds the lines that the index saw: the file was
// written over while it was read.
class LogFileChanged : public LogFileError {
 public:
  LogFileChanged() : LogFileError("hat sich beim Lesen geändert") {}
};

// A line that was skipped, with its 1-based number and the reason.
struct LogDiagnostic {
  std::uint64_t line = 0;
  std::string message;
};

using DiagnosticSink = std::function<void(const LogDiagnostic&)>;

// Every table of the file with its standings and summary, but without its
// rows; skipped lines go to `onSkipped` as they are found. Rows under
// `minimumLap` are double presses and taken out.
std::vector<LapTable> IndexLapLog(const std::filesystem::path& path, const DiagnosticSink& onSkipped,
                                  double minimumLap = 0);

// The tables of a file one after the other, each with its standings and
// summary but without its rows: the memory it takes does not grow with the
// file. Reading again with the `limit` that a first reading ended at gives
// the same tables, however the file has grown since.
class TableReader {
 public:
  TableReader(const std::filesystem::path& path, const DiagnosticSink& onSkipped, double minimumLap = 0,
              std::optional<std::uint64_t> limit = std::nullopt);
  ~TableReader();
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;

  // The next table; nothing after the last.
  std::optional<LapTable> Next();
  // The bytes read so far.
  std::uint64_t BytesRead() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Every table of the file with all its rows. Memory grows with the rows:
// for small files and tests.
std::vector<LapTable> ReadLapLog(const std::filesystem::path& path, const DiagnosticSink& onSkipped,
                                 double minimumLap = 0);

// The rows of one table of an index, read again from its file, one at a time,
// with the double presses taken out as the index took them. Only the bytes
// that the index saw are read, so a file that has grown since gives the same
// rows. A table whose lines are no longer those indexed is LogFileChanged:
// checked before the first row is given, so no row of a file written over
// since comes out, and again at the end, for a change while the rows are read.
class LapCursor {
 public:
  LapCursor(const std::filesystem::path& path, const LapTable& table);
  ~LapCursor();
  LapCursor(const LapCursor&) = delete;
  LapCursor& operator=(const LapCursor&) = delete;

  std::optional<LapRow> Next();
  // The same, with the double presses the lap took in (`logRow` is not set).
  std::optional<FoldedLap> NextLap();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace rundomat::analysis
