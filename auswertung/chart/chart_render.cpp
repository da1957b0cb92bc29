/*
 * Turns the data of a race chart or a name chart into one common PlotContent and has DrawPlot draw
 * it. Legends, colours and marks are settled here, so the plotting code needs no knowledge of
 * lanes or races. File output goes through Render, which checks the extension and the size before
 * a canvas opens the file. A race chart can also go onto a caller's context, and its SVG text is
 * made the same way, over a surface that writes into a string.
 */
#include "auswertung/chart/chart_render.hpp"

#include <cairo-svg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "auswertung/chart/chart_canvas.hpp"
#include "auswertung/chart/plot.hpp"
#include "auswertung/number_text.hpp"

namespace rundomat::auswertung::chart {
namespace {

// Stands for a race without laps: the plot breaks its line there and leaves the value out of the
// axis range.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// Both limits are inclusive: 320×240 and 8000×8000 pass, 319×240 throws.
void CheckSize(ChartSize size) {
  if (size.width < kMinChartWidth || size.height < kMinChartHeight || size.width > kMaxChartSide ||
      size.height > kMaxChartSide) {
    throw ChartError("Die Größe " + std::to_string(size.width) + "×" + std::to_string(size.height) +
                     " liegt nicht zwischen " + std::to_string(kMinChartWidth) + "×" + std::to_string(kMinChartHeight) +
                     " und " + std::to_string(kMaxChartSide) + "×" + std::to_string(kMaxChartSide));
  }
}

void Render(const PlotContent& content, const std::filesystem::path& path, ChartSize size, const ChartStyle& style) {
  const std::optional<ChartFormat> format = ChartFormatOf(path);
  if (!format) {
    throw ChartError("Die Datei " + path.string() + " endet nicht auf .png, .svg oder .pdf");
  }
  CheckSize(size);
  // The constructor already opens the output, so the checks stand before it. If drawing throws,
  // Finish is not reached and nothing is committed.
  ChartCanvas canvas(path, *format, size);
  DrawPlot(canvas, content, size, style);
  canvas.Finish();
}

// Both charts show lap times.
PlotContent Heading(const std::string& title, const std::string& dateText) {
  PlotContent content;
  content.title = title;
  content.dateText = dateText;
  content.yTitle = "Rundenzeit (s)";
  content.unit = "s";
  return content;
}

std::string LegendOf(const LapSeries& series) {
  if (!series.best) {
    return series.name + ": keine Runde";
  }
  return series.name + ": beste Runde " + GermanNumber(series.best->seconds, 2) + " s (Runde " +
         std::to_string(series.best->lap) + ")";
}

// `lastX` grows to the highest lap number of all lanes, so they share one axis: lanes of 9 and 12
// laps give 12.
PlotContent RaceContent(const RaceChartData& data, const ChartStyle& style) {
  PlotContent content = Heading(data.title, data.dateText);
  content.xTitle = "Runde";
  content.emptyText = "Keine Runden in diesem Rennen";
  for (const LapSeries& lane : data.series) {
    PlotSeries series;
    series.legend = LegendOf(lane);
    series.colour = lane.lane == 1 ? style.lane1 : lane.lane == 2 ? style.lane2 : lane.colour;
    series.second = lane.lane == 2;
    for (const LapPoint& lap : lane.laps) {
      series.points.push_back({static_cast<double>(lap.lap), lap.seconds});
      content.lastX = std::max(content.lastX, lap.lap);
    }
    if (lane.best) {
      series.mark = PlotPoint{static_cast<double>(lane.best->lap), lane.best->seconds};
      content.markLegend = "beste Runde";  // only where a ring is drawn
    }
    // Runs over the laps, not over `joinedLaps`: that gives the time for the diamond, and a joined
    // number without a lap draws nothing.
    for (const LapPoint& lap : lane.laps) {
      if (std::find(lane.joinedLaps.begin(), lane.joinedLaps.end(), lap.lap) == lane.joinedLaps.end()) continue;
      series.joined.push_back({static_cast<double>(lap.lap), lap.seconds});
      content.joinedLegend = "mit Doppeldruck";
    }
    content.series.push_back(std::move(series));
  }
  return content;
}

// The bytes come in pieces without a closing zero, so `length` alone says how much to append.
cairo_status_t AppendTo(void* text, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(text)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Only the last extension counts: "a.pdf.PNG" is a PNG, and a name without one gives nullopt.
std::optional<ChartFormat> ChartFormatOf(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".png") {
    return ChartFormat::kPng;
  }
  if (extension == ".svg") {
    return ChartFormat::kSvg;
  }
  if (extension == ".pdf") {
    return ChartFormat::kPdf;
  }
  return std::nullopt;
}

void RenderRaceChart(const RaceChartData& data, const std::filesystem::path& path, ChartSize size,
                     const ChartStyle& style) {
  Render(RaceContent(data, style), path, size, style);
}

void DrawRaceChart(cairo_t* context, const RaceChartData& data, ChartSize size, const ChartStyle& style) {
  // Checked before the save, so a size that throws leaves the caller's context as it was.
  CheckSize(size);
  cairo_save(context);
  // The plot paints its background over the whole clip; without this one it would cover the rest
  // of the page.
  cairo_rectangle(context, 0, 0, size.width, size.height);
  cairo_clip(context);
  ChartCanvas canvas(context);
  DrawPlot(canvas, RaceContent(data, style), size, style);
  cairo_restore(context);
}

std::string RaceChartSvg(const RaceChartData& data, ChartSize size, const ChartStyle& style) {
  std::string text;
  cairo_surface_t* surface = cairo_svg_surface_create_for_stream(&AppendTo, &text, size.width, size.height);
  cairo_t* context = cairo_create(surface);
  DrawRaceChart(context, data, size, style);
  // Read before the context is destroyed, but thrown only after the cleanup.
  const cairo_status_t status = cairo_status(context);
  cairo_destroy(context);
  // Finishing writes the end of the document into `text`, so it must come before the return.
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw ChartError(std::string("Das Diagramm kann nicht gezeichnet werden: ") + cairo_status_to_string(status));
  }
  return text;
}

void RenderNameChart(const NameChartData& data, const std::filesystem::path& path, ChartSize size,
                     const ChartStyle& style) {
  PlotContent content = Heading(data.title, data.dateText);
  content.xTitle = "Rennen";
  content.emptyText = "Keine Runden unter diesem Namen";
  PlotSeries best;
  best.legend = "beste Runde";
  best.colour = style.best;
  PlotSeries mean;
  mean.legend = "mittlere Runde";
  mean.colour = style.mean;
  mean.second = true;
  for (std::size_t i = 0; i < data.races.size(); ++i) {
    const RaceResult& race = data.races[i];
    // Positions count from 1, as laps do. Every race adds one label and one point to each series,
    // even without values, so label `i` stays under position `i + 1`.
    const double x = static_cast<double>(i + 1);
    content.xLabels.push_back(race.label);
    best.points.push_back({x, race.best.value_or(kNoValue)});
    mean.points.push_back({x, race.mean.value_or(kNoValue)});
  }
  content.series = {std::move(best), std::move(mean)};
  Render(content, path, size, style);
}

}  // namespace rundomat::auswertung::chart
