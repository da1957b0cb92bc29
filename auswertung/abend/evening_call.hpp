#pragma once
// Where a command finds the evening file: `--abend DATEI`, or
// `rennabend.toml` beside the logs.

#include <CLI/CLI.hpp>

#include <filesystem>
#include <string>

#include "auswertung/lap_logs.hpp"

namespace rundomat::auswertung::abend {

inline constexpr const char* kEveningFileName = "rennabend.toml";

struct EveningSource {
  std::filesystem::path path;
  std::string label;  // as the call names it, for messages
};

// The file `named` by --abend, else rennabend.toml in the folder of f1.rnd.
EveningSource EveningBeside(const LogPaths& paths, const std::string& named);

inline void AddEveningOption(CLI::App& sub, std::string& named) {
  sub.add_option("--abend", named, "die Abenddatei (Vorgabe: rennabend.toml neben den Dateien)")->type_name("DATEI");
}

}  // namespace rundomat::auswertung::abend
