/*
 * Builds race tables from the lines of a lap log with a small state machine over the parts of a
 * table. Feed first deals with overlong lines, Ctrl-Z bytes and cut-off rows, then has
 * ClassifyLine name the line and Take decide whether it fits the current phase. A title hands the
 * table before it out in the result, so the last table comes only from Finish.
 */
#include "analysis/table_builder.hpp"

#include <functional>
#include <utility>

#include "logformat/log_format.hpp"

namespace rundomat::analysis {
namespace {

// Another tool may leave this end-of-text byte behind the last line.
constexpr char kCtrlZ = 0x1A;

}  // namespace

TableBuilder::Result TableBuilder::Feed(const FedLine& fed) {
  Result result;
  // The phase stays as it is, so the rows behind an overlong line still join the table.
  if (fed.tooLong) {
    if (current_) ++current_->skippedLines;
    result.skipped = "Zeile länger als " + std::to_string(LineSplitter::kMaxLineLength) + " Bytes, übersprungen";
    return result;
  }
  FedLine line = fed;
  if (!line.text.empty() && line.text[0] == kCtrlZ) {
    // Text behind the Ctrl-Z bytes is still read. With two of them before a title, `kept` is 2 and
    // the offset moves on by 2, so that beginOffset points at the title itself.
    const std::size_t kept = line.text.find_first_not_of(kCtrlZ);
    if (phase_ != Phase::kNone) phase_ = Phase::kEnded;
    if (kept == std::string_view::npos) return result;
    line.offset += kept;
    line.text.remove_prefix(kept);
  }
  LogLine classified = ClassifyLine(line.text);
  bool tableOpen = phase_ != Phase::kNone && phase_ != Phase::kEnded;
  // A row cut off when a run was stopped, and the next run's table written
  // right behind it: the cut ends the table, the title starts the next.
  if (classified.kind == LineKind::kUnknown && tableOpen) {
    // A title start at position 0 has no cut row in front of it, so only one further in splits the
    // line.
    if (const std::size_t title = line.text.find(logformat::kTitleStart);
        title != 0 && title != std::string_view::npos) {
      phase_ = Phase::kEnded;
      tableOpen = false;
      line.offset += title;
      line.text.remove_prefix(title);
      classified = ClassifyLine(line.text);
    }
  }
  if (Take(classified, line, result)) {
    // Take accepts a line only as a title or in a phase that follows one, so current_ is set; for
    // a title it is already the new table.
    current_->endOffset = line.end;
    // Any change of a taken line shows in the hash: the rows read again
    // later must be the ones indexed.
    current_->contentHash = (current_->contentHash ^ std::hash<std::string_view>{}(line.text)) * 0x100000001B3ULL;
    // A line without its end is the last one so far and may be incomplete, so no further row may
    // join this table.
    if (!line.terminated) phase_ = Phase::kEnded;
    return result;
  }
  if (!line.terminated && tableOpen) {
    // The row that was being written when the file ended: the table is cut off.
    phase_ = Phase::kEnded;
  } else if (classified.kind == LineKind::kUnknown) {
    result.skipped = "unbekannte Zeile, übersprungen";
  } else if (!tableOpen) {
    result.skipped = "Zeile gehört zu keiner Tabelle, übersprungen";
  } else {
    result.skipped = "Zeile an unerwarteter Stelle der Tabelle, übersprungen";
  }
  if (result.skipped && current_) ++current_->skippedLines;
  return result;
}

// Returns false, with nothing changed, for a line that does not fit the phase; Feed then words the
// reason.
bool TableBuilder::Take(const LogLine& line, const FedLine& fed, Result& result) {
  const auto in = [this](std::initializer_list<Phase> phases) {
    for (Phase p : phases) {
      if (phase_ == p) return true;
    }
    return false;
  };
  switch (line.kind) {
    case LineKind::kTitle:
      // Has to come before emplace, which would destroy the old table.
      if (current_) result.ended = std::move(*current_);
      current_.emplace();
      current_->name = line.name;
      current_->titleLine = fed.number;
      current_->beginOffset = fed.offset;
      current_->minimumLap = minimumLap_;
      // A fresh folder, so that nothing held back from the previous table runs into this one.
      folder_ = DoublePressFolder(minimumLap_);
      phase_ = Phase::kTitle;
      return true;
    case LineKind::kDate:
      if (!in({Phase::kTitle})) return false;
      current_->setUp = line.setUp;
      phase_ = Phase::kDate;
      return true;
    case LineKind::kHeadings:
      if (!in({Phase::kTitle, Phase::kDate})) return false;
      phase_ = Phase::kHeadings;
      return true;
    case LineKind::kRule:
      // The same rule line has two meanings: the first opens the laps, even when the date or
      // headings are missing, and the second opens the summary. A third one is refused.
      if (in({Phase::kTitle, Phase::kDate, Phase::kHeadings})) {
        phase_ = Phase::kLaps;
      } else if (in({Phase::kLaps})) {
        phase_ = Phase::kSummary;
      } else {
        return false;
      }
      return true;
    case LineKind::kLapRow:
      if (!in({Phase::kLaps})) return false;
      // A row does not always end a lap; only what the folder gives back reaches the standings and
      // the result.
      if (const auto lap = folder_.Add(line.row)) {
        current_->standings.Add(lap->row);
        if (keepLaps_) current_->laps.push_back(lap->row);
        result.lap = lap->row;
        result.joinedPresses = lap->joinedPresses;
      }
      current_->doublePresses = folder_.DoublePresses();
      return true;
    case LineKind::kBest:
      if (!in({Phase::kSummary})) return false;
      current_->loggedBest = line.value;
      phase_ = Phase::kBest;
      return true;
    case LineKind::kMean:
      if (!in({Phase::kSummary, Phase::kBest})) return false;
      current_->loggedMean = line.value;
      phase_ = Phase::kMean;
      return true;
    case LineKind::kBottom:
      // Best and mean may each be missing, but they cannot come in the other order.
      if (!in({Phase::kSummary, Phase::kBest, Phase::kMean})) return false;
      // A bottom line without its line end ends the table but leaves it not closed.
      current_->closed = fed.terminated;
      phase_ = Phase::kEnded;
      return true;
    case LineKind::kUnknown: return false;
  }
  return false;
}

std::optional<LapTable> TableBuilder::Finish() {
  std::optional<LapTable> last = std::move(current_);
  // A moved-from optional still holds a value, so without the reset Current() would go on giving
  // out an emptied table.
  current_.reset();
  phase_ = Phase::kNone;
  return last;
}

}  // namespace rundomat::analysis
