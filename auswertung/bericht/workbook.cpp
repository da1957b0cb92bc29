/*
 * Writes the counted races into an xlsx file through libxlsxwriter, one function per sheet.
 * WriteWorkbook opens the book on a temporary file, creates the shared formats, has the sheets
 * filled one after another, closes the book and only then commits the file to its final path. Each
 * sheet function drives a Sheet, which keeps the current row and the column widths: fill the cells
 * of a row, call EndRow, and call Close once at the end. Library errors inside a sheet travel as
 * SheetError and leave WriteWorkbook as FileFault.
 */
#include "auswertung/bericht/workbook.hpp"

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "auswertung/abend/evening_text.hpp"
#include "auswertung/lap_logs.hpp"
#include "auswertung/name_match.hpp"
#include "auswertung/replacing_file.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {
namespace {

// A sheet has this many rows, the header among them.
constexpr std::size_t kMaxRows = 1048576;
// Column widths in characters: every column starts at the narrowest and grows with its cells up to
// the widest.
constexpr double kNarrowest = 6;
constexpr double kWidest = 60;

// What stops a sheet; told as the reason the file cannot be written.
class SheetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The formats belong to the workbook and end with it; a Sheet keeps only a reference to this
// struct, so it must outlive every Sheet.
struct Formats {
  lxw_format* heading;
  lxw_format* seconds;
  lxw_format* date;
  lxw_format* text;
};

// One sheet written row by row, each column as wide as its widest cell.
class Sheet {
 public:
  // The number of headings fixes the number of columns. Later calls must stay below it, because
  // Fit indexes the widths without a check.
  Sheet(lxw_workbook* book, const Formats& formats, const char* name, const std::vector<std::string>& headings)
      : sheet_(workbook_add_worksheet(book, name)), formats_(formats), widths_(headings.size(), kNarrowest) {
    for (std::size_t c = 0; c < headings.size(); ++c) {
      Text(c, headings[c], formats_.heading);
    }
    ++row_;
  }

  void Text(std::size_t column, const std::string& text) { Text(column, text, formats_.text); }
  void Number(std::size_t column, double value, lxw_format* format = nullptr) {
    Check(worksheet_write_number(sheet_, Row(), Column(column), value, format));
    // The width is measured on the text TimeText gives, for plain counts too, so a count's column
    // may come out wider than its digits need.
    Fit(column, TimeText(value).size());
  }
  // No value leaves the cell blank instead of writing 0, which a spreadsheet would take into its
  // averages.
  void Seconds(std::size_t column, const std::optional<double>& value) {
    if (value) Number(column, *value, formats_.seconds);
  }
  void Count(std::size_t column, double value) { Number(column, value); }
  void Date(std::size_t column, const std::optional<analysis::LocalDateTime>& value) {
    if (!value) return;
    lxw_datetime date{value->year, value->month,  value->day,
                      value->hour, value->minute, static_cast<double>(value->second)};
    Check(worksheet_write_datetime(sheet_, Row(), Column(column), &date, formats_.date));
    // 19 is the length of a date in the format "dd.mm.yyyy hh:mm:ss".
    Fit(column, 19);
  }
  void EndRow() {
    if (++row_ >= kMaxRows) throw SheetError("zu viele Zeilen für ein Tabellenblatt (höchstens 1048575)");
  }

  // The header frozen, an autofilter over the rows, the widths set.
  void Close() {
    worksheet_freeze_panes(sheet_, 1, 0);
    // The filter covers at least one row below the header. With no data row_ is 1 and the last row
    // becomes 1; with five rows row_ is 6 and the last row is 5.
    Check(worksheet_autofilter(sheet_, 0, 0, static_cast<lxw_row_t>(std::max<std::size_t>(row_, 2) - 1),
                               Column(widths_.size() - 1)));
    for (std::size_t c = 0; c < widths_.size(); ++c) {
      Check(worksheet_set_column(sheet_, Column(c), Column(c), widths_[c], nullptr));
    }
  }

 private:
  lxw_worksheet* sheet_;
  const Formats& formats_;
  std::vector<double> widths_;
  std::size_t row_ = 0;

