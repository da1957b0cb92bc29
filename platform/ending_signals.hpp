#pragma once
// The signals by which the program can be ended from outside, one list for
// every platform. A signal whose default would end the process ends the
// program as a closed window does: the channels written out, the display
// given back, exit status 128 + the signal.

#include <csignal>
#include <span>
#include <vector>

namespace rundomat {

// Every signal whose default ends the process, without the crash signals
// below and those that are ignored: SIGTERM, SIGHUP, SIGINT, SIGQUIT, the
// timers, the user and real-time signals, ...
std::vector<int> EndingSignals();
sigset_t EndingSignalSet();

// Signals of a program fault. Sent from outside they look the same, so a
// platform gives the display back and lets the signal's default end the
// process.
inline constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// A closed pipe and the file-size limit make the write fail instead, which
// the file services report like a full disk.
inline constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};
void IgnoreWriteSignals();

}  // namespace rundomat
