/*
 * Finds the evening file, reads it and reckons it over the logs for a command. WithEvening goes
 * the whole way: it locates the file, reads it, takes the races of the logs if there are any, and
 * hands evening and reckoning to the callback. All of that runs inside TellingEveningFaults, so a
 * fault in the file's content ends as a message and kExitWrongCall.
 */
#include "auswertung/abend/evening_call.hpp"

#include <ostream>

namespace rundomat::auswertung::abend {

EveningSource EveningBeside(const LogPaths& paths, const std::string& named) {
  if (!named.empty()) return {named, named};
  const std::filesystem::path folder = paths.lanes[0].path.parent_path();
  if (folder.empty()) return {kEveningFileName, kEveningFileName};
  const std::filesystem::path path = folder / kEveningFileName;
  return {path, path.string()};
}

Evening ReadEveningFile(const EveningSource& source) {
  try {
    return ReadEvening(source.path, source.label);
  } catch (const EveningFileUnreadable& e) {
    throw FileFault(e.what());
  }
}

Reckoning ReckonOverLogs(const Evening& evening, const LapLogs& logs) {
  // The evening's races are few: they are kept for the reckoning.
  const auto kept = logs.AllRaces();
  std::vector<analysis::Race> races;
  for (const auto& race : kept) races.push_back(race->race);
  return Reckon(evening, races, {logs.Paths().lanes[0].path, logs.Paths().lanes[1].path});
}

int TellingEveningFaults(const Invocation& call, const std::function<int()>& run) {
  try {
    return run();
  } catch (const EveningFileError& e) {
    call.err << e.what() << '\n';
    return kExitWrongCall;
  }
}

int WithEvening(const Invocation& call, const std::string& named,
                const std::function<int(const Evening&, const Reckoning&)>& show) {
  return TellingEveningFaults(call, [&] {
    const Evening evening = ReadEveningFile(EveningBeside(call.paths, named));
    // Given an error code, exists returns false instead of throwing, so a failed lookup counts as
    // a missing log.
    std::error_code error;
    const bool anyLog = std::filesystem::exists(call.paths.lanes[0].path, error) ||
                        std::filesystem::exists(call.paths.lanes[1].path, error);
    // One existing log is enough to go on to LapLogs; the empty reckoning is for neither being
    // there.
    if (!anyLog) return show(evening, Reckon(evening, {}, {}));
    return show(evening, ReckonOverLogs(evening, LapLogs(call.paths, call.err)));
  });
}

}  // namespace rundomat::auswertung::abend
