/*
 * Prints one race as a text table by merging its two lanes on the lap number, as one merges two
 * sorted lists. Each lane holds one lap ahead, fed either from the corrected laps of the evening
 * or from a cursor over the log rows. WriteRunden takes the lowest lap number waiting, prints the
 * cells of both lanes on one line, and then moves on only the lanes that had that number. Along
 * the way it collects the lap times for the statistics and the marks that the legend must explain.
 * A lane has to be advanced once before the loop, and its lap counted before the next advance.
 */
#include "auswertung/commands/runden_output.hpp"

#include <memory>
#include <ostream>

#include "auswertung/abend/evening_text.hpp"
#include "auswertung/bericht/statistics_text.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {
namespace {

constexpr int kLapWidth = 5;
constexpr int kTimeWidth = 12;
constexpr const char* kMissing = "fehlt";

// Pads by display width, not by byte count, so umlauts and the ellipsis keep the columns aligned.
// Text that is too wide comes back uncut, and the test also keeps the unsigned subtraction from
// wrapping.
std::string Right(const std::string& text, std::size_t width) {
  const std::size_t w = TextWidth(text);
  return w >= width ? text : std::string(width - w, ' ') + text;
}

std::string Left(const std::string& text, std::size_t width) {
  const std::size_t w = TextWidth(text);
  return w >= width ? text : text + std::string(width - w, ' ');
}

// A lane's two columns: its laps as they come, one line at a time.
struct LaneColumn {
  // Null when the race has no table for this lane. NextIsBest reads it only for a lane without
  // corrections that has a lap waiting, and such a lane has a table.
  const analysis::LapTable* table = nullptr;
  // Set only for a lane that has a table and no corrections; otherwise it stays null, and Advance
  // treats the lane as ended.
  std::unique_ptr<LaneCursor> rows;
  const abend::CorrectedLane* corrected = nullptr;  // the laps as the evening counts them
  // Index of the corrected lap to fetch next. While a lap waits in `next`, this is also that lap's
  // position counted from 1.
  std::size_t correctedShown = 0;
  std::optional<analysis::FoldedLap> next;       // the lap not shown yet
  char correction = ' ';                         // its mark: "n" estimated, "g" with a struck lap's time
  std::uint64_t shown = 0;                       // laps shown, to find the best one
  std::optional<double> lastLap;                 // the lap number shown last
  std::vector<analysis::StatisticsLap> counted;  // for the statistics under the table

  // The lap shown counts unless it is past the evening's `dauer` or its lane disqualified.
  void Count() {
    // Must run before Advance, because it reads the waiting lap and its mark. With countedLaps at
    // 10, the tenth lap is waiting while correctedShown is 10 and still counts; the eleventh makes
    // it 11 and is shown but left out of the statistics.
    if (!corrected) {
      counted.push_back({next->row.lapTime.value, false});
    } else if (!corrected->disqualified && correctedShown <= corrected->countedLaps) {
      counted.push_back({next->row.lapTime.value, correction == 'n'});
    }
  }

  void Advance() {
    if (!corrected) {
      next = rows ? rows->Next() : std::nullopt;
      return;
    }
    // Clearing first makes an exhausted lane end: the return below then leaves `next` empty, which
    // is what stops the loop in WriteRunden.
    next.reset();
    if (correctedShown == corrected->laps.size()) return;
    const abend::CorrectedLap& lap = corrected->laps[correctedShown++];
    next = analysis::FoldedLap{{{static_cast<double>(lap.number)}, {lap.time}, {lap.split}},
                               lap.logLap,
                               lap.doublePresses};
    // An estimate outranks a joined time. A joined lap that has double presses gets a blank here,
    // which leaves the choice to the "d" test in LaneCells.
    correction = lap.estimated ? 'n' : lap.joined && lap.doublePresses == 0 ? 'g' : ' ';
  }

