// When the console waits and when it shows the frame: PollKey sleeps until the
// clock's next hundredth or input, and the presents follow the refresh rules.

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
  const Case cases[] = {
      {"the clock read and no key: until the next hundredth",
       [](SimulatedPlatform&) { ClockSeconds(); }, "", 0.010},
      {"the time of day counts as a reading", [](SimulatedPlatform&) { TimeText(); }, "", 0.010},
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

TEST(PollKeyWait, ALoopThatNeverReadsTheClockLooksOnceThenWaitsEveryPass) {
  SimulatedPlatform platform;
  StartConsole(platform, TestFont());
  platform.Advance(0.0025);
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
           EXPECT_NEAR(presents[i].at - presents[i - 1].at, 3 * kHundredth, 1e-6) << "present " << i;
         }
       }},
      {"an unchanged screen is not presented again",
       [](SimulatedPlatform& p) {
         WriteText("still");
         while (p.Elapsed() < 1.0) PollKey();
       },
       [](const SimulatedPlatform&, const Presents& presents) { EXPECT_EQ(presents.size(), 1u); }},
      {"a clock that stands still: a pass every hundredth, nothing presented",
       [](SimulatedPlatform& p) {
         int passes = 0;
         WriteText("still");
         while (p.Elapsed() < 1.0) {
           TimeText();
           PollKey();
           ++passes;
         }
         EXPECT_LE(passes, 101);
       },
       [](const SimulatedPlatform&, const Presents& presents) { EXPECT_EQ(presents.size(), 1u); }},
      {"a key that changed the screen is shown at once, however soon after the last present",
       [](SimulatedPlatform& p) {
         p.TypeAt(0.5003, "g");
         while (p.Elapsed() < 1.0) {
           if (ClockPass() == "g") WriteText(" lap");
         }
       },
       [](const SimulatedPlatform&, const Presents& presents) {
         const auto shown = std::find_if(presents.begin(), presents.end(),
                                         [](const auto& r) { return r.at >= 0.5003 - kEpsilon; });
         ASSERT_NE(shown, presents.end());
         EXPECT_NEAR(shown->at, 0.5003, kEpsilon);
         ASSERT_NE(shown, presents.begin());
         EXPECT_LT(shown->at - std::prev(shown)->at, 0.025);
       }},
      {"the frame stands before a pause, a tone that waits for the one before and a line input",
       [](SimulatedPlatform& p) {
         // Each wait comes right after a present, where the limit would hold the next one back.
         const auto shownOnEntry = [&p](const std::function<void()>& wait, std::uint64_t generation) {
           const double entered = p.Elapsed();
           const std::size_t before = p.presents().size();
           wait();
           ASSERT_GT(p.presents().size(), before);
           EXPECT_NEAR(p.presents()[before].at, entered, kEpsilon);
           EXPECT_EQ(p.presents()[before].generation, generation);
         };
         ClockPass();
         MoveCursor(3, 1);
         WriteText("Pause");
         p.TypeAt(p.Elapsed() + 0.3, "x");
         shownOnEntry([] { Pause(10); }, CurrentFrame().generation);
         PollKey();

         ClockPass();
         Tone(440, 7);
         MoveCursor(4, 1);
         WriteText("Tone");
         shownOnEntry([] { Tone(440, 7); }, CurrentFrame().generation);

         ClockPass();
         MoveCursor(5, 1);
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
