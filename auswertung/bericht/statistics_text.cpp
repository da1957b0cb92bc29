/*
 * Puts lap statistics into German text, as a short cell or a full sentence, leaving out figures
 * that have no value.
 */
#include "auswertung/bericht/statistics_text.hpp"

#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {

std::string BestThreeText(const analysis::LapStatistics& s) {
  if (!s.bestThreeInARow) return "–";
  // Only the first lap of the three is stored: from 4 the text names laps 4–6.
  return TimeText(*s.bestThreeInARow) + " (Runden " + std::to_string(s.bestThreeFrom) + "–" +
         std::to_string(s.bestThreeFrom + 2) + ")";
}

std::string StatisticsText(const analysis::LapStatistics& s) {
  if (s.laps == 0) return "keine gezählte Runde";
  // Median and spread are dereferenced unchecked, relying on both being set once `laps` is above
  // zero.
  std::string out = "Median " + TimeText(*s.median) + " s, Gleichmäßigkeit " + TimeText(*s.spread) + " s (über " +
                    std::to_string(s.laps) + (s.laps == 1 ? " Runde)" : " Runden)");
  if (s.bestThreeInARow)
    out += ", beste drei am Stück " + TimeText(*s.bestThreeInARow) + " s (Runden " + std::to_string(s.bestThreeFrom) +
           " bis " + std::to_string(s.bestThreeFrom + 2) + ")";
  if (s.meanOfThreeBest) out += ", Schnitt der drei besten " + TimeText(*s.meanOfThreeBest) + " s";
  return out;
}

}  // namespace rundomat::auswertung
