// Whole lap log files read from a real folder: tables as the race programs
// write them, tables that end early, bytes of other tools, stray lines, and
// files that are no lap logs at all.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>

#include "analysis/line_splitter.hpp"
#include "analysis/log_file.hpp"
#include "analysis/table_builder.hpp"
#include "log_fixtures.hpp"
#include "tests/support/files.hpp"

namespace rundomat::analysis {
namespace {

using testing::Cp437;
using testing::LogBytes;
using testing::Table;

const std::string kAnna = Table("Anna", "12:00:00",
                                {"│  1        12.340       12.340│", "│  2        11.910       24.250│"}, " 11.910",
                                " 12.125");
const std::string kBertNoLaps = Table("Bert", "12:05:00", {}, "%1000.000", "  0.000");

struct Read {
  std::vector<LapTable> tables;
  std::vector<LogDiagnostic> skipped;
};

// Writes the bytes to a file and reads it whole, keeping the reported lines next to the tables so
// that a test can check both. The folder has to live until the reading is done.
Read ReadBytes(std::string_view bytes) {
  testing::TemporaryFolder folder;
  testing::WriteBytes("f1.rnd", bytes);
  Read read;
  read.tables = ReadLapLog("f1.rnd", [&](const LogDiagnostic& d) { read.skipped.push_back(d); });
  return read;
}

TEST(LapLogRead, TablesAsTheRaceProgramWritesThem) {
  const Read read = ReadBytes(kAnna + kBertNoLaps);
  ASSERT_TRUE(read.skipped.empty());
  ASSERT_EQ(read.tables.size(), 2u);
  const LapTable& anna = read.tables[0];
  EXPECT_EQ(anna.name, "Anna");
  EXPECT_EQ(anna.setUp->IsoText(), "2024-03-05T12:00:00");
  ASSERT_EQ(anna.laps.size(), 2u);
  EXPECT_DOUBLE_EQ(anna.laps[1].lapTime.value, 11.91);
  EXPECT_DOUBLE_EQ(anna.laps[1].split.value, 24.25);
  EXPECT_EQ(anna.LapsDriven(), 2);
  EXPECT_DOUBLE_EQ(*anna.BestLap(), 11.91);
  EXPECT_EQ(anna.standings.bestRow, 2u);
  EXPECT_DOUBLE_EQ(*anna.MeanLap(), 12.125);
  EXPECT_TRUE(anna.closed);
  EXPECT_EQ(anna.titleLine, 1u);
  EXPECT_EQ(anna.beginOffset, 0u);
  // The end offset lies just behind the CR LF of the bottom line, which is where the next table
  // begins.
  EXPECT_EQ(anna.endOffset, kAnna.size());

  const LapTable& bert = read.tables[1];
  EXPECT_EQ(bert.titleLine, 11u);
  EXPECT_EQ(bert.LapsDriven(), 0);
  EXPECT_FALSE(bert.BestLap());
  EXPECT_FALSE(bert.MeanLap());
  EXPECT_TRUE(bert.closed);
}

// Tables that stop early keep what they have and are marked; the summary of
// a cut table is computed from its rows by the race program's rules.
TEST(LapLogRead, TablesThatEndEarly) {
  const std::string header = LogBytes(
      {testing::TitleLine("Anna"), testing::DateLine("03-05-2024", "12:00:00"), testing::kHeadings, testing::kRule});
  // Laps 1 and 2 are equal, so the best row shows how a tie is settled. The times add up to the
  // last split, 37.680, which gives a mean of 12.56.
  const std::string rows = LogBytes(
      {"│  1        12.340       12.340│", "│  2        12.340       24.680│", "│  3        13.000       37.680│"});
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t laps;
  };
  // None of these counts as closed, not even the table that lacks nothing but the last CR LF. A
  // row without its CR LF still counts as a lap when all its fields and its border are there, so
  // that case keeps 3 laps, while the row cut at 11.0 adds none.
  const Case cases[] = {
      {"header alone", header, 0},
      {"killed during the race", header + rows, 3},
      {"cut in a row", header + rows + Cp437("│  4        11.0"), 3},
      {"a row without its CR LF", header + rows.substr(0, rows.size() - 2), 3},
      {"summary without the bottom line", header + rows + LogBytes({testing::kRule}), 3},
      {"bottom line without its CR LF", kAnna.substr(0, kAnna.size() - 2), 2},
      {"a Ctrl-Z after the rows", header + rows + "\x1A", 3},
      {"Ctrl-Z bytes ending the file", header + rows + "\x1A\x1A\x1A\r\n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Read read = ReadBytes(c.bytes);
    EXPECT_TRUE(read.skipped.empty());
    ASSERT_EQ(read.tables.size(), 1u);
    const LapTable& t = read.tables[0];
    EXPECT_FALSE(t.closed);
    EXPECT_EQ(t.laps.size(), c.laps);
    // The case with 2 laps is made from the other table, with other times, so these values do not
    // apply to it.
    if (c.laps == 3) {
      EXPECT_DOUBLE_EQ(*t.BestLap(), 12.34);
      EXPECT_EQ(t.standings.bestRow, 1u) << "an equal lap does not replace the best";
      EXPECT_DOUBLE_EQ(*t.MeanLap(), 37.68 / 3);
    }
  }
}

// A table cut in the middle of a row, then the next run's title right
// behind the cut, with or without a Ctrl-Z between them.
TEST(LapLogRead, TheNextTableRightBehindACutRow) {
  for (const std::string between : {"", "\x1A"}) {
    SCOPED_TRACE(between.size());
    // The header takes 31 + 3 * 34 = 133 bytes and the first row ends at 167, so 180 cuts 13 bytes
    // into the second row. Bert's title then stands on the same line as that remainder, and has to
    // be found there without the remainder being reported as a stray line.
    const Read read = ReadBytes(kAnna.substr(0, 180) + between + kBertNoLaps);
    EXPECT_TRUE(read.skipped.empty());
    ASSERT_EQ(read.tables.size(), 2u);
    EXPECT_FALSE(read.tables[0].closed);
    EXPECT_EQ(read.tables[0].laps.size(), 1u);
    EXPECT_EQ(read.tables[1].name, "Bert");
    EXPECT_TRUE(read.tables[1].closed);
  }
}

TEST(LapLogRead, StrayLinesAreReportedAndSkipped) {
  const std::string bytes = LogBytes({"Notiz: Bahn 2 klemmt", testing::TitleLine("Anna"),
                                      testing::DateLine("03-05-2024", "12:00:00"), testing::kHeadings, testing::kRule,
                                      "│  1        12.340       12.340│", "│  1       12.340        12.340│",
                                      "│  2        11.910       24.250│", testing::kRule,
                                      "│beste Rundenzeit:  11.910     │", "│mittlere Rundenzeit:  12.125  │",
                                      testing::kBottom, "│  3        11.000       35.250│", testing::kBottom}) +
                            kBertNoLaps;
  const Read read = ReadBytes(bytes);
  ASSERT_EQ(read.tables.size(), 2u);
  EXPECT_EQ(read.tables[0].laps.size(), 2u);
  EXPECT_TRUE(read.tables[0].closed);
  EXPECT_EQ(read.tables[1].name, "Bert");
  EXPECT_TRUE(read.tables[1].closed);
  ASSERT_EQ(read.skipped.size(), 4u);
  EXPECT_EQ(read.skipped[0].line, 1u);
  EXPECT_EQ(read.skipped[0].message, "unbekannte Zeile, übersprungen");
  EXPECT_EQ(read.skipped[1].line, 7u);
  EXPECT_EQ(read.skipped[2].line, 13u);
  EXPECT_EQ(read.skipped[2].message, "Zeile gehört zu keiner Tabelle, übersprungen");
  EXPECT_EQ(read.skipped[3].line, 14u);
}

TEST(LapLogRead, TitleWithABareLineFeedInTheName) {
  // The line feed has no CR before it, so it must not end the title line; the name comes back with
  // the byte in it. The rest of the table is taken from behind the first CR LF of kAnna.
  const std::string name("An\nna", 5);
  const std::string bytes = Cp437("┌─Rundomatika⌐─") + name + Cp437("─────────┐") + "\r\n" +
                            kAnna.substr(kAnna.find("\r\n") + 2);
  const Read read = ReadBytes(bytes);
  ASSERT_EQ(read.tables.size(), 1u);
  EXPECT_EQ(read.tables[0].name, name);
  EXPECT_EQ(read.tables[0].laps.size(), 2u);
  EXPECT_TRUE(read.skipped.empty());
}

TEST(LapLogRead, OverlongLineIsSkippedInBoundedMemory) {
  const std::string bytes = kAnna + std::string(3 * LineSplitter::kMaxLineLength, 'x') + "\r\n" + kBertNoLaps;
  const Read read = ReadBytes(bytes);
  ASSERT_EQ(read.tables.size(), 2u);
  ASSERT_EQ(read.skipped.size(), 1u);
  EXPECT_EQ(read.skipped[0].line, 11u);
  EXPECT_EQ(read.tables[1].titleLine, 12u);
}

// A follower gets the same lines in whatever pieces the bytes arrive, and
// sees the table grow while it is unfinished.
TEST(LapLogRead, LinesInAnyPiecesAndTheTableSoFar) {
  const std::string bytes = kAnna + kBertNoLaps;
  // Pieces of 1 and 2 bytes both part the CR of Anna's title from its LF: the title is 29 bytes,
  // so the CR is at offset 29 and a piece of two ends with it. 34 is the length of most lines with
  // their CR LF, 33 falls one byte short of it and drifts through the lines, and 1000 takes the
  // whole input at once.
  for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{33}, std::size_t{34}, std::size_t{1000}}) {
    SCOPED_TRACE(piece);
    LineSplitter splitter;
    TableBuilder builder(true);
    std::vector<std::uint64_t> offsets;
    std::vector<std::size_t> lapsSeen;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      splitter.Feed(std::string_view(bytes).substr(at, piece), [&](const FedLine& line) {
        offsets.push_back(line.offset);
        const auto result = builder.Feed(line);
        EXPECT_FALSE(result.skipped);
        // Read inside the callback, because the count must already include the row just fed.
        if (result.lap) lapsSeen.push_back(builder.Current()->laps.size());
      });
    }
    splitter.Finish([](const FedLine&) { ADD_FAILURE() << "no partial line is left"; });
    // Ten lines of Anna's table and eight of Bert's.
    ASSERT_EQ(offsets.size(), 18u);
    EXPECT_EQ(offsets[1], 31u) << "the title of a four-letter name is 29 bytes";
    EXPECT_EQ(offsets[10], kAnna.size());
    EXPECT_EQ(offsets[11], kAnna.size() + 31);
    EXPECT_EQ(lapsSeen, (std::vector<std::size_t>{1, 2}));
    // A finished table stays the current one until another begins, so Bert's can still be asked
    // for after its bottom line.
    EXPECT_EQ(builder.Current()->name, "Bert");
    EXPECT_TRUE(builder.CurrentEnded());
  }
  LineSplitter splitter;
  // 50 bytes are the title line of 31 and 19 bytes of the date line, which wait for their line
  // end.
  splitter.Feed(kAnna.substr(0, 50), [](const FedLine&) {});
  EXPECT_EQ(splitter.PendingBytes(), 19u);
  EXPECT_EQ(splitter.CompleteUpTo(), 31u);
}

