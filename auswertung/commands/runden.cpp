// runden [--rennen N] [--mindestrunde S]: every lap of one race side by side
// for both participants, paired by lap number, the best laps marked and the
// gap at equal lap numbers. A lap number missing from a lane (a row that was
// skipped) is shown as missing. The rows are read from both files in step,
// so a race of any length is shown in bounded memory.

#include <memory>
#include <ostream>

#include "auswertung/command.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {
namespace {

constexpr int kLapWidth = 5;
constexpr int kTimeWidth = 12;
constexpr const char* kMissing = "fehlt";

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
  std::unique_ptr<LaneCursor> rows;
  std::optional<analysis::FoldedLap> next;  // the lap not shown yet
  std::uint64_t shown = 0;                  // laps shown, to find the best one
  std::optional<double> lastLap;            // the lap number shown last

  void Advance() { next = rows ? rows->Next() : std::nullopt; }
};

// Lap time (marked "d" when it took in a double press, "*" when it is the
// best) and split of a lane's lap.
std::string LaneCells(const Lane& lane) {
  const analysis::FoldedLap& lap = *lane.next;
  const bool best = lane.table->standings.bestRow == lane.shown + 1;
  const std::string mark = std::string(lap.joinedPresses > 0 ? "d" : " ") + (best ? "*" : " ");
  return Right(LoggedText(lap.row.lapTime, false), kTimeWidth) + mark + "  " +
         Right(LoggedText(lap.row.split, false), kTimeWidth);
}

std::string Blank() { return std::string(2 * kTimeWidth + 2 + 2, ' '); }
std::string MissingCells() { return Left(Right(kMissing, kTimeWidth), 2 * kTimeWidth + 4); }

std::string Heading(const analysis::Race& race) {
  std::string text = "Rennen " + std::to_string(race.number);
  if (const auto setUp = race.SetUp()) text += " vom " + setUp->GermanText();
  const std::string remarks = RaceRemarks(race.Abgebrochen(), race.SkippedLines(), race.DoublePresses());
  if (!remarks.empty()) text += " (" + remarks + ")";
  return text;
}

std::string Trimmed(const std::string& line) { return line.substr(0, line.find_last_not_of(' ') + 1); }

void PrintRace(const LapLogs& logs, const analysis::Race& race, double minimumLap, std::ostream& out) {
  std::array<Lane, 2> lanes;
  for (std::size_t i = 0; i < 2; ++i) {
    lanes[i].table = race.lanes[i];
    if (lanes[i].table) lanes[i].rows = logs.Rows(static_cast<int>(i + 1), *lanes[i].table);
    lanes[i].Advance();
  }
  const std::size_t laneWidth = 2 * kTimeWidth + 4;
  out << Heading(race) << '\n';
  std::string names = std::string(kLapWidth, ' ');
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string name = lanes[i].table ? NameText(lanes[i].table->name) : "(keine Tabelle)";
    names += "  " + Left("Bahn " + std::to_string(i + 1) + ": " + name, laneWidth);
  }
  out << Trimmed(names) << '\n';
  std::string headings = Right("Runde", kLapWidth);
  for (int i = 0; i < 2; ++i) headings += "  " + Right("Rundenzeit", kTimeWidth) + "    " + Right("Zwischenzeit", kTimeWidth);
  out << headings << "  " << Right("Abstand", kTimeWidth) << '\n';

  while (lanes[0].next || lanes[1].next) {
    // The lowest lap number next in either lane is this line's.
    const analysis::LogNumber* lap = nullptr;
    for (const Lane& lane : lanes) {
      if (lane.next && (!lap || lane.next->row.lap.value < lap->value)) lap = &lane.next->row.lap;
    }
    const analysis::LogNumber number = *lap;
    // Lap numbers that neither lane has: one line says so.
    const double expected = [&] {
      double from = 0;
      for (const Lane& lane : lanes) from = std::max(from, lane.lastLap.value_or(0) + 1);
      return from;
    }();
    if (!number.rounded && number.value > expected) {
      const std::string missing = number.value - 1 > expected
                                      ? "Runden " + CountText(expected) + " bis " + CountText(number.value - 1) + " fehlen"
                                      : "Runde " + CountText(expected) + " fehlt";
      out << Right("…", kLapWidth) << "  " << missing << '\n';
    }
    std::string line = Right(LoggedText(number, true), kLapWidth);
    std::array<bool, 2> here{};
    for (std::size_t i = 0; i < 2; ++i) {
      Lane& lane = lanes[i];
      here[i] = lane.next && lane.next->row.lap.value == number.value;
      // A lane that goes on past this number lacks it; a lane that ended has no more laps.
      line += "  " + (here[i] ? LaneCells(lane) : lane.next ? MissingCells() : Blank());
    }
    if (here[0] && here[1]) {
      const double gap = lanes[1].next->row.split.value - lanes[0].next->row.split.value;
      line += "  " + Right((gap > 0 ? "+" : "") + TimeText(gap), kTimeWidth);
    }
    out << Trimmed(line) << '\n';
    for (std::size_t i = 0; i < 2; ++i) {
      if (!here[i]) continue;
      lanes[i].lastLap = number.value;
      ++lanes[i].shown;
      lanes[i].Advance();
    }
  }
  out << "*: beste Runde. ";
  if (minimumLap > 0) out << "d: mit der Zeit eines Doppeldrucks (unter " << TimeText(minimumLap) << " s). ";
  out << "Abstand: Zwischenzeit von Bahn 2 minus Zwischenzeit von Bahn 1 in Sekunden.\n";
}

struct RundenOptions {
  std::size_t race = 0;  // 0: the last
  double minimumLap = 0;
};

CommandRun SetUpRunden(CLI::App& sub) {
  auto options = std::make_shared<RundenOptions>();
  AddRaceOption(sub, options->race, "das Rennen mit der Nummer N (Vorgabe: das letzte)");
  AddMinimumLapOption(sub, options->minimumLap);
  return [options](const Invocation& call) {
    const LapLogs logs(call.paths, call.err, options->minimumLap);
    const auto selected = logs.Select(options->race);
    if (!selected) {
      call.out << "Keine Rennen in den Dateien.\n";
      return kExitOk;
    }
    PrintRace(logs, selected->race, options->minimumLap, call.out);
    return kExitOk;
  };
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"runden", "alle Runden eines Rennens nebeneinander, beste Runden markiert, mit dem Abstand", SetUpRunden});

}  // namespace
}  // namespace rundomat::auswertung
