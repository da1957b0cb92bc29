#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a chart shows, as plain data: texts in UTF-8, times in seconds. Whoever reads the
// lap logs fills these; the chart knows nothing of the logs.
namespace rundomat::auswertung::chart {

struct Rgb {
  std::uint8_t red, green, blue;
  bool operator==(const Rgb&) const = default;
};

// Colours of the race board's 16-colour palette, so a chart looks like the board: white
// text on black, the lanes light cyan and yellow, as bright as the board's text.
inline constexpr Rgb kChartBackground{0x00, 0x00, 0x00};
inline constexpr Rgb kChartText{0xFF, 0xFF, 0xFF};
inline constexpr Rgb kChartAxis{0xAA, 0xAA, 0xAA};
inline constexpr Rgb kChartGrid{0x55, 0x55, 0x55};
inline constexpr Rgb kLane1Colour{0x55, 0xFF, 0xFF};
inline constexpr Rgb kLane2Colour{0xFF, 0xFF, 0x55};
inline constexpr Rgb kBestLapColour{0x55, 0xFF, 0x55};
inline constexpr Rgb kMeanLapColour{0xFF, 0x55, 0xFF};

struct LapPoint {
  int lap = 0;
  double seconds = 0;
};

struct LapSeries {
  std::string name{};
  Rgb colour{};
  std::vector<LapPoint> laps{};
  std::optional<LapPoint> best{};  // marked with a ring and named in the legend
};

// Lap time over lap number, one line per participant.
struct RaceChartData {
  std::string title{};
  std::string dateText{};
  std::vector<LapSeries> series{};
};

// One race of a participant; a race in which the participant drove no lap has no values.
struct RaceResult {
  std::string label{};  // under the race's tick, e.g. its number; "\n" begins a second line
  std::optional<double> best{};
  std::optional<double> mean{};
};

// Best and mean lap per race, races in the order given.
struct NameChartData {
  std::string title{};
  std::string dateText{};
  std::vector<RaceResult> races{};
};

}  // namespace rundomat::auswertung::chart
