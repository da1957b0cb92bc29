/*
 * Gives the evening's races to the heats of the plan, one after the other in the order they come.
 * MatchRaces starts with all heats open; Assign turns a race's lane names into driver indices,
 * looks for the first heat of that pair not yet held, and writes both the heat's status and the
 * race's assignment. Since each race sees what earlier ones took, the order of the races decides
 * the result.
 */
#include "auswertung/abend/heat_matching.hpp"

#include <optional>

#include "auswertung/name_match.hpp"

namespace rundomat::auswertung::abend {
namespace {

std::optional<std::size_t> DriverOf(const Evening& evening, const std::string& utf8) {
  // Both sides are folded before comparing, so the spelling in the log need not equal that in the
  // evening file. If two drivers fold alike, the first is taken.
  const std::string key = FoldedName(utf8);
  for (std::size_t i = 0; i < evening.drivers.size(); ++i) {
    if (FoldedName(evening.drivers[i]) == key) return i;
  }
  return std::nullopt;
}

// A held heat takes no further race. An invalid race does not hold its heat.
bool Holds(const HeatStatus& status) {
  return status.state == HeatState::kDriven || status.state == HeatState::kRunning;
}

std::string HeatText(const Evening& evening, const Heat& heat) {
  return "Lauf " + std::to_string(heat.number) + " (" + evening.drivers[heat.drivers[0]] + " gegen " +
         evening.drivers[heat.drivers[1]] + ")";
}

void Assign(const Evening& evening, const std::vector<Heat>& plan, const CorrectedRace& race, Matching& matching,
            RaceAssignment& out) {
  for (const analysis::Lane lane : analysis::kLanes) {
    if (!race.Of(lane).present) {
      out.why = "nur Bahn " + std::to_string(analysis::NumberOf(analysis::OtherLane(lane))) + " hat eine Tabelle";
      return;
    }
  }
  // A race just set up has no lap yet and drives its heat; one closed
  // without a lap drove none.
  if (!race.hadLaps && race.closed) {
    out.why = "ohne eine Runde";
    return;
  }
  for (std::size_t lane = 0; lane < 2; ++lane) {
    const auto driver = DriverOf(evening, race.lanes[lane].name);
    if (!driver) {
      out.why = "„" + race.lanes[lane].name + "“ fährt an diesem Abend nicht mit";
      return;
    }
    out.drivers[lane] = *driver;
  }
  if (out.drivers[0] == out.drivers[1]) {
    out.why = evening.drivers[out.drivers[0]] + " auf beiden Bahnen";
    return;
  }
  std::optional<std::size_t> taken;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const auto& d = plan[i].drivers;
    const bool same = d == out.drivers;
    // With heat {0, 2}, a race of drivers {2, 0} fits swapped. Where the plan has the pair both
    // ways, the first open heat wins, even if the later one has the lanes as driven.
    const bool swapped = d[0] == out.drivers[1] && d[1] == out.drivers[0];
    if (!same && !swapped) continue;
    if (Holds(matching.heats[i])) {
      // The first held heat of the pair is remembered for the message, in case no open one
      // follows.
      if (!taken) taken = i;
      continue;
    }
    HeatStatus& status = matching.heats[i];
    out.heat = plan[i].number;
    out.swapped = swapped;
    // Read before this race may join invalidRaces itself, or an invalid race would replace itself.
    // If race 3 was invalid and race 5 drives the heat again, replaces is 3.
    if (!status.invalidRaces.empty()) out.replaces = status.invalidRaces.back();
    if (race.invalid) {
      out.fate = RaceFate::kInvalid;
      status.invalidRaces.push_back(race.number);
      // Returns with the heat's state still open, so the next race of this pair can take it.
      return;
    }
    out.fate = race.closed ? RaceFate::kFilled : RaceFate::kRunning;
    status.state = race.closed ? HeatState::kDriven : HeatState::kRunning;
    status.race = race.number;
    status.swapped = swapped;
    return;
  }
  // Every pair of two drivers has its heats in the plan: these are all held.
  out.why = HeatText(evening, plan[*taken]) + " ist schon gefahren (Rennen " +
            std::to_string(matching.heats[*taken].race) + ")";
}

}  // namespace

Matching MatchRaces(const Evening& evening, const std::vector<Heat>& plan, const std::vector<CorrectedRace>& races) {
  Matching matching;
  matching.heats.resize(plan.size());
  for (const CorrectedRace& race : races) {
    RaceAssignment out;
    out.race = race.number;
    // A fresh assignment is practice by default, so Assign can return early with just the reason
    // set.
    Assign(evening, plan, race, matching, out);
    matching.races.push_back(std::move(out));
  }
  // Done after all races are placed: the first heat still open is next, even while another is
  // running. If every heat is held, none is next.
  for (HeatStatus& status : matching.heats) {
    if (status.state == HeatState::kOpen) {
      status.state = HeatState::kNext;
      break;
    }
  }
  return matching;
}

}  // namespace rundomat::auswertung::abend
