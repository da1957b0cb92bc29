"""The live board's page in headless Chromium on a television and a phone,
before, during and after a race written into the logs: the race's number,
its clock, the laps to go, the winner in large type, the race before while
no lap is driven, round chart ticks from the server's axis, no text below
12 CSS px; and the page coming back by itself after a refused event stream
and a restarted server. Screenshots stay in the test's folder."""

import json
import random
import re
import socket

import pytest

from harness.browser import Browser
from harness.lap_logs import lap_row, table

SIZES = {"fernseher": (1920, 1080), "kleiner-fernseher": (1280, 720), "telefon": (390, 844)}
TARGET = 40


def lines_of(data):
    return [line + b"\r\n" for line in data.split(b"\r\n")[:-1]]


def fast_race(seed, laps):
    """Laps of 1.5 to 3 s, one of them a crash of 19 s."""
    chance = random.Random(seed)
    times = [round(chance.uniform(1.5, 3.0), 3) for _ in range(laps)]
    times[laps // 2] = 19.0
    return times


def row(lap, lap_time, split):
    return (lap_row(lap, lap_time, split) + "\r\n").encode("cp437")


def append(path, lines):
    with open(path, "ab") as f:
        f.writelines(lines)


def smallest_text(browser):
    """The smallest font size in CSS px of any element showing text."""
    return browser.evaluate("""Math.min(...[...document.querySelectorAll('body *')]
        .filter(e => e.getClientRects().length && [...e.childNodes].some(n => n.nodeType === 3 && n.textContent.trim()))
        .map(e => parseFloat(getComputedStyle(e).fontSize)))""")


def shown(browser, selector):
    return browser.evaluate(f"(e => e && !e.hidden && e.getClientRects().length > 0 ? e.textContent : null)"
                            f"(document.querySelector({json.dumps(selector)}))")


def cut_or_scrolled(browser):
    """What of the page lies outside the window: the scroll sizes beyond the
    window's, and every element showing text that is not wholly inside it."""
    return browser.evaluate("""(() => {
        const out = [];
        const page = document.scrollingElement;
        if (page.scrollHeight > innerHeight || page.scrollWidth > innerWidth) {
            out.push(`scrolls ${page.scrollWidth}x${page.scrollHeight}`);
        }
        for (const e of document.querySelectorAll('body *')) {
            if (![...e.childNodes].some(n => n.nodeType === 3 && n.textContent.trim())) continue;
            for (const r of e.getClientRects()) {
                if (r.top < 0 || r.left < 0 || r.bottom > innerHeight + 0.5 || r.right > innerWidth + 0.5) {
                    out.push(`${e.id || e.className || e.tagName}: ${e.textContent.trim().slice(0, 30)}`);
                }
            }
        }
        return out;
    })()""")


def header_in_one_line(browser):
    """Whether the header's shown parts other than the evening's line stand
    side by side: each begins above where every other ends."""
    return browser.evaluate("""(() => {
        const boxes = [...document.querySelectorAll('header > :not(#abend)')]
            .filter(e => e.getClientRects().length).map(e => e.getBoundingClientRect());
        return Math.max(...boxes.map(b => b.top)) < Math.min(...boxes.map(b => b.bottom));
    })()""")


def look(browser, tmp_path, moment):
    """Screenshots at each size; the text sizes hold at each, nothing is cut
    or scrolls, and on a television the header is one line."""
    for name, (width, height) in SIZES.items():
        browser.screenshot(tmp_path / f"{moment}-{name}.png", width, height)
        assert smallest_text(browser) >= 12, (moment, name)
        assert cut_or_scrolled(browser) == [], (moment, name)
        if width > height:
            assert header_in_one_line(browser), (moment, name)


def test_before_during_and_after_a_race(tmp_path, live_board):
    anna = fast_race(1, 80)
    bert = fast_race(2, 78)
    race1 = [table("Cem", "12-24-2026", "20:00:00", [2.5, 2.4]), table("Dora", "12-24-2026", "20:00:01", [2.6])]
    f1, f2 = tmp_path / "f1.rnd", tmp_path / "f2.rnd"
    next1 = lines_of(table("Anna", "12-24-2026", "20:10:00", anna))
    next2 = lines_of(table("Bert", "12-24-2026", "20:10:01", bert))
    f1.write_bytes(race1[0] + b"".join(next1[:4]))
    f2.write_bytes(race1[1] + b"".join(next2[:4]))
    board = live_board(tmp_path, "--runden", TARGET)
    browser = None
    try:
        browser = Browser(board.url)
        browser.wait_for("document.getElementById('rennen').textContent === 'Rennen 2 · 24.12.2026 20:10:00'",
                         "race 2")
        # Before the first lap: race 1's result in the lower half, no clock.
        assert shown(browser, "#vorher h2") == "Letztes Rennen: Nr. 1 vom 24.12.2026 20:00:00"
        assert shown(browser, "#vorher .sieger") == "Cem gewinnt"
        assert browser.evaluate("[...document.querySelectorAll('#vorher td')].map(e => e.textContent)") == [
            "Cem", "2 Runden", "beste 2,400 s", "Dora", "1 Runde", "beste 2,600 s"]
        assert shown(browser, "#uhr") is None
        assert shown(browser, "#ziel") == f"Ziel {TARGET} Runden · noch {TARGET}"
        look(browser, tmp_path, "vorher")

        # During: the laps come; the race clock runs from the first lap's split.
        append(f1, next1[4:5])
        browser.wait_for("document.querySelector('#bahn-1 .runden').textContent === '1'", "the first lap")
        assert shown(browser, "#vorher") is None
        first = browser.evaluate("document.getElementById('uhr').textContent")
        seconds = re.fullmatch(r"0:(\d\d),(\d)", first)
        assert seconds and anna[0] - 0.1 <= int(seconds[1]) + int(seconds[2]) / 10 <= anna[0] + 0.5, first
        browser.wait_for(f"document.getElementById('uhr').textContent !== {json.dumps(first)}", "the clock running")
        append(f1, next1[5:4 + 60])
        append(f2, next2[4:4 + 50])
        browser.wait_for("document.querySelector('#bahn-2 .runden').textContent === '50'", "lap 50 of lane 2")
        assert shown(browser, "#ziel") == f"Ziel {TARGET} Runden · noch 0"
        # The value ticks are the server's round ones; the crash lap sits at
        # the edge, marked, and the x labels are multiples of a round step.
        state = json.loads(board.get("/stand.json")[1])
        ticks = browser.evaluate("[...document.querySelectorAll('#kurve text:not(.ausreisser)')]"
                                 ".filter(e => !e.hasAttribute('text-anchor')).map(e => e.textContent)")
        assert ticks == [t["text"] for t in state["achse"]["marken"]] == ["1,0", "1,5", "2,0", "2,5", "3,0", "3,5"]
        assert browser.evaluate("[...document.querySelectorAll('#kurve text.ausreisser')].map(e => e.textContent)") \
            == ["19,0", "19,0"]
        labels = browser.evaluate("[...document.querySelectorAll('#kurve text[text-anchor=middle]')]"
                                  ".map(e => +e.textContent)")
        assert labels and all(n % labels[0] == 0 for n in labels) and labels[0] in (1, 2, 5, 10, 20, 25)
        look(browser, tmp_path, "waehrend")

        # After: the logs' close names the winner in large type.
        append(f1, next1[4 + 60:])
        append(f2, next2[4 + 50:])
        browser.wait_for("document.getElementById('sieger').textContent === 'Anna gewinnt' && "
                         "!document.getElementById('sieger').hidden", "the winner")
        assert browser.evaluate("parseFloat(getComputedStyle(document.getElementById('sieger')).fontSize)") >= 40
        assert browser.evaluate("document.querySelector('#bahn-1 .abstand').textContent") == "gewinnt"
        # The clock stops at the race's last split: minutes, seconds, tenths.
        last = max(b["zwischenzeit"] for b in json.loads(board.get("/stand.json")[1])["bahnen"])
        tenths = int(last * 10)
        assert browser.evaluate("document.getElementById('uhr').textContent") == \
            f"{tenths // 600}:{tenths % 600 // 10:02d},{tenths % 10}"
        assert browser.evaluate("document.getElementById('rennen').textContent").endswith(" – beendet")
        look(browser, tmp_path, "nachher")
    finally:
        if browser:
            browser.close()


def test_a_lap_with_a_double_press_is_marked_at_its_point(tmp_path, live_board):
    f1 = tmp_path / "f1.rnd"
    f1.write_bytes(table("Anna", "12-24-2026", "20:00:00", [2.5, 2.4], summary=False))
    (tmp_path / "f2.rnd").write_bytes(table("Bert", "12-24-2026", "20:00:01", [2.6, 2.5, 2.7], summary=False))
    board = live_board(tmp_path, "--mindestrunde", "0.5")
    browser = None
    marks = "[...document.querySelectorAll('#kurve polygon.doppeldruck')]"
    try:
        browser = Browser(board.url)
        browser.wait_for("document.querySelector('#bahn-2 .runden').textContent === '3'", "Bert's laps")
        assert browser.evaluate(f"{marks}.length") == 0
        assert shown(browser, "#doppeldruck-legende") is None

        # 0.2 s is a second press of the third crossing: that lap takes it in.
        append(f1, [row(3, 0.2, 5.1), row(4, 2.3, 7.4)])
        browser.wait_for("document.querySelector('#bahn-1 .runden').textContent === '3'", "Anna's third lap")
        points = browser.evaluate("document.querySelector('#kurve .linie1').getAttribute('points')"
                                  ".split(' ').map(p => p.split(',').map(Number))")
        corners = browser.evaluate(f"{marks}.map(m => m.getAttribute('points').split(' ')"
                                   ".map(p => p.split(',').map(Number)))")
        assert len(corners) == 1
        # A diamond: its corners above, right of, below and left of the lap's point.
        (top, right, bottom, left), (x, y) = corners[0], points[2]
        assert top[0] == bottom[0] == pytest.approx(x) and left[1] == right[1] == pytest.approx(y)
        assert top[1] < y < bottom[1] and left[0] < x < right[0]
        assert browser.evaluate(f"getComputedStyle({marks}[0]).stroke") == "rgb(255, 255, 255)"
        assert " ".join(shown(browser, "#doppeldruck-legende").split()) == "· mit Doppeldruck"
        look(browser, tmp_path, "doppeldruck")
    finally:
        if browser:
            browser.close()


def event_streams(port, count):
    """Connections that take the server's event streams and hold them."""
    held = []
    for _ in range(count):
        s = socket.create_connection(("127.0.0.1", port), timeout=5)
        s.sendall(f"GET /ereignisse HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
        assert s.recv(12) == b"HTTP/1.1 200"
        held.append(s)
    return held


def test_the_page_comes_back_after_a_refusal_and_a_restart(tmp_path, live_board):
    f1 = tmp_path / "f1.rnd"
    f1.write_bytes(table("Anna", "12-24-2026", "20:00:00", [2.5], summary=False))
    board = live_board(tmp_path)
    port = board.port
    browser = None
    held = event_streams(port, 64)
    try:
        # Every stream taken: the page gets 503, shows the state of
        # /stand.json meanwhile and keeps trying.
        browser = Browser(board.url)
        browser.wait_for("document.querySelector('#bahn-1 .name').textContent === 'Anna'", "the state meanwhile")
        assert browser.evaluate("document.getElementById('verbindung').textContent") == \
            "Verbindung unterbrochen – verbinde neu …"
        for s in held:
            s.close()
        browser.wait_for("document.getElementById('verbindung').textContent === ''", "the event stream", 30)
        append(f1, [row(2, 2.0, 4.5)])
        browser.wait_for("document.querySelector('#bahn-1 .runden').textContent === '2'", "lap 2 by the stream")

        # The server ends and another starts on the same port: the page finds it.
        assert board.end()[0] == 0
        browser.wait_for("document.getElementById('verbindung').textContent !== ''", "the lost connection")
        append(f1, [row(3, 2.0, 6.5)])
        board = live_board(tmp_path, port=port)
        browser.wait_for("document.getElementById('verbindung').textContent === '' && "
                         "document.querySelector('#bahn-1 .runden').textContent === '3'", "the new server", 30)
    finally:
        for s in held:
            s.close()
        if browser:
            browser.close()
