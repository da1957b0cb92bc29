/*
 * Brings a race from either source into one shape for the outputs. CountRace picks the path: a
 * race found among the evening's corrections is converted from its corrected form, any other is
 * read from the logs lap by lap. DriverTally then adds such races up per driver, race by race, and
 * works out the statistics over all of them when Result is called. StatisticsLaps decides for both
 * lanes and tallies which laps enter the statistics.
 */
#include "auswertung/bericht/counted_race.hpp"

#include <algorithm>
#include <iterator>

#include "auswertung/abend/evening_text.hpp"
#include "auswertung/name_match.hpp"
#include "auswertung/records.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {

std::string CountedLap::Mark() const {
  // A lap shows one mark even when several apply: estimated comes before the others, and a lap
  // that took in both a struck lap and a double press shows "d".
  if (estimated) return "n";
  if (joined && doublePresses == 0) return "g";
  if (doublePresses > 0) return "d";
  return "";
}

std::vector<analysis::StatisticsLap> CountedLane::StatisticsLaps() const {
  std::vector<analysis::StatisticsLap> out;
  if (disqualified) return out;
  for (const CountedLap& lap : laps) {
    // Laps outside the evening's time stay in the list but do not enter the statistics.
    if (lap.counted) out.push_back({lap.time, lap.estimated});
  }
  return out;
}

analysis::LapStatistics CountedLane::Statistics() const { return analysis::Summarise(StatisticsLaps()); }

std::string CountedRace::NameOf(analysis::Lane lane) const {
  const std::string& name = Of(lane).name;
  return name.empty() ? "Bahn " + std::to_string(analysis::NumberOf(lane)) : name;
}

namespace {

void FromLogs(const LapLogs& logs, const analysis::Race& race, CountedRace& out) {
  const RaceRecord record = SummaryOf(race);
  for (const analysis::Lane lane : analysis::kLanes) {
    const analysis::LapTable* table = race.Table(lane);
    CountedLane& counted = out.lanes[analysis::IndexOf(lane)];
    if (!table) continue;
    counted.present = true;
    counted.name = NameText(table->name);
    counted.result = table->LapsDriven();
    // Relies on SummaryOf holding a lane wherever the race has a table.
    counted.bestLap = record.lanes[analysis::IndexOf(lane)]->bestLap;
    counted.meanLap = record.lanes[analysis::IndexOf(lane)]->meanLap;
    const auto rows = logs.Rows(race, lane);
    std::uint64_t shown = 0;
    while (const auto lap = rows->Next()) {
      CountedLap l;
      l.number = static_cast<std::uint64_t>(lap->row.lap.value);
      l.time = lap->row.lapTime.value;
      l.split = lap->row.split.value;
      l.doublePresses = lap->joinedPresses;
      // The best row is given as a position counted from 1, not as a lap number, so the counter
      // rises before the comparison. A bestRow of 0 marks no lap.
      l.best = table->standings.bestRow == ++shown;
      counted.laps.push_back(l);
    }
  }
  const std::optional<analysis::Lane> leader = race.Leader();
  // A result needs two lanes to compare; a table without partner leaves the text empty.
  if (leader && out.lanes[0].present && out.lanes[1].present) {
    const CountedLane& w = out.lanes[analysis::IndexOf(*leader)];
    const CountedLane& l = out.lanes[analysis::IndexOf(analysis::OtherLane(*leader))];
    // The race program's rule: more laps, equal laps lane 2.
    out.result = (w.name.empty() ? "Bahn " + std::to_string(analysis::NumberOf(*leader)) : w.name) +
                 (race.Abgebrochen() ? " vorn " : " gewinnt ") + CountText(w.result) + ":" + CountText(l.result);
  }
  out.remark = RaceRemarks(record.abgebrochen, record.skippedLines, record.doublePresses);
}

void FromEvening(const abend::EveningCorrections& corrections, const analysis::Race& race,
                 const abend::CorrectedRace& corrected, CountedRace& out) {
  out.evening = true;
  const RaceRecord record = abend::SummaryOf(corrections, race);
  const CountedRace laps = CountedOf(corrected);
  // The number and the set-up time are not taken from here, as CountRace has already set them from
  // the race.
  out.lanes = laps.lanes;
  out.corrections = laps.corrections;
  out.result = laps.result;
  for (std::size_t i = 0; i < 2; ++i) {
    // Where the summary has the lane, its mean replaces the one CountedOf worked out.
    if (record.lanes[i]) out.lanes[i].meanLap = record.lanes[i]->meanLap;
  }
  out.remark = RaceRemarks(record.abgebrochen, record.skippedLines, record.doublePresses);
  const std::string evening = abend::EveningRemark(corrections, race.number);
  // The comma appears only between two remarks: "abgebrochen" and "Lauf 3" become "abgebrochen,
  // Lauf 3".
  if (!evening.empty()) out.remark += (out.remark.empty() ? "" : ", ") + evening;
}

}  // namespace

