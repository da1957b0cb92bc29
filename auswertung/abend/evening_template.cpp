// The evening file that `neu` writes: every key with what it does, so the
// race director can go on by hand.

#include <cstdio>

#include "auswertung/abend/evening.hpp"

namespace rundomat::auswertung::abend {
namespace {

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string TomlString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Plain char may be signed, and a byte of a UTF-8 letter would then be negative and pass for a
    // control character. As unsigned, the bytes of "ü" (C3 BC) reach the last branch and are
    // copied unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Fills the line up to the column where the trailing comments begin; a line already that long gets
// one space, so the comment never touches the value. "runden = 20" has 11 characters and gets 17
// spaces. The size is counted in bytes, which matches the columns as long as the line is ASCII.
std::string Padded(std::string line) {
  constexpr std::size_t kCommentColumn = 28;
  if (line.size() < kCommentColumn)
    line.append(kCommentColumn - line.size(), ' ');
  else
    line += ' ';
  return line;
}

}  // namespace

std::string NewEveningText(const std::string& title, CalendarDate date, const std::vector<std::string>& drivers,
                           Mode mode, int lapTarget) {
  char day[16];
  // Year first and zero-padded, as a TOML date demands: 2026-03-07. It goes into the file without
  // quotes, unlike the title, and so is a date there and not a string.
  std::snprintf(day, sizeof day, "%04d-%02d-%02d", date.year, date.month, date.day);
  std::string names;
  // The quotes make each entry non-empty, so even an empty first name is followed by a comma.
  for (const auto& d : drivers) names += (names.empty() ? "" : ", ") + TomlString(d);
  std::string out;
  out += "# Der Clubabend: rundomat-auswertung plan, wertung und live lesen diese Datei.\n";
  out += "# Von Hand weiter zu pflegen; die Rundenprotokolle bleiben, wie sie sind.\n\n";
  out += "titel = " + TomlString(title) + "\n";
  out += Padded(std::string("datum = ") + day) +
         "# die Rennen dieses Tages gehören zum Abend; ohne datum jedes Rennen\n";
  out += "fahrer = [" + names + "]\n";
  out += Padded("modus = " + TomlString(mode == Mode::kSpurwechsel ? "spurwechsel" : "jeder-gegen-jeden")) +
         "# \"jeder-gegen-jeden\": jedes Paar einmal; \"spurwechsel\": zweimal, mit getauschten Bahnen\n";
  out += Padded("runden = " + std::to_string(lapTarget)) +
         "# das Rundenziel im Rennprogramm; 0: Rennen von Hand beendet\n";
  // Written commented out: the key has no effect until the race director removes the leading sign.
  // The same holds for mindestrunde below.
  out += Padded("# dauer = \"3:00\"") + "# nur Runden in dieser Zeit zählen, dazu der Teil der laufenden Runde\n";
  out += Padded("wertung = \"punkte\"") + "# \"punkte\" nach Siegen; \"runden\": die Runden aller Rennen zusammen\n";
  out +=
      "punkte = { sieg = 2, niederlage = 0, unentschieden = 1, beste_runde = 0 }  # beste_runde: für die beste "
      "Runde jedes Rennens\n";
  out += Padded("# mindestrunde = 0.8") + "# eine kürzere Runde ist ein Doppeldruck und wird gestrichen\n\n";
  out += "# Korrekturen, je eine als [[korrektur]]. rennen: die Nummer aus \"liste\"; runde: die Runde, wie sie in\n";
  out += "# den Dateien steht (\"runden --roh\"). aktion: \"streichen\" (die Zeit geht an die nächste Runde),\n";
  out += "# \"nachtragen\" (die Runde wird zu zwei halben), \"strafe\" mit sekunden = 5 oder runden = 1,\n";
  out += "# \"ungueltig\" (das Rennen zählt nicht, der Lauf wird neu gefahren), \"disqualifiziert\".\n";
  out += "#\n";
  // The sample correction is commented out line by line, so a new evening starts with no
  // correction.
  out += "# [[korrektur]]\n";
  out += "# rennen = 3\n";
  out += Padded("# bahn = 1") + "# oder name = \"Anna\"\n";
  out += "# runde = 5\n";
  out += "# aktion = \"streichen\"\n";
  out += "# grund = \"Doppelzählung\"\n";
  return out;
}

}  // namespace rundomat::auswertung::abend
