#include "auswertung/live/lap_call.hpp"

#include <cmath>

namespace rundomat::auswertung::live {
namespace {

std::string SaidTime(double lapTime) {
  // The log holds thousandths; rounding from them keeps 12.345 at 12,35.
  const long long thousandths = std::llround(std::fabs(lapTime) * 1000);
  const long long hundredths = (thousandths + 5) / 10;
  std::string decimals = std::to_string(hundredths % 100);
  if (decimals.size() == 1) decimals.insert(0, "0");
  const std::string sign = lapTime < 0 && hundredths != 0 ? "minus " : "";
  return sign + std::to_string(hundredths / 100) + " Komma " + decimals;
}

// Without a name the lane says who it is.
std::string Who(const std::string& name, analysis::Lane lane) {
  return name.empty() ? "Bahn " + std::to_string(analysis::NumberOf(lane)) : name;
}

}  // namespace

std::vector<Call> CallsFor(const LineNews& news) {
  std::vector<Call> calls;
  const bool won = news.end && news.end->winnerLane;
  if (news.lap) {
    const CountedLap& lap = *news.lap;
    const std::string who = Who(lap.name, lap.lane);
    if (lap.newBest) {
      calls.push_back({who + ", neue Bestzeit, " + SaidTime(lap.lapTime), CallKind::kNews});
    } else {
      // The lap that decides the race is said before the winner, so it is
      // news as the winner is.
      calls.push_back({who + ", " + SaidTime(lap.lapTime), won ? CallKind::kNews : CallKind::kRoutine});
    }
  }
  if (won) {
    calls.push_back({Who(news.end->winner, *news.end->winnerLane) + " gewinnt", CallKind::kEnd});
  }
  return calls;
}

}  // namespace rundomat::auswertung::live
