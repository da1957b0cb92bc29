/*
 * Turns the matched races into a ranked table. RankDrivers first adds up each driver's figures
 * from the races that filled a heat; Ranking then sorts the drivers by points or laps, cuts the
 * order into groups of equals and settles each group by the races among its members and the best
 * lap. Ranking holds references to the rows and counted races, and its Equal reads the
 * head-to-head points that Order leaves behind, so Order has to run first.
 */
#include "auswertung/abend/standings.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace rundomat::auswertung::abend {
namespace {

// Laps are sums of doubles that may hold parts of laps, so equal totals can differ in their last
// bits; differences up to this size count as equal.
constexpr double kSameLaps = 1e-9;

struct CountedRace {
  const CorrectedRace* race = nullptr;
  std::array<std::size_t, 2> drivers{};
};

int ResultPoints(const Points& points, std::optional<analysis::Lane> winner, analysis::Lane lane) {
  if (!winner) return points.unentschieden;
  return winner == lane ? points.sieg : points.niederlage;
}

class Ranking {
 public:
  Ranking(const Evening& evening, const std::vector<CountedRace>& counted, std::vector<StandingRow>& rows)
      : evening_(evening), counted_(counted), rows_(rows) {}

  std::vector<std::size_t> Order() {
    std::vector<std::size_t> order(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Highest first; the stable sort leaves equal drivers in the order of the evening file.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return Primary(a) > Primary(b) + kSameLaps; });
    std::vector<std::size_t> out;
    for (std::size_t begin = 0; begin < order.size();) {
      std::size_t end = begin + 1;
      while (end < order.size() && SamePrimary(order[begin], order[end])) ++end;
      std::vector<std::size_t> group(order.begin() + static_cast<std::ptrdiff_t>(begin),
                                     order.begin() + static_cast<std::ptrdiff_t>(end));
      OrderTied(group);
      out.insert(out.end(), group.begin(), group.end());
      begin = end;
    }
    return out;
  }

  // Same place: nothing of the rule tells them apart.
  bool Equal(std::size_t a, std::size_t b) const {
    return SamePrimary(a, b) && headToHead_.at(a) == headToHead_.at(b) && rows_[a].bestLap == rows_[b].bestLap;
  }

 private:
  double Primary(std::size_t i) const { return evening_.scoring == Scoring::kPunkte ? rows_[i].points : rows_[i].laps; }
  bool SamePrimary(std::size_t a, std::size_t b) const { return std::abs(Primary(a) - Primary(b)) <= kSameLaps; }

  void OrderTied(std::vector<std::size_t>& group) {
    const std::set<std::size_t> members(group.begin(), group.end());
    // A driver alone in a group gets an entry too, because Equal looks it up with at, which throws
    // on a missing key.
    for (std::size_t d : group) headToHead_[d] = 0;
    if (group.size() > 1) {
      for (const CountedRace& c : counted_) {
        // Both drivers must be in the group: with A, B and C level, A's race against D is left
        // out.
        if (!members.count(c.drivers[0]) || !members.count(c.drivers[1])) continue;
        const std::optional<analysis::Lane> winner = c.race->Winner();
        for (const analysis::Lane lane : analysis::kLanes) {
          headToHead_[c.drivers[analysis::IndexOf(lane)]] += ResultPoints(evening_.points, winner, lane);
        }
      }
    }
    std::stable_sort(group.begin(), group.end(), [&](std::size_t a, std::size_t b) {
      if (headToHead_[a] != headToHead_[b]) return headToHead_[a] > headToHead_[b];
      const auto& x = rows_[a].bestLap;
      const auto& y = rows_[b].bestLap;
      // The shorter best lap goes first, and a driver with one goes ahead of a driver without. Two
      // without stay level.
      if (x && y) return *x < *y;
      return x.has_value() && !y.has_value();
    });
  }

