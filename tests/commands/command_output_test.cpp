// What liste, runden, csv, json and bestzeiten write, on two small logs: two
// races, the second with a double press, with a skipped line and without a
// partner in lane 2.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "analysis/races.hpp"
#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/commands/bestzeiten_output.hpp"
#include "auswertung/commands/csv_output.hpp"
#include "auswertung/commands/json_output.hpp"
#include "auswertung/commands/liste_output.hpp"
#include "auswertung/commands/runden_output.hpp"
#include "auswertung/lap_logs.hpp"
#include "tests/analysis/log_fixtures.hpp"
#include "tests/support/files.hpp"

namespace rundomat::auswertung {
namespace {

using testing::Table;

// Holds the text of each output command to the last character, including padding, line ends and
// the notes below the tables. A case hands a writer to Output, which reads the two files written
// by SetUp, builds the corrections and returns what the writer put on the stream. The cases run
// with a shortest lap of 0, where the lap of 0.200 s counts, and of 0.5, where it is a double
// press. Writers that take the shortest lap themselves must be given the same value as Output, or
// logs and text would disagree.
const std::string kStatisticsNote =
    "Median und Gleichmäßigkeit (Standardabweichung) über die gezählten Runden, lange Runden eingeschlossen.\n";

// googletest builds a new fixture for each test, so every case starts from freshly written logs in
// a folder of its own.
class CommandOutput : public ::testing::Test {
 protected:
  // The columns of a row are lap, lap time and running time: 12.340 + 11.910 = 24.250. The two
  // texts after the rows are the table's own best lap and mean, 24.250 / 2 = 12.125.
  void SetUp() override {
    // In the second table the lap of 0.200 s is the double press: three laps in 24.000 s, so its
    // mean is 8.000 and its best 0.200.
    testing::WriteBytes("f1.rnd", Table("Anna", "10:00:00",
                                        {"│  1        12.340       12.340│", "│  2        11.910       24.250│"},
                                        " 11.910", " 12.125") +
                                      Table("Anna", "10:10:00",
                                            {"│  1        12.000       12.000│", "│  2         0.200       12.200│",
                                             "│  3        11.800       24.000│"},
                                            "  0.200", "  8.000"));
    // Only one table here, so the race of 10:10:00 has nothing for lane 2. "kaputt" is no lap row;
    // it is counted as skipped, and the laps on either side of it still count.
    testing::WriteBytes("f2.rnd",
                        Table("=Bert", "10:00:00",
                              {"│  1        12.500       12.500│", "kaputt", "│  2        12.000       24.500│"},
                              " 12.000", " 12.250"));
  }

  // The command's output with the logs read as a call with `minimumLap` reads them.
  template <typename Write>
  std::string Output(double minimumLap, const Write& write) {
    // What the reading reports goes into this local stream and is dropped; the cases see only the
    // writer's output.
    std::ostringstream err;
    // The logs are read from the current folder, where SetUp wrote them under relative names. They
    // come first because the corrections are built from them.
    const LapLogs logs(ResolvePaths(".", "", ""), err, minimumLap);
    const abend::EveningCorrections corrections(logs, {}, minimumLap);
    std::ostringstream out;
    write(logs, corrections, out);
    return out.str();
  }

