#include "auswertung/abend/evening_board.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <ostream>
#include <streambuf>

#include "analysis/log_file.hpp"

namespace rundomat::auswertung::abend {
namespace {

using json = nlohmann::ordered_json;

// The board reads the logs again and again: their skipped lines are for
// the commands to tell.
class Discard : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

std::string Stamp(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  const auto time = std::filesystem::last_write_time(path, error);
  return std::to_string(error ? 0 : size) + ":" + std::to_string(time.time_since_epoch().count()) + ";";
}

json HeatJson(const Evening& evening, const std::vector<Heat>& plan, std::size_t index) {
  const Heat& heat = plan[index];
  return {{"nummer", heat.number},
          {"bahn1", evening.drivers[heat.drivers[0]]},
          {"bahn2", evening.drivers[heat.drivers[1]]}};
}

}  // namespace

EveningBoard::EveningBoard(const LogPaths& paths, EveningSource source, std::ostream& err)
    : paths_(paths), source_(std::move(source)), err_(err) {
  try {
    evening_ = ReadEvening(source_.path, source_.label);
  } catch (const EveningFileUnreadable& e) {
    throw FileFault(e.what());
  }
  Refresh();
}

std::optional<std::uint64_t> EveningBoard::LapTarget() const {
  if (evening_.lapTarget <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(evening_.lapTarget);
}

void EveningBoard::Refresh() {
  const std::string stamp = Stamp(source_.path) + Stamp(paths_.lanes[0].path) + Stamp(paths_.lanes[1].path);
  if (stamp == stamp_) return;
  const bool first = stamp_.empty();
  stamp_ = stamp;
  try {
    Evening evening = ReadEvening(source_.path, source_.label);
    Discard discard;
    std::ostream quiet(&discard);
    std::error_code error;
    if (!std::filesystem::exists(paths_.lanes[0].path, error) &&
        !std::filesystem::exists(paths_.lanes[1].path, error)) {
      reckoning_ = Reckon(evening, {}, {});
    } else {
      const LapLogs logs(paths_, quiet);
      const auto kept = logs.AllRaces();
      std::vector<analysis::Race> races;
      for (const auto& race : kept) races.push_back(race->race);
      reckoning_ = Reckon(evening, races, {paths_.lanes[0].path, paths_.lanes[1].path});
    }
    evening_ = std::move(evening);
    told_.clear();
  } catch (const std::runtime_error& e) {
    if (first) throw;
    // A file half saved or a correction being typed: the board keeps the
    // last evening it could read and says once what is wrong.
    if (told_ != e.what()) err_ << "rundomat-auswertung live: " << e.what() << std::endl;
    told_ = e.what();
  }
}

std::string EveningBoard::StateJson() {
  Refresh();
  json out = {{"titel", evening_.title}, {"laeufe", reckoning_.plan.size()}, {"lauf", nullptr}, {"naechster", nullptr}};
  for (std::size_t i = 0; i < reckoning_.plan.size(); ++i) {
    const HeatState state = reckoning_.matching.heats[i].state;
    if (state == HeatState::kRunning) out["lauf"] = HeatJson(evening_, reckoning_.plan, i);
    if (state == HeatState::kNext) out["naechster"] = HeatJson(evening_, reckoning_.plan, i);
  }
  out["nach"] = evening_.scoring == Scoring::kPunkte ? "punkte" : "runden";
  json rows = json::array();
  for (const StandingRow& row : reckoning_.standings.rows) {
    rows.push_back({{"platz", row.place},
                    {"name", row.name},
                    {"rennen", row.races},
                    {"siege", row.wins},
                    {"punkte", row.points},
                    {"runden", std::round(row.laps * 100) / 100}});
  }
  out["wertung"] = std::move(rows);
  return out.dump();
}

std::string EveningBoard::NextHeatCall() {
  Refresh();
  for (std::size_t i = 0; i < reckoning_.plan.size(); ++i) {
    if (reckoning_.matching.heats[i].state != HeatState::kNext) continue;
    const Heat& heat = reckoning_.plan[i];
    return "Nächster Lauf: " + evening_.drivers[heat.drivers[0]] + " gegen " + evening_.drivers[heat.drivers[1]];
  }
  return "";
}

}  // namespace rundomat::auswertung::abend
