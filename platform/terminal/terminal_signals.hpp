#pragma once
// The terminal's signals: the ending signals and the terminal's own go into a
// self-pipe that the wait reads; a crash gives the shell its terminal back
// before the process ends; Ctrl+Z stops the process with the terminal handed
// back. A signal handler reaches nothing but the two globals behind these.

#include <termios.h>

#include <string_view>

namespace rundomat {

// From now on the ending signals, SIGTSTP, SIGCONT and SIGWINCH each write
// their number as one byte into `pipeWriteEnd`.
void CatchTerminalSignals(int pipeWriteEnd);

// What a crash must undo: the shell's modes and the bytes that leave our
// screen, armed again whenever they change (cut to 128 bytes).
void ArmCrashRestore(const termios& shellModes, std::string_view leave);
void DisarmCrashRestore();
// From now on a crash signal writes out what is armed, once, and then ends
// the process by its default.
void CatchCrashSignals();
// The error report's line, written out on a crash once there is one.
void KeepCrashReport(std::string_view line);

// Every signal caught here back to its default; nothing when none is caught.
void ReleaseTerminalSignals();

// Sets the terminal's modes even when the shell has already taken the
// terminal back (it may, once the rest of our process group has stopped):
// without this the call would stop us with SIGTTOU.
void SetModes(const termios& modes);

// Stops the process as Ctrl+Z asks; returns once it is continued.
void StopUntilContinued();

}  // namespace rundomat