TEST(LapLogRead, CursorReadsTheRowsOfOneTableAsTheIndexSawThem) {
  testing::TemporaryFolder folder;
  const std::string second = Table("Anna", "12:10:00",
                                   {"│  1        10.000       10.000│", "│  2         9.500       19.500│"}, "  9.500",
                                   "  9.750");
  // Leaves off the last five lines of 34 bytes: the second row, the rule, both summary lines and
  // the bottom line. The index thus sees a header and one row.
  testing::WriteBytes("f1.rnd", kAnna + second.substr(0, second.size() - 5 * 34));
  const auto index = IndexLapLog("f1.rnd", {});
  ASSERT_EQ(index.size(), 2u);
  // The index keeps the number of rows and the standings but not the rows themselves; those are
  // read again through a LapCursor.
  EXPECT_TRUE(index[1].laps.empty());
  EXPECT_EQ(index[1].standings.rows, 1u);
  // The race goes on after the index was made.
  testing::WriteBytes("f1.rnd", kAnna + second);
  LapCursor cursor("f1.rnd", index[1]);
  const auto first = cursor.Next();
  ASSERT_TRUE(first);
  EXPECT_DOUBLE_EQ(first->split.value, 10);
  // The second row is in the file by now, but the cursor stops where the table ended when it was
  // indexed, so its rows agree with the standings in the index.
  EXPECT_FALSE(cursor.Next());
  LapCursor whole("f1.rnd", index[0]);
  EXPECT_DOUBLE_EQ(whole.Next()->lapTime.value, 12.34);
  EXPECT_DOUBLE_EQ(whole.Next()->lapTime.value, 11.91);
  EXPECT_FALSE(whole.Next());
}

