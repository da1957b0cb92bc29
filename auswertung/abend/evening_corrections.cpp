/*
 * Lays the evening's corrections over what the logs hold, for commands that list races and laps.
 * RunOnCorrectedLogs reads the logs first and builds EveningCorrections from them, which reckons
 * the evening once and keeps the result. ForEachLap, SummaryOf and EveningRemark then look a race
 * up by its number. A race the evening does not know falls back to the plain record, or to an
 * empty remark.
 */
#include "auswertung/abend/evening_corrections.hpp"

#include <algorithm>
#include <ostream>

#include "auswertung/abend/evening_call.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung::abend {

void AddEveningChoice(CLI::App& sub, EveningChoice& choice) {
  auto* file =
      AddEveningOption(sub, choice.file,
                       "die Korrekturen der Abenddatei DATEI (Vorgabe: rennabend.toml neben f1.rnd, wenn es sie gibt)");
  sub.add_flag("--roh", choice.raw, "die Dateien, wie sie sind, ohne die Korrekturen des Abends")->excludes(file);
}

EveningCorrections::EveningCorrections(const LapLogs& logs, const EveningChoice& choice, double minimumLap) {
  // On both early returns evening_ stays empty and reckoning_ as default-built, so Of and
  // AssignmentOf find no race and the logs are shown uncorrected.
  if (choice.raw) return;
  const EveningSource source = EveningBeside(logs.Paths(), choice.file);
  std::error_code error;
  // A missing file is accepted only for the default name; one named by --abend goes on to
  // ReadEveningFile, which reports that it cannot be read.
  if (choice.file.empty() && !std::filesystem::exists(source.path, error)) return;
  evening_ = ReadEveningFile(source);
  // Must come before ReckonOverLogs, which is handed this evening and would otherwise not see the
  // minimum of the call.
  if (evening_->minimumLap <= 0) evening_->minimumLap = minimumLap;
  reckoning_ = ReckonOverLogs(*evening_, logs);
}

const CorrectedRace* EveningCorrections::Of(std::size_t race) const {
  for (const CorrectedRace& r : reckoning_.races) {
    if (r.number == race) return &r;
  }
  return nullptr;
}

const RaceAssignment* EveningCorrections::AssignmentOf(std::size_t race) const {
  for (const RaceAssignment& a : reckoning_.matching.races) {
    if (a.race == race) return &a;
  }
  return nullptr;
}

int RunOnCorrectedLogs(const Invocation& call, double minimumLap, const EveningChoice& evening,
                       const std::function<int(const LapLogs&, const EveningCorrections&)>& run) {
  // The corrections are built inside the wrapper because their constructor reads the evening file
  // and may throw its fault.
  return TellingEveningFaults(call, [&] {
    const LapLogs logs(call.paths, call.err, minimumLap);
    const EveningCorrections corrections(logs, evening, minimumLap);
    return run(logs, corrections);
  });
}

int WithCorrectedLogs(const Invocation& call, double minimumLap, const EveningChoice& evening,
                      const std::function<void(const LapLogs&, const EveningCorrections&)>& write) {
  return RunOnCorrectedLogs(call, minimumLap, evening, [&](const LapLogs& logs, const EveningCorrections& corrections) {
    write(logs, corrections);
    return kExitOk;
  });
}

namespace {

// Laps as counted, whole: those within `dauer`, less the penalty laps. The
// part of a lap under way is for the standings.
double WholeLaps(const CorrectedLane& lane) {
  if (lane.disqualified) return 0;
  // The penalty is capped at the laps there are, since the counts are unsigned: 3 laps less 5
  // penalty laps give 3 - 3 = 0 instead of wrapping round.
  return static_cast<double>(lane.countedLaps - std::min<std::uint64_t>(lane.countedLaps, lane.penaltyLaps));
}

}  // namespace

void ForEachLap(const LapLogs& logs, const EveningCorrections& corrections, const analysis::Race& race,
                const std::function<void(const LapRecord&)>& onLap) {
  const CorrectedRace* corrected = corrections.Of(race.number);
  if (!corrected) {
    auswertung::ForEachLap(logs, race, onLap);
    return;
  }
  for (const analysis::Lane lane : analysis::kLanes) {
    const CorrectedLane& l = corrected->Of(lane);
    // A lane without a table yields no records.
    if (!l.present) continue;
    LapRecord record{race.number, race.SetUp(), lane, l.name, {}, 0, false};
    for (const CorrectedLap& lap : l.laps) {
      record.row = {{static_cast<double>(lap.number)}, {lap.time}, {lap.split}};
      record.joinedPresses = lap.doublePresses;
      // A penalty on the lane or an invalid race marks every lap of the lane, even those whose own
      // time was not touched.
      record.korrigiert = lap.joined || lap.estimated || l.Penalised() || corrected->invalid;
      onLap(record);
    }
  }
}

RaceRecord SummaryOf(const EveningCorrections& corrections, const analysis::Race& race) {
  RaceRecord record = auswertung::SummaryOf(race);
  const CorrectedRace* corrected = corrections.Of(race.number);
  if (!corrected) return record;
  record.korrigiert = corrected->Corrected();
  record.leader = corrected->hadLaps ? corrected->Winner() : std::nullopt;
  // The count from the plain summary is dropped and summed anew from the corrected laps, so that
  // none is counted twice.
  record.doublePresses = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    const CorrectedLane& l = corrected->lanes[i];
    if (!record.lanes[i]) continue;
    LaneRecord& lane = *record.lanes[i];
    lane.laps = WholeLaps(l);
    lane.lapsRounded = false;
    lane.bestLap = l.bestLap;
    // Penalty laps are not taken off here: the mean is that of the laps driven, so 60 seconds over
    // 20 counted laps give 3, whatever the penalty. No counted lap or a disqualification leaves it
    // empty, which also avoids dividing by zero.
    lane.meanLap = l.countedLaps > 0 && !l.disqualified
                       ? std::optional(l.lapTimeSum / static_cast<double>(l.countedLaps))
                       : std::nullopt;
    for (const CorrectedLap& lap : l.laps) record.doublePresses += lap.doublePresses;
  }
  return record;
}

std::string EveningRemark(const EveningCorrections& corrections, std::size_t race) {
  const RaceAssignment* a = corrections.AssignmentOf(race);
  if (!a) return "";
  const std::string heat = "Lauf " + std::to_string(a->heat) + (a->swapped ? ", Bahnen getauscht" : "");
  std::string out;
  switch (a->fate) {
    case RaceFate::kFilled: out = heat; break;
    case RaceFate::kRunning: out = heat + ", läuft"; break;
    case RaceFate::kInvalid: out = heat + ", ungültig"; break;
    case RaceFate::kPractice: out = "außer Wertung"; break;
  }
  // Relies on a race with an assignment also being among the corrected races. An invalid race
  // already says so in its text and gets no second mark.
  if (corrections.Of(race)->Corrected() && a->fate != RaceFate::kInvalid) out += ", korrigiert";
  return out;
}

}  // namespace rundomat::auswertung::abend