  lxw_row_t Row() const { return static_cast<lxw_row_t>(row_); }
  static lxw_col_t Column(std::size_t c) { return static_cast<lxw_col_t>(c); }
  void Fit(std::size_t column, std::size_t characters) {
    // The current width is the lower bound, so a column never shrinks: 10 characters ask for 12,
    // while 100 characters stop at 60. Widths never pass kWidest, which keeps the bounds of the
    // clamp in order.
    widths_[column] = std::clamp(static_cast<double>(characters) + 2, widths_[column], kWidest);
  }
  void Text(std::size_t column, const std::string& text, lxw_format* format) {
    Check(worksheet_write_string(sheet_, Row(), Column(column), text.c_str(), format));
    Fit(column, TextWidth(text) + (format == formats_.heading ? 3 : 0));  // room for the filter's button
  }
  // Every library call that returns an error code goes through here, so a cell that fails stops
  // the whole workbook instead of going missing unnoticed.
  static void Check(lxw_error error) {
    if (error != LXW_NO_ERROR) throw SheetError(std::string("Tabelle: ") + lxw_strerror(error));
  }
};

// Joins two results by name: the standings give place, wins and best lap, the drivers' lanes give
// median and spread. A row whose name matches no driver keeps those two cells blank.
void StandingsSheet(lxw_workbook* book, const Formats& f, const abend::EveningCorrections& corrections) {
  const bool byPoints = corrections.TheEvening().scoring == abend::Scoring::kPunkte;
  Sheet sheet(book, f, "Wertung",
              {"Platz", "Name", "Rennen", "Siege", "Niederlagen", byPoints ? "Punkte" : "Runden", "Beste Runde",
               "in Rennen", "Mittel", "Median", "Gleichmäßigkeit", "Korrekturen"});
  const std::vector<DriverLanes> drivers = EveningDrivers(corrections.Result());
  for (const abend::StandingRow& row : corrections.Result().standings.rows) {
    sheet.Count(0, static_cast<double>(row.place));
    sheet.Text(1, row.name);
    sheet.Count(2, static_cast<double>(row.races));
    sheet.Count(3, static_cast<double>(row.wins));
    sheet.Count(4, static_cast<double>(row.losses));
    // Must follow the same `byPoints` as the heading of this column, or laps would stand under
    // "Punkte".
    sheet.Count(5, byPoints ? row.points : row.laps);
    sheet.Seconds(6, row.bestLap);
    // The race number is written only beside a best lap, since without one it would point to
    // nothing.
    if (row.bestLap) sheet.Count(7, static_cast<double>(row.bestLapRace));
    sheet.Seconds(8, row.meanLap);
    for (const DriverLanes& d : drivers) {
      if (!SameName(d.name, row.name)) continue;
      sheet.Seconds(9, d.overall.median);
      sheet.Seconds(10, d.overall.spread);
    }
    std::string notes;
    for (const auto& note : row.corrections) notes += (notes.empty() ? "" : "; ") + abend::NoteText(note);
    if (!notes.empty()) sheet.Text(11, notes);
    sheet.EndRow();
  }
  sheet.Close();
}

void RacesSheet(lxw_workbook* book, const Formats& f, const std::vector<CountedRace>& races) {
  Sheet sheet(book, f, "Rennen",
              {"Rennen", "Datum", "Bahn 1", "Bahn 2", "Runden 1", "Runden 2", "Beste 1", "Beste 2", "Mittel 1",
               "Mittel 2", "Median 1", "Median 2", "Gleichmäßigkeit 1", "Gleichmäßigkeit 2", "Ergebnis", "Bemerkung"});
  for (const CountedRace& race : races) {
    sheet.Count(0, static_cast<double>(race.number));
    sheet.Date(1, race.setUp);
    // The columns of the two lanes alternate, so lane index i is added to an even base column: the
    // median goes to column 10 for the first lane and to 11 for the second. A new pair of columns
    // shifts all later numbers.
    for (std::size_t i = 0; i < 2; ++i) {
      const CountedLane& lane = race.lanes[i];
      // A lane without a driver leaves its cells blank; the race still gets its row.
      if (!lane.present) continue;
      const analysis::LapStatistics s = lane.Statistics();
      sheet.Text(2 + i, race.NameOf(analysis::LaneAt(i)));
      sheet.Count(4 + i, lane.result);
      sheet.Seconds(6 + i, lane.bestLap);
      sheet.Seconds(8 + i, lane.meanLap);
      sheet.Seconds(10 + i, s.median);
      sheet.Seconds(12 + i, s.spread);
    }
    if (!race.result.empty()) sheet.Text(14, race.result);
    if (!race.remark.empty()) sheet.Text(15, race.remark);
    sheet.EndRow();
  }
  sheet.Close();
}

// One row per lap, with the race's number, date and driver repeated on each, so that every row
// stands by itself when the sheet is filtered or sorted.
void LapsSheet(lxw_workbook* book, const Formats& f, const std::vector<CountedRace>& races) {
  Sheet sheet(book, f, "Runden",
              {"Rennen", "Datum", "Bahn", "Name", "Runde", "Rundenzeit", "Zwischenzeit", "Beste", "Markierung"});
  for (const CountedRace& race : races) {
    for (const analysis::Lane lane : analysis::kLanes) {
      for (const CountedLap& lap : race.Of(lane).laps) {
        sheet.Count(0, static_cast<double>(race.number));
        sheet.Date(1, race.setUp);
        sheet.Count(2, analysis::NumberOf(lane));
        sheet.Text(3, race.NameOf(lane));
        sheet.Count(4, static_cast<double>(lap.number));
        sheet.Number(5, lap.time, f.seconds);
        sheet.Number(6, lap.split, f.seconds);
        if (lap.best) sheet.Text(7, "beste");
        const std::string mark = lap.Mark();
        if (mark == "d") sheet.Text(8, "mit Doppeldruck");
        if (mark == "g") sheet.Text(8, "mit gestrichener Runde");
        if (mark == "n") sheet.Text(8, "nachgetragen");
        // Comes last on purpose of order: it writes to the same cell as the marks above, so a lap
        // that is not counted shows "nach Ablauf" even if it also has a mark.
        if (!lap.counted) sheet.Text(8, "nach Ablauf");
        sheet.EndRow();
      }
    }
  }
  sheet.Close();
}

void BestSheet(lxw_workbook* book, const Formats& f, const std::vector<CountedRace>& races) {
  Sheet sheet(book, f, "Bestzeiten",
              {"Name", "Rennen", "Runden", "Beste Runde", "am", "in Rennen", "Beste Bahn 1", "Mittel Bahn 1",
               "Beste Bahn 2", "Mittel Bahn 2", "Median", "Gleichmäßigkeit", "Beste drei am Stück",
               "Schnitt der drei besten"});
  std::vector<const CountedRace*> all;
  // Holds pointers into `races`, which must stay unchanged while this function runs.
  for (const CountedRace& race : races) all.push_back(&race);
  std::vector<DriverLanes> drivers = DriverFigures(all);
  struct Best {
    std::optional<double> time;
    const CountedRace* race = nullptr;
  };
  // Finds a driver's fastest lap together with its race, over both lanes of all races.
  // Disqualified lanes do not count here. The comparison is strict, so of two equal times the
  // earlier race in the list is kept.
  const auto bestOf = [&](const DriverLanes& d) {
    Best best;
    for (const CountedRace* race : all) {
      for (const CountedLane& lane : race->lanes) {
        if (lane.present && !lane.disqualified && lane.bestLap && SameName(d.name, lane.name) &&
            (!best.time || *lane.bestLap < *best.time)) {
          best = {lane.bestLap, race};
        }
      }
    }
    return best;
  };
  // Fastest first, drivers without a time last: 10.100, none, 9.912 becomes 9.912, 10.100, none.
  // Two drivers without a time compare as equal, and the stable sort leaves them in their given
  // order.
  std::stable_sort(drivers.begin(), drivers.end(), [&](const DriverLanes& a, const DriverLanes& b) {
    const auto x = bestOf(a).time, y = bestOf(b).time;
    return x && (!y || *x < *y);
  });
  for (const DriverLanes& d : drivers) {
    const Best best = bestOf(d);
    sheet.Text(0, d.name);
    sheet.Count(1, static_cast<double>(d.races));
    sheet.Count(2, static_cast<double>(d.overall.laps));
    sheet.Seconds(3, best.time);
    // Without a best lap there is no race to point to, so date and race number stay blank.
    if (best.race) {
      sheet.Date(4, best.race->setUp);
      sheet.Count(5, static_cast<double>(best.race->number));
    }
    sheet.Seconds(6, d.lanes[0].best);
    sheet.Seconds(7, d.lanes[0].Mean());
    sheet.Seconds(8, d.lanes[1].best);
    sheet.Seconds(9, d.lanes[1].Mean());
    sheet.Seconds(10, d.overall.median);
    sheet.Seconds(11, d.overall.spread);
    sheet.Seconds(12, d.overall.bestThreeInARow);
    sheet.Seconds(13, d.overall.meanOfThreeBest);
    sheet.EndRow();
  }
  sheet.Close();
}

// Closes and frees the book when an exception leaves WriteWorkbook early; the result is ignored
// because the call has already failed.
struct WorkbookCloser {
  void operator()(lxw_workbook* book) const { workbook_close(book); }
};

}  // namespace

