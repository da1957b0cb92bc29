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

int WithEvening(const Invocation& call, const std::string& named,
                const std::function<int(const Evening&, const Reckoning&)>& show) {
  const EveningSource source = EveningBeside(call.paths, named);
  try {
    const Evening evening = ReadEvening(source.path, source.label);
    std::error_code error;
    const bool anyLog = std::filesystem::exists(call.paths.lanes[0].path, error) ||
                        std::filesystem::exists(call.paths.lanes[1].path, error);
    if (!anyLog) return show(evening, Reckon(evening, {}, {}));
    const LapLogs logs(call.paths, call.err);
    const auto kept = logs.AllRaces();
    std::vector<analysis::Race> races;
    for (const auto& race : kept) races.push_back(race->race);
    return show(evening, Reckon(evening, races, {call.paths.lanes[0].path, call.paths.lanes[1].path}));
  } catch (const EveningFileUnreadable& e) {
    throw FileFault(e.what());
  } catch (const EveningFileError& e) {
    call.err << e.what() << '\n';
    return kExitWrongCall;
  }
}

}  // namespace rundomat::auswertung::abend
