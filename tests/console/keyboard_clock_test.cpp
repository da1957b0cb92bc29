// The key buffer, the keyboard status byte with its letter translation and
// lights, and the clock's readings.

#include <gtest/gtest.h>

#include <string>

#include "tests/console/console_test_support.hpp"

namespace rundomat::testing {
namespace {

using KeyboardTest = ConsoleTest;

TEST_F(KeyboardTest, PollKeyGivesTheOldestKeyOrNothingAndWaitsAtMostAHundredth) {
  EXPECT_EQ(PollKey(), "");
  EXPECT_LE(platform.Elapsed(), 0.01);

  platform.TypeAt(0.5, "g");
  platform.At(0.5, InputEvent::ScanCode(0x3B));  // F1
  platform.TypeAt(0.5, "s");
  platform.Advance(1.0);
  EXPECT_EQ(PollKey(), "g");
  // The length 2 is needed because the literal starts with a zero byte. Built from the bare
  // literal, the string would be empty and the F1 key would look like no key at all.
  EXPECT_EQ(PollKey(), std::string("\0\x3B", 2));
  EXPECT_EQ(PollKey(), "s");
  EXPECT_EQ(PollKey(), "");
}

TEST_F(KeyboardTest, LettersFollowCapsLockXorShiftOfTheStatusByte) {
  struct Case {
    std::uint8_t flags;
    char typed;  // as the platform delivers it
    char polled;
  };
  // A letter comes out as a capital when an odd number of these hold: Caps Lock (0x40) on, a Shift
  // bit (0x01 or 0x02) set, a capital delivered. Both Shift bits together count once: in 0x43 with
  // 'G', lock, Shift and capital make three, so it stays 'G'.
  const Case cases[] = {
      {0x00, 'g', 'g'},
      {0x40, 'g', 'G'},
      {0x02, 'g', 'G'},
      {0x01, 'g', 'G'},
      {0x42, 'g', 'g'},
      {0x70, 'g', 'G'},
      {0x22, 'g', 'G'},
      {0x30, 'g', 'g'},
      {0x0C, 'g', 'g'},  // Num, Scroll, Ctrl, Alt: no
                         // effect
      {0x00, 'G', 'G'},
      {0x40, 'G', 'g'},
      {0x43, 'G', 'G'},  // a delivered capital counts as one more "upper"
      {0x40, '1', '1'},
      {0x02, '\x81', '\x81'},  // only a-z and A-Z turn
  };
  double t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags) + " key " + std::string(1, c.typed));
    SetKeyboardFlags(c.flags);
    // The key falls due at the end of the advance, after this row's flags are set, so it meets
    // them and not the previous row's.
    t += 0.01;
    platform.TypeAt(t, std::string(1, c.typed));
    platform.Advance(0.01);
    EXPECT_EQ(PollKey(), std::string(1, c.polled));
  }
}

TEST_F(KeyboardTest, ShiftAndLockKeysChangeTheirBitsAndTheLightsFollow) {
  SetKeyboardFlags(0x70);
  platform.At(1.0, InputEvent::Press(Modifier::LeftShift));
  platform.TypeAt(1.0, "g");
  platform.At(1.0, InputEvent::Release(Modifier::LeftShift));
  platform.At(1.0, InputEvent::Press(Modifier::CapsLock));
  platform.At(1.0, InputEvent::Release(Modifier::CapsLock));
  platform.TypeAt(1.0, "g");
  platform.At(1.0, InputEvent::Press(Modifier::NumLock));
  platform.At(1.0, InputEvent::Press(Modifier::RightShift));
  platform.Advance(2.0);
  EXPECT_EQ(PollKey(), "g");  // Shift on top of Caps Lock
  EXPECT_EQ(PollKey(), "g");  // Caps Lock now off
  // 0x70 loses 0x40 to Caps Lock and 0x20 to Num Lock, leaving 0x10. The left Shift bit went with
  // its release, and the right Shift, still held, adds 0x01.
  EXPECT_EQ(KeyboardFlags(), 0x11);

  // One record comes from setting the byte, one from Caps Lock and one from Num Lock; Shift
  // presses and releases add none. The last is stamped 2.0, when the waiting events are taken up,
  // not 1.0, when they were due.
  ASSERT_EQ(platform.lights().size(), 3u);
  EXPECT_EQ(platform.lights()[0].at, 0.0);
  EXPECT_EQ(platform.lights()[0].statusByte, 0x70);
  EXPECT_EQ(platform.lights()[1].statusByte & kLockBits, 0x30);
  EXPECT_EQ(platform.lights()[2].statusByte & kLockBits, 0x10);
  EXPECT_NEAR(platform.lights()[2].at, 2.0, 0.002);
}

TEST_F(KeyboardTest, TheLockBitsStartAsThePlatformFindsThem) {
  platform.SetLockBitsAtStart(kCapsLockBit | kScrollLockBit);
  // The lock bits are read when the console starts, so it is started again after they are set.
  StartConsole(platform, TestFont());
  EXPECT_EQ(KeyboardFlags(), kCapsLockBit | kScrollLockBit);
  platform.TypeAt(0, "g");
  EXPECT_EQ(PollKey(), "G");
}

TEST(Clock, ReadsTheLocalTimeOfDayAndTheDate) {
  struct Case {
    LocalTime at;
    float seconds;
    const char* date;
    const char* time;
  };
  // The reading in seconds keeps its hundredths, while the text rounds to the nearest second. At
  // 23:59:59.60 that carries to 24:00:00, and the date stays on the old day.
  const Case cases[] = {
      {{2024, 3, 5, 12, 0, 0, 0}, 43200.0f, "03-05-2024", "12:00:00"},
      {{2024, 3, 5, 12, 0, 1, 23}, 43201.23f, "03-05-2024", "12:00:01"},
      {{2024, 3, 5, 12, 0, 0, 49}, 43200.49f, "03-05-2024", "12:00:00"},
      {{2024, 3, 5, 12, 0, 0, 50}, 43200.5f, "03-05-2024", "12:00:01"},  // seconds are rounded
      {{2024, 3, 5, 9, 59, 59, 70}, 35999.7f, "03-05-2024", "10:00:00"},
      {{2024, 12, 31, 23, 59, 59, 60}, 86399.6f, "12-31-2024", "24:00:00"},
      {{2025, 1, 1, 0, 0, 0, 0}, 0.0f, "01-01-2025", "00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " " + c.time);
    SimulatedPlatform at(c.at);
    StartConsole(at, TestFont());
    EXPECT_EQ(ClockSeconds(), c.seconds);
    EXPECT_EQ(DateText(), c.date);
    EXPECT_EQ(TimeText(), c.time);
  }
}

}  // namespace
}  // namespace rundomat::testing
