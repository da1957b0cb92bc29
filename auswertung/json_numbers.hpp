#pragma once
// Numbers in the companion's JSON (the json command, the evening's standings,
// the live board's state), made by the rules of number_text.hpp for either
// of nlohmann's json types.

#include <optional>

#include "auswertung/number_text.hpp"

namespace rundomat::auswertung {

// A lap count as a JSON integer where it is a whole number, else as read.
template <typename Json>
Json JsonCount(double laps) {
  if (const auto whole = WholeCount(laps)) return Json(*whole);
  return Json(laps);
}

// A time to the log's three decimals, null for none.
template <typename Json>
Json JsonSeconds(const std::optional<double>& seconds) {
  return seconds ? Json(Thousandths(*seconds)) : Json(nullptr);
}

}  // namespace rundomat::auswertung
