"""The end-to-end harness: the real programs run for real, each wait for a
state they show (a screen, a window, a file, a process's end) up to a
deadline, never for a fixed time.

- terminal.py: a program in a pseudo-terminal read by a terminal emulator
  (pyte), the keys sent to it with their times; race.py: a race there, step
  by step.
- xvfb.py, window.py: a program in a window under the test's own X server,
  keys by xdotool, lights and screenshots; window_race.py: a race there.
- lap_logs.py: lap log bytes written and read by the log format's own lines.
- programs.py: the built programs and plain runs of rundomat-auswertung;
  board.py and browser.py: its live board and headless Chromium on its page.
- namespaces.py: the steps that would need root; tone.py and png.py: the
  sound and the charts as files.

The fixtures of conftest.py end every program after its test and keep what
a failed one showed in e2e-failures/ of the build.
"""
