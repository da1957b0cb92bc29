#pragma once
// The texts that `plan`, `wertung` and the live board share: a heat, its
// state, a race's result and what became of each race of the evening.

#include <string>
#include <vector>

#include "auswertung/abend/reckoning.hpp"

namespace rundomat::auswertung::abend {

// "Clubabend Dezember am 28.12.2026: 4 Fahrer, jeder gegen jeden, 20 Runden, 6 Läufe"
std::string EveningHeading(const Evening& evening, const Reckoning& reckoning);
// "Lauf 3: Carla (Bahn 1) gegen Anna (Bahn 2)"
std::string HeatText(const Evening& evening, const Heat& heat);
// "Rennen 4: Anna gewinnt 20:18", "Rennen 4, Bahnen getauscht: …", "als Nächstes", "offen"
std::string HeatStateText(const Evening& evening, const Reckoning& reckoning, std::size_t heatIndex);
// "Rennen 5: Lauf 2", "Rennen 6: außer Wertung (ohne eine Runde)"
std::string RaceFateText(const Reckoning& reckoning, const RaceAssignment& assignment);
// "Anna gewinnt 20:18", "unentschieden 20:20"
std::string ResultText(const CorrectedRace& race);
// Laps as the standings count them: "20", "58,43" (with a point for CSV).
std::string LapsText(double laps, bool decimalComma = true);
// "Rennen 3: Runde 5 gestrichen (Doppelzählung)"
std::string NoteText(const CorrectionNote& note);
// Where the standings' winner is not the one the race program named.
std::string DifferenceText(const Reckoning& reckoning, const WinnerDifference& difference);

const CorrectedRace& RaceOf(const Reckoning& reckoning, std::size_t number);

}  // namespace rundomat::auswertung::abend