TEST(LapLogRead, OnlyRegularFilesAreRead) {
  testing::TemporaryFolder folder;
  ::mkdir("ordner", 0755);
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  // Gives the text of the error, or "read" if there was none, so that a path wrongly accepted
  // fails the comparison.
  const auto message = [](const char* path) {
    // A FIFO without a writer must not block the reader.
    auto reading = std::async(std::launch::async, [path] {
      try {
        IndexLapLog(path, {});
      } catch (const LogFileError& e) {
        return std::string(e.what());
      }
      return std::string("read");
    });
    // A plain test failure would not get out of here: the future of std::async waits for its
    // thread when destroyed, and a blocked open would hang the whole run. Hence the abort.
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) std::abort();
    return reading.get();
  };
  EXPECT_EQ(message("fehlt.rnd"), "Datei nicht gefunden");
  EXPECT_EQ(message("ordner"), "ist ein Ordner");
  EXPECT_EQ(message("fifo"), "keine gewöhnliche Datei");
  EXPECT_EQ(message("/dev/zero"), "keine gewöhnliche Datei");
}

}  // namespace
}  // namespace rundomat::analysis

namespace rundomat::analysis {
namespace {

// The race program's own best lap is the double press; read with a minimum
// lap, the index, the summary values and the rows read again agree on the
// laps without it.
TEST(LapLogRead, DoublePressesTakenOutOfIndexSummaryAndRows) {
  testing::TemporaryFolder folder;
  // Traced with a minimum of 0.5: 0.148 joins 1.852 to give 2.000 at split 4.000, and lap 4
  // becomes lap 3. The mean is then 6.1 over three laps, not the 1.525 over four that the log's
  // own summary states.
  testing::WriteBytes("f1.rnd", Table("Anna", "12:00:00",
                                      {"│  1         2.000        2.000│", "│  2         0.148        2.148│",
                                       "│  3         1.852        4.000│", "│  4         2.100        6.100│"},
                                      "  0.148", "  1.525"));
  const auto plain = IndexLapLog("f1.rnd", {});
  EXPECT_DOUBLE_EQ(*plain[0].BestLap(), 0.148);
  const auto index = IndexLapLog("f1.rnd", {}, 0.5);
  ASSERT_EQ(index.size(), 1u);
  const LapTable& anna = index[0];
  EXPECT_EQ(anna.doublePresses, 1u);
  EXPECT_EQ(anna.LapsDriven(), 3);
  EXPECT_DOUBLE_EQ(*anna.BestLap(), 2.0);
  // Laps 1 and 2 both show 2.000 after the joining; the earlier one stays the best.
  EXPECT_EQ(anna.standings.bestRow, 1u);
  EXPECT_DOUBLE_EQ(*anna.MeanLap(), 6.1 / 3);
  // The cursor is given no minimum of its own, so it depends on the table from the index to fold
  // the rows in the same way.
  LapCursor cursor("f1.rnd", anna);
  std::vector<std::string> rows;
  while (const auto row = cursor.Next()) {
    rows.push_back(std::to_string(static_cast<int>(row->lap.value)) + " " + std::to_string(row->lapTime.value) + " " +
                   std::to_string(row->split.value));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"1 2.000000 2.000000", "2 2.000000 4.000000", "3 2.100000 6.100000"}));
}

