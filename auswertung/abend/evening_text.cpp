/*
 * Turns an evening and its reckoning into the German lines that commands print. The functions keep
 * no state; they read the plan, the matching and the corrected races, which refer to one another
 * by number or index. HeatStateText goes from a heat to its race, RaceFateText from a race to its
 * heat, and both get the score from ResultText. RaceOf is the shared step from a race number to
 * the corrected race.
 */
#include "auswertung/abend/evening_text.hpp"

#include <cmath>
#include <stdexcept>

#include "auswertung/text_output.hpp"

namespace rundomat::auswertung::abend {
namespace {

std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

const std::string& LaneName(const CorrectedRace& race, analysis::Lane lane) { return race.Of(lane).name; }

}  // namespace

// The number must be that of a race in the reckoning; any other throws, so callers pass numbers
// taken from the matching, the notes or the differences.
const CorrectedRace& RaceOf(const Reckoning& reckoning, std::size_t number) {
  for (const CorrectedRace& race : reckoning.races) {
    if (race.number == number) return race;
  }
  throw std::out_of_range("race of the evening");
}

std::string EveningHeading(const Evening& evening, const Reckoning& reckoning) {
  std::string out = evening.title.empty() ? "Clubabend" : evening.title;
  if (evening.date) {
    out += " am " + Two(evening.date->day) + "." + Two(evening.date->month) + "." + std::to_string(evening.date->year);
  }
  out += ": " + std::to_string(evening.drivers.size()) + " Fahrer, " + ModeText(evening.mode);
  // A target of 0 stands for races stopped by hand and is left out of the heading.
  if (evening.lapTarget > 0) out += ", " + std::to_string(evening.lapTarget) + " Runden";
  if (evening.duration) out += ", " + DurationText(*evening.duration) + " min";
  out += ", " + std::to_string(reckoning.plan.size()) + (reckoning.plan.size() == 1 ? " Lauf" : " Läufe");
  return out;
}

// The drivers of a heat are indices into evening.drivers, the first for lane 1 and the second for
// lane 2.
std::string HeatText(const Evening& evening, const Heat& heat) {
  return "Lauf " + std::to_string(heat.number) + ": " + evening.drivers[heat.drivers[0]] + " (Bahn 1) gegen " +
         evening.drivers[heat.drivers[1]] + " (Bahn 2)";
}

std::string LapsText(double laps, bool decimalComma) {
  if (laps == std::floor(laps)) return CountText(laps);
  // Rounded to hundredths before the last character is cut, so the cut does not turn into rounding
  // down: 58.4286 becomes 58.43 and is shown as "58,43".
  std::string text = TimeText(std::round(laps * 100) / 100, decimalComma);
  return text.substr(0, text.size() - 1);
}

std::string ResultText(const CorrectedRace& race) {
  // No winner means a draw, told in lane order; otherwise the winner's laps come first, whichever
  // lane that was.
  const std::optional<analysis::Lane> winner = race.Winner();
  if (!winner) return "unentschieden " + LapsText(race.lanes[0].result) + ":" + LapsText(race.lanes[1].result);
  const double mine = race.Of(*winner).result;
  const double theirs = race.Of(analysis::OtherLane(*winner)).result;
  return LaneName(race, *winner) + " gewinnt " + LapsText(mine) + ":" + LapsText(theirs);
}

std::string HeatStateText(const Evening&, const Reckoning& reckoning, std::size_t heatIndex) {
  // heatIndex counts from 0 in plan order, unlike Heat::number, which counts from 1.
  const HeatStatus& status = reckoning.matching.heats[heatIndex];
  const std::string race = "Rennen " + std::to_string(status.race) + (status.swapped ? ", Bahnen getauscht" : "");
  switch (status.state) {
    case HeatState::kDriven: return race + ": " + ResultText(RaceOf(reckoning, status.race));
    case HeatState::kRunning: return race + ": läuft";
    case HeatState::kNext: return "als Nächstes";
    // Leaves the switch for the common ending "offen".
    case HeatState::kOpen: break;
  }
  return "offen";
}

std::string RaceFateText(const Reckoning& reckoning, const RaceAssignment& a) {
  const std::string race = "Rennen " + std::to_string(a.race) + ": ";
  const std::string heat = "Lauf " + std::to_string(a.heat) + (a.swapped ? ", Bahnen getauscht" : "");
  // 0 means that no invalid race of this heat came before, so nothing is added.
  const std::string again = a.replaces ? ", neu gefahren für Rennen " + std::to_string(a.replaces) : "";
  switch (a.fate) {
    case RaceFate::kFilled: return race + heat + again + " (" + ResultText(RaceOf(reckoning, a.race)) + ")";
    case RaceFate::kRunning: return race + heat + again + " (läuft)";
    case RaceFate::kInvalid: {
      std::string reason;
      // The last note of the race wins; without a note the reason stays empty.
      for (const CorrectionNote& note : RaceOf(reckoning, a.race).notes) reason = note.text;
      return race + heat + ": " + reason + ", der Lauf bleibt offen";
    }
    case RaceFate::kPractice: break;
  }
  // Reached by practice races alone, which have no heat to name, only the reason found in the
  // matching.
  return race + "außer Wertung (" + a.why + ")";
}

std::string NoteText(const CorrectionNote& note) { return "Rennen " + std::to_string(note.race) + ": " + note.text; }

std::string DifferenceText(const Reckoning& reckoning, const WinnerDifference& d) {
  const CorrectedRace& race = RaceOf(reckoning, d.race);
  std::string out = "Rennen " + std::to_string(d.race) + ": gewertet ";
  out += d.counted ? LaneName(race, *d.counted) + " als Sieger" : "unentschieden";
  out += ", das Rennprogramm nannte " + LaneName(race, d.named);
  // The tie rule is given as the reason only when the laps are equal and neither the race nor a
  // lane carries a note; a single note is enough to put the difference down to the corrections.
  out += d.sameLaps && race.notes.empty() && race.lanes[0].notes.empty() && race.lanes[1].notes.empty()
             ? " (gleiche Runden: wer die letzte zuerst beendete, gewinnt)"
             : " (nach den Korrekturen)";
  return out;
}

}  // namespace rundomat::auswertung::abend
