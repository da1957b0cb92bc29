/*
 * Applies an evening's corrections to the logged laps of one race and works out the corrected
 * result. CorrectRace makes a LaneCorrector for each lane, sends the race's corrections through
 * LaneOf to the right one, and then calls Finish on both. Take only notes what is to be done;
 * Finish builds the laps and then counts them, so it must come after the last correction.
 * Corrections that do not fit are reported through evening.Fail with their place. Winner and
 * HoldsBestLap compare the two finished lanes.
 */
#include "auswertung/abend/corrections.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "analysis/double_presses.hpp"
#include "auswertung/name_match.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung::abend {
namespace {

// A lap that was not finished counts at most this much: it was not a lap.
constexpr double kLargestPart = 0.99;
// Laps and times of the logs have three decimals; closer values are equal.
constexpr double kSameLaps = 1e-9;
// Half of the last decimal: 61.250 and 61.251 differ, while rounding noise does not.
constexpr double kSameTime = 0.0005;

// Drops zeros first and then a bare comma: "2,500" becomes "2,5 s" and "2,000" becomes "2 s". This
// relies on TimeText writing decimals, or the zeros of a whole number would go as well.
std::string Seconds(double seconds) {
  std::string text = TimeText(seconds, true);
  while (text.back() == '0') text.pop_back();
  if (text.back() == ',') text.pop_back();
  return text + " s";
}

std::string WithReason(const std::string& text, const std::string& reason) {
  return reason.empty() ? text : text + " (" + reason + ")";
}

std::string LapsText(std::uint64_t laps) { return std::to_string(laps) + (laps == 1 ? " Runde" : " Runden"); }

std::string LaneText(const RaceLaps& race) {
  std::string out;
  for (const analysis::Lane lane : analysis::kLanes) {
    const LaneLaps& l = race.Of(lane);
    if (!l.present) continue;
    out += std::string(out.empty() ? "" : ", ") + "Bahn " + std::to_string(analysis::NumberOf(lane)) + ": " +
           NameText(l.name);
  }
  return out;
}

// The row of the log's lap number; the first one when a damaged table
// repeats a number.
std::optional<std::size_t> RowOfLap(const LaneLaps& lane, std::uint64_t lap) {
  for (std::size_t i = 0; i < lane.rows.size(); ++i) {
    // Whole lap numbers of this size are exact in a double, so == is enough; a row with a fraction
    // in its lap number does not match.
    if (lane.rows[i].lap.value == static_cast<double>(lap)) return i;
  }
  return std::nullopt;
}

// Works on one lane of one race and is good for a single Finish, which moves the result out. It
// keeps references to the evening and the race and pointers to the corrections, so these must
// outlive it.
class LaneCorrector {
 public:
  LaneCorrector(const Evening& evening, const RaceLaps& race, analysis::Lane lane)
      : evening_(evening), race_(race), lane_(lane), laps_(race.Of(lane)) {
    out_.present = laps_.present;
    out_.name = NameText(laps_.name);
  }

  void Take(const Correction& c) {
    switch (c.action) {
      case Action::kStreichen:
      case Action::kNachtragen: TakeLap(c); break;
      case Action::kStrafe:
        // Several penalties for the same lane add up, in seconds as well as in laps.
        out_.penaltySeconds += c.seconds;
        out_.penaltyLaps += c.laps;
        Note(WithReason(c.laps > 0 ? LapsText(c.laps) + " Strafe" : Seconds(c.seconds) + " Strafe", c.reason));
        break;
      case Action::kDisqualifiziert:
        out_.disqualified = true;
        Note(WithReason("disqualifiziert", c.reason));
        break;
      // CorrectRace handles this action itself, for the race as a whole, and does not pass it on.
      case Action::kUngueltig: break;
    }
  }

  CorrectedLane Finish() {
    BuildLaps();
    Count();
    return std::move(out_);
  }

 private:
  // Files the correction under the row's index, not under the lap number, since BuildLaps goes by
  // rows. `c.lap` must be set.
  void TakeLap(const Correction& c) {
    const auto row = RowOfLap(laps_, *c.lap);
    if (!row) {
      const std::string has = laps_.rows.empty() ? "keine Runde"
                                                 : "die Runden " + CountText(laps_.rows.front().lap.value) + " bis " +
                                                       CountText(laps_.rows.back().lap.value);
      evening_.Fail(c.lapAt, "Runde " + std::to_string(*c.lap) + " gibt es nicht: " + out_.name + " hat in Rennen " +
                                 std::to_string(race_.number) + " " + has);
    }
    // A row takes one correction at most, so BuildLaps need not choose between two.
    if (const auto earlier = byRow_.find(*row); earlier != byRow_.end()) {
      evening_.Fail(c.lapAt, "Runde " + std::to_string(*c.lap) + " von " + out_.name + " in Rennen " +
                                 std::to_string(race_.number) + " ist schon in Zeile " +
                                 std::to_string(earlier->second->at.line) + " korrigiert");
    }
    byRow_[*row] = &c;
  }

