// The evening file: every key read, and every fault told at its line and
// column, also those found only against the races of the logs.

#include <gtest/gtest.h>

#include "tests/abend/evening_fixtures.hpp"

namespace rundomat::testing {
namespace {

using namespace auswertung::abend;

TEST(EveningFile, ReadsEveryKey) {
  const Evening e = EveningOf(R"(titel = "Clubabend Dezember"
datum = 2026-12-28
fahrer = ["Anna", "Bert", "Zoë"]
modus = "spurwechsel"
runden = 20
dauer = "3:30"
wertung = "runden"
punkte = { sieg = 3, niederlage = 1, beste_runde = 1 }
mindestrunde = 0.8

[[korrektur]]
rennen = 3
name = "zoë"
runde = 5
aktion = "streichen"
grund = "Doppelzählung"

[[korrektur]]
rennen = 4
bahn = 2
aktion = "strafe"
sekunden = 2.5
grund = "Frühstart"
)");
  EXPECT_EQ(e.title, "Clubabend Dezember");
  EXPECT_EQ(e.date, (CalendarDate{2026, 12, 28}));
  EXPECT_EQ(e.drivers, (std::vector<std::string>{"Anna", "Bert", "Zoë"}));
  EXPECT_EQ(e.mode, Mode::kSpurwechsel);
  EXPECT_EQ(e.lapTarget, 20);
  // The text "3:30" is held in seconds: 3 * 60 + 30.
  EXPECT_EQ(e.duration, 210.0);
  EXPECT_EQ(e.scoring, Scoring::kRunden);
  EXPECT_EQ(e.points.sieg, 3);
  EXPECT_EQ(e.points.niederlage, 1);
  // The file leaves this key out of its points table, so this is the default; the keys given
  // beside it do not disturb it.
  EXPECT_EQ(e.points.unentschieden, 1);
  EXPECT_EQ(e.points.besteRunde, 1);
  EXPECT_EQ(e.minimumLap, 0.8);
  ASSERT_EQ(e.corrections.size(), 2u);
  const Correction& strike = e.corrections[0];
  EXPECT_EQ(strike.race, 3u);
  // The name stays as typed and is not replaced by the driver's spelling "Zoë". Matching it
  // regardless of case is left until the correction meets a race.
  EXPECT_EQ(strike.name, "zoë");
  EXPECT_EQ(strike.lap, 5u);
  EXPECT_EQ(strike.action, Action::kStreichen);
  EXPECT_EQ(strike.reason, "Doppelzählung");
  // A correction remembers the line of its [[korrektur]] header, not that of its first key; later
  // messages point back to it.
  EXPECT_EQ(strike.at.line, 11u);
  const Correction& penalty = e.corrections[1];
  EXPECT_EQ(penalty.lane, analysis::Lane::kTwo);
  EXPECT_EQ(penalty.action, Action::kStrafe);
  EXPECT_EQ(penalty.seconds, 2.5);
}

// The title holds quotes and a driver's name ends in a backslash. Written without escapes, the
// quotes would end the string early and the backslash would swallow the closing quote, so the file
// could not be read back.
TEST(EveningFile, WhatNeuWritesReadsBack) {
  const Evening e = EveningOf(
      NewEveningText("Club \"Nord\"", {2026, 12, 28}, {"Anna", "Bert\\"}, Mode::kSpurwechsel, 12));
  EXPECT_EQ(e.title, "Club \"Nord\"");
  EXPECT_EQ(e.drivers, (std::vector<std::string>{"Anna", "Bert\\"}));
  EXPECT_EQ(e.mode, Mode::kSpurwechsel);
  EXPECT_EQ(e.lapTarget, 12);
  EXPECT_EQ(e.date, (CalendarDate{2026, 12, 28}));
  EXPECT_TRUE(e.corrections.empty());
}

// A file text and the whole message expected for it, position included.
struct Broken {
  std::string text;
  std::string message;
};

TEST(EveningFile, FaultsAreToldAtTheirLineAndColumn) {
  const std::string f = kFourDrivers;
  const std::string c = "[[korrektur]]\nrennen = 1\n";
  // The column tells what is at fault. An unknown key is marked where the key starts, a bad value
  // where the value starts: in "bahn = 3" that is column 8. A key missing from a correction is
  // reported at its header, and a missing driver list without any position, as there is no place
  // to point to. The case with lane 3 also lacks an action and a reason, yet the range is what
  // gets reported, so values are checked before missing keys.
  const std::vector<Broken> cases = {
      {f + "farbe = 3\n",
       "rennabend.toml:2:1: unbekannter Schlüssel „farbe“ (erlaubt: „titel“, „datum“, „fahrer“, "
       "„modus“, „runden“, „dauer“, „wertung“, „punkte“, „mindestrunde“, „korrektur“)"},
      {f + "runde = 3\n", "rennabend.toml:2:1: unbekannter Schlüssel „runde“ (gemeint ist wohl „runden“)"},
      {f + "modus = \"jeder-gegen-jedn\"\n",
       "rennabend.toml:2:9: modus „jeder-gegen-jedn“ gibt es nicht (erlaubt: „jeder-gegen-jeden“, „spurwechsel“)"},
      {f + "wertung = \"zeit\"\n", "rennabend.toml:2:11: wertung „zeit“ gibt es nicht (erlaubt: „punkte“, „runden“)"},
      {f + "runden = 101\n", "rennabend.toml:2:10: „runden“ 101 geht nicht (0 bis 100)"},
      {f + "runden = \"20\"\n", "rennabend.toml:2:10: „runden“ muss eine ganze Zahl sein"},
      {f + "dauer = \"3:75\"\n", "rennabend.toml:2:9: „dauer“ erwartet Minuten und Sekunden wie \"3:00\""},
      {f + "datum = \"2026-12-28\"\n",
       "rennabend.toml:2:9: „datum“ muss ein Datum wie 2026-12-28 sein (ohne Anführungszeichen)"},
      {f + "mindestrunde = 0\n", "rennabend.toml:2:16: „mindestrunde“ muss größer als 0 sein"},
      {f + "punkte = { sieg = 2, remis = 1 }\n",
       "rennabend.toml:2:22: unbekannter Schlüssel „remis“ in „punkte“ (erlaubt: „sieg“, „niederlage“, "
       "„unentschieden“, „beste_runde“)"},
      {"fahrer = [\"Anna\", \"anna\"]\n", "rennabend.toml:1:19: „anna“ steht zweimal in „fahrer“"},
      {"fahrer = [\"Anna\"]\n", "rennabend.toml:1:10: „fahrer“ nennt 1 Namen; ein Abend hat 2 bis 32 Fahrer"},
      {"fahrer = [\"Anna\", \"Łukasz\"]\n",
       "rennabend.toml:1:19: „Łukasz“ hat Zeichen, die das Rennprogramm nicht schreiben kann"},
      {"titel = \"Abend\"\n", "rennabend.toml: „fahrer“ fehlt: die Liste der Fahrer des Abends"},
      {f + "runden = 20\nrunden = 12\n", "rennabend.toml:3:10: der Schlüssel steht schon weiter oben"},
      {f + "titel = \"Abend\n",
       "rennabend.toml:2:15: kein gültiges TOML (Error while parsing string: unescaped "
       "control characters other than TAB (U+0009) are explicitly prohibited)"},
      {f + c + "aktion = \"loeschen\"\ngrund = \"x\"\n",
       "rennabend.toml:4:10: aktion „loeschen“ gibt es nicht (erlaubt: „disqualifiziert“, „nachtragen“, „strafe“, "
       "„streichen“, „ungueltig“)"},
      {f + c + "bahn = 1\nrunde = 2\naktion = \"streichen\"\n", "rennabend.toml:2:1: der Korrektur fehlt „grund“"},
      {f + c + "bahn = 1\naktion = \"streichen\"\ngrund = \"x\"\n",
       "rennabend.toml:5:10: aktion „streichen“ braucht „runde“"},
      {f + c + "runde = 2\naktion = \"nachtragen\"\ngrund = \"x\"\n",
       "rennabend.toml:5:10: aktion „nachtragen“ braucht „bahn“ oder „name“"},
      {f + c + "bahn = 3\n", "rennabend.toml:4:8: „bahn“ 3 geht nicht (1 bis 2)"},
      {f + c + "bahn = 1\nname = \"Anna\"\naktion = \"disqualifiziert\"\ngrund = \"x\"\n",
       "rennabend.toml:5:8: „bahn“ oder „name“, nicht beides"},
      {f + c + "bahn = 1\naktion = \"strafe\"\ngrund = \"x\"\n",
       "rennabend.toml:5:10: aktion „strafe“ braucht entweder „sekunden“ oder „runden“"},
      {f + c + "bahn = 1\naktion = \"strafe\"\nsekunden = 5\nrunden = 1\ngrund = \"x\"\n",
       "rennabend.toml:5:10: aktion „strafe“ braucht entweder „sekunden“ oder „runden“"},
      {f + c + "bahn = 1\nrunde = 4\naktion = \"strafe\"\nsekunden = 5\ngrund = \"x\"\n",
       "rennabend.toml:5:9: „runde“ passt nicht zu aktion „strafe“"},
      {f + c + "bahn = 2\naktion = \"ungueltig\"\ngrund = \"x\"\n",
       "rennabend.toml:4:8: „bahn“ passt nicht zu aktion „ungueltig“"},
      {f + c + "bahn = 1\naktion = \"disqualifiziert\"\ngrund = \"x\"\nfarbe = 1\n",
       "rennabend.toml:7:1: unbekannter Schlüssel „farbe“ in [[korrektur]] (erlaubt: „rennen“, „bahn“, „name“, "
       "„runde“, „aktion“, „sekunden“, „runden“, „grund“)"},
  };
  for (const Broken& b : cases) {
    try {
      EveningOf(b.text);
      // Reached only when the text was accepted. It records the failure without leaving the loop,
      // so the remaining cases still run.
      ADD_FAILURE() << "accepted:\n" << b.text;
    } catch (const EveningFileError& e) {
      // The message is a std::string, so this compares the characters and not two pointers.
      EXPECT_EQ(e.what(), b.message) << b.text;
    }
  }
}

// Faults that only the race shows: a name it lacks, a lap it does not have.
TEST(EveningFile, CorrectionsThatDoNotFitTheirRace) {
  const RaceLaps race = Race(3, "Anna", {10, 10, 10}, "Bert", {11, 11});
  const std::string head = std::string(kFourDrivers) + "[[korrektur]]\nrennen = 3\n";
  // Dieter is a driver of the evening, so only the race can show that he is wrong here. In the
  // last case one correction gives lane 1 and the other the name Anna; both lead to the same lap,
  // and the second is refused at its own lap number while naming the first one's header line.
  const std::vector<Broken> cases = {
      {head + "name = \"Dieter\"\nrunde = 1\naktion = \"streichen\"\ngrund = \"x\"\n",
       "rennabend.toml:4:8: „Dieter“ fährt nicht in Rennen 3 (Bahn 1: Anna, Bahn 2: Bert)"},
      {head + "name = \"bert\"\nrunde = 3\naktion = \"streichen\"\ngrund = \"x\"\n",
       "rennabend.toml:5:9: Runde 3 gibt es nicht: Bert hat in Rennen 3 die Runden 1 bis 2"},
      {head + "bahn = 1\nrunde = 2\naktion = \"streichen\"\ngrund = \"x\"\n" + "[[korrektur]]\nrennen = 3\n" +
           "name = \"Anna\"\nrunde = 2\naktion = \"nachtragen\"\ngrund = \"y\"\n",
       "rennabend.toml:11:9: Runde 2 von Anna in Rennen 3 ist schon in Zeile 2 korrigiert"},
  };
  for (const Broken& b : cases) {
    // Parsing stays outside the try block on purpose of the test: these texts are valid by
    // themselves, and a fault raised already here would fail the test instead of passing as the
    // expected one.
    const Evening evening = EveningOf(b.text);
    try {
      CorrectRace(evening, race);
      ADD_FAILURE() << "accepted:\n" << b.text;
    } catch (const EveningFileError& e) {
      EXPECT_EQ(e.what(), b.message) << b.text;
    }
  }
  RaceLaps alone = race;
  // Resets the lane to its defaults, so the race has no lane 2 at all. That differs from a lane
  // built with an empty list of times, which is present and merely has no laps.
  alone.lanes[1] = {};
  const Evening evening = EveningOf(head + "bahn = 2\naktion = \"disqualifiziert\"\ngrund = \"x\"\n");
  try {
    CorrectRace(evening, alone);
    ADD_FAILURE() << "accepted a lane without table";
  } catch (const EveningFileError& e) {
    // Both sides are C strings here, so EXPECT_EQ would compare their addresses.
    EXPECT_STREQ(e.what(), "rennabend.toml:4:8: Rennen 3 hat keine Bahn 2 (Bahn 1: Anna)");
  }
}

}  // namespace
}  // namespace rundomat::testing
