#include "auswertung/live/live_board.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <memory>
#include <ostream>
#include <thread>

#include "analysis/system_error_text.hpp"
#include "auswertung/live/audio_outputs.hpp"
#include "auswertung/live/board_page.hpp"
#include "auswertung/live/board_server.hpp"
#include "auswertung/live/espeak_voice.hpp"
#include "auswertung/live/event_hub.hpp"
#include "auswertung/live/file_follower.hpp"
#include "auswertung/live/lap_call.hpp"
#include "auswertung/live/live_race.hpp"
#include "auswertung/live/page_addresses.hpp"
#include "auswertung/live/terminal_qr_code.hpp"

namespace rundomat::auswertung::live {
namespace {

constexpr const char* kProgram = "rundomat-auswertung live: ";
// inotify says when the logs change; this look at them regardless covers
// file systems that do not tell.
constexpr int kLookAnywayMs = 1000;
// One routine call waits behind the one spoken: with laps of a second or two
// a call is then never more than about two calls behind its lap.
constexpr std::size_t kWaitingRoutineCalls = 1;

std::string PortProblem(const std::error_code& error, const LiveOptions& options) {
  const std::string where = options.address + ":" + std::to_string(options.port);
  if (error.value() == EADDRINUSE) return "Port " + std::to_string(options.port) + " ist schon belegt (" + where + ").";
  if (error.value() == EACCES)
    return "Port " + std::to_string(options.port) + " darf nicht genutzt werden (" + where + ").";
  if (error.value() == EADDRNOTAVAIL) return "Adresse " + options.address + " gehört nicht zu diesem Rechner.";
  return "Adresse " + where + " kann nicht genutzt werden.";
}

// The page's address on the first line; where it listens on a network also
// the addresses there, and a code a phone can open the first of them by.
void TellPageAddresses(const LiveOptions& options, int port, std::ostream& out) {
  const PageAddresses page = FindPageAddresses(options.address, port);
  out << "Live-Anzeige unter " << page.local << " (Strg+C beendet)" << std::endl;
  if (page.reach == PageAddresses::Reach::kThisComputer) return;
  const bool everyAddress = page.reach == PageAddresses::Reach::kEveryAddress;
  if (everyAddress && page.network.empty()) {
    out << "Im Netz: dieser Rechner hat dort keine Adresse, die Seite ist nur hier zu sehen." << std::endl;
    return;
  }
  for (const std::string& address : page.network) out << "Im Netz unter " << address << std::endl;
  const std::string& coded = everyAddress ? page.network.front() : page.local;
  out << "Mit dem Telefon: den Code scannen (" << coded << ")" << std::endl << TerminalQrCode(coded) << std::flush;
}

std::string LogProblem(const std::filesystem::path& log, const Unreadable& why) {
  std::string reason;
  switch (why.kind) {
    case Unreadable::Kind::kFolder: reason = "ist ein Ordner"; break;
    case Unreadable::Kind::kSpecialFile: reason = "keine gewöhnliche Datei"; break;
    case Unreadable::Kind::kOpenFailed:
      reason = why.error == EACCES ? analysis::SystemErrorText(why.error)
                                   : "nicht lesbar (" + analysis::SystemErrorText(why.error) + ")";
      break;
  }
  return log.string() + ": " + reason + "; die Bahn bleibt leer, bis dort eine lesbare Datei steht.";
}

std::string FolderProblem(const WatchError& error) {
  const std::string folder = "Ordner " + error.folder.string();
  if (error.error == ENOENT) return folder + " gibt es nicht.";
  if (error.error == ENOTDIR) return folder + " ist kein Ordner.";
  if (error.error == EACCES) return folder + " darf nicht gelesen werden.";
  return folder + " kann nicht beobachtet werden: " + analysis::SystemErrorText(error.error) + ".";
}

// The calls' queue, or nullptr when there is no voice (said on `err`); false
// when the folder for the calls cannot be written.
bool StartSpeech(const LiveOptions& options, std::ostream& err, std::unique_ptr<SpeechQueue>& speech) {
  std::unique_ptr<AudioOutput> files;
  if (options.callsFolder) {
    std::string problem;
    files = MakeWaveFilesOutput(*options.callsFolder, problem);
    if (!files) {
      err << kProgram << problem << "." << std::endl;
      return false;
    }
  }
  std::string problem;
  std::unique_ptr<Voice> voice = MakeGermanVoice(problem);
  if (!voice) {
    err << kProgram << "keine deutsche Stimme von espeak-ng (" << problem << "), die Ansagen bleiben stumm."
        << std::endl;
    return true;
  }
  const int rate = voice->SampleRate();
  std::unique_ptr<AudioOutput> output = files ? std::move(files)
                                              : MakeDeviceOutput(rate, [&err](const std::string& notice) {
                                                  err << kProgram << notice << std::endl;
                                                });
  speech = std::make_unique<SpeechQueue>(std::move(voice), std::move(output), kWaitingRoutineCalls);
  return true;
}

// SIGINT and SIGTERM, blocked for every thread started after it and taken
// from a descriptor by the main loop instead, so no other thread takes them
// first; the descriptor is closed however the board ends.
class EndSignals {
 public:
  EndSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    fd_ = ::signalfd(-1, &signals, SFD_CLOEXEC);
    error_ = fd_ < 0 ? errno : 0;
  }
  ~EndSignals() {
    if (fd_ >= 0) ::close(fd_);
  }
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  int Descriptor() const { return fd_; }
  // The errno value of why there is no descriptor; 0 when there is one.
  int Error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// The race's state with the evening's part under "abend".
std::string BoardState(const LiveRace& race, const LiveOptions& options) {
  if (!options.eveningState) return race.StateJson();
  nlohmann::ordered_json state = nlohmann::ordered_json::parse(race.StateJson());
  state["abend"] = nlohmann::ordered_json::parse(options.eveningState());
  return state.dump();
}

}  // namespace

int RunLiveBoard(const LiveOptions& options, std::ostream& out, std::ostream& err) {
  const EndSignals endSignals;
  if (endSignals.Error() != 0) {
    err << kProgram << "Strg+C kann nicht abgefangen werden: " << analysis::SystemErrorText(endSignals.Error()) << "."
        << std::endl;
    return 1;
  }

  std::unique_ptr<FileFollower> follower;
  try {
    follower = std::make_unique<FileFollower>(options.logs);
  } catch (const WatchError& error) {
    err << kProgram << FolderProblem(error) << std::endl;
    return 1;
  }

  std::unique_ptr<SpeechQueue> speech;
  if ((options.speak || options.callsFolder) && !StartSpeech(options, err, speech)) return 1;
  LiveRace race(options.lapTarget, options.minimumLap);
  EventHub hub;
  // Laps are called out as they are counted: not what the logs held at the
  // start, nor what a replaced or rewritten log holds when it is read again.
  std::array<bool, 2> replaying = {true, true};
  // Only a restart or a line changes the race: a look at the logs that found
  // neither (a timeout, another file of the folder) need not build the state.
  bool changed = false;
  const FollowerSink sink{
      [&](analysis::Lane lane) {
        race.Restart(lane);
        replaying[analysis::IndexOf(lane)] = true;
        changed = true;
      },
      [&](analysis::Lane lane, const analysis::FedLine& line) {
        changed = true;
        const LineNews news = race.Line(lane, line);
        if (replaying[analysis::IndexOf(lane)] || !speech) return;
        std::vector<Call> calls = CallsFor(news);
        // The winner's call, the last one, goes on with the evening's next heat.
        if (news.end && news.end->winnerLane && options.nextHeatCall) {
          if (const std::string next = options.nextHeatCall(); !next.empty()) calls.back().text += ". " + next;
        }
        for (Call& call : calls) speech->Say(std::move(call.text), call.kind);
      },
      [&](analysis::Lane lane, const Unreadable& why) {
        err << kProgram << LogProblem(options.logs[analysis::IndexOf(lane)], why) << std::endl;
      },
  };
  const auto follow = [&] {
    changed = false;
    follower->Sync(sink);
    replaying = {false, false};
    return changed;
  };
  follow();
  hub.Publish(BoardState(race, options));

  BoardServer server(hub, BoardPage());
  if (const std::error_code error = server.Bind(options.address, options.port)) {
    err << kProgram << PortProblem(error, options) << std::endl;
    return 1;
  }
  std::thread serving([&] { server.Serve(); });
  TellPageAddresses(options, server.Port(), out);

  for (;;) {
    pollfd watched[2] = {{follower->WatchDescriptor(), POLLIN, 0}, {endSignals.Descriptor(), POLLIN, 0}};
    ::poll(watched, 2, kLookAnywayMs);
    if (watched[1].revents & POLLIN) break;
    if (!follow()) continue;
    std::string state = BoardState(race, options);
    if (state != *hub.Current()) hub.Publish(std::move(state));
  }

  server.Stop();
  serving.join();
  speech.reset();
  out << "Live-Anzeige beendet." << std::endl;
  return 0;
}

}  // namespace rundomat::auswertung::live