CountedRace CountedOf(const abend::CorrectedRace& corrected) {
  CountedRace out;
  out.number = corrected.number;
  out.setUp = corrected.setUp;
  out.evening = true;
  for (std::size_t i = 0; i < 2; ++i) {
    const abend::CorrectedLane& lane = corrected.lanes[i];
    CountedLane& counted = out.lanes[i];
    if (!lane.present) continue;
    counted.present = true;
    counted.name = lane.name;
    counted.result = lane.result;
    counted.bestLap = lane.bestLap;
    // Keeps the division from zero laps and leaves a disqualified lane without a mean.
    if (lane.countedLaps > 0 && !lane.disqualified) {
      counted.meanLap = lane.lapTimeSum / static_cast<double>(lane.countedLaps);
    }
    counted.disqualified = lane.disqualified;
    for (std::size_t n = 0; n < lane.laps.size(); ++n) {
      const abend::CorrectedLap& lap = lane.laps[n];
      // The values go by position, so their order must follow the fields of CountedLap. Laps after
      // the first countedLaps are kept but not counted: with 18 counted, the 19th has n = 18 and
      // gets false.
      counted.laps.push_back({lap.number, lap.time, lap.split, lane.bestLap && lap.number == lane.bestLapNumber,
                              lap.estimated, lap.joined, lap.doublePresses, n < lane.countedLaps});
    }
    for (const abend::CorrectionNote& note : lane.notes) counted.corrections.push_back(note.text);
  }
  for (const abend::CorrectionNote& note : corrected.notes) out.corrections.push_back(note.text);
  if (corrected.hadLaps) out.result = abend::ResultText(corrected);
  return out;
}

std::vector<DriverLanes> EveningDrivers(const abend::Reckoning& reckoning) {
  DriverTally tally(true);
  for (const abend::RaceAssignment& a : reckoning.matching.races) {
    // The same condition under which RankDrivers adds up its figures, so both cover the same
    // races.
    if (a.fate == abend::RaceFate::kFilled) tally.Add(CountedOf(abend::RaceOf(reckoning, a.race)));
  }
  return tally.Result();
}

CountedRace CountRace(const LapLogs& logs, const abend::EveningCorrections& corrections, const analysis::Race& race) {
  CountedRace out;
  out.number = race.number;
  out.setUp = race.SetUp();
  if (const abend::CorrectedRace* corrected = corrections.Of(race.number)) {
    FromEvening(corrections, race, *corrected, out);
  } else {
    FromLogs(logs, race, out);
  }
  return out;
}

std::vector<CountedRace> CountRaces(const LapLogs& logs, const abend::EveningCorrections& corrections,
                                    const RaceChoice& race, bool all) {
  std::vector<CountedRace> out;
  const bool evening = !race && !all && corrections.Active();
  logs.ForEachCovered(race, [&](const analysis::Race& r) {
    // CountRace asks the same question, so the races let through by this filter all come out
    // corrected.
    if (!evening || corrections.Of(r.number)) out.push_back(CountRace(logs, corrections, r));
  });
  return out;
}

void DriverTally::Add(const CountedRace& race) {
  for (std::size_t i = 0; i < 2; ++i) {
    const CountedLane& lane = race.lanes[i];
    // Without a name the laps belong to no driver that could be told apart, so the lane is passed
    // over.
    if (!lane.present || lane.name.empty()) continue;
    const std::string key = anyCase_ ? FoldedName(lane.name) : lane.name;
    // A plain search through the vector keeps the drivers in the order first seen, which Result
    // hands on.
    auto it = std::find_if(drivers_.begin(), drivers_.end(), [&](const Driver& d) { return d.key == key; });
    if (it == drivers_.end()) {
      // Filled in place: GCC 12 at -O3 takes the strings of a braced temporary for uninitialised.
      Driver& added = drivers_.emplace_back();
      added.figures.name = lane.name;
      added.key = key;
      // Adding an element invalidates the end iterator that the search returned, so it is set
      // anew.
      it = std::prev(drivers_.end());
    }
    const std::vector<analysis::StatisticsLap> counted = lane.StatisticsLaps();
    DriverLanes& figures = it->figures;
    // A disqualified lane still counts as a race driven, although it brings no laps.
    ++figures.races;
    figures.lanes[i].Add(counted);
    it->laps.Add(counted);
    const analysis::LapStatistics here = analysis::Summarise(counted);
    // Three laps in a row must lie within one race, so they are sought race by race and not in the
    // laps of all races together. On equal times the race added first stays.
    if (here.bestThreeInARow &&
        (!figures.overall.bestThreeInARow || *here.bestThreeInARow < *figures.overall.bestThreeInARow)) {
      figures.overall.bestThreeInARow = here.bestThreeInARow;
      figures.overall.bestThreeFrom = here.bestThreeFrom;
      figures.bestThreeRace = race.number;
    }
  }
}

std::vector<DriverLanes> DriverTally::Result() const {
  std::vector<DriverLanes> out;
  for (const Driver& d : drivers_) {
    // Works on a copy, so further races can be added after a call.
    DriverLanes figures = d.figures;
    const analysis::LapStatistics all = d.laps.Statistics();
    // Copied field by field, because assigning the whole would overwrite the best three in a row
    // that Add has gathered.
    figures.overall.laps = all.laps;
    figures.overall.median = all.median;
    figures.overall.spread = all.spread;
    figures.overall.meanOfThreeBest = all.meanOfThreeBest;
    out.push_back(std::move(figures));
  }
  return out;
}

std::vector<DriverLanes> DriverFigures(const std::vector<const CountedRace*>& races) {
  DriverTally tally(true);
  for (const CountedRace* race : races) tally.Add(*race);
  return tally.Result();
}

}  // namespace rundomat::auswertung
