/*
 * Pairs the tables of two lap logs into races and hands them to callers one at a time. The
 * constructor checks which files exist and walks them once to the end, keeping only the race count
 * and, for each file, its bytes and its tables. Walk does this reading for the later calls too,
 * which go through ForEachRace and stop at those byte counts, so they do not see laps appended
 * since. Reader errors become FileFault with the file's label, and a race number the logs lack
 * becomes WrongCall.
 */
#include "auswertung/lap_logs.hpp"

#include <new>
#include <ostream>

#include "analysis/log_file.hpp"
#include "auswertung/wrong_call.hpp"

namespace rundomat::auswertung {
namespace {

// A file full of stray lines must not bury the output: after this many
// lines of a file only their number is told.
constexpr std::size_t kReportedPerFile = 20;

// An empty folder or "." is left out of the label, so messages say "f1.rnd", while a folder
// "abend" gives "abend/f1.rnd".
LogSource InFolder(const std::string& folder, const char* name) {
  if (folder.empty() || folder == ".") return {name, name, true};
  const std::filesystem::path path = std::filesystem::path(folder) / name;
  return {path, path.string(), true};
}

// Turns a reader's error into the FileFault that callers expect; it never returns, so the catch
// blocks need no path after it.
[[noreturn]] void Unreadable(const LogSource& source, const analysis::LogFileError& e) {
  // "f1.rnd hat sich beim Lesen geändert" reads as a sentence, the others as "file: reason".
  if (dynamic_cast<const analysis::LogFileChanged*>(&e)) throw FileFault(source.label + " " + e.what());
  throw FileFault(source.label + ": " + e.what());
}

}  // namespace

LogPaths ResolvePaths(const std::string& folder, const std::string& f1, const std::string& f2) {
  LogPaths paths;
  paths.lanes[0] = f1.empty() ? InFolder(folder, "f1.rnd") : LogSource{f1, f1};
  paths.lanes[1] = f2.empty() ? InFolder(folder, "f2.rnd") : LogSource{f2, f2};
  paths.folder = folder.empty() ? "." : folder;
  return paths;
}

// Both files are opened as a probe before the walk, so a missing log is settled before `onRace`
// sees its first race.
LapLogs::LapLogs(const LogPaths& paths, std::ostream& err, double minimumLap, const RaceVisit& onRace)
    : paths_(paths), minimumLap_(minimumLap) {
  std::array<bool, 2> missing{};
  for (std::size_t lane = 0; lane < 2; ++lane) {
    const LogSource& source = paths_.lanes[lane];
    try {
      analysis::TableReader probe(source.path, {});
      present_[lane] = true;
    } catch (const analysis::LogFileMissing& e) {
      // A file named directly must exist; only one looked for in the folder may be missing and
      // leave its lane empty.
      if (!source.inFolder) Unreadable(source, e);
      missing[lane] = true;
    } catch (const analysis::LogFileError& e) {
      Unreadable(source, e);
    }
  }
  if (missing[0] && missing[1]) throw FileFault("keine Rundenprotokolle in " + paths_.folder);
  for (const analysis::Lane lane : analysis::kLanes) {
    if (missing[analysis::IndexOf(lane)]) {
      err << paths_.lanes[analysis::IndexOf(lane)].label << ": Datei nicht gefunden, Bahn " << analysis::NumberOf(lane)
          << " bleibt leer\n";
    }
  }
  // The visitor always says to go on, so this walk reaches the ends of both files and its counts
  // are the totals.
  const WalkEnd end = Walk(
      [&onRace](const analysis::Race& race) {
        if (onRace) onRace(race);
        return true;
      },
      &err);
  // Set only after the walk: during it, `onRace` still finds RaceCount() at 0.
  raceCount_ = end.races;
  limits_ = end.bytes;
  tables_ = end.tables;
}

// Holds one table read ahead per lane, so memory does not grow with the number of races.
LapLogs::WalkEnd LapLogs::Walk(const std::function<bool(const analysis::Race&)>& onRace, std::ostream* err) const {
  std::array<std::optional<analysis::TableReader>, 2> readers;
  std::array<std::size_t, 2> skipped{};
  std::array<std::optional<analysis::LapTable>, 2> next;
  WalkEnd end;
  const auto read = [&](std::size_t lane) {
    try {
      next[lane] = readers[lane]->Next();
    } catch (const analysis::LogFileError& e) {
      Unreadable(paths_.lanes[lane], e);
    }
    if (next[lane]) ++end.tables[lane];
  };
  for (std::size_t lane = 0; lane < 2; ++lane) {
    if (!present_[lane]) continue;
    const LogSource& source = paths_.lanes[lane];
    analysis::DiagnosticSink report;
    if (err) {
      // `lane` is captured by value because the reader calls this sink long after the loop has
      // moved on.
      report = [&, lane](const analysis::LogDiagnostic& d) {
        if (++skipped[lane] <= kReportedPerFile) *err << source.label << ':' << d.line << ": " << d.message << '\n';
      };
    }
    try {
      readers[lane].emplace(source.path, report, minimumLap_,
                            err ? std::nullopt : std::optional<std::uint64_t>(limits_[lane]));
    } catch (const analysis::LogFileError& e) {
      Unreadable(source, e);
    }
    // Reads the first table ahead, since the pairing below needs to see both lanes.
    read(lane);
  }
  bool goOn = true;
  while (goOn && (next[0] || next[1])) {
    const analysis::RaceStep step = analysis::NextRace(next[0] ? &*next[0] : nullptr, next[1] ? &*next[1] : nullptr);
    analysis::Race race;
    race.number = ++end.races;
    // The race points into `next`, so the tables may be replaced only after `onRace` has returned.
    race.lanes = {step.lane1 ? &*next[0] : nullptr, step.lane2 ? &*next[1] : nullptr};
    goOn = onRace(race);
    // Only a lane that took part moves on; the other's table stays and is offered for the next
    // race.
    if (step.lane1) read(0);
    if (step.lane2) read(1);
  }
  // Thanks to the reading ahead, this also holds when `onRace` stopped at the very last race.
  end.whole = !next[0] && !next[1];
  for (std::size_t lane = 0; lane < 2; ++lane) {
    if (readers[lane]) end.bytes[lane] = readers[lane]->BytesRead();
    // With 25 skipped lines, 20 were printed and this tells of the other 5.
    if (err && skipped[lane] > kReportedPerFile) {
      *err << paths_.lanes[lane].label << ": " << skipped[lane] - kReportedPerFile << " weitere Zeilen übersprungen\n";
    }
  }
  return end;
}

// Races before `first` are still read and paired, as the numbers count from the files' start: 3 to
// 3 passes over two races, visits the third and stops.
void LapLogs::ForEachRace(const RaceVisit& onRace, std::size_t first, std::size_t last) const {
  WalkEnd end;
  try {
    end = Walk(
        [&](const analysis::Race& race) {
          if (race.number >= first) onRace(race);
          return last == 0 || race.number < last;
        },
        nullptr);
  } catch (const std::bad_alloc&) {
    // What a command gathers over all races (the names of bestzeiten) may
    // outgrow the memory there; the reading itself never does.
    throw FileFault("die Rennen der Dateien passen nicht in den freien Speicher");
  }
  // Read to the same bytes, a file gives the same tables unless it was written over.
  if (end.whole && end.races != raceCount_) {
    const std::size_t lane = end.tables[0] != tables_[0] ? 0 : 1;
    throw FileFault(paths_.lanes[lane].label + " hat sich beim Lesen geändert");
  }
}

void LapLogs::CheckNumber(std::size_t number) const {
  if (raceCount_ == 0) {
    throw WrongCall("Rennen " + std::to_string(number) + " gibt es nicht: die Dateien enthalten kein Rennen");
  }
  if (number > raceCount_) {
    throw WrongCall("Rennen " + std::to_string(number) + " gibt es nicht (Rennen 1 bis " + std::to_string(raceCount_) +
                    ")");
  }
}

namespace {

// The copied race still points at the walk's tables, so each lane is copied and its pointer set to
// the copy. The heap object keeps these pointers valid when its owner is moved.
std::unique_ptr<SelectedRace> Kept(const analysis::Race& race) {
  auto kept = std::make_unique<SelectedRace>();
  kept->race = race;
  for (std::size_t lane = 0; lane < 2; ++lane) {
    if (!race.lanes[lane]) continue;
    kept->tables[lane] = *race.lanes[lane];
    kept->race.lanes[lane] = &*kept->tables[lane];
  }
  return kept;
}

}  // namespace

std::vector<std::unique_ptr<SelectedRace>> LapLogs::AllRaces() const {
  std::vector<std::unique_ptr<SelectedRace>> races;
  ForEachRace([&races](const analysis::Race& race) { races.push_back(Kept(race)); });
  return races;
}

void LapLogs::ForEachCovered(const RaceChoice& choice, const RaceVisit& onRace) const {
  if (!choice) {
    ForEachRace(onRace);
    return;
  }
  CheckNumber(*choice);
  ForEachRace(onRace, *choice, *choice);
}

std::unique_ptr<SelectedRace> LapLogs::Select(const RaceChoice& choice) const {
  if (choice) CheckNumber(*choice);
  if (raceCount_ == 0) return nullptr;
  const std::size_t wanted = choice.value_or(raceCount_);
  std::unique_ptr<SelectedRace> selected;
  // The same number as first and last makes the visitor run for one race at most.
  ForEachRace([&](const analysis::Race& race) { selected = Kept(race); }, wanted, wanted);
  if (!selected) {
    throw FileFault(paths_.lanes[0].label + " hat sich beim Lesen geändert");
  }
  return selected;
}

// The table says which part of the file to read, so `race` must come from these logs.
std::unique_ptr<LaneCursor> LapLogs::Rows(const analysis::Race& race, analysis::Lane lane) const {
  const analysis::LapTable* table = race.Table(lane);
  if (!table) return nullptr;
  return std::make_unique<LaneCursor>(paths_.lanes[analysis::IndexOf(lane)], *table);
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
    // Unreadable uses only the label, so the path can stay empty.
    Unreadable({{}, label_}, e);
  }
}

}  // namespace rundomat::auswertung
