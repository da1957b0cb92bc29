#include "auswertung/lap_logs.hpp"

#include <ostream>

#include "analysis/log_file.hpp"
#include "auswertung/command.hpp"

namespace rundomat::auswertung {
namespace {

// A file full of stray lines must not bury the output: after this many
// lines of a file only their number is told.
constexpr std::size_t kReportedPerFile = 20;

LogSource InFolder(const std::string& folder, const char* name) {
  if (folder.empty() || folder == ".") return {name, name};
  const std::filesystem::path path = std::filesystem::path(folder) / name;
  return {path, path.string()};
}

}  // namespace

LogPaths ResolvePaths(const std::string& folder, const std::string& f1, const std::string& f2) {
  LogPaths paths;
  paths.lanes[0] = f1.empty() ? InFolder(folder, "f1.rnd") : LogSource{f1, f1};
  paths.lanes[1] = f2.empty() ? InFolder(folder, "f2.rnd") : LogSource{f2, f2};
  return paths;
}

LapLogs::LapLogs(const LogPaths& paths, std::ostream& err) : paths_(paths) {
  for (std::size_t lane = 0; lane < 2; ++lane) {
    const LogSource& source = paths_.lanes[lane];
    std::size_t skipped = 0;
    const auto report = [&](const analysis::LogDiagnostic& d) {
      if (++skipped <= kReportedPerFile) err << source.label << ':' << d.line << ": " << d.message << '\n';
    };
    try {
      tables_[lane] = analysis::IndexLapLog(source.path, report);
    } catch (const analysis::LogFileError& e) {
      throw UnreadableLog(source.label + ": " + e.what());
    }
    if (skipped > kReportedPerFile) {
      err << source.label << ": " << skipped - kReportedPerFile << " weitere Zeilen übersprungen\n";
    }
  }
  races_ = analysis::PairRaces(tables_[0], tables_[1]);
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