TEST(LapLogRead, SkippedLinesCountAgainstTheTableTheyStandIn) {
  // The second row breaks off at 11.9 and the third follows on the same line, so the two form one
  // line that fits no pattern and is counted once.
  const std::string damaged = Table("Anna", "12:00:00",
                                    {"│  1        12.340       12.340│",
                                     "│  2        11.9│  3        12.000       36.250│",
                                     "│  4        12.000       48.250│"},
                                    " 11.910", " 12.062");
  const Read read = ReadBytes("Notiz\r\n" + damaged + kBertNoLaps);
  ASSERT_EQ(read.tables.size(), 2u);
  EXPECT_EQ(read.skipped.size(), 2u) << "the note before any table and the merged row";
  EXPECT_EQ(read.tables[0].skippedLines, 1u);
  EXPECT_EQ(read.tables[1].skippedLines, 0u);
}

// A log written over between the index and reading its rows again: no row
// of the new content comes out.
TEST(LapLogRead, CursorRefusesATableChangedSinceTheIndex) {
  testing::TemporaryFolder folder;
  testing::WriteBytes("f1.rnd", kAnna);
  const auto index = IndexLapLog("f1.rnd", {});
  std::string changed = kAnna;
  // The new time has as many bytes as the old one, so the file size and the table's offsets still
  // match and the change shows in the content alone. The constructor already throws, before a row
  // can be asked for.
  changed.replace(changed.find("12.340"), 6, "19.990");
  testing::WriteBytes("f1.rnd", changed);
  EXPECT_THROW(LapCursor("f1.rnd", index[0]), LogFileChanged);
  // Changed while the rows are read (the table longer than one read):
  // told at the end of the table.
  std::vector<std::string> rows;
  // From lap 1000 on the number no longer fits its three places and is written with a leading %,
  // which makes those rows two bytes longer. All rows together come to about 88 KB.
  for (int lap = 1; lap <= 2500; ++lap) {
    char row[64];
    std::snprintf(row, sizeof row, lap < 1000 ? "│%3d         1.000   %10.3f│" : "│%%%d         1.000   %10.3f│", lap,
                  lap * 1.0);
    rows.push_back(row);
  }
  const std::string longTable = Table("Anna", "12:00:00", rows, "  1.000", "  1.000");
  testing::WriteBytes("f1.rnd", longTable);
  const auto longIndex = IndexLapLog("f1.rnd", {});
  ASSERT_EQ(longIndex[0].standings.rows, 2500u);
  LapCursor cursor("f1.rnd", longIndex[0]);
  // Has to come before the file is rewritten, so that the cursor has accepted the old content and
  // is already under way.
  ASSERT_TRUE(cursor.Next());
  std::string rewritten = longTable;
  // The last match is in the line of the best lap, since the mean has just two blanks behind it.
  // The rows are therefore the same as before, and the cursor can tell the difference only once it
  // has gone through the table.
  rewritten.replace(rewritten.rfind("1.000   "), 5, "2.000");
  testing::WriteBytes("f1.rnd", rewritten);
  EXPECT_THROW(while (cursor.Next()){}, LogFileChanged);
}

}  // namespace
}  // namespace rundomat::analysis

