// When the console waits and when it shows the frame: PollKey sleeps until the
// clock that the pass read moves on (the race clock's next hundredth, the time
// of day's next second) or input, and the presents follow the refresh rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

#include "tests/console/console_test_support.hpp"

namespace rundomat::testing {
namespace {

constexpr double kHundredth = 0.01;
constexpr double kEpsilon = 1e-9;

// One pass of a polling loop as the race runs it: the clock read and written
// to the screen, then the keyboard polled.
std::string ClockPass() {
  // The read has to come before the poll, since the wait in PollKey is measured from the clock
  // value this pass has read. Writing to the same place makes the screen change whenever the
  // hundredth does.
  MoveCursor(1, 1);
  WriteText(std::to_string(ClockSeconds()));
  return PollKey();
}

TEST(PollKeyWait, AnEmptyBufferWaitsForTheNextHundredthOrInput) {
  struct Case {
    const char* what;
    std::function<void(SimulatedPlatform&)> before;  // runs at elapsed 0.003
    std::string key;
    double returnsAt;
  };
  // At 0.003 the next hundredth is 0.010. In the last row the reading was taken in the first
  // hundredth and the clock then goes to 0.013, so the value shown is already out of date and
  // PollKey returns without sleeping.
  const Case cases[] = {
      {"the clock read and no key: until the next hundredth", [](SimulatedPlatform&) { ClockSeconds(); }, "", 0.010},
      {"the race clock and the time of day: the finer one sets the wait",
       [](SimulatedPlatform&) {
         // The finer clock is read between two readings of the coarser one, so neither the first
         // nor the last reading can be what decides.
         TimeText();
         ClockSeconds();
         TimeText();
       },
       "", 0.010},
      {"a key ends the wait at once",
       [](SimulatedPlatform& p) {
         ClockSeconds();
         p.TypeAt(0.0061, "g");
       },
       "g", 0.0061},
      {"Shift alone ends it too, with nothing to hand out",
       [](SimulatedPlatform& p) {
         ClockSeconds();
         p.At(0.0042, InputEvent::Press(Modifier::LeftShift));
       },
       "", 0.0042},
      {"a key already waiting: no wait",
       [](SimulatedPlatform& p) {
         ClockSeconds();
         p.TypeAt(0.001, "s");
       },
       "s", 0.003},
      {"the clock moved since it was read: only a look",
       [](SimulatedPlatform& p) {
         ClockSeconds();
         p.Advance(0.010);
       },
       "", 0.013},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatedPlatform platform;
    StartConsole(platform, TestFont());
    platform.Advance(0.003);
    c.before(platform);
    EXPECT_EQ(PollKey(), c.key);
    EXPECT_NEAR(platform.Elapsed(), c.returnsAt, kEpsilon);
  }
}

// Stop mode's pass: the keyboard polled, then the time of day written.
std::string TimeOfDayPass() {
  // Polling first means the wait is based on the time of day read in the previous pass, so a
  // caller has to read it once before the first pass. The key is returned after the new time is
  // written.
  const std::string key = PollKey();
  MoveCursor(4, 57);
  WriteLine(TimeText());
  return key;
}

TEST(PollKeyWait, APassThatReadTheTimeOfDayOnlyWaitsUntilItTurnsOrInput) {
  struct Case {
    const char* what;
    LocalTime start;
    std::function<void(SimulatedPlatform&)> before;  // runs right after the first pass
    std::string key;
    double returnsAt;
    const char* shownAfter;  // the time of day the next pass writes
  };
  const auto at = [](int hour, int minute, int second, int hundredths) {
    return LocalTime{2024, 3, 5, hour, minute, second, hundredths};
  };
  const auto nothing = [](SimulatedPlatform&) {};
  // The text turns when the hundredths reach 50: from 03 that is 0.47 s away, from 99 it is 0.51
  // s. After 23:59:59.50 the next turn is midnight itself, since 24:00:00 becomes 00:00:00 there,
  // so from 60 the wait is 0.40 s.
  const Case cases[] = {
      {"early in the second: until its hundredths reach 50, where the text rounds up", at(12, 0, 0, 3), nothing, "",
       0.47, "12:00:01"},
      {"on the turn itself: a whole second", at(12, 0, 0, 50), nothing, "", 1.00, "12:00:02"},
      {"late in the second: the next second's half", at(12, 0, 0, 99), nothing, "", 0.51, "12:00:02"},
      {"a key ends the wait at once", at(12, 0, 0, 3), [](SimulatedPlatform& p) { p.TypeAt(0.2, "s"); }, "s", 0.2,
       "12:00:00"},
      {"Shift alone ends it too", at(12, 0, 0, 3),
       [](SimulatedPlatform& p) { p.At(0.3, InputEvent::Press(Modifier::RightShift)); }, "", 0.3, "12:00:00"},
      {"a closed window ends it", at(12, 0, 0, 3), [](SimulatedPlatform& p) { p.At(0.25, InputEvent::Terminated(1)); },
       "", 0.25, ""},
      {"the last second of the day: 24:00:00 from its half", at(23, 59, 59, 20), nothing, "", 0.30, "24:00:00"},
      {"24:00:00 turns to 00:00:00 at midnight, not half a second later", at(23, 59, 59, 60), nothing, "", 0.40,
       "00:00:00"},
      {"the time of day turned after it was read: only a look", at(12, 0, 0, 40),
       [](SimulatedPlatform& p) { p.Advance(0.15); }, "", 0.15, "12:00:01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatedPlatform platform(c.start);
    StartConsole(platform, TestFont());
    SetGraphicsScreen();
    MoveCursor(4, 57);
    WriteLine(TimeText());
    c.before(platform);
    // An empty text marks the row in which the program ends during the poll, so no later pass
    // writes a time.
    if (*c.shownAfter == '\0') {
      EXPECT_THROW(TimeOfDayPass(), ProgramEnded);
      EXPECT_NEAR(platform.Elapsed(), c.returnsAt, kEpsilon);
      continue;
    }
    EXPECT_EQ(TimeOfDayPass(), c.key);
    EXPECT_NEAR(platform.Elapsed(), c.returnsAt, kEpsilon);
    // No simulated time passes between the pass and this reading, so it equals what the pass has
    // just written.
    EXPECT_EQ(TimeText(), c.shownAfter);
  }
}

TEST(PollKeyWait, StopModeWakesOnceASecondAndShowsEachSecondAsItTurns) {
  SimulatedPlatform platform(LocalTime{2024, 3, 5, 12, 0, 0, 70});
  StartConsole(platform, TestFont());
  SetGraphicsScreen();
  // A key 10 ms after a present: the frame of the pass after it waits out the
  // present interval, and the wait ends for it instead of at the next turn.
  platform.TypeAt(2.79, "x");
  MoveCursor(4, 57);
  WriteLine(TimeText());
  std::vector<double> passes;
  // Bounded, so a loop that stops the clock fails instead of hanging.
  while (platform.Elapsed() < 5.0 && passes.size() < 50) {
    if (TimeOfDayPass() == "x") WriteText("x");
    passes.push_back(platform.Elapsed());
  }
  // The first turn is 0.8 s after the start at 0.70. The key ends a wait at 2.79, and its frame is
  // shown at once. The turn at 2.8 changes the text again, but the next present may not come
  // before 2.79 + 0.025, so the poll wakes at 2.815 to show it and then sleeps until 3.8.
  const std::vector<double> expected = {0.8, 1.8, 2.79, 2.8, 2.815, 3.8, 4.8, 5.8};
  ASSERT_EQ(passes.size(), expected.size());
  for (std::size_t i = 0; i < passes.size(); ++i) EXPECT_NEAR(passes[i], expected[i], kEpsilon) << "pass " << i;
  // Each second is presented at its turn, bar the one the interval held back.
  std::vector<double> presented;
  for (const auto& r : platform.presents()) presented.push_back(r.at);
  // The pass that ends at 5.8 writes a time too, but the loop stops there and no further poll
  // presents it.
  const std::vector<double> shown = {0, 0.8, 1.8, 2.79, 2.815, 3.8, 4.8};
  ASSERT_EQ(presented.size(), shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_NEAR(presented[i], shown[i], kEpsilon) << "present " << i;
}

TEST(PollKeyWait, ALoopThatNeverReadsTheClockLooksOnceThenWaitsEveryPass) {
  SimulatedPlatform platform;
  StartConsole(platform, TestFont());
  platform.Advance(0.0025);
  // The first poll without a clock reading returns at once; the later ones sleep. They wake at
  // whole hundredths of elapsed time, so the first sleep lasts 7.5 ms, to 0.010, not to 0.0125.
  EXPECT_EQ(PollKey(), "");
  EXPECT_NEAR(platform.Elapsed(), 0.0025, kEpsilon);
  for (int pass = 1; pass <= 3; ++pass) {
    EXPECT_EQ(PollKey(), "");
    EXPECT_NEAR(platform.Elapsed(), pass * kHundredth, kEpsilon);
  }
}

TEST(Refresh, PresentsFollowTheRulesOfTheLoopsAndTheWaits) {
  using Presents = std::vector<SimulatedPlatform::PresentRecord>;
  struct Case {
    const char* what;
    std::function<void(SimulatedPlatform&)> run;
    std::function<void(const SimulatedPlatform&, const Presents&)> check;
  };
  const Case cases[] = {
      {"a clock moving every hundredth: a pass each hundredth, shown every third",
       [](SimulatedPlatform& p) {
         int passes = 0;
         while (p.Elapsed() < 1.0) {
           ClockPass();
           ++passes;
         }
         EXPECT_LE(passes, 101);
       },
       [](const SimulatedPlatform&, const Presents& presents) {
         EXPECT_GE(presents.size(), 33u);
         EXPECT_LE(presents.size(), 34u);
         for (std::size_t i = 1; i < presents.size(); ++i) {
           // Two presents are at least 25 ms apart and passes come every 10 ms, so a change at
           // 0.02 is held back and the pass at 0.03 shows it. That makes 33 or 34 presents in a
           // second.
           EXPECT_NEAR(presents[i].at - presents[i - 1].at, 3 * kHundredth, 1e-6) << "present " << i;
         }
       }},
      {"an unchanged screen is not presented again",
       [](SimulatedPlatform& p) {
         WriteText("still");
         while (p.Elapsed() < 1.0) PollKey();
       },
       [](const SimulatedPlatform&, const Presents& presents) { EXPECT_EQ(presents.size(), 1u); }},
      {"the time of day read but not shown: a pass at each of its turns, nothing presented",
       [](SimulatedPlatform& p) {
         int passes = 0;
         WriteText("still");
         while (p.Elapsed() < 1.0) {
           TimeText();
           PollKey();
           ++passes;
         }
         // Turns are a second apart, so the first poll ends at a turn within the second and the
         // next one beyond it, which stops the loop.
         EXPECT_EQ(passes, 2);
       },
       [](const SimulatedPlatform&, const Presents& presents) { EXPECT_EQ(presents.size(), 1u); }},
      {"a key that changed the screen is shown at once, however soon after the last present",
       [](SimulatedPlatform& p) {
         p.TypeAt(0.5003, "g");
         while (p.Elapsed() < 1.0) {
           // The write follows the poll that returned the key, so the frame goes out in the next
           // pass's poll, with no simulated time in between.
           if (ClockPass() == "g") WriteText(" lap");
         }
       },
       [](const SimulatedPlatform&, const Presents& presents) {
         const auto shown = std::find_if(presents.begin(), presents.end(),
                                         [](const auto& r) { return r.at >= 0.5003 - kEpsilon; });
         ASSERT_NE(shown, presents.end());
         EXPECT_NEAR(shown->at, 0.5003, kEpsilon);
         ASSERT_NE(shown, presents.begin());
         // Presents fall on multiples of 0.03, so the one before the key is at 0.48, 20.3 ms
         // earlier. A gap below 25 ms shows that the key lifted the limit.
         EXPECT_LT(shown->at - std::prev(shown)->at, 0.025);
       }},
      {"the frame stands before a pause, a tone that waits for the one before and a line input",
       [](SimulatedPlatform& p) {
         // Each wait comes right after a present, where the limit would hold the next one back.
         const auto shownOnEntry = [&p](const std::function<void()>& wait, std::uint64_t generation) {
           const double entered = p.Elapsed();
           const std::size_t before = p.presents().size();
           wait();
           // Without a new present the index below would be out of range. The ASSERT leaves just
           // this lambda, so the waits after it still run.
           ASSERT_GT(p.presents().size(), before);
           EXPECT_NEAR(p.presents()[before].at, entered, kEpsilon);
           // The generation tells that the frame shown is the one with the latest writes, not an
           // older frame presented at the right time.
           EXPECT_EQ(p.presents()[before].generation, generation);
         };
         ClockPass();
         MoveCursor(3, 1);
         WriteText("Pause");
         p.TypeAt(p.Elapsed() + 0.3, "x");
         shownOnEntry([] { Pause(10); }, CurrentFrame().generation);
         // The key that ended the pause is still in the buffer; taken out here, it cannot end a
         // later wait or slip into the line input.
         PollKey();

         ClockPass();
         // Sounds for about 0.4 s, which gives the second tone something to wait for.
         Tone(440, 7);
         MoveCursor(4, 1);
         WriteText("Tone");
         shownOnEntry([] { Tone(440, 7); }, CurrentFrame().generation);

         ClockPass();
         MoveCursor(5, 1);
         // The Enter lets the line input finish, and the delay of a second keeps the frame shown
         // on entry apart from later ones.
         p.TypeAt(p.Elapsed() + 1, "a\r");
         // The prompt's five characters are written, then the frame is shown.
         shownOnEntry([] { PromptText("Name?"); }, CurrentFrame().generation + 5);
       },
       [](const SimulatedPlatform&, const Presents&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatedPlatform platform;
    StartConsole(platform, TestFont());
    SetGraphicsScreen();
    c.run(platform);
    c.check(platform, platform.presents());
  }
}

}  // namespace
}  // namespace rundomat::testing
