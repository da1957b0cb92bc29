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

// How a chart looks: the board's colours on black for the screen, or dark ink
// on white paper, where a print in black and white must keep the two lines
// apart too: there the second is dashed with square dots.
struct ChartStyle {
  Rgb background, text, axis, grid;
  Rgb lane1, lane2, best, mean;
  bool patterns;  // the second line dashed with square dots
};
inline constexpr ChartStyle kBoardStyle{kChartBackground, kChartText,     kChartAxis,     kChartGrid, kLane1Colour,
                                        kLane2Colour,     kBestLapColour, kMeanLapColour, false};
inline constexpr ChartStyle kPaperStyle{{0xFF, 0xFF, 0xFF}, {0x11, 0x11, 0x11}, {0x55, 0x55, 0x55},
                                        {0xD0, 0xD0, 0xD0}, {0x00, 0x4E, 0xA8}, {0xC8, 0x4B, 0x00},
                                        {0x1B, 0x7A, 0x36}, {0x9C, 0x27, 0x7A}, true};

struct LapPoint {
  int lap = 0;
  double seconds = 0;
};

struct LapSeries {
  std::string name{};
  Rgb colour{};
  std::vector<LapPoint> laps{};
  std::optional<LapPoint> best{};  // marked with a ring and named in the legend
  std::vector<int> joinedLaps{};   // laps that took in a double press's time: each marked
  int lane = 0;                    // 1 or 2: the style's colour and line for that lane replace `colour`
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
