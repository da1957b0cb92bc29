"""rundomat-sensor --ziel x11 beside the real rundomat2 in its window under
the test's own Xvfb: each lane's line becomes its lap row, in the right log,
also while Caps Lock is on (the bridge reads the lock state and sends what
makes the character); SIGTERM ends the bridge with status 0."""

import signal
import subprocess

from harness import window_race as race
from harness.programs import program
from harness.sensor_device import SensorDevice
from harness.window import require, wait_until


def test_lap_keys_reach_the_window_for_both_lanes_also_with_caps_lock_on(window_session):
    require("Xvfb", "xdotool", "xset", "import", "convert")
    folder = window_session.folder
    f1, f2 = folder / "f1.rnd", folder / "f2.rnd"
    device = SensorDevice(folder)
    rundomat2 = window_session.launch([program("rundomat2")], cwd=folder)
    race.dialogue(rundomat2, 0, "Anna", "Bert")
    race.wait_lines(f1, 4)
    race.countdown(window_session, rundomat2)
    with open(folder / "sensor.err", "wb") as err:
        sensor = subprocess.Popen([program("rundomat-sensor"), "--seriell", device.path, "--sperre", "0",
                                   "--ziel", "x11"], env=window_session.env(), stdin=subprocess.DEVNULL, stderr=err)
    try:
        rows = {f1: 0, f2: 0}
        for caps in (0, 1):
            if caps:
                rundomat2.keys("Caps_Lock")
                window_session.wait_lights((1, 0, 0))
            for line, log in (("1", f1), ("2", f2), ("1", f1)):
                device.send(line)
                rows[log] += 1
                wait_until(lambda: race.count_lap_rows(log) == rows[log], f"lap row {rows[log]} in {log.name}", 10)
        assert (race.count_lap_rows(f1), race.count_lap_rows(f2)) == (4, 2)
        sensor.send_signal(signal.SIGTERM)
        assert sensor.wait(10) == 0
        assert (folder / "sensor.err").read_text() == ""
    finally:
        if sensor.poll() is None:
            sensor.kill()
            sensor.wait()
        device.close()
