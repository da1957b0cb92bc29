// runden [--rennen N]: every lap of one race side by side for both
// participants, the best laps marked and the gap at equal lap numbers. The
// rows are read from both files in step, so a race of any length is shown
// in bounded memory.

#include <memory>
#include <ostream>

#include "analysis/log_file.hpp"
#include "auswertung/command.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {
namespace {

constexpr int kLapWidth = 5;
constexpr int kTimeWidth = 12;
constexpr const char* kBestMark = " *";

std::string Right(const std::string& text, std::size_t width) {
  const std::size_t w = TextWidth(text);
  return w >= width ? text : std::string(width - w, ' ') + text;
}

std::string Left(const std::string& text, std::size_t width) {
  const std::size_t w = TextWidth(text);
  return w >= width ? text : text + std::string(width - w, ' ');
}

struct Lane {
  const analysis::LapTable* table = nullptr;
  std::unique_ptr<analysis::LapCursor> cursor;
  std::uint64_t row = 0;
};

// Lap time (marked when it is the best) and split of a lane's row, or blanks.
std::string LaneCells(const Lane& lane, const std::optional<analysis::LapRow>& row) {
  if (!row) return std::string(2 * kTimeWidth + 2 + 2, ' ');
  const bool best = lane.table->standings.bestRow == lane.row;
  return Right(LoggedText(row->lapTime, false), kTimeWidth) + (best ? kBestMark : "  ") + "  " +
         Right(LoggedText(row->split, false), kTimeWidth);
}

std::string Heading(const analysis::Race& race) {
  std::string text = "Rennen " + std::to_string(race.number);
  if (const auto setUp = race.SetUp()) text += " vom " + setUp->GermanText();
  if (race.Abgebrochen()) text += " (abgebrochen)";
  return text;
}

void PrintRace(const LapLogs& logs, const analysis::Race& race, std::ostream& out) {
  std::array<Lane, 2> lanes;
  for (std::size_t i = 0; i < 2; ++i) {
    lanes[i].table = race.lanes[i];
    if (lanes[i].table) lanes[i].cursor = std::make_unique<analysis::LapCursor>(logs.Paths().lanes[i].path, *race.lanes[i]);
  }
  const std::size_t laneWidth = 2 * kTimeWidth + 4;
  out << Heading(race) << '\n';
  std::string names = std::string(kLapWidth, ' ');
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string name = lanes[i].table ? NameText(lanes[i].table->name) : "(keine Tabelle)";
    names += "  " + Left("Bahn " + std::to_string(i + 1) + ": " + name, laneWidth);
  }
  out << names.substr(0, names.find_last_not_of(' ') + 1) << '\n';
  std::string headings = Right("Runde", kLapWidth);
  for (int i = 0; i < 2; ++i) headings += "  " + Right("Rundenzeit", kTimeWidth) + "    " + Right("Zwischenzeit", kTimeWidth);
  out << headings << "  " << Right("Abstand", kTimeWidth) << '\n';

  for (;;) {
    std::array<std::optional<analysis::LapRow>, 2> rows;
    for (std::size_t i = 0; i < 2; ++i) {
      if (lanes[i].cursor) rows[i] = lanes[i].cursor->Next();
      if (rows[i]) ++lanes[i].row;
    }
    if (!rows[0] && !rows[1]) break;
    const analysis::LogNumber& lap = rows[0] ? rows[0]->lap : rows[1]->lap;
    std::string line = Right(LoggedText(lap, true), kLapWidth);
    line += "  " + LaneCells(lanes[0], rows[0]) + "  " + LaneCells(lanes[1], rows[1]);
    if (rows[0] && rows[1] && rows[0]->lap.value == rows[1]->lap.value) {
      const double gap = rows[1]->split.value - rows[0]->split.value;
      line += "  " + Right((gap > 0 ? "+" : "") + TimeText(gap), kTimeWidth);
    }
    out << line.substr(0, line.find_last_not_of(' ') + 1) << '\n';
  }
  out << "*: beste Runde. Abstand: Zwischenzeit von Bahn 2 minus Zwischenzeit von Bahn 1 in Sekunden.\n";
}

CommandRun SetUpRunden(CLI::App& sub) {
  auto number = std::make_shared<std::size_t>(0);
  AddRaceOption(sub, *number, "das Rennen mit der Nummer N (Vorgabe: das letzte)");
  return [number](const Invocation& call) {
    const LapLogs logs(call.paths, call.err);
    const analysis::Race* race = logs.Select(*number);
    if (!race) {
      call.out << "Keine Rennen in den Dateien.\n";
      return kExitOk;
    }
    PrintRace(logs, *race, call.out);
    return kExitOk;
  };
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"runden", "alle Runden eines Rennens nebeneinander, beste Runden markiert, mit dem Abstand", SetUpRunden});

}  // namespace
}  // namespace rundomat::auswertung