  void Note(const std::string& text) { out_.notes.push_back({race_.number, lane_, text}); }

  bool DoublePress(const analysis::LapRow& row) const {
    return analysis::DoublePressFolder::IsDoublePress(row, evening_.minimumLap);
  }

  // The log's rows become laps: a struck row gives its time to the next
  // lap (or goes, after the last), a missed lap splits its row in halves.
  void BuildLaps() {
    double pending = 0;
    bool joined = false;
    std::uint32_t presses = 0;
    double previousSplit = 0;
    std::uint64_t number = 0;
    for (std::size_t i = 0; i < laps_.rows.size(); ++i) {
      const analysis::LapRow& row = laps_.rows[i];
      const auto logLap = static_cast<std::uint64_t>(row.lap.value);
      const auto explicitly = byRow_.find(i);
      const Correction* c = explicitly == byRow_.end() ? nullptr : explicitly->second;
      const std::string lapText = "Runde " + CountText(row.lap.value);
      // A correction goes before the automatic rule: a row under the minimum lap that has a missed
      // lap entered is split, not struck.
      if (c ? c->action == Action::kStreichen : DoublePress(row)) {
        Note(c ? WithReason(lapText + " gestrichen", c->reason)
               : lapText + " gestrichen: " + Seconds(row.lapTime.value) + " unter der Mindestrunde " +
                     Seconds(evening_.minimumLap));
        pending += row.lapTime.value;
        joined = true;
        // Only rows struck by the minimum lap count as double presses, while `joined` is set for
        // both kinds.
        presses += c ? 0 : 1;
        // previousSplit stays at the last lap that was kept, so the struck time lies inside the
        // next lap.
        continue;
      }
      // After a split of 20, a struck row of 2 and a row of 18 with split 40 make one lap of 20.
      // With a missed lap entered it becomes two laps of 10, with splits 30 and 40.
      const double time = row.lapTime.value + pending;
      if (c) {
        Note(WithReason(lapText + " nachgetragen", c->reason));
        out_.laps.push_back({++number, time / 2, previousSplit + time / 2, logLap, true, joined, presses});
        // The joined mark and the presses went to the first half; repeating them here would count
        // them twice.
        out_.laps.push_back({++number, time / 2, row.split.value, logLap, true, false, 0});
      } else {
        out_.laps.push_back({++number, time, row.split.value, logLap, false, joined, presses});
      }
      pending = 0;
      joined = false;
      presses = 0;
      previousSplit = row.split.value;
    }
  }

  void Count() {
    const std::vector<CorrectedLap>& laps = out_.laps;
    // With a set duration, penalty seconds shorten the time in which laps count: 300 s less 10 s
    // leaves 290 s. Without one they are added to the race time further down.
    const std::optional<double> limit = evening_.duration ? std::optional(*evening_.duration - out_.penaltySeconds)
                                                          : std::nullopt;
    std::size_t counted = laps.size();
    if (limit) {
      // `counted` also serves as an index below, which takes splits that rise from lap to lap.
      counted = static_cast<std::size_t>(
          std::count_if(laps.begin(), laps.end(), [&](const CorrectedLap& lap) { return lap.split <= *limit; }));
    }
    out_.countedLaps = counted;
    for (std::size_t i = 0; i < counted; ++i) out_.lapTimeSum += laps[i].time;
    const double lastSplit = counted > 0 ? laps[counted - 1].split : 0;
    double result = static_cast<double>(counted);
    if (limit) {
      // Time between the last counted lap and the limit, credited as part of a lap. With limit
      // 300, 10 laps, a last split of 290 and a next lap of 20, the result is 10.5.
      const double into = std::max(0.0, *limit - lastSplit);
      // Without a next lap the mean of the counted laps stands in for its length. If that mean is
      // 10 and 15 s are left, the part is capped at 0.99. With no lap at all the length is 0 and
      // no part is added.
      const double lapUnderWay = counted < laps.size()
                                     ? laps[counted].time
                                     : (counted > 0 ? out_.lapTimeSum / static_cast<double>(counted) : 0);
      if (lapUnderWay > 0) result += std::min(into / lapUnderWay, kLargestPart);
      out_.raceTime = lastSplit;
    } else {
      out_.raceTime = lastSplit + out_.penaltySeconds;
    }
    // Penalty laps cannot push the result below zero.
    out_.result = std::max(0.0, result - static_cast<double>(out_.penaltyLaps));
    if (out_.disqualified) {
      // The laps themselves stay in the list; only the figures are cleared, and the return leaves
      // the lane without a best lap.
      out_.result = 0;
      out_.lapTimeSum = 0;
      out_.countedLaps = 0;
      return;
    }
    for (std::size_t i = 0; i < counted; ++i) {
      // Halves of a split row are no measured times and cannot be the best lap; of equal laps the
      // first one stays.
      if (laps[i].estimated || (out_.bestLap && laps[i].time >= *out_.bestLap)) continue;
      out_.bestLap = laps[i].time;
      out_.bestLapNumber = laps[i].number;
    }
  }

