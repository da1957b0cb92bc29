#include "sensor/signal_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sensor/sensor_line.hpp"

namespace rundomat::sensor {
namespace {

constexpr std::int64_t kMs = 1000;

// One signal of a case: its lane, its arrival on the bridge's clock, the
// device's extended stamp where the line had one, and the verdict expected:
// "L" a lap, "H" within the hold-off, "M" muted, "M!" muting, "L+" a lap
// that frees the lane.
struct Step {
  int lane;
  std::int64_t hostMs;
  std::optional<std::int64_t> deviceMs;
  std::string expected;
};

std::string Word(const Verdict& v) {
  switch (v.outcome) {
    case Outcome::Lap: return v.freedNow ? "L+" : "L";
    case Outcome::HoldOff: return v.freedNow ? "H+" : "H";
    case Outcome::Muted: return v.mutedNow ? "M!" : "M";
  }
  return "?";
}

struct RulesCase {
  std::string name;
  std::int64_t holdOffMs;
  std::vector<Step> steps;
};

std::vector<Step> Burst(int lane, std::int64_t fromMs, std::int64_t gapMs, int count, const std::string& each) {
  std::vector<Step> steps;
  for (int i = 0; i < count; ++i) steps.push_back({lane, fromMs + i * gapMs, std::nullopt, each});
  return steps;
}

std::vector<Step> Joined(std::vector<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class SignalRulesTable : public testing::TestWithParam<RulesCase> {};

TEST_P(SignalRulesTable, GivesEachSignalItsVerdict) {
  const RulesCase& c = GetParam();
  SignalRules rules({c.holdOffMs * kMs, 20, 2000 * kMs});
  std::vector<std::string> got;
  std::vector<std::string> expected;
  for (const Step& s : c.steps) {
    Moment m{s.hostMs * kMs, std::nullopt};
    if (s.deviceMs) m.deviceMicros = *s.deviceMs * kMs;
    got.push_back(std::to_string(s.lane) + "@" + std::to_string(s.hostMs) + ":" + Word(rules.Judge(s.lane, m)));
    expected.push_back(std::to_string(s.lane) + "@" + std::to_string(s.hostMs) + ":" + s.expected);
  }
  EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalRulesTable,
                         testing::Values(
                             // Contact bounce and a second axle inside the hold-off; it runs from
                             // the last counted crossing, so a bounce does not stretch it.
                             RulesCase{"HoldOffFromTheLastLap",
                                       1000,
                                       {{1, 5000, {}, "L"},
                                        {1, 5003, {}, "H"},
                                        {1, 5150, {}, "H"},
                                        {1, 5999, {}, "H"},
                                        {1, 6000, {}, "L"},
                                        {1, 6900, {}, "H"},
                                        {1, 7500, {}, "L"}}},
                             // Each lane has its own hold-off: both within a millisecond count.
                             RulesCase{"LanesApart",
                                       1000,
                                       {{1, 5000, {}, "L"},
                                        {2, 5000, {}, "L"},
                                        {2, 5001, {}, "H"},
                                        {1, 5400, {}, "H"},
                                        {2, 6000, {}, "L"},
                                        {1, 6000, {}, "L"}}},
                             RulesCase{"NoHoldOff", 0, {{1, 100, {}, "L"}, {1, 100, {}, "L"}, {1, 101, {}, "L"}}},
                             // The device's stamps decide where both signals have one: the host
                             // saw these 1.4 s apart, the device 0.9 s (the USB line held the
                             // first back), and the other way round.
                             RulesCase{"DeviceStampsDecide",
                                       1000,
                                       {{1, 1000, 70000, "L"},
                                        {1, 2400, 70900, "H"},
                                        {1, 2500, 71000, "L"},
                                        {1, 2600, 72100, "L"},
                                        // Without a stamp the bridge's clock: 0.5 s after 2.6 s.
                                        {1, 3100, {}, "H"}}},
                             // 21 signals within one second mute the lane, once; 20 do not. The
                             // other lane counts meanwhile.
                             RulesCase{"TwentyASecondStillCount", 0, Burst(1, 0, 50, 21, "L")},
                             RulesCase{"StuckLaneMutedAndFreed", 1000,
                                       Joined({{{1, 0, {}, "L"}},
                                               Burst(1, 10, 10, 19, "H"),
                                               {{1, 200, {}, "M!"},
                                                {2, 300, {}, "L"},
                                                {1, 1500, {}, "M"},
                                                {2, 1600, {}, "L"},
                                                // 2 s after the last signal, not after the first.
                                                {1, 3499, {}, "M"},
                                                {1, 5499, {}, "L+"},
                                                {1, 5600, {}, "H"}}})},
                             // After the lane is freed, the count per second starts afresh.
                             RulesCase{"FreedLaneCountsAfresh", 0,
                                       Joined({Burst(1, 0, 10, 20, "L"),
                                               {{1, 200, {}, "M!"}, {1, 2200, {}, "L+"}},
                                               Burst(1, 2210, 10, 19, "L"),
                                               {{1, 2400, {}, "M!"}}})}),
                         [](const testing::TestParamInfo<RulesCase>& param) { return param.param.name; });

TEST(SignalRules, TellsTheTimeSinceTheLanesLastLap) {
  SignalRules rules({1000 * kMs, 20, 2000 * kMs});
  EXPECT_EQ(rules.Judge(1, {100 * kMs, {}}).sinceLastLapMicros, std::nullopt);
  EXPECT_EQ(rules.Judge(1, {150 * kMs, {}}).sinceLastLapMicros, 50 * kMs);
  EXPECT_EQ(rules.Judge(1, {1350 * kMs, {}}).sinceLastLapMicros, 1250 * kMs);
  EXPECT_EQ(rules.Judge(1, {1400 * kMs, {}}).sinceLastLapMicros, 50 * kMs);
}

TEST(DeviceClock, PlacesEachStampNearestTheOneBefore) {
  const std::int64_t range = std::int64_t{1} << 32;
  struct Case {
    std::string name;
    std::vector<std::uint32_t> stamps;
    std::vector<std::int64_t> expected;
  };
  const std::vector<Case> cases = {
      {"wraps",
       {4294000000u, 4294967295u, 500000u, 500000u, 2147983647u, 3u},
       {4294000000, 4294967295, range + 500000, range + 500000, range + 2147983647, 2 * range + 3}},
      // Lane 2 crossed 0.5 ms before lane 1 but its line came after: a step
      // back, not 71.6 minutes on.
      {"late line", {5000000u, 4999500u, 5200000u}, {5000000, 4999500, 5200000}},
      // The same around the wrap, both ways.
      {"late line across the wrap",
       {4294967000u, 100u, 4294967200u, 300u},
       {4294967000, range + 100, 4294967200, range + 300}},
  };
  for (const Case& c : cases) {
    DeviceClock clock;
    std::vector<std::int64_t> got;
    for (const std::uint32_t stamp : c.stamps) got.push_back(clock.Extend(stamp));
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// The device's stamps through its clock into the rules, as the bridge has them.
TEST(DeviceClock, SpacesTheHoldOffOnTheDevicesTime) {
  struct Signal {
    int lane;
    std::uint32_t stamp;
    Outcome expected;
  };
  const std::vector<std::pair<std::string, std::vector<Signal>>> cases = {
      {"across the wrap", {{2, 4294767295u, Outcome::Lap}, {2, 100000u, Outcome::HoldOff}, {2, 900000u, Outcome::Lap}}},
      {"lane 2 a little earlier, its line after lane 1's",
       {{1, 5000000u, Outcome::Lap},
        {2, 4999500u, Outcome::Lap},
        {1, 5200000u, Outcome::HoldOff},
        {2, 5999600u, Outcome::Lap},
        {1, 6000000u, Outcome::Lap}}},
  };
  for (const auto& [name, signals] : cases) {
    DeviceClock clock;
    SignalRules rules({1000 * kMs, 20, 2000 * kMs});
    std::int64_t hostMs = 0;
    for (const Signal& s : signals) {
      EXPECT_EQ(rules.Judge(s.lane, {hostMs * kMs, clock.Extend(s.stamp)}).outcome, s.expected)
          << name << ", stamp " << s.stamp;
      hostMs += 300;
    }
  }
}

TEST(SensorLine, ReadsLaneAndStamp) {
  struct Case {
    std::string line;
    std::optional<SensorLine> expected;
  };
  const std::vector<Case> cases = {
      {"1", SensorLine{1, std::nullopt}},
      {"2", SensorLine{2, std::nullopt}},
      {"1 48213377", SensorLine{1, 48213377u}},
      {"2\t0", SensorLine{2, 0u}},
      {" 2  4294967295 ", SensorLine{2, 4294967295u}},
      {"1 4294967296", std::nullopt},  // more than 32 bits
      {"3", std::nullopt},
      {"12", std::nullopt},
      {"1x", std::nullopt},
      {"1 -5", std::nullopt},
      {"1 +5", std::nullopt},
      {"1 5 6", std::nullopt},
      {"", std::nullopt},
      {"READY", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSensorLine(c.line), c.expected) << '"' << c.line << '"';
}

TEST(LineSplitter, EndsLinesAtLfAndCrLfWhateverThePieces) {
  LineSplitter splitter;
  std::vector<std::string> lines;
  const auto keep = [&](std::string_view l, bool overlong) { lines.push_back(std::string(l) + (overlong ? "+" : "")); };
  const std::string longest(LineSplitter::kLongestKept, 'x');
  const std::vector<std::string> pieces = {"1\r", "\n2 12", "34\n\n", "1\r\n" + std::string(200, 'x') + "\n2\n",
                                           // Its start is a lane; the whole is no line of the protocol.
                                           "1" + std::string(90, ' ') + "junk\r\n", longest + "\n"};
  for (const std::string& piece : pieces) {
    splitter.Feed(piece, keep);
  }
  splitter.Feed("1", keep);
  splitter.Drop();  // the device went away in the middle of a line
  splitter.Feed("2\n", keep);
  const std::vector<std::string> expected = {
      "1",     "2 1234", "", "1", longest + "+", "2", "1" + std::string(LineSplitter::kLongestKept - 1, ' ') + "+",
      longest, "2"};
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace rundomat::sensor
