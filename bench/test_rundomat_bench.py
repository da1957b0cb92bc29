"""The benchmark's own arithmetic: reading the lap logs back and the clock
models, where a slip would give plausible but wrong figures."""

import unittest

import rundomat_bench as bench


def log(*lines):
    return "".join(line + "\r\n" for line in lines).encode("cp437")


OLD_TABLE = (
    "┌─Rundomatika⌐─Anna─────────┐",
    "│Vom: 03-05-2024 12:00:00      │",
    "│Runde  Rundenzeit Zwischenzeit│",
    "├──────────────────────────────┤",
    "│  1        99.000       99.000│",
    "├──────────────────────────────┤",
    "│beste Rundenzeit:  99.000     │",
    "│mittlere Rundenzeit:  99.000  │",
    "└──────────────────────────────┘",
)


class LapRowsTest(unittest.TestCase):
    def test_rows_of_the_last_table_only_with_overflowing_fields(self):
        data = log(*OLD_TABLE,
                   "┌─Rundomatika⌐─Bert─────────┐",
                   "│Vom: 03-05-2024 12:05:00      │",
                   "│Runde  Rundenzeit Zwischenzeit│",
                   "├──────────────────────────────┤",
                   "│  3        12.500       40.250│",
                   "│%1000         0.370     1234.567│",
                   "│  2   %1234567.000 %1234567.890│",
                   "├──────────────────────────────┤",
                   "│beste Rundenzeit: %1000.000     │",
                   "│mittlere Rundenzeit:   0.000  │",
                   "└──────────────────────────────┘")
        self.assertEqual(bench.lap_rows(data),
                         [(3, 12.5, 40.25), (1000, 0.37, 1234.567), (2, 1234567.0, 1234567.89)])

    def test_a_table_without_laps_and_a_file_without_table(self):
        self.assertEqual(bench.lap_rows(log(*OLD_TABLE[:4], *OLD_TABLE[5:])), [])
        with self.assertRaises(bench.BenchError):
            bench.lap_rows(b"")


class ClockModelTest(unittest.TestCase):
    def test_tick_clock_floors_each_reading_to_a_tick(self):
        tick = bench.TICK_SECONDS
        # Start on a tick; 1 s later is 18.2 ticks and reads 18 (0.989 s);
        # 0.03 s more stays in the same tick, a lap of 0; 2 s reads 36 ticks.
        start = 1000 * tick
        presses = [start + 1.0, start + 1.03, start + 2.0]
        self.assertEqual(bench.tick_clock_laps(presses, start), [0.989, 0.0, 0.989])
        errors = bench.lap_errors(presses, bench.tick_clock_laps(presses, start))
        self.assertAlmostEqual(errors[0], -30.0, places=6)
        self.assertAlmostEqual(errors[1], 19.0, places=6)

    def test_floor_clock_takes_hundredths_then_single_precision(self):
        # Morning: a hundredth is exact enough; the reading drops what is
        # below it (12.345 reads 12.34).
        self.assertEqual(bench.floor_clock_laps([10.0 + 2.345, 10.0 + 3.5], 10.0), [2.34, 1.16])
        # Evening (19:26:40): single precision steps 7.8125 ms, so 0.12 s
        # after the start reads 0.117, and the first lap counts from the start.
        start = 70000.0
        presses = [start + 0.12, start + 1.0]
        self.assertEqual(bench.floor_clock_laps(presses, start), [0.117, 0.883])
        errors = bench.lap_errors_from_start(presses, bench.floor_clock_laps(presses, start), start)
        self.assertAlmostEqual(errors[0], -3.0, places=6)
        self.assertAlmostEqual(errors[1], 3.0, places=6)

    def test_turns_count_from_the_half_second_where_the_rounded_text_turns(self):
        # Seen 2 ms after 12:00:00.50, 0.5 ms after 23:59:59.50, and just
        # before a half second: almost a whole second late.
        lateness = bench.turn_lateness([43200.502, 86399.5005, 43201.499])
        for got, want in zip(lateness, [2.0, 0.5, 999.0]):
            self.assertAlmostEqual(got, want, places=3)

    def test_nearest_rank_percentile_and_median(self):
        values = list(range(200, 0, -1))
        self.assertEqual(bench.percentile(values, 99), 198)
        self.assertEqual(bench.percentile([5.0], 99), 5.0)
        self.assertEqual(bench.median([3, 1, 2, 10]), 2.5)


class ScreenTest(unittest.TestCase):
    def test_rep_repeats_the_last_drawn_character(self):
        screen = bench.Screen(bench.COLUMNS, bench.ROWS)
        bench.Stream(screen).feed("\x1b[11;25H \x1b[5b12\x1b[1;1H─\x1b[3b".encode())
        self.assertEqual(screen.display[10], " " * 24 + "      12" + " " * 48)
        self.assertEqual(screen.display[0], "────" + " " * 76)


if __name__ == "__main__":
    unittest.main()
