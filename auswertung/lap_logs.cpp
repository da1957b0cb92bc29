#include "auswertung/lap_logs.hpp"

#include <new>
#include <ostream>

#include "analysis/log_file.hpp"
#include "auswertung/command.hpp"

namespace rundomat::auswertung {
namespace {

// A file full of stray lines must not bury the output: after this many
// lines of a file only their number is told.
constexpr std::size_t kReportedPerFile = 20;

LogSource InFolder(const std::string& folder, const char* name) {
  if (folder.empty() || folder == ".") return {name, name, true};
  const std::filesystem::path path = std::filesystem::path(folder) / name;
  return {path, path.string(), true};
}

[[noreturn]] void Unreadable(const LogSource& source, const analysis::LogFileError& e) {
  // "f1.rnd hat sich beim Lesen geändert" reads as a sentence, the others as "file: reason".
  if (dynamic_cast<const analysis::LogFileChanged*>(&e)) throw UnreadableLog(source.label + " " + e.what());
  throw UnreadableLog(source.label + ": " + e.what());
}

}  // namespace

LogPaths ResolvePaths(const std::string& folder, const std::string& f1, const std::string& f2) {
  LogPaths paths;
  paths.lanes[0] = f1.empty() ? InFolder(folder, "f1.rnd") : LogSource{f1, f1};
  paths.lanes[1] = f2.empty() ? InFolder(folder, "f2.rnd") : LogSource{f2, f2};
  paths.folder = folder.empty() ? "." : folder;
  return paths;
}

LapLogs::LapLogs(const LogPaths& paths, std::ostream& err, double minimumLap) : paths_(paths) {
  std::array<bool, 2> missing{};
  for (std::size_t lane = 0; lane < 2; ++lane) {
    const LogSource& source = paths_.lanes[lane];
    std::size_t skipped = 0;
    const auto report = [&](const analysis::LogDiagnostic& d) {
      if (++skipped <= kReportedPerFile) err << source.label << ':' << d.line << ": " << d.message << '\n';
    };
    try {
      tables_[lane] = analysis::IndexLapLog(source.path, report, minimumLap);
    } catch (const analysis::LogFileMissing& e) {
      if (!source.inFolder) Unreadable(source, e);
      missing[lane] = true;
    } catch (const analysis::LogFileError& e) {
      Unreadable(source, e);
    } catch (const std::bad_alloc&) {
      throw UnreadableLog(source.label + ": zu groß für den freien Speicher");
    }
    if (skipped > kReportedPerFile) {
      err << source.label << ": " << skipped - kReportedPerFile << " weitere Zeilen übersprungen\n";
    }
  }
  if (missing[0] && missing[1]) throw UnreadableLog("keine Rundenprotokolle in " + paths_.folder);
  for (std::size_t lane = 0; lane < 2; ++lane) {
    if (missing[lane]) {
      err << paths_.lanes[lane].label << ": Datei nicht gefunden, Bahn " << lane + 1 << " bleibt leer\n";
    }
  }
  races_ = analysis::PairRaces(tables_[0], tables_[1]);
}

std::unique_ptr<LaneCursor> LapLogs::Rows(int lane, const analysis::LapTable& table) const {
  return std::make_unique<LaneCursor>(paths_.lanes[static_cast<std::size_t>(lane - 1)], table);
}

LaneCursor::LaneCursor(const LogSource& source, const analysis::LapTable& table) : label_(source.label) {
  try {
    cursor_.emplace(source.path, table);
  } catch (const analysis::LogFileError& e) {
    Unreadable(source, e);
  }
}

std::optional<analysis::FoldedLap> LaneCursor::Next() {
  try {
    return cursor_->NextLap();
  } catch (const analysis::LogFileError& e) {
    Unreadable({{}, label_}, e);
  }
}

const analysis::Race* LapLogs::Select(std::size_t number) const {
  if (number == 0) return races_.empty() ? nullptr : &races_.back();
  if (races_.empty()) throw WrongCall("Rennen " + std::to_string(number) + " gibt es nicht: die Dateien enthalten kein Rennen");
  if (number > races_.size()) {
    throw WrongCall("Rennen " + std::to_string(number) + " gibt es nicht (Rennen 1 bis " +
                    std::to_string(races_.size()) + ")");
  }
  return &races_[number - 1];
}

std::vector<const analysis::Race*> LapLogs::Covered(std::size_t number) const {
  if (number != 0) return {Select(number)};
  std::vector<const analysis::Race*> out;
  for (const auto& race : races_) out.push_back(&race);
  return out;
}

}  // namespace rundomat::auswertung