namespace rundomat::analysis {
namespace {

// Read again up to where the first reading ended, a growing file gives the
// same tables; unlimited, the new ones too.
TEST(LapLogRead, TableReaderReadsAgainWhatTheFirstReadingSaw) {
  testing::TemporaryFolder folder;
  // The 100 bytes end one byte into the rule below Bert's headings, so his table has begun but has
  // no rows.
  testing::WriteBytes("f1.rnd", kAnna + kBertNoLaps.substr(0, 100));
  TableReader first("f1.rnd", {});
  std::vector<std::string> seen;
  while (const auto table = first.Next()) seen.push_back(table->name + ":" + std::to_string(table->standings.rows));
  EXPECT_EQ(seen, (std::vector<std::string>{"Anna:2", "Bert:0"}));
  testing::WriteBytes("f1.rnd", kAnna + kBertNoLaps + kAnna);
  const auto names = [](TableReader& reader) {
    std::vector<std::string> out;
    while (const auto table = reader.Next()) out.push_back(table->name + (table->closed ? "" : " abgebrochen"));
    return out;
  };
  // The limit is the byte count of the first reading. Bert's table is complete in the file by now,
  // but its end lies beyond the limit, so it comes out unclosed as before and the second Anna is
  // not reached.
  TableReader again("f1.rnd", {}, 0, first.BytesRead());
  EXPECT_EQ(names(again), (std::vector<std::string>{"Anna", "Bert abgebrochen"}));
  TableReader whole("f1.rnd", {});
  EXPECT_EQ(names(whole), (std::vector<std::string>{"Anna", "Bert", "Anna"}));
}

}  // namespace
}  // namespace rundomat::analysis
