"""Fixtures of the end-to-end tests: programs in pseudo-terminals or in a
window under the test's own Xvfb that are always ended, and the screen of a
failed test and the keys sent to its programs (with their times) kept for a
look, and live boards that are always ended."""

import os
import re
from collections import Counter
from pathlib import Path

import pytest

from harness.board import LiveBoard
from harness.programs import build_dir, program
from harness.terminal import Terminal
from harness.window import WindowSession


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if report.when == "call" and report.failed:
        folder = failure_folder(item)
        terminals = getattr(item, "terminals", [])
        started = Counter(Path(term.argv[0]).name for term in terminals)
        runs = Counter()
        for term in terminals:
            folder.mkdir(parents=True, exist_ok=True)
            name = Path(term.argv[0]).name
            if started[name] > 1:  # a program started again in the test: each run keeps its own files
                runs[name] += 1
                name = f"{name}.{runs[name]}"
            (folder / f"{name}-screen.txt").write_text("\n".join(term.rows()) + "\n")
            (folder / f"{name}-output.bin").write_bytes(bytes(term.output))
            (folder / f"{name}-keys.txt").write_text(term.sent_keys.text())
        session = item.funcargs.get("window_session")
        for number, program in enumerate(session.programs if session else []):
            folder.mkdir(parents=True, exist_ok=True)
            (folder / f"{Path(program.argv[0]).name}.{number}-keys.txt").write_text(program.sent_keys.text())


@pytest.fixture
def terminal(request):
    """terminal(argv, cwd) starts a program in an 80x30 pty; it is ended
    after the test, whatever happened."""
    started = []
    request.node.terminals = started

    def start(argv, cwd, **kwargs):
        term = Terminal([str(a) for a in argv], cwd=os.fspath(cwd), **kwargs)
        started.append(term)
        return term

    yield start
    for term in started:
        term.close()


@pytest.fixture
def race_program(terminal, tmp_path):
    """race_program() starts rundomat2 (or the program named) on the terminal
    platform in the test's own folder, where its lap logs go."""

    def start(name="rundomat2", folder=None):
        return terminal([program(name)], cwd=folder or tmp_path)

    return start


@pytest.fixture
def live_board():
    """live_board(folder, *options, ...) starts rundomat-auswertung live
    as harness.board.LiveBoard does; every board started is ended after the
    test, whatever happened."""
    started = []

    def start(folder, *options, **kwargs):
        board = LiveBoard(folder, *options, **kwargs)
        started.append(board)
        return board

    yield start
    for board in started:
        board.close()


def failure_folder(item):
    return build_dir() / "e2e-failures" / re.sub(r"[^\w.-]", "_", item.nodeid)


@pytest.fixture
def window_session(request, tmp_path):
    """An Xvfb of the test's own and the programs started on it, ended after
    the test; screenshots of a failed comparison go to e2e-failures/."""
    session = WindowSession(tmp_path, failure_folder(request.node))
    yield session
    session.close()
