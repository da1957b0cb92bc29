#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include <cairo.h>

#include "auswertung/chart/chart_data.hpp"

namespace rundomat::auswertung::chart {

enum class ChartFormat { kPng, kSvg, kPdf };

// By the file's extension, in any letter case: .png, .svg, .pdf.
std::optional<ChartFormat> ChartFormatOf(const std::filesystem::path& path);

// Pixels for a PNG, points (1/72 inch) for SVG and PDF.
struct ChartSize {
  int width = 1200;
  int height = 700;
};
inline constexpr int kMinChartWidth = 320;
inline constexpr int kMinChartHeight = 240;
inline constexpr int kMaxChartSide = 8000;

// A chart that cannot be drawn or written; the text is German and names the file.
class ChartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Write the chart to `path` in the format of its extension. The size must lie within
// the limits above and the extension be one of the three; throws ChartError otherwise
// and when the file or the font cannot be opened or written.
void RenderRaceChart(const RaceChartData& data, const std::filesystem::path& path, ChartSize size,
                     const ChartStyle& style = kBoardStyle);
void RenderNameChart(const NameChartData& data, const std::filesystem::path& path, ChartSize size,
                     const ChartStyle& style = kBoardStyle);

// The race chart drawn onto a context that the caller owns (a page of a
// report), from its current origin; or as the text of an SVG document.
void DrawRaceChart(cairo_t* context, const RaceChartData& data, ChartSize size, const ChartStyle& style);
std::string RaceChartSvg(const RaceChartData& data, ChartSize size, const ChartStyle& style);

}  // namespace rundomat::auswertung::chart
