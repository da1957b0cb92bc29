// neu --fahrer "Anna,Bert,Carla": writes a commented rennabend.toml with
// today's date beside the logs. It never overwrites one: the file holds the
// race director's corrections.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <ostream>

#include "analysis/system_error_text.hpp"
#include "auswertung/abend/evening.hpp"
#include "auswertung/abend/evening_call.hpp"
#include "auswertung/abend/heat_plan.hpp"
#include "auswertung/command.hpp"
#include "auswertung/name_match.hpp"
#include "platform/cp437.hpp"

namespace rundomat::auswertung {
namespace {

struct NeuOptions {
  std::string drivers;
  std::string mode = "jeder-gegen-jeden";
  int lapTarget = 0;
  std::string title;
  std::string named;
};

std::vector<std::string> Drivers(const std::string& list) {
  std::vector<std::string> out;
  std::vector<std::string> folded;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = list.find(',', begin);
    std::string name = list.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    const std::string shown = "--fahrer \"" + list + "\": ";
    if (name.empty()) throw WrongCall(shown + "ein Name ist leer");
    if (!Utf8ToCp437(name)) throw WrongCall(shown + "„" + name + "“ hat Zeichen, die das Rennprogramm nicht schreiben kann");
    const std::string key = FoldedName(name);
    if (std::find(folded.begin(), folded.end(), key) != folded.end()) throw WrongCall(shown + "„" + name + "“ steht zweimal");
    folded.push_back(key);
    out.push_back(name);
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
  if (out.size() < abend::kMinDrivers || out.size() > abend::kMaxDrivers) {
    throw WrongCall("--fahrer \"" + list + "\": " + std::to_string(out.size()) + " Namen; ein Abend hat 2 bis 32 Fahrer");
  }
  return out;
}

abend::CalendarDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Written beside the target first and then linked to its name, which fails
// when the name exists: never a half file, never one overwritten.
void WriteNew(const abend::EveningSource& target, const std::string& text) {
  std::filesystem::path temporary = target.path;
  temporary += ".neu-XXXXXX";
  std::string name = temporary.string();
  const int fd = mkstemp(name.data());
  if (fd < 0) throw FileFault(target.label + ": lässt sich nicht anlegen (" + analysis::SystemErrorText(errno) + ")");
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  const int writeError = errno;
  close(fd);
  const int linked = written ? link(name.c_str(), target.path.c_str()) : -1;
  const int linkError = errno;
  unlink(name.c_str());
  if (!written) throw FileFault(target.label + ": lässt sich nicht schreiben (" + analysis::SystemErrorText(writeError) + ")");
  if (linked != 0 && linkError == EEXIST) {
    throw FileFault(target.label + " gibt es schon; neu überschreibt keine Abenddatei");
  }
  if (linked != 0) throw FileFault(target.label + ": lässt sich nicht anlegen (" + analysis::SystemErrorText(linkError) + ")");
}

int RunNeu(const NeuOptions& options, const Invocation& call) {
  const std::vector<std::string> drivers = Drivers(options.drivers);
  const abend::Mode mode = options.mode == "spurwechsel" ? abend::Mode::kSpurwechsel : abend::Mode::kJederGegenJeden;
  const abend::CalendarDate today = Today();
  const std::string title = options.title.empty() ? "Clubabend" : options.title;
  const abend::EveningSource target = abend::EveningBeside(call.paths, options.named);
  WriteNew(target, abend::NewEveningText(title, today, drivers, mode, options.lapTarget));
  const std::size_t heats = abend::PlanHeats(drivers.size(), mode).size();
  call.out << target.label << " geschrieben: " << drivers.size() << " Fahrer, " << abend::ModeText(mode) << ", "
           << heats << (heats == 1 ? " Lauf" : " Läufe") << ". Den Plan zeigt: rundomat-auswertung plan\n";
  return kExitOk;
}

CommandRun SetUpNeu(CLI::App& sub) {
  auto options = std::make_shared<NeuOptions>();
  sub.add_option("--fahrer", options->drivers, "die Namen, durch Kommas getrennt: \"Anna,Bert,Carla\"")
      ->type_name("NAMEN")
      ->required();
  sub.add_option("--modus", options->mode,
                 "jeder-gegen-jeden (jedes Paar einmal, Vorgabe) oder spurwechsel (zweimal, mit getauschten Bahnen)")
      ->type_name("MODUS")
      ->check(CLI::IsMember({"jeder-gegen-jeden", "spurwechsel"}));
  sub.add_option("--runden", options->lapTarget, "das Rundenziel im Rennprogramm (Vorgabe: 0, von Hand beendet)")
      ->type_name("N")
      ->check(CLI::Range(0, abend::kMaxLapTarget));
  sub.add_option("--titel", options->title, "der Titel des Abends (Vorgabe: Clubabend)")->type_name("TEXT");
  sub.add_option("--abend", options->named, "schreibt DATEI statt rennabend.toml neben f1.rnd")->type_name("DATEI");
  return [options](const Invocation& call) { return RunNeu(*options, call); };
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"neu", "schreibt eine Abenddatei rennabend.toml mit dem heutigen Datum (überschreibt keine)", SetUpNeu});

}  // namespace
}  // namespace rundomat::auswertung