  // A member, so it exists before SetUp writes the first file and lasts until the test is over.
  testing::TemporaryFolder folder_;
};

TEST_F(CommandOutput, Liste) {
  // Also holds the row of race 1, which has no double press and so reads the same in both calls.
  // Anna's total of 24.250 is below the 24.500 of lane 2, yet lane 2 stands under "Vorn": at equal
  // laps the times do not decide.
  const std::string heading =
      "Nr  Datum                Bahn 1  Runden   Beste  Mittel  Bahn 2  Runden   Beste  Mittel  Vorn\n"
      " 1  05.03.2024 10:00:00  Anna         2  11.910  12.125  =Bert        2  12.000  12.250  =Bert  1 Zeile "
      "übersprungen\n";
  // Equal laps: lane 2 is ahead. The double press is a lap of its own until
  // a shortest lap takes it out.
  EXPECT_EQ(Output(0, WriteListe),
            heading +
                " 2  05.03.2024 10:10:00  Anna         3   0.200   8.000  –                               Anna\n");
  // The time of the double press is not lost but joins the lap after it: 0.200 + 11.800 = 12.000.
  // That leaves two laps of 12.000, and the row gains a count at its end.
  EXPECT_EQ(Output(0.5, WriteListe),
            heading +
                " 2  05.03.2024 10:10:00  Anna         2  12.000  12.000  –                               Anna   "
                "1 Doppeldruck\n");
}

TEST_F(CommandOutput, Runden) {
  // Builds a writer for one race. The inner lambda captures by value because it is called after
  // this one has returned.
  const auto race = [](std::size_t number, double minimumLap) {
    return [=](const LapLogs& logs, const abend::EveningCorrections& corrections, std::ostream& out) {
      WriteRunden(logs, corrections, logs.Select(number)->race, minimumLap, out);
    };
  };
  const std::string headings = "Runde    Rundenzeit    Zwischenzeit    Rundenzeit    Zwischenzeit       Abstand\n";
  // The gaps are 12.500 - 12.340 = 0.160 and 24.500 - 24.250 = 0.250. With two laps the median is
  // their middle, 12.125, and both lie 0.215 from it; the deviation divides by the number of laps,
  // since dividing by one less would give 0.304.
  EXPECT_EQ(Output(0, race(1, 0)),
            "Rennen 1 vom 05.03.2024 10:00:00 (1 Zeile übersprungen)\n"
            "       Bahn 1: Anna                  Bahn 2: =Bert\n" +
                headings +
                "    1        12.340          12.340        12.500          12.500        +0.160\n"
                "    2        11.910 *        24.250        12.000 *        24.500        +0.250\n"
                "*: beste Runde. Abstand: Zwischenzeit von Bahn 2 minus Zwischenzeit von Bahn 1 in Sekunden.\n"
                "Bahn 1: Median 12.125 s, Gleichmäßigkeit 0.215 s (über 2 Runden)\n"
                "Bahn 2: Median 12.250 s, Gleichmäßigkeit 0.250 s (über 2 Runden)\n" +
                kStatisticsNote);
  // Both laps take 12.000, and only the first gets the star. The second carries "d" because it
  // contains the 0.200 s, and the legend explains "d" only when a race has one. Without a table in
  // lane 2, its columns, the gap and its statistics line are left out, with no blanks at the row's
  // end.
  EXPECT_EQ(Output(0.5, race(2, 0.5)),
            "Rennen 2 vom 05.03.2024 10:10:00 (1 Doppeldruck)\n"
            "       Bahn 1: Anna                  Bahn 2: (keine Tabelle)\n" +
                headings +
                "    1        12.000 *        12.000\n"
                "    2        12.000d         24.000\n"
                "*: beste Runde. d: mit der Zeit eines Doppeldrucks (unter 0.500 s). Abstand: Zwischenzeit von "
                "Bahn 2 minus Zwischenzeit von Bahn 1 in Sekunden.\n"
                "Bahn 1: Median 12.000 s, Gleichmäßigkeit 0.000 s (über 2 Runden)\n" +
                kStatisticsNote);
}

// The second export option chooses between a row per lap (false) and a row per race (true). The
// count of skipped lines belongs to the race, so the lap rows of lane 1 show 1 as well, although
// the broken line stands in the log of lane 2.
TEST_F(CommandOutput, CsvAndJson) {
  // The shortest lap is also the third export option, so each call below names it twice with the
  // same value.
  const auto csv = [](ExportOptions options, bool semicolon) {
    return [=](const LapLogs& logs, const abend::EveningCorrections& corrections, std::ostream& out) {
      WriteCsv(logs, corrections, options, semicolon, out);
    };
  };
  const auto json = [](ExportOptions options) {
    return [=](const LapLogs& logs, const abend::EveningCorrections& corrections, std::ostream& out) {
      WriteJson(logs, corrections, options, out);
    };
  };
  // A name that starts as a formula is kept text.
  EXPECT_EQ(Output(0, csv({RaceChoice(1), false, 0}, false)),
            "rennen,datum,bahn,name,runde,rundenzeit,zwischenzeit,uebersprungen\r\n"
            "1,2024-03-05T10:00:00,1,Anna,1,12.340,12.340,1\r\n"
            "1,2024-03-05T10:00:00,1,Anna,2,11.910,24.250,1\r\n"
            "1,2024-03-05T10:00:00,2,\"'=Bert\",1,12.500,12.500,1\r\n"
            "1,2024-03-05T10:00:00,2,\"'=Bert\",2,12.000,24.500,1\r\n");
  // The semicolon form starts with a byte order mark and writes decimal commas; the comma form
  // above has neither. A lane without a table keeps its four columns as empty fields, so "vorn"
  // stays in its place.
  EXPECT_EQ(Output(0.5, csv({std::nullopt, true, 0.5}, true)),
            "\xEF\xBB\xBF"
            "rennen;datum;name_1;runden_1;beste_1;mittel_1;name_2;runden_2;beste_2;mittel_2;vorn;abgebrochen;"
            "uebersprungen;doppeldruecke\r\n"
            "1;2024-03-05T10:00:00;Anna;2;11,910;12,125;\"'=Bert\";2;12,000;12,250;2;nein;1;0\r\n"
            "2;2024-03-05T10:10:00;Anna;2;12,000;12,000;;;;;1;nein;0;1\r\n");
  // JSON writes numbers without padding zeros, 12.0 and not 12.000. With a shortest lap of 0 the
  // double press is lap 2 of race 2 and no lap is merged.
  EXPECT_EQ(Output(0, json({RaceChoice(2), false, 0})),
            "[\n"
            "  {\"rennen\":2,\"datum\":\"2024-03-05T10:10:00\",\"bahn\":1,\"name\":\"Anna\",\"runde\":1,"
            "\"rundenzeit\":12.0,\"zwischenzeit\":12.0,\"uebersprungen\":0},\n"
            "  {\"rennen\":2,\"datum\":\"2024-03-05T10:10:00\",\"bahn\":1,\"name\":\"Anna\",\"runde\":2,"
            "\"rundenzeit\":0.2,\"zwischenzeit\":12.2,\"uebersprungen\":0},\n"
            "  {\"rennen\":2,\"datum\":\"2024-03-05T10:10:00\",\"bahn\":1,\"name\":\"Anna\",\"runde\":3,"
            "\"rundenzeit\":11.8,\"zwischenzeit\":24.0,\"uebersprungen\":0}\n"
            "]\n");
  // Two laps are too few for three in a row or the best three, so both are null and not 0. The
  // missing lane is null as a whole, and "=Bert" stays as it is, without the apostrophe that the
  // CSV puts before it.
  EXPECT_EQ(Output(0.5, json({std::nullopt, true, 0.5})),
            "[\n"
            "  {\"rennen\":1,\"datum\":\"2024-03-05T10:00:00\",\"bahn1\":{\"name\":\"Anna\",\"runden\":2,"
            "\"beste\":11.91,\"mittel\":12.125,\"median\":12.125,\"streuung\":0.215,\"beste_drei_am_stueck\":null,"
            "\"schnitt_drei_beste\":null,\"statistik_runden\":2,\"abgebrochen\":false},\"bahn2\":{\"name\":\"=Bert\","
            "\"runden\":2,\"beste\":12.0,\"mittel\":12.25,\"median\":12.25,\"streuung\":0.25,"
            "\"beste_drei_am_stueck\":null,\"schnitt_drei_beste\":null,\"statistik_runden\":2,\"abgebrochen\":false},"
            "\"vorn\":2,\"abgebrochen\":false,\"uebersprungen\":1,\"doppeldruecke\":0},\n"
            "  {\"rennen\":2,\"datum\":\"2024-03-05T10:10:00\",\"bahn1\":{\"name\":\"Anna\",\"runden\":2,"
            "\"beste\":12.0,\"mittel\":12.0,\"median\":12.0,\"streuung\":0.0,\"beste_drei_am_stueck\":null,"
            "\"schnitt_drei_beste\":null,\"statistik_runden\":2,\"abgebrochen\":false},\"bahn2\":null,\"vorn\":1,"
            "\"abgebrochen\":false,\"uebersprungen\":0,\"doppeldruecke\":1}\n"
            "]\n");
}

// Anna's figures cover both of her races. With 0.5 her laps are 12.340, 11.910, 12.000 and 12.000:
// mean 48.250 / 4 = 12.0625, shown as 12.062, and best three 35.910 / 3 = 11.970. No race has
// three laps any more, so that column turns into a dash.
TEST_F(CommandOutput, Bestzeiten) {
  const std::string heading = "Name   Rennen  Runden  Beste Runde  am                   in Rennen  Bestes Mittel\n";
  // The same in both calls, as no lap of =Bert is under 0.5 s.
  const std::string bert = "=Bert       1       2       12.000  05.03.2024 10:00:00          1         12.250\n";
  const std::string lanesHeading =
      "\nJe Bahn und Gleichmäßigkeit:\n"
      "Name   Beste Bahn 1  Mittel Bahn 1  Beste Bahn 2  Mittel Bahn 2  Median  Gleichmäßigkeit  über Runden"
      "  Drei am Stück  in Rennen  Schnitt drei beste\n";
  // Dashes for lane 1, which =Bert did not drive, and for the three-lap figures, which two laps
  // cannot give.
  const std::string bertLanes =
      "=Bert             –              –        12.000         12.250  12.250            0.250            2"
      "              –          –                   –\n";
  // Five laps: 0.200, 11.800, 11.910, 12.000 and 12.340. The median is 11.910, the mean 48.250 / 5
  // = 9.650 and the best three 23.910 / 3 = 7.970. Three in a row exist only in race 2, at 24.000.
  EXPECT_EQ(Output(0, WriteBestzeiten),
            heading + "Anna        2       5        0.200  05.03.2024 10:10:00          2          8.000\n" + bert +
                lanesHeading +
                "Anna          0.200          9.650             –              –  11.910            4.728            5"
                "         24.000          2               7.970\n" +
                bertLanes + kStatisticsNote);
  // Without its double press, Anna's best lap and mean come from other races.
  EXPECT_EQ(Output(0.5, WriteBestzeiten),
            heading + "Anna        2       4       11.910  05.03.2024 10:00:00          1         12.000\n" + bert +
                lanesHeading +
                "Anna         11.910         12.062             –              –  12.000            0.164            4"
                "              –          –              11.970\n" +
                bertLanes + kStatisticsNote);
}

// The logs hold races 1 and 2, so 3 is the first number past the end. The exception passes from
// the writer through Output to the caller.
TEST_F(CommandOutput, ARaceNumberTheLogsDoNotHaveIsAWrongCall) {
  EXPECT_THROW(Output(0, [](const LapLogs& logs, const abend::EveningCorrections&, std::ostream&) { logs.Select(3); }),
               WrongCall);
}

}  // namespace
}  // namespace rundomat::auswertung