void WriteWorkbook(const abend::EveningCorrections& corrections, const std::vector<CountedRace>& races,
                   const std::filesystem::path& path) {
  const std::string cannot = "Die Datei " + path.string() + " kann nicht geschrieben werden";
  std::unique_ptr<ReplacingFile> file;
  try {
    file = std::make_unique<ReplacingFile>(path);
  } catch (const std::filesystem::filesystem_error&) {
    // Callers are promised FileFault, so the filesystem error is translated here.
    throw FileFault(cannot);
  }
  // Rows go to the file as they are written, so laps of any number fit in memory.
  lxw_workbook_options options{};
  // In this mode the library holds only the current row, so a sheet must be written from top to
  // bottom: a cell in an earlier row can no longer be added or changed.
  options.constant_memory = LXW_TRUE;
  lxw_workbook* book = workbook_new_opt(file->TemporaryPath().c_str(), &options);
  if (!book) throw FileFault(cannot);
  // Declared after `file`, so it is destroyed first: the book is closed before the temporary
  // file's owner goes away.
  std::unique_ptr<lxw_workbook, WorkbookCloser> open(book);
  Formats formats{workbook_add_format(book), workbook_add_format(book), workbook_add_format(book),
                  workbook_add_format(book)};
  format_set_bold(formats.heading);
  format_set_bottom(formats.heading, LXW_BORDER_THIN);
  format_set_num_format(formats.seconds, "0.000");
  format_set_num_format(formats.date, "dd.mm.yyyy hh:mm:ss");
  format_set_num_format(formats.text, "@");
  lxw_doc_properties properties{};
  std::string title = corrections.Active() ? corrections.TheEvening().title : "Rennergebnisse";
  // The properties hold only a pointer, so `title` has to live until they are set.
  properties.title = title.data();
  workbook_set_properties(book, &properties);
  try {
    if (corrections.Active()) StandingsSheet(book, formats, corrections);
    RacesSheet(book, formats, races);
    LapsSheet(book, formats, races);
    BestSheet(book, formats, races);
  } catch (const SheetError& e) {
    throw FileFault("Die Datei " + path.string() + " kann nicht geschrieben werden: " + e.what());
  }
  // Released first, so the deleter cannot close the book a second time. The closing is done by
  // hand because its error code matters here.
  const lxw_error closed = workbook_close(open.release());
  // Commit runs only after a successful close, so an incomplete workbook never takes the place of
  // the file at `path`.
  if (closed != LXW_NO_ERROR || !file->Commit()) {
    throw FileFault(cannot + (closed != LXW_NO_ERROR ? std::string(": ") + lxw_strerror(closed) : ""));
  }
}

}  // namespace rundomat::auswertung
