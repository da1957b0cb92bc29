#include "auswertung/live/lap_call.hpp"

#include <cmath>

namespace rundomat::live {

std::string LapCallText(const std::string& name, std::uint64_t lap, double lapTime, bool newBest) {
  // The log holds thousandths; rounding from them keeps 12.345 at 12,35.
  const long long thousandths = std::llround(std::fabs(lapTime) * 1000);
  const long long hundredths = (thousandths + 5) / 10;
  std::string decimals = std::to_string(hundredths % 100);
  if (decimals.size() == 1) decimals.insert(0, "0");
  std::string text = name.empty() ? std::string() : name + ", ";
  text += "Runde " + std::to_string(lap) + ", ";
  if (lapTime < 0 && hundredths != 0) text += "minus ";
  text += std::to_string(hundredths / 100) + " Komma " + decimals;
  if (newBest) text += ", neue Bestzeit";
  return text;
}

}  // namespace rundomat::live