  // A corrected lane finds its best lap by number, a lane from the logs by position. Since `shown`
  // counts the laps already printed, bestRow 3 matches while `shown` is 2, that is on the third
  // lap.
  bool NextIsBest() const {
    if (corrected) return corrected->bestLap && next->row.lap.value == static_cast<double>(corrected->bestLapNumber);
    return table->standings.bestRow == shown + 1;
  }
};

// Lap time (marked "d" when it took in a double press, "g" the time of a
// struck lap, "n" when it is an estimate, "*" when it is the best) and split
// of a lane's lap.
std::string LaneCells(const LaneColumn& lane) {
  // The caller must make sure that a lap is waiting; an empty `next` would be dereferenced here.
  const analysis::FoldedLap& lap = *lane.next;
  const char first = lane.correction != ' ' ? lane.correction : lap.joinedPresses > 0 ? 'd' : ' ';
  // The mark is two characters wide even when both are blank, so the split column stays in place.
  const std::string mark = std::string(1, first) + (lane.NextIsBest() ? "*" : " ");
  return Right(LoggedText(lap.row.lapTime, false), kTimeWidth) + mark + "  " +
         Right(LoggedText(lap.row.split, false), kTimeWidth);
}

// As wide as the result of LaneCells: two times of 12, two mark characters and two spaces make 28.
// The laneWidth in WriteRunden has to agree with it.
std::string Blank() { return std::string(2 * kTimeWidth + 2 + 2, ' '); }
std::string MissingCells() { return Left(Right(kMissing, kTimeWidth), 2 * kTimeWidth + 4); }

// The remarks of the log and those of the evening share one pair of brackets, separated by a
// comma; without any remark the brackets are dropped.
std::string Heading(const abend::EveningCorrections& corrections, const analysis::Race& race) {
  std::string text = "Rennen " + std::to_string(race.number);
  if (const auto setUp = race.SetUp()) text += " vom " + setUp->GermanText();
  const RaceRecord record = abend::SummaryOf(corrections, race);
  std::string remarks = RaceRemarks(record.abgebrochen, record.skippedLines, record.doublePresses);
  const std::string evening = abend::EveningRemark(corrections, race.number);
  if (!evening.empty()) remarks += (remarks.empty() ? "" : ", ") + evening;
  if (!remarks.empty()) text += " (" + remarks + ")";
  return text;
}

// For a line of blanks alone find_last_not_of returns npos, and adding 1 wraps it to 0, so the
// result is an empty string.
std::string Trimmed(const std::string& line) { return line.substr(0, line.find_last_not_of(' ') + 1); }

}  // namespace

