#pragma once
// Where a command finds the evening file (`--abend DATEI`, or
// `rennabend.toml` beside the logs) and how it reckons the evening.

#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <string>

#include "auswertung/abend/reckoning.hpp"
#include "auswertung/command.hpp"
#include "auswertung/lap_logs.hpp"

namespace rundomat::auswertung::abend {

inline constexpr const char* kEveningFileName = "rennabend.toml";

struct EveningSource {
  std::filesystem::path path;
  std::string label;  // as the call names it, for messages
};

// The file `named` by --abend, else rennabend.toml in the folder of f1.rnd.
EveningSource EveningBeside(const LogPaths& paths, const std::string& named);

// `--abend DATEI`, checked as every option is; `help` says what the command
// does with the file.
inline CLI::Option* AddEveningOption(
    CLI::App& sub, std::string& named,
    const std::string& help = "die Abenddatei (Vorgabe: rennabend.toml neben f1.rnd)") {
  return AddTextOption(sub, "--abend", named, "DATEI", help, kFilePathAllowed);
}

// The evening file read; one that cannot be read is a FileFault.
Evening ReadEveningFile(const EveningSource& source);

// The evening reckoned over every race of the logs.
Reckoning ReckonOverLogs(const Evening& evening, const LapLogs& logs);

// Runs `run`; a fault of the evening file is told as "rennabend.toml:7:12: …"
// with status 2.
int TellingEveningFaults(const Invocation& call, const std::function<int()>& run);

// Reads the evening file and the logs and runs `show` on the reckoning.
// Before the first race the logs may not exist yet: the evening then has
// no race. A fault of the file is told as "rennabend.toml:7:12: …" with
// status 2; a file that cannot be read with status 1.
int WithEvening(const Invocation& call, const std::string& named,
                const std::function<int(const Evening&, const Reckoning&)>& show);

}  // namespace rundomat::auswertung::abend
