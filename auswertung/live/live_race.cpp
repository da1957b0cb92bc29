#include "auswertung/live/live_race.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "analysis/races.hpp"
#include "platform/cp437.hpp"

namespace rundomat::live {
namespace {

using nlohmann::json;

json Number(const std::optional<double>& value) { return value ? json(*value) : json(nullptr); }

// A lap count as a whole number where it is one (the log may hold it in
// exponent form, rounded).
json Count(double laps) {
  if (laps == std::floor(laps) && std::fabs(laps) < 9e15) return json(static_cast<std::int64_t>(laps));
  return json(laps);
}

json LaneJson(const analysis::LapTable& table) {
  json times = json::array();
  for (const analysis::LapRow& row : table.laps) times.push_back({row.lapTime.value, row.split.value});
  const bool anyLap = !table.laps.empty();
  return {
      {"name", Cp437ToUtf8(table.name)},
      {"runden", anyLap ? Count(table.standings.lapsDriven) : json(0)},
      {"letzte", anyLap ? json(table.standings.lastLap) : json(nullptr)},
      {"beste", Number(table.BestLap())},
      {"besteRunde", table.standings.bestRow},
      {"mittel", Number(table.MeanLap())},
      {"zwischenzeit", anyLap ? json(table.standings.splitTime) : json(nullptr)},
      {"abgeschlossen", table.closed},
      {"zeiten", std::move(times)},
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
  if (s0 == s1) return;
  json& leader = s0 < s1 ? lane0 : lane1;
  json& behind = s0 < s1 ? lane1 : lane0;
  leader["fuehrt"] = true;
  behind["abstand"] = {{"sekunden", std::fabs(s0 - s1)}};
}

}  // namespace

void LiveRace::Restart(int lane) { lanes_[lane] = Lane{}; }

std::optional<CountedLap> LiveRace::Line(int lane, std::string_view text) {
  Lane& state = lanes_[lane];
  analysis::FedLine fed;
  fed.text = text;
  fed.number = ++state.lines;
  fed.offset = state.offset;
  fed.end = state.offset + text.size() + 2;
  state.offset = fed.end;
  const double bestBefore = state.builder.Current() ? state.builder.Current()->standings.bestLap : 0;
  const analysis::TableBuilder::Result result = state.builder.Feed(fed);
  if (!result.lap) return std::nullopt;
  const analysis::LapTable& table = *state.builder.Current();
  CountedLap lap;
  lap.lane = lane;
  lap.name = Cp437ToUtf8(table.name);
  lap.lap = static_cast<std::uint64_t>(std::max(0.0, result.lap->lap.value));
  lap.lapTime = result.lap->lapTime.value;
  lap.newBest = table.standings.rows > 1 && table.standings.bestLap < bestBefore;
  return lap;
}

bool LiveRace::InRace(int lane) const {
  const analysis::LapTable* table = lanes_[lane].builder.Current();
  const analysis::LapTable* other = lanes_[1 - lane].builder.Current();
  if (table == nullptr) return false;
  if (other == nullptr || !table->setUp || !other->setUp) return true;
  const std::int64_t apart = table->setUp->Seconds() - other->setUp->Seconds();
  return apart >= -analysis::kPairingSeconds;
}

std::string LiveRace::StateJson() const {
  json lanes = json::array();
  json race = nullptr;
  bool closed = true;
  bool any = false;
  for (int lane = 0; lane < 2; ++lane) {
    if (!InRace(lane)) {
      lanes.push_back(nullptr);
      continue;
    }
    const analysis::LapTable& table = *lanes_[lane].builder.Current();
    lanes.push_back(LaneJson(table));
    if (race.is_null() && table.setUp) race = {{"datum", table.setUp->GermanText()}};
    closed = closed && table.closed;
    any = true;
  }
  if (!lanes[0].is_null() && !lanes[1].is_null()) {
    SetGap(lanes[0], lanes[1], *lanes_[0].builder.Current(), *lanes_[1].builder.Current());
  }
  return json{{"rennen", race}, {"beendet", any && closed}, {"bahnen", std::move(lanes)}}.dump();
}

}  // namespace rundomat::live