  const Evening& evening_;
  const std::vector<CountedRace>& counted_;
  std::vector<StandingRow>& rows_;
  std::map<std::size_t, int> headToHead_;
};

}  // namespace

Standings RankDrivers(const Evening& evening, const Matching& matching, const std::vector<CorrectedRace>& races) {
  std::vector<StandingRow> rows(evening.drivers.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].driver = i;
    rows[i].name = evening.drivers[i];
  }
  std::map<std::size_t, const CorrectedRace*> byNumber;
  for (const CorrectedRace& race : races) byNumber[race.number] = &race;

  Standings out;
  std::vector<CountedRace> counted;
  std::vector<double> lapTimes(rows.size(), 0);
  std::vector<std::size_t> lapCounts(rows.size(), 0);
  for (const RaceAssignment& a : matching.races) {
    // Practice adds neither figures nor notes. The other fates pass their notes on to both
    // drivers, but the figures below need a filled heat.
    if (a.fate == RaceFate::kPractice) continue;
    const CorrectedRace& race = *byNumber.at(a.race);
    for (std::size_t lane = 0; lane < 2; ++lane) {
      auto& notes = rows[a.drivers[lane]].corrections;
      notes.insert(notes.end(), race.notes.begin(), race.notes.end());
      notes.insert(notes.end(), race.lanes[lane].notes.begin(), race.lanes[lane].notes.end());
    }
    if (a.fate != RaceFate::kFilled) continue;
    counted.push_back({&race, a.drivers});
    const std::optional<analysis::Lane> winner = race.Winner();
    for (const analysis::Lane lane : analysis::kLanes) {
      const std::size_t driver = a.drivers[analysis::IndexOf(lane)];
      StandingRow& row = rows[driver];
      const CorrectedLane& l = race.Of(lane);
      ++row.races;
      if (winner == lane) ++row.wins;
      // A draw has no winner, so it raises races but neither wins nor losses.
      if (winner && winner != lane) ++row.losses;
      row.points += ResultPoints(evening.points, winner, lane);
      row.laps += l.result;
      // Strictly shorter, so of two equal best laps the one met first keeps its race number.
      if (l.bestLap && (!row.bestLap || *l.bestLap < *row.bestLap)) {
        row.bestLap = l.bestLap;
        row.bestLapRace = race.number;
      }
      lapTimes[driver] += l.lapTimeSum;
      lapCounts[driver] += l.countedLaps;
      // The bonus comes on top of the points for the result, so a loser can earn it too.
      if (race.HoldsBestLap(lane)) row.points += evening.points.besteRunde;
    }
    // The race program always names a lane, so a draw is listed as a difference as well.
    if (winner != race.programWinner) {
      out.differences.push_back({race.number, winner, race.programWinner, race.loggedLaps[0] == race.loggedLaps[1]});
    }
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Total time over total laps, so longer races weigh more: 10 laps at 5 s and 30 at 6 s give
    // 5.75 s, not 5.5 s.
    if (lapCounts[i] > 0) rows[i].meanLap = lapTimes[i] / static_cast<double>(lapCounts[i]);
  }

  Ranking ranking(evening, counted, rows);
  const std::vector<std::size_t> order = ranking.Order();
  for (std::size_t i = 0; i < order.size(); ++i) {
    StandingRow row = rows[order[i]];
    // Equals take over the place of the row before, and the next driver gets the position in the
    // list: 1, 2, 2, 4.
    row.place = i > 0 && ranking.Equal(order[i - 1], order[i]) ? out.rows.back().place : i + 1;
    out.rows.push_back(std::move(row));
  }
  return out;
}

std::string TieRuleText(Scoring scoring) {
  const char* what = scoring == Scoring::kPunkte ? "Punkten" : "Runden";
  return std::string("Bei gleichen ") + what +
         " entscheiden die Punkte aus den Rennen der Gleichen untereinander, dann die beste Runde.";
}

}  // namespace rundomat::auswertung::abend
