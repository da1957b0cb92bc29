#include "platform/window/display_connection.hpp"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <string_view>
#include <thread>

#include "platform/kept_line.hpp"

namespace rundomat {
namespace {

constexpr std::string_view kLost = "Verbindung zum Bildschirm verloren\n";

// Xlib's handler gets no context of ours, so the report's line waits here.
KeptLine gReport;

// Runs inside Xlib and may be on any thread: only write and _exit.
int OnDisplayLost(Display*) {
  [[maybe_unused]] const auto report = write(STDERR_FILENO, gReport.text, gReport.length);
  [[maybe_unused]] const auto lost = write(STDERR_FILENO, kLost.data(), kLost.size());
  _exit(1);
}

}  // namespace

bool XServerAnswers(std::chrono::seconds limit, std::string& error) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return true;
  // On a thread of its own, which a server that never answers keeps for
  // good; the program ends soon after or goes on in the terminal.
  std::promise<bool> connected;
  std::future<bool> answer = connected.get_future();
  std::thread([promise = std::move(connected)]() mutable {
    Display* display = XOpenDisplay(nullptr);
    if (display != nullptr) XCloseDisplay(display);
    promise.set_value(display != nullptr);
  }).detach();
  if (answer.wait_for(limit) == std::future_status::ready) return true;
  error = "the display " + std::string(name) + " does not answer";
  return false;
}

void EndOnDisplayLoss() { XSetIOErrorHandler(OnDisplayLost); }

void KeepReportForDisplayLoss(std::string_view line) { gReport.Keep(line); }

}  // namespace rundomat