  const Evening& evening_;
  const RaceLaps& race_;
  analysis::Lane lane_;
  const LaneLaps& laps_;
  CorrectedLane out_;
  std::map<std::size_t, const Correction*> byRow_;
};

}  // namespace

analysis::Lane LaneOf(const Evening& evening, const Correction& c, const RaceLaps& race) {
  const std::string number = std::to_string(race.number);
  // A lane given in the correction goes before a name, and the name is then not looked at.
  if (c.lane) {
    if (!race.Of(*c.lane).present) {
      evening.Fail(c.whoAt, "Rennen " + number + " hat keine Bahn " + std::to_string(analysis::NumberOf(*c.lane)) +
                                " (" + LaneText(race) + ")");
    }
    return *c.lane;
  }
  std::vector<analysis::Lane> lanes;
  for (const analysis::Lane lane : analysis::kLanes) {
    const LaneLaps& l = race.Of(lane);
    // Without a lane the correction must carry a name, which is read here unchecked.
    if (l.present && SameName(*c.name, NameText(l.name))) lanes.push_back(lane);
  }
  if (lanes.empty()) {
    evening.Fail(c.whoAt, "„" + *c.name + "“ fährt nicht in Rennen " + number + " (" + LaneText(race) + ")");
  }
  if (lanes.size() == 2) {
    evening.Fail(c.whoAt, "„" + *c.name + "“ fährt in Rennen " + number + " auf beiden Bahnen: „bahn“ angeben");
  }
  return lanes.front();
}

// Gives the race with its corrections applied and keeps the logged laps and the program's winner
// beside them for comparison.
CorrectedRace CorrectRace(const Evening& evening, const RaceLaps& race) {
  CorrectedRace out;
  out.number = race.number;
  out.setUp = race.setUp;
  out.closed = race.closed;
  out.programWinner = race.ProgramWinner();
  out.loggedLaps = {race.LoggedLaps(analysis::Lane::kOne), race.LoggedLaps(analysis::Lane::kTwo)};
  out.hadLaps = race.Rows(analysis::Lane::kOne) > 0 || race.Rows(analysis::Lane::kTwo) > 0;
  std::array<LaneCorrector, 2> lanes = {LaneCorrector(evening, race, analysis::Lane::kOne),
                                        LaneCorrector(evening, race, analysis::Lane::kTwo)};
  for (const Correction& c : evening.corrections) {
    if (c.race != race.number) continue;
    if (c.action == Action::kUngueltig) {
      // Only marks the race: its other corrections are still applied and both lanes are still
      // worked out.
      out.invalid = true;
      out.notes.push_back({race.number, std::nullopt, WithReason("ungültig", c.reason)});
      continue;
    }
    lanes[analysis::IndexOf(LaneOf(evening, c, race))].Take(c);
  }
  // Comes after the loop because a later correction may still change an earlier row or the time
  // limit.
  out.lanes = {lanes[0].Finish(), lanes[1].Finish()};
  return out;
}

// Decides by disqualification, then result, then race time, and gives nobody when these do not
// separate the lanes. `invalid` is not looked at here.
std::optional<analysis::Lane> CorrectedRace::Winner() const {
  using analysis::Lane;
  const CorrectedLane& a = Of(Lane::kOne);
  const CorrectedLane& b = Of(Lane::kTwo);
  // Exactly one lane is disqualified, so the other wins, whatever its result.
  if (a.disqualified != b.disqualified) return a.disqualified ? Lane::kTwo : Lane::kOne;
  if (a.disqualified) return std::nullopt;
  if (std::abs(a.result - b.result) > kSameLaps) return a.result > b.result ? Lane::kOne : Lane::kTwo;
  // Equal results go to the shorter race time: with 10 laps each, 120.300 beats 120.450. Two
  // results of zero have no winner.
  if (a.result == 0 || std::abs(a.raceTime - b.raceTime) < kSameTime) return std::nullopt;
  return a.raceTime < b.raceTime ? Lane::kOne : Lane::kTwo;
}

// Rows struck by the minimum lap leave notes as well, so a race can count as corrected without any
// entered correction.
bool CorrectedRace::Corrected() const { return !notes.empty() || !lanes[0].notes.empty() || !lanes[1].notes.empty(); }

bool CorrectedRace::HoldsBestLap(analysis::Lane lane) const {
  const std::optional<double>& mine = Of(lane).bestLap;
  const std::optional<double>& other = Of(analysis::OtherLane(lane)).bestLap;
  // Equal best laps count for both lanes, and a lane without a best lap does not hold it.
  return mine && (!other || *mine <= *other);
}

}  // namespace rundomat::auswertung::abend
