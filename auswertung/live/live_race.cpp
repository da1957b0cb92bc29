#include "auswertung/live/live_race.hpp"

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "analysis/races.hpp"
#include "auswertung/chart/axis.hpp"
#include "auswertung/json_numbers.hpp"
#include "auswertung/number_text.hpp"
#include "platform/cp437.hpp"

namespace rundomat::auswertung::live {
namespace {

using nlohmann::json;

// About this many value ticks fit the page's chart on a television and on a
// phone alike.
constexpr int kValueTicks = 5;
// The most lap-number ticks the page's chart may want, for the widest screen.
constexpr int kMostLapTicks = 20;

// Every time in the state as the log holds it: to the thousandth.
json Time(const std::optional<double>& seconds) { return JsonSeconds<json>(seconds); }

json Count(double laps) { return JsonCount<json>(laps); }

// `joinedLaps`: the laps, counted from 1 as `besteRunde`, that took in a
// double press, for the page to mark.
json LaneJson(const analysis::LapTable& table, std::uint64_t doublePresses,
              const std::vector<std::uint64_t>& joinedLaps) {
  json times = json::array();
  for (const analysis::LapRow& row : table.laps) times.push_back({Time(row.lapTime.value), Time(row.split.value)});
  const bool anyLap = table.standings.rows > 0;
  return {
      {"name", Cp437ToUtf8(table.name)},
      {"runden", anyLap ? Count(table.standings.lapsDriven) : json(0)},
      {"letzte", anyLap ? Time(table.standings.lastLap) : json(nullptr)},
      {"beste", Time(table.BestLap())},
      {"besteRunde", table.standings.bestRow},
      {"mittel", Time(table.MeanLap())},
      {"zwischenzeit", anyLap ? Time(table.standings.splitTime) : json(nullptr)},
      {"abgeschlossen", table.closed},
      {"zeiten", std::move(times)},
      {"doppeldruecke", doublePresses},
      {"doppeldruckRunden", joinedLaps},
      {"fuehrt", false},
      {"abstand", nullptr},
  };
}

// Who leads: more laps, or at equal laps the earlier split. The other one's
// gap is in laps, or in seconds at the same lap.
void SetGap(json& lane0, json& lane1, const analysis::LapTable& t0, const analysis::LapTable& t1) {
  const std::size_t n0 = t0.laps.size();
  const std::size_t n1 = t1.laps.size();
  if (n0 != n1) {
    json& leader = n0 > n1 ? lane0 : lane1;
    json& behind = n0 > n1 ? lane1 : lane0;
    leader["fuehrt"] = true;
    behind["abstand"] = {{"runden", n0 > n1 ? n0 - n1 : n1 - n0}};
    return;
  }
  if (n0 == 0) return;
  const double s0 = t0.laps.back().split.value;
  const double s1 = t1.laps.back().split.value;
  if (Thousandths(s0) == Thousandths(s1)) return;
  json& leader = s0 < s1 ? lane0 : lane1;
  json& behind = s0 < s1 ? lane1 : lane0;
  leader["fuehrt"] = true;
  behind["abstand"] = {{"sekunden", Time(std::fabs(s0 - s1))}};
}

// Which of a lane's table and the other lane's the reader's pairing of the
// two files takes into the next race.
struct Taken {
  bool mine = false;
  bool other = false;
};
Taken NextRaceTakes(analysis::Lane lane, const analysis::LapTable* mine, const analysis::LapTable* other) {
  if (lane == analysis::Lane::kOne) {
    const analysis::RaceStep step = analysis::NextRace(mine, other);
    return {step.lane1, step.lane2};
  }
  const analysis::RaceStep step = analysis::NextRace(other, mine);
  return {step.lane2, step.lane1};
}

// The winner as the race program declares it; a race without a lap has none.
std::optional<RaceEnd> EndBy(const analysis::Race& race) {
  const std::optional<analysis::Lane> lane = race.Leader();
  if (!lane) return std::nullopt;
  const analysis::LapTable* table = race.Table(*lane);
  return RaceEnd{lane, table ? Cp437ToUtf8(table->name) : std::string()};
}

json Winner(const analysis::Race& race) {
  const std::optional<RaceEnd> end = EndBy(race);
  if (!end) return nullptr;
  return {{"bahn", analysis::NumberOf(*end->winnerLane)}, {"name", end->winner}};
}

json ResultJson(const analysis::Race& race) {
  json lanes = json::array();
  for (const analysis::LapTable* table : race.lanes) {
    if (table == nullptr) {
      lanes.push_back(nullptr);
      continue;
    }
    lanes.push_back({{"name", Cp437ToUtf8(table->name)},
                     {"runden", table->standings.rows > 0 ? Count(table->LapsDriven()) : json(0)},
                     {"beste", Time(table->BestLap())}});
  }
  const std::optional<analysis::LocalDateTime> setUp = race.SetUp();
  return {{"nummer", race.number},
          {"datum", setUp ? json(setUp->GermanText()) : json(nullptr)},
          {"bahnen", std::move(lanes)},
          {"sieger", Winner(race)}};
}

// The chart's value axis and the lap-number steps it may label, so that the
// page draws by the same rules as the charts of `diagramm`.
json AxisJson(const std::array<const analysis::LapTable*, 2>& tables) {
  std::vector<double> times;
  std::size_t laps = 0;
  for (const analysis::LapTable* table : tables) {
    if (table == nullptr) continue;
    for (const analysis::LapRow& row : table->laps) times.push_back(Thousandths(row.lapTime.value));
    laps = std::max(laps, table->laps.size());
  }
  if (times.empty()) return nullptr;
  const chart::ValueAxis axis = chart::LapTimeAxis(times, kValueTicks);
  json ticks = json::array();
  for (const double value : chart::TickValues(axis)) {
    ticks.push_back({{"wert", Thousandths(value)}, {"text", GermanNumber(value, axis.decimals)}});
  }
  json lapSteps = json::array();
  for (int target = kMostLapTicks; target >= 1; --target) {
    const int step = chart::CountStep(static_cast<int>(laps), target);
    if (lapSteps.empty() || lapSteps.back() != step) lapSteps.push_back(step);
  }
  return {{"min", Thousandths(axis.min)},
          {"max", Thousandths(axis.max)},
          {"marken", std::move(ticks)},
          {"rundenSchritte", std::move(lapSteps)}};
}

}  // namespace

LiveRace::LiveRace(std::optional<std::uint64_t> lapTarget, double minimumLap, Clock clock)
    : lapTarget_(lapTarget), minimumLap_(minimumLap), clock_(std::move(clock)) {}

std::int64_t LiveRace::SystemClock() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void LiveRace::Restart(analysis::Lane lane) {
  Of(lane) = LaneState{};
  overview_.reset();
}

LineNews LiveRace::Line(analysis::Lane lane, const analysis::FedLine& fed) {
  LaneState& state = Of(lane);
  const std::optional<double> bestBefore = RaceBest();
  const bool closedBefore = state.counted && state.counted->closed;
  const std::uint64_t titleBefore = state.builder.Current() ? state.builder.Current()->titleLine : 0;
  const analysis::TableBuilder::Result result = state.builder.Feed(fed);
  if (result.ended && state.counted) {
    state.earlier.push_back(std::move(*state.counted));
    state.earlier.back().laps.clear();
  }
  if (state.builder.Current() && state.builder.Current()->titleLine != titleBefore) {
    state.counted.emplace();
    state.folder = analysis::DoublePressFolder(minimumLap_);
    state.joinedLaps.clear();
    state.start.reset();
    overview_.reset();
  }

  LineNews news;
  std::optional<analysis::FoldedLap> folded;
  if (result.lap) folded = state.folder.Add(*result.lap);
  if (folded) {
    state.counted->laps.push_back(folded->row);
    state.counted->standings.Add(folded->row);
    if (folded->joinedPresses > 0) state.joinedLaps.push_back(state.counted->laps.size());
  }
  if (state.counted) KeepCounted(state);
  if (folded) {
    CountedLap lap;
    lap.lane = lane;
    lap.name = Cp437ToUtf8(state.counted->name);
    lap.lap = static_cast<std::uint64_t>(std::max(0.0, folded->row.lap.value));
    lap.lapTime = folded->row.lapTime.value;
    lap.newBest = InRace(lane) && bestBefore && lap.lapTime < *bestBefore;
    news.lap = std::move(lap);
  }
  if (result.lap) {
    // The laps read at once (a log that was there before) place the start
    // by the last of them; laps read as they come keep the earliest start.
    const std::int64_t start = clock_() - static_cast<std::int64_t>(std::llround(result.lap->split.value * 1000));
    state.start = state.start ? std::min(*state.start, start) : start;
  }
  if (folded && InRace(lane) && lapTarget_ && !ToldAtTarget(lane) &&
      state.counted->LapsDriven() >= static_cast<double>(*lapTarget_)) {
    toldTable_ = state.earlier.size();
    news.end = RaceEnd{lane, Cp437ToUtf8(state.counted->name)};
  } else if (state.counted && state.counted->closed && !closedBefore && !ToldAtTarget(lane)) {
    news.end = EndOf(lane);
  }
  return news;
}

void LiveRace::KeepCounted(LaneState& lane) const {
  analysis::LapTable& counted = *lane.counted;
  std::vector<analysis::LapRow> laps = std::move(counted.laps);
  const analysis::RowStandings standings = counted.standings;
  counted = *lane.builder.Current();
  counted.laps = std::move(laps);
  counted.standings = standings;
  // The summary's figures count the double presses as laps.
  if (lane.folder.DoublePresses() > 0) {
    counted.loggedBest.reset();
    counted.loggedMean.reset();
  }
}

const analysis::LapTable* LiveRace::Counted(analysis::Lane lane) const {
  const std::optional<analysis::LapTable>& counted = Of(lane).counted;
  return counted ? &*counted : nullptr;
}

bool LiveRace::InRace(analysis::Lane lane) const {
  const analysis::LapTable* table = Counted(lane);
  const analysis::LapTable* other = Counted(analysis::OtherLane(lane));
  if (table == nullptr) return false;
  // A table that the next race would take without the other lane's current
  // one was set up before it: a race gone by.
  return other == nullptr || NextRaceTakes(lane, table, other).other;
}

std::optional<RaceEnd> LiveRace::EndOf(analysis::Lane lane) const {
  const analysis::Lane otherLane = analysis::OtherLane(lane);
  analysis::Race race;
  race.lanes[analysis::IndexOf(lane)] = Counted(lane);
  // The other lane's table of the same set-up: its current one, or the one
  // before when its next table has already begun.
  const LaneState& other = Of(otherLane);
  for (const analysis::LapTable* candidate :
       {Counted(otherLane), other.earlier.empty() ? nullptr : &other.earlier.back()}) {
    if (candidate == nullptr) continue;
    const Taken taken = NextRaceTakes(lane, race.Table(lane), candidate);
    if (taken.mine && taken.other) {
      race.lanes[analysis::IndexOf(otherLane)] = candidate;
      break;
    }
  }
  if (race.Table(otherLane) && !race.Table(otherLane)->closed) return std::nullopt;
  return EndBy(race).value_or(RaceEnd{});
}

analysis::Race LiveRace::Shown() const {
  analysis::Race race;
  for (const analysis::Lane lane : analysis::kLanes)
    race.lanes[analysis::IndexOf(lane)] = InRace(lane) ? Counted(lane) : nullptr;
  return race;
}

bool LiveRace::ToldAtTarget(analysis::Lane lane) const { return toldTable_ == Of(lane).earlier.size(); }

bool LiveRace::TargetReached() const {
  if (!lapTarget_) return false;
  for (const analysis::Lane lane : analysis::kLanes) {
    const analysis::LapTable* table = InRace(lane) ? Counted(lane) : nullptr;
    if (table && table->standings.rows > 0 && table->LapsDriven() >= static_cast<double>(*lapTarget_)) return true;
  }
  return false;
}

bool LiveRace::Finished() const {
  bool any = false;
  for (const analysis::Lane lane : analysis::kLanes) {
    if (!InRace(lane)) continue;
    if (!Counted(lane)->closed) return false;
    any = true;
  }
  return any;
}

std::optional<double> LiveRace::RaceBest() const {
  std::optional<double> best;
  for (const analysis::Lane lane : analysis::kLanes) {
    if (!InRace(lane)) continue;
    const analysis::RowStandings& standings = Counted(lane)->standings;
    if (standings.rows > 0 && (!best || standings.bestLap < *best)) best = standings.bestLap;
  }
  return best;
}

const LiveRace::Overview& LiveRace::Races() const {
  if (overview_) return *overview_;
  std::array<std::vector<analysis::LapTable>, 2> tables;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    tables[i] = lanes_[i].earlier;
    if (const std::optional<analysis::LapTable>& current = lanes_[i].counted) {
      tables[i].push_back(*current);
      tables[i].back().laps.clear();
    }
  }
  const std::vector<analysis::Race> races = analysis::PairRaces(tables[0], tables[1]);
  Overview overview;
  if (!races.empty()) {
    overview.number = races.back().number;
    if (races.size() > 1) overview.previous = ResultJson(races[races.size() - 2]).dump();
  }
  overview_ = std::move(overview);
  return *overview_;
}

