// The end of the program: normally, by a failure with its report, by Ctrl+C
// in line input, or from outside (signal, closed window).

#include <cstdio>
#include <cstdlib>

#include "console/console.hpp"
#include "console/console_state.hpp"
#include "platform/cp437.hpp"

namespace rundomat {
namespace detail {
namespace {

constexpr std::string_view kModule = "RUNDOMAT";
constexpr int kInterruptedStatus = 130;
// A failure is reported as a failure, not as success.
constexpr int kFailureStatus = 1;

struct FailureText {
  std::string_view message;  // CP437
  std::uint16_t segment;     // the service group
  std::uint16_t offset;      // the operation
};

FailureText TextOf(Failure failure) {
  constexpr std::uint16_t kScreen = 0x1000, kInput = 0x2000, kFiles = 0x3000;
  constexpr std::string_view kIllegal = "Unzulässiger Funktionsaufruf"_cp;
  switch (failure) {
    case Failure::IllegalCallCursor: return {kIllegal, kScreen, 0x0010};
    case Failure::IllegalCallColour: return {kIllegal, kScreen, 0x0020};
    case Failure::IllegalCallPattern: return {kIllegal, kScreen, 0x0030};
    case Failure::IllegalCallPause: return {kIllegal, kInput, 0x0010};
    case Failure::IllegalCallTone: return {kIllegal, kInput, 0x0020};
    case Failure::IllegalCallGraphics: return {kIllegal, kInput, 0x0030};
    case Failure::IllegalCallBufferSize: return {kIllegal, kFiles, 0x0010};
    case Failure::BadChannel: return {"Falscher Dateiname oder Dateinummer"_cp, kFiles, 0x0020};
    case Failure::ChannelOpen: return {"Datei bereits geöffnet"_cp, kFiles, 0x0030};
    case Failure::PathNotFound: return {"Pfad nicht gefunden"_cp, kFiles, 0x0040};
    case Failure::AccessError: return {"Pfad-/Datei-Zugriffsfehler"_cp, kFiles, 0x0050};
    case Failure::AccessDenied: return {"Zugriff nicht gestattet"_cp, kFiles, 0x0060};
    case Failure::DiskFull: return {"Diskette/Festplatte voll"_cp, kFiles, 0x0070};
  }
  return {kIllegal, 0, 0};
}

std::string ReportLine(Failure failure) {
  const FailureText t = TextOf(failure);
  char location[16];
  std::snprintf(location, sizeof location, "%04X:%04X", t.segment, t.offset);
  return std::string(t.message) + " in Modul " + std::string(kModule) + " an Adresse " + location;
}

// Steps shared by a failure and an interruption: channels out, then the key.
[[noreturn]] void CloseAndAwaitKey(int status, std::string_view cp437Message) {
  ConsoleState& s = State();
  // Kept for every end from here on, also one that comes instead of the key.
  s.reportLine = Cp437ToUtf8(cp437Message);
  s.platform->KeepReport(s.reportLine);
  FlushAllQuietly();
  if (!s.platform->InputRedirected()) {
    LineEnd();
    PutText("Beliebige Taste zum Fortsetzen drücken"_cp);
    // Keys typed before, also those the platform still holds, do not answer.
    PumpInput(std::chrono::nanoseconds(0));
    s.keys.clear();
    WaitForPress();
    LineEnd();
  }
  FinishProgram(status, s.reportLine);
}

}  // namespace

void FinishProgram(int status, std::string_view message) {
  ConsoleState& s = State();
  Refresh(true);
  s.platform->Exit(status, message);
  std::abort();  // a platform whose Exit returned would run on in an undefined state
}

void Fail(Failure failure) {
  ConsoleState& s = State();
  // A failure while the program is already ending only ends it.
  if (s.ending) FinishProgram(kFailureStatus, s.reportLine);
  s.ending = true;
  const std::string line = ReportLine(failure);
  LineEnd();
  PutText(line);
  LineEnd();
  CloseAndAwaitKey(kFailureStatus, line);
}

void Interrupted() {
  ConsoleState& s = State();
  s.ending = true;
  PutText("*Unterbrochen*");
  CloseAndAwaitKey(kInterruptedStatus, "*Unterbrochen*");
}

void EndByTermination(int status) {
  ConsoleState& s = State();
  s.ending = true;
  FlushAllQuietly();
  FinishProgram(status, s.reportLine);
}

}  // namespace detail

void EndProgram() {
  CloseAllFiles();
  detail::State().ending = true;
  detail::FinishProgram(0, "");
}

}  // namespace rundomat
