#include "auswertung/abend/evening_call.hpp"

namespace rundomat::auswertung::abend {

EveningSource EveningBeside(const LogPaths& paths, const std::string& named) {
  if (!named.empty()) return {named, named};
  const std::filesystem::path folder = paths.lanes[0].path.parent_path();
  if (folder.empty()) return {kEveningFileName, kEveningFileName};
  const std::filesystem::path path = folder / kEveningFileName;
  return {path, path.string()};
}

}  // namespace rundomat::auswertung::abend