std::string LiveRace::StateJson() const {
  const analysis::Race current = Shown();
  json lanes = json::array();
  json race = nullptr;
  std::optional<std::int64_t> start;
  double leaderLaps = 0;
  for (const analysis::Lane lane : analysis::kLanes) {
    const analysis::LapTable* table = current.Table(lane);
    if (table == nullptr) {
      lanes.push_back(nullptr);
      continue;
    }
    lanes.push_back(LaneJson(*table, Of(lane).folder.DoublePresses(), Of(lane).joinedLaps));
    if (race.is_null() && table->setUp) race = {{"datum", table->setUp->GermanText()}};
    if (const auto& laneStart = Of(lane).start) start = start ? std::min(*start, *laneStart) : *laneStart;
    if (table->standings.rows > 0) leaderLaps = std::max(leaderLaps, table->LapsDriven());
  }
  const Overview& overview = Races();
  if (current.lanes[0] || current.lanes[1]) {
    if (race.is_null()) race = json::object();
    race["nummer"] = overview.number;
  }
  if (current.lanes[0] && current.lanes[1]) SetGap(lanes[0], lanes[1], *current.lanes[0], *current.lanes[1]);
  const bool finished = Finished() || TargetReached();
  json target = nullptr;
  // The target belongs to a race that can still reach it or has: not to one
  // closed past it (driven before the target was given) or short of it. Laps
  // after the target while the race is open are the other car crossing.
  const bool closedOffTarget = lapTarget_ && Finished() && leaderLaps != static_cast<double>(*lapTarget_);
  if (lapTarget_ && !closedOffTarget) {
    const double toGo = std::max(0.0, static_cast<double>(*lapTarget_) - leaderLaps);
    target = {{"runden", *lapTarget_}, {"noch", Count(toGo)}};
  }
  return json{{"rennen", std::move(race)},
              {"beendet", finished},
              {"start", start ? json(*start) : json(nullptr)},
              {"ziel", std::move(target)},
              {"sieger", finished ? Winner(current) : json(nullptr)},
              {"bahnen", std::move(lanes)},
              {"achse", AxisJson(current.lanes)},
              {"vorher", json::parse(overview.previous)}}
      .dump();
}

}  // namespace rundomat::auswertung::live
