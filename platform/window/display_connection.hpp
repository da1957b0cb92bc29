#pragma once
// The connection to the X server at its two edges: a server that never
// answers, and one that goes away while the window is open.

#include <chrono>
#include <string>
#include <string_view>

namespace rundomat {

// False, with `error` set, when the X server in DISPLAY does not complete a
// connection within `limit`: a stopped server accepts one and never answers,
// and SDL would wait for it for ever. True without DISPLAY.
bool XServerAnswers(std::chrono::seconds limit, std::string& error);

// A window whose X server goes away cannot be given back, and Xlib's own
// handler would end the program through exit(), whose teardown calls into SDL
// on the dead connection and hangs there. From now on a lost connection
// writes one line on stderr and ends the process with status 1 at once,
// without any teardown. The lap logs lose nothing: their lines are written
// out as each ends.
void EndOnDisplayLoss();

// The error report's line, written before that one when the display is lost
// after a report.
void KeepReportForDisplayLoss(std::string_view line);

}  // namespace rundomat