void WriteRunden(const LapLogs& logs, const abend::EveningCorrections& corrections, const analysis::Race& race,
                 double minimumLap, std::ostream& out) {
  // Null when the evening has no corrected version of this race; the lanes are then read from the
  // logs, and no correction notes are printed.
  const abend::CorrectedRace* corrected = corrections.Of(race.number);
  std::array<LaneColumn, 2> lanes;
  for (const analysis::Lane lane : analysis::kLanes) {
    LaneColumn& column = lanes[analysis::IndexOf(lane)];
    column.table = race.Table(lane);
    if (corrected) {
      column.corrected = &corrected->Of(lane);
    } else if (column.table) {
      column.rows = logs.Rows(race, lane);
    }
    // Loads the first lap of the lane. Without this call the loop below would find both lanes
    // empty and print no laps.
    column.Advance();
  }
  const std::size_t laneWidth = 2 * kTimeWidth + 4;
  out << Heading(corrections, race) << '\n';
  std::string names = std::string(kLapWidth, ' ');
  for (const analysis::Lane lane : analysis::kLanes) {
    const analysis::LapTable* table = race.Table(lane);
    const std::string name = table ? NameText(table->name) : "(keine Tabelle)";
    names += "  " + Left("Bahn " + std::to_string(analysis::NumberOf(lane)) + ": " + name, laneWidth);
  }
  out << Trimmed(names) << '\n';
  std::string headings = Right("Runde", kLapWidth);
  // The four spaces between the two headings stand over the two mark characters and the two spaces
  // that LaneCells puts there.
  for (int i = 0; i < 2; ++i)
    headings += "  " + Right("Rundenzeit", kTimeWidth) + "    " + Right("Zwischenzeit", kTimeWidth);
  out << headings << "  " << Right("Abstand", kTimeWidth) << '\n';

  std::string correctionMarks;  // those shown, for the legend
  while (lanes[0].next || lanes[1].next) {
    // The lowest lap number next in either lane is this line's.
    const analysis::LogNumber* lap = nullptr;
    for (const LaneColumn& lane : lanes) {
      if (lane.next && (!lap || lane.next->row.lap.value < lap->value)) lap = &lane.next->row.lap;
    }
    // A copy, because `lap` points into the waiting lap of a lane, and Advance replaces that lap
    // while the number is still needed for the other lane.
    const analysis::LogNumber number = *lap;
    // Lap numbers that neither lane has: one line says so.
    const double expected = [&] {
      // One more than the highest lap number printed so far in either lane, or 1 before the first
      // line. With lanes at 4 and 6 this gives 7.
      double from = 0;
      for (const LaneColumn& lane : lanes) from = std::max(from, lane.lastLap.value_or(0) + 1);
      return from;
    }();
    // If 5 is expected and 8 comes next, the line reads "Runden 5 bis 7 fehlen"; if 6 comes next,
    // it reads "Runde 5 fehlt". A number flagged as rounded gets no such line.
    if (!number.rounded && number.value > expected) {
      const std::string missing = number.value - 1 > expected ? "Runden " + CountText(expected) + " bis " +
                                                                    CountText(number.value - 1) + " fehlen"
                                                              : "Runde " + CountText(expected) + " fehlt";
      out << Right("…", kLapWidth) << "  " << missing << '\n';
    }
    std::string line = Right(LoggedText(number, true), kLapWidth);
    std::array<bool, 2> here{};
    for (std::size_t i = 0; i < 2; ++i) {
      LaneColumn& lane = lanes[i];
      here[i] = lane.next && lane.next->row.lap.value == number.value;
      // A lane that goes on past this number lacks it; a lane that ended has no more laps.
      line += "  " + (here[i] ? LaneCells(lane) : lane.next ? MissingCells() : Blank());
    }
    // A gap needs the split of both lanes at the same lap number. It is positive when lane 2 took
    // longer to get there, and only then is a sign added by hand.
    if (here[0] && here[1]) {
      const double gap = lanes[1].next->row.split.value - lanes[0].next->row.split.value;
      line += "  " + Right((gap > 0 ? "+" : "") + TimeText(gap), kTimeWidth);
    }
    out << Trimmed(line) << '\n';
    for (std::size_t i = 0; i < 2; ++i) {
      if (!here[i]) continue;
      // Each correction mark is remembered once, so the legend explains just the marks that
      // appeared.
      if (lanes[i].correction != ' ' && correctionMarks.find(lanes[i].correction) == std::string::npos) {
        correctionMarks += lanes[i].correction;
      }
      lanes[i].lastLap = number.value;
      lanes[i].Count();
      ++lanes[i].shown;
      lanes[i].Advance();
    }
  }
  // For a corrected race the evening's own threshold, when it has one, replaces that of the call,
  // so the legend names the evening's value.
  if (corrected && corrections.TheEvening().minimumLap > 0) minimumLap = corrections.TheEvening().minimumLap;
  out << "*: beste Runde. ";
  if (minimumLap > 0) out << "d: mit der Zeit eines Doppeldrucks (unter " << TimeText(minimumLap) << " s). ";
  if (correctionMarks.find('g') != std::string::npos) out << "g: mit der Zeit einer gestrichenen Runde. ";
  if (correctionMarks.find('n') != std::string::npos) out << "n: nachgetragen, geschätzt. ";
  out << "Abstand: Zwischenzeit von Bahn 2 minus Zwischenzeit von Bahn 1 in Sekunden.\n";
  for (const analysis::Lane lane : analysis::kLanes) {
    const LaneColumn& column = lanes[analysis::IndexOf(lane)];
    if (!column.table) continue;
    out << "Bahn " << analysis::NumberOf(lane) << ": " << StatisticsText(analysis::Summarise(column.counted)) << '\n';
  }
  out << kStatisticsOverShort << '\n';
  if (!corrected) return;
  for (const auto& note : corrected->notes) out << "Korrektur: " << note.text << '\n';
  for (const analysis::Lane lane : analysis::kLanes) {
    for (const auto& note : corrected->Of(lane).notes) {
      out << "Korrektur Bahn " << analysis::NumberOf(lane) << " (" << corrected->Of(lane).name << "): " << note.text
          << '\n';
    }
  }
}

}  // namespace rundomat::auswertung
