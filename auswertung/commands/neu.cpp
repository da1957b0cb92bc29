// neu --fahrer "Anna,Bert,Carla": writes a commented rennabend.toml with
// today's date beside the logs. It never overwrites one: the file holds the
// race director's corrections.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/system_error_text.hpp"
#include "auswertung/abend/evening.hpp"
#include "auswertung/abend/evening_call.hpp"
#include "auswertung/abend/heat_plan.hpp"
#include "auswertung/command.hpp"
#include "auswertung/name_match.hpp"
#include "platform/cp437.hpp"

namespace rundomat::auswertung {
namespace {

// The defaults are what a call with only --fahrer writes. An empty `named` means that no file was
// named, and EveningBeside gets it as it is.
struct NeuOptions {
  std::vector<std::string> drivers;
  abend::Mode mode = abend::Mode::kJederGegenJeden;
  int lapTarget = 0;
  std::string title = "Clubabend";
  std::string named;
};

const std::string kDriversAllowed = std::to_string(abend::kMinDrivers) + " bis " + std::to_string(abend::kMaxDrivers) +
                                    " verschiedene Namen, durch Kommas getrennt";

// The names of "Anna, Bert,Carla", each one the race program can write and
// none twice in any letter case.
std::vector<std::string> Drivers(const std::string& option, const std::string& list) {
  // Each problem ends the parsing here: ThrowWrongValue leaves by exception, so the code after a
  // call of wrong can rely on the check having passed.
  const auto wrong = [&](const std::string& problem) { ThrowWrongValue(option, list, problem, kDriversAllowed); };
  std::vector<std::string> out;
  std::vector<std::string> folded;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = list.find(',', begin);
    // For "Anna, Bert,Carla" the commas are at 4 and 10, so the pieces start at 0, 5 and 11. After
    // a trailing comma begin equals the length, which substr allows; the piece is empty and is
    // refused below.
    std::string name = list.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
    // A piece of blanks only is erased whole, as find_first_not_of then gives npos. The next line
    // copes with the empty rest: npos + 1 wraps to 0, and erase(0) is valid on an empty string.
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    if (name.empty()) wrong("ein Name ist leer");
    if (!Utf8ToCp437(name)) wrong("„" + name + "“ hat Zeichen, die das Rennprogramm nicht schreiben kann");
    // Compared by the folded key but kept as typed, so the evening file gets the spelling of the
    // command line.
    const std::string key = FoldedName(name);
    if (std::find(folded.begin(), folded.end(), key) != folded.end()) wrong("„" + name + "“ steht zweimal");
    folded.push_back(key);
    out.push_back(name);
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
  // Counted only after the loop, so a faulty name is reported before a wrong number of names.
  if (out.size() < abend::kMinDrivers) wrong("zu wenige Namen: " + std::to_string(out.size()));
  if (out.size() > abend::kMaxDrivers) wrong("zu viele Namen: " + std::to_string(out.size()));
  return out;
}

abend::CalendarDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0: a December with tm_year 125 and tm_mon 11
  // becomes 2025 and 12.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Written beside the target first and then linked to its name, which fails
// when the name exists: never a half file, never one overwritten.
void WriteNew(const abend::EveningSource& target, const std::string& text) {
  // The temporary file lies in the target's folder because a hard link can't cross file systems.
  std::filesystem::path temporary = target.path;
  temporary += ".neu-XXXXXX";
  std::string name = temporary.string();
  // mkstemp replaces the six X in the string itself, so it needs a writable copy, and creates the
  // file under a name that was not in use.
  const int fd = mkstemp(name.data());
  if (fd < 0) throw FileFault(target.label + ": lässt sich nicht anlegen (" + analysis::SystemErrorText(errno) + ")");
  // A short write counts as a failure. fsync comes before the link, so the final name doesn't
  // appear until the text has been flushed.
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  // Saved at once, since close and the calls after it may change errno; linkError below is saved
  // before unlink for the same reason.
  const int writeError = errno;
  close(fd);
  const int linked = written ? link(name.c_str(), target.path.c_str()) : -1;
  const int linkError = errno;
  // Removes only the temporary name, whether or not the steps before succeeded. After a successful
  // link the file lives on under the target's name.
  unlink(name.c_str());
  if (!written)
    throw FileFault(target.label + ": lässt sich nicht schreiben (" + analysis::SystemErrorText(writeError) + ")");
  // An existing file gets a message of its own, as it is the expected refusal and no system fault.
  if (linked != 0 && linkError == EEXIST) {
    throw FileFault(target.label + " gibt es schon; neu überschreibt keine Abenddatei");
  }
  if (linked != 0)
    throw FileFault(target.label + ": lässt sich nicht anlegen (" + analysis::SystemErrorText(linkError) + ")");
}

// WriteNew leaves by exception when it fails, so the line of success is printed only once the file
// is in place.
int RunNeu(const NeuOptions& options, const Invocation& call) {
  const abend::CalendarDate today = Today();
  const abend::EveningSource target = abend::EveningBeside(call.paths, options.named);
  WriteNew(target, abend::NewEveningText(options.title, today, options.drivers, options.mode, options.lapTarget));
  const std::size_t heats = abend::PlanHeats(options.drivers.size(), options.mode).size();
  call.out << target.label << " geschrieben: " << options.drivers.size() << " Fahrer, " << abend::ModeText(options.mode)
           << ", " << heats << (heats == 1 ? " Lauf" : " Läufe") << ". Den Plan zeigt: rundomat-auswertung plan\n";
  return kExitOk;
}

CommandRun SetUpNeu(CLI::App& sub) {
  auto options = std::make_shared<NeuOptions>();
  // The list is checked while the options are read, so a wrong name is refused before any file is
  // created.
  AddCheckedOption(sub, "--fahrer", "NAMEN", "die Namen, durch Kommas getrennt: \"Anna,Bert,Carla\"", kDriversAllowed,
                   [options](const std::string& option, const std::string& list) {
                     options->drivers = Drivers(option, list);
                   })
      ->required();
  constexpr const char* kModes = "jeder-gegen-jeden oder spurwechsel";
  AddCheckedOption(sub, "--modus", "MODUS",
                   "jeder-gegen-jeden (jedes Paar einmal, Vorgabe) oder spurwechsel (zweimal, mit getauschten Bahnen)",
                   kModes, [options](const std::string& option, const std::string& mode) {
                     // The default mode needs no branch: typed out, it passes the test below and
                     // leaves the value that NeuOptions starts with. Letter case counts here,
                     // unlike in the names.
                     if (mode == "spurwechsel") {
                       options->mode = abend::Mode::kSpurwechsel;
                     } else if (mode != "jeder-gegen-jeden") {
                       ThrowWrongValue(option, mode, "gibt es nicht", kModes);
                     }
                   });
  // One text serves as the allowed range and in the help, and both follow kMaxLapTarget when it
  // changes.
  const std::string lapTargets = "0 bis " + std::to_string(abend::kMaxLapTarget);
  AddNumberOption(sub, "--runden", options->lapTarget,
                  {0, static_cast<std::uint64_t>(abend::kMaxLapTarget), lapTargets}, "N",
                  "das Rundenziel im Rennprogramm, " + lapTargets + " (Vorgabe: 0, von Hand beendet)");
  AddTextOption(sub, "--titel", options->title, "TEXT", "der Titel des Abends (Vorgabe: Clubabend)",
                "ein Text wie Clubabend Dezember");
  abend::AddEveningOption(sub, options->named, "schreibt DATEI statt rennabend.toml neben f1.rnd");
  return [options](const Invocation& call) { return RunNeu(*options, call); };
}

// The variable is there for its initialiser, which registers the command during static
// initialisation; nothing here reads the value.
[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"neu", "schreibt eine Abenddatei rennabend.toml mit dem heutigen Datum (überschreibt keine)", SetUpNeu});

}  // namespace
}  // namespace rundomat::auswertung
