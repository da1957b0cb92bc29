// rundomat-sensor [OPTIONEN] -- PROGRAMM [ARGUMENTE]
// rundomat-sensor [OPTIONEN] --ziel x11|uinput
// Turns the lines of a lap sensor on a serial line into the race programs'
// lap keys "g" and "G", with a hold-off per lane and a guard against a
// sensor that fires without end, and records every signal.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/signalfd.h>

#include "sensor/bridge.hpp"
#include "sensor/child_terminal.hpp"
#include "sensor/messages.hpp"
#include "sensor/serial_source.hpp"
#include "sensor/signal_record.hpp"
#include "sensor/uinput_keys.hpp"
#include "sensor/x11_keys.hpp"

namespace rundomat::sensor {
namespace {

struct Options {
  std::string serial;
  long baud = 115200;
  double holdOff = 1.0;
  std::string record;
  std::string target;
  std::vector<std::string> program;
};

// CLI11's own messages are English; the program speaks German.
std::string WrongCallText(const CLI::ParseError& e) {
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) return "unerwartetes Argument (ein Programm steht hinter --)";
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) return "einer Option fehlt ihr Wert";
  if (dynamic_cast<const CLI::ConversionError*>(&e) || dynamic_cast<const CLI::ValidationError*>(&e)) {
    return "ungültiger Wert einer Option";
  }
  if (dynamic_cast<const CLI::RequiredError*>(&e)) return "--seriell fehlt: der Pfad des Sensors";
  return "ungültiger Aufruf";
}

int WrongCall(const std::string& text) {
  Tell(text + " (" + kProgram + " --help zeigt die Aufrufe)");
  return kExitWrongCall;
}

// The two forms of the call; CLI11 knows only options before positionals.
class Formatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string name) const override {
    return get_label("Usage") + ": " + name + " [OPTIONEN] -- PROGRAMM [ARGUMENTE]\n       " + name +
           " [OPTIONEN] --ziel x11|uinput\n";
  }
};

void GermanLabels(CLI::App& app) {
  const auto formatter = std::make_shared<Formatter>();
  app.formatter(formatter);
  formatter->label("Usage", "Aufruf");
  formatter->label("OPTIONS", "OPTIONEN");
  formatter->label("Options", "Optionen");
  formatter->label("REQUIRED", "(nötig)");
  formatter->column_width(26);
  app.option_defaults()->group("Optionen");
}

// The ending signals, the child's end and the terminal's new size come
// through one descriptor of the bridge's loop; the program it starts gets
// the mask and dispositions of before.
// -1 when either call fails, told on stderr.
int SignalDescriptor() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : {SIGCHLD, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH}) sigaddset(&set, s);
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) {
    Tell(std::string("die Signale lassen sich nicht sperren: ") + std::strerror(errno));
    return -1;
  }
  const int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) Tell(std::string("die Signale lassen sich nicht empfangen: ") + std::strerror(errno));
  return fd;
}

std::unique_ptr<KeyTarget> MakeTarget(const Options& o, std::string& error) {
  if (o.target == "x11") return X11Keys::Connect(error);
  if (o.target == "uinput") return UinputKeys::Create(error);
  return ChildTerminal::Start(o.program, error);
}

int Run(int argc, char** argv) {
  // What follows "--" is the program and its arguments, untouched by the
  // options' parser.
  char** const end = argv + argc;
  char** const dashes = std::find_if(argv + 1, end, [](const char* a) { return std::string(a) == "--"; });
  Options o;
  if (dashes != end) o.program.assign(dashes + 1, end);

  CLI::App app(
      "Macht aus den Signalen eines Rundensensors (Lichtschranke, Reedkontakt) an einer seriellen Leitung die "
      "Rundentasten g und G der Rennprogramme: mit Sperrzeit je Bahn, Schutz vor einem gestörten Sensor und "
      "einem Protokoll jedes Signals.",
      kProgram);
  GermanLabels(app);
  app.set_help_flag("-h,--help", "zeigt diese Hilfe");
  app.set_version_flag("--version", std::string(kProgram) + " " + RUNDOMAT_VERSION, "zeigt die Version");
  app.add_option("--seriell", o.serial, "die serielle Leitung des Sensors, etwa /dev/ttyACM0")
      ->type_name("PFAD")
      ->required();
  app.add_option("--baud", o.baud, "die Baudrate der Leitung (Vorgabe: 115200)")->type_name("N");
  app.add_option("--sperre", o.holdOff,
                 "Sperrzeit je Bahn in Sekunden: ein Signal so kurz nach der letzten Runde der Bahn zählt nicht "
                 "(Vorgabe: 1.0)")
      ->type_name("S")
      ->check(CLI::Range(0.0, 3600.0).description(""));
  app.add_option("--protokoll", o.record, "schreibt jedes Signal als eine Zeile an DATEI an")->type_name("DATEI");
  app.add_option("--ziel", o.target, "schickt die Tasten an den X-Bildschirm oder an eine virtuelle Tastatur")
      ->type_name("x11|uinput")
      ->check(CLI::IsMember({"x11", "uinput"}).description(""));
  app.footer("Mit -- PROGRAMM läuft das Rennprogramm in einem eigenen Terminal, die Tastatur geht durch.");
  try {
    app.parse(static_cast<int>(dashes - argv), argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return WrongCall(WrongCallText(e));
  }

  speed_t speed = 0;
  if (!BaudSpeed(o.baud, speed)) return WrongCall("--baud " + std::to_string(o.baud) + " kann die Leitung nicht");
  if (o.target.empty() == o.program.empty()) {
    return WrongCall(o.target.empty() ? "kein Ziel: -- PROGRAMM oder --ziel x11|uinput"
                                      : "--ziel und ein PROGRAMM zugleich");
  }

  SignalRecord record;
  if (!o.record.empty()) {
    if (const std::string failed = record.Open(o.record); !failed.empty()) {
      Tell(failed);
      return kExitFault;
    }
  }
  SerialSource serial(o.serial, speed);
  if (const std::string failed = serial.Open(); !failed.empty()) {
    Tell(failed);
    return kExitFault;
  }
  // A reader of the bridge's output that went away is no reason to end it.
  std::signal(SIGPIPE, SIG_IGN);
  const int signals = SignalDescriptor();
  if (signals < 0) return kExitFault;
  std::string error;
  const std::unique_ptr<KeyTarget> target = MakeTarget(o, error);
  if (!target) {
    Tell(error);
    return kExitFault;
  }
  RulesSettings rules;
  rules.holdOffMicros = std::llround(o.holdOff * 1e6);
  Bridge bridge(serial, record, rules, *target);
  return bridge.Run(signals);
}

}  // namespace
}  // namespace rundomat::sensor

int main(int argc, char** argv) { return rundomat::sensor::Run(argc, argv); }
