#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "auswertung/chart/chart_render.hpp"
#include "tests/support/files.hpp"

namespace rundomat::auswertung::chart {
namespace {

using testing::ReadBytes;
using testing::TemporaryFolder;

// A race as it happens: Anna left her car running during a break (one 1000-s lap), Bert
// drove evenly; both bests marked.
RaceChartData RaceWithABreak() {
  RaceChartData race{.title = "Rennen 3: Anna gegen Bert", .dateText = "24.12.2026, 19:30:05 Uhr"};
  LapSeries anna{.name = "Anna", .colour = kLane1Colour};
  const double annaLaps[] = {12.41, 12.02, 11.87, 1000.03, 12.35, 12.18, 11.95, 12.60, 12.07, 12.22};
  for (int i = 0; i < 10; ++i) anna.laps.push_back({i + 1, annaLaps[i]});
  anna.best = LapPoint{3, 11.87};
  LapSeries bert{.name = "Bert", .colour = kLane2Colour};
  const double bertLaps[] = {11.62, 11.48, 11.95, 11.51, 11.40, 11.77, 11.55, 11.45, 11.63};
  for (int i = 0; i < 9; ++i) bert.laps.push_back({i + 1, bertLaps[i]});
  bert.best = LapPoint{5, 11.40};
  race.series = {anna, bert};
  return race;
}

struct Image {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface{nullptr, cairo_surface_destroy};
  int width = 0, height = 0;

  explicit Image(const std::filesystem::path& path) {
    surface.reset(cairo_image_surface_create_from_png(path.c_str()));
    if (cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS) {
      width = cairo_image_surface_get_width(surface.get());
      height = cairo_image_surface_get_height(surface.get());
    }
  }
  Rgb At(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    std::uint32_t pixel;
    std::copy_n(data + y * stride + x * 4, 4, reinterpret_cast<unsigned char*>(&pixel));
    return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
            static_cast<std::uint8_t>(pixel)};
  }
  // Rows from `top` down that hold the colour: how many pixels, and the first and last row.
  struct Spread {
    int pixels = 0, firstRow = -1, lastRow = -1;
  };
  Spread Find(Rgb colour, int top) const {
    Spread spread;
    for (int y = top; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (At(x, y) == colour) {
          ++spread.pixels;
          if (spread.firstRow < 0) spread.firstRow = y;
          spread.lastRow = y;
        }
      }
    }
    return spread;
  }
};

TEST(RaceChart, PngHasTheSizeAskedForBothLanesColoursAndTheEvenLapsSpreadOut) {
  TemporaryFolder folder;
  RenderRaceChart(RaceWithABreak(), "rennen.png", {900, 520});
  EXPECT_EQ(ReadBytes("rennen.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  const Image image("rennen.png");
  ASSERT_EQ(image.width, 900);
  ASSERT_EQ(image.height, 520);
  // Below the heading (title, date, legend) only the plot has the lanes' colours.
  const int plotTop = image.height / 4;
  const Image::Spread anna = image.Find(kLane1Colour, plotTop);
  const Image::Spread bert = image.Find(kLane2Colour, plotTop);
  EXPECT_GT(anna.pixels, 500);
  EXPECT_GT(bert.pixels, 500);
  // Bert's laps between 11.40 and 11.95 s fill a good part of the plot's height rather
  // than a flat line at the bottom, which a scale up to the 1000-s lap would give.
  EXPECT_GT(bert.lastRow - bert.firstRow, image.height / 5);
}

// On paper: white, dark text, each lane's colour taken from the style by its
// lane, the board's colours nowhere; the second line dashed, so its colour
// covers fewer pixels than the first's solid line of laps as long.
TEST(RaceChart, PaperStyleOnWhiteWithTheSecondLineDashed) {
  TemporaryFolder folder;
  RaceChartData race = RaceWithABreak();
  race.series[0].lane = 1;
  race.series[1].lane = 2;
  // The same laps 0.6 s slower, so the lines lie apart.
  race.series[1].laps = race.series[0].laps;
  for (LapPoint& lap : race.series[1].laps) lap.seconds += 0.6;
  race.series[1].best.reset();
  race.series[0].best.reset();
  RenderRaceChart(race, "papier.png", {900, 520}, kPaperStyle);
  const Image image("papier.png");
  ASSERT_EQ(image.width, 900);
  EXPECT_EQ(image.At(2, 2), kPaperStyle.background);
  const int plotTop = image.height / 4;
  EXPECT_EQ(image.Find(kLane1Colour, 0).pixels + image.Find(kLane2Colour, 0).pixels, 0);
  const int solid = image.Find(kPaperStyle.lane1, plotTop).pixels;
  const int dashed = image.Find(kPaperStyle.lane2, plotTop).pixels;
  EXPECT_GT(dashed, 300);
  EXPECT_LT(dashed, solid * 9 / 10);
}

TEST(RaceChart, SvgAndPdfByTheirExtensionInAnyCase) {
  TemporaryFolder folder;
  RenderRaceChart(RaceWithABreak(), "rennen.svg", {1200, 700});
  RenderRaceChart(RaceWithABreak(), "rennen.PDF", {1200, 700});
  const std::string svg = ReadBytes("rennen.svg");
  EXPECT_EQ(svg.substr(0, 5), "<?xml");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("width=\"1200pt\" height=\"700pt\""), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  const std::string pdf = ReadBytes("rennen.PDF");
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 1200 700 ]"), std::string::npos);
  EXPECT_NE(pdf.rfind("%%EOF"), std::string::npos);
}

TEST(RaceChart, RefusesWhatItCannotDrawOrWrite) {
  TemporaryFolder folder;
  std::filesystem::create_directory("ordner.png");
  std::filesystem::create_directory("nur-lesen");
  std::filesystem::permissions("nur-lesen", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  struct Case {
    const char* what;
    std::filesystem::path path;
    ChartSize size;
    const char* message;
  };
  const Case cases[] = {
      {"an unknown extension", "rennen.jpg", {1200, 700}, "endet nicht auf .png, .svg oder .pdf"},
      {"no extension", "rennen", {1200, 700}, "endet nicht auf .png, .svg oder .pdf"},
      {"too small", "rennen.png", {319, 700}, "liegt nicht zwischen 320×240 und 8000×8000"},
      {"too large", "rennen.png", {1200, 8001}, "liegt nicht zwischen"},
      {"a missing folder", "fehlt/rennen.png", {1200, 700}, "fehlt/rennen.png kann nicht geschrieben werden"},
      {"a folder", "ordner.png", {1200, 700}, "ordner.png kann nicht geschrieben werden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      RenderRaceChart(RaceWithABreak(), c.path, c.size);
      ADD_FAILURE() << "no error";
    } catch (const ChartError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  if (::geteuid() != 0) {  // root writes into a read-only folder
    EXPECT_THROW(RenderRaceChart(RaceWithABreak(), "nur-lesen/rennen.svg", {1200, 700}), ChartError);
  }
  EXPECT_FALSE(std::filesystem::exists("rennen.jpg"));
}

TEST(RaceChart, ARaceWithoutLapsSaysSoWithoutAnAxis) {
  TemporaryFolder folder;
  RaceChartData race{.title = "Rennen 1: Anna gegen Bert", .dateText = "24.12.2026, 19:30:05 Uhr"};
  race.series = {LapSeries{.name = "Anna", .colour = kLane1Colour}, LapSeries{.name = "Bert", .colour = kLane2Colour}};
  RenderRaceChart(race, "leer.png", {640, 400});
  const Image image("leer.png");
  EXPECT_EQ(image.width, 640);
  // The legend names both, with their colours, though nothing is plotted.
  EXPECT_GT(image.Find(kLane1Colour, 0).pixels, 0);
  const int belowHeading = image.height / 3;
  EXPECT_EQ(image.Find(kLane1Colour, belowHeading).pixels, 0);
  // No frame, grid or scale below the heading: only the line of text that says why.
  int firstRow = -1, lastRow = -1, lit = 0;
  for (int y = belowHeading; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) == Rgb{}) continue;
      ++lit;
      if (firstRow < 0) firstRow = y;
      lastRow = y;
    }
  }
  EXPECT_GT(lit, 100);
  EXPECT_LT(lastRow - firstRow, 20);
}

// A lap that took in a double press gets a mark of its own at its point,
// and the legend says what the mark stands for; nothing else moves.
TEST(RaceChart, ALapWithADoublePressIsMarkedAndExplained) {
  TemporaryFolder folder;
  RaceChartData race = RaceWithABreak();
  RenderRaceChart(race, "ohne.png", {1200, 700});
  race.series[0].joinedLaps = {7};
  RenderRaceChart(race, "mit.png", {1200, 700});
  const Image without("ohne.png");
  const Image with("mit.png");
  const int plotTop = with.height / 4;
  int legendPixels = 0, left = with.width, right = -1, top = with.height, bottom = -1;
  for (int y = 0; y < with.height; ++y) {
    for (int x = 0; x < with.width; ++x) {
      if (with.At(x, y) == without.At(x, y)) continue;
      if (y < plotTop) {
        ++legendPixels;
        continue;
      }
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  EXPECT_GT(legendPixels, 100);
  ASSERT_GE(right, 0) << "no mark in the plot";
  EXPECT_LT(right - left, 30);
  EXPECT_LT(bottom - top, 30);
  // At lap 7 of 10: seven ninths of the way from lap 1's x to lap 10's, the
  // plot spanning most of the width.
  EXPECT_GT((left + right) / 2, with.width * 55 / 100);
  EXPECT_LT((left + right) / 2, with.width * 80 / 100);
}

TEST(RaceChart, NamesOfAnyLengthStayInsideTheChart) {
  TemporaryFolder folder;
  RaceChartData race = RaceWithABreak();
  const std::string longName = "Maximilian-Alexander von Hohenzollern-Sigmaringen ─┐│ der Zweite";
  race.title = "Rennen 3: " + longName + " gegen " + longName;
  race.series[0].name = longName + longName;
  RenderRaceChart(race, "lang.png", {640, 400});
  const Image image("lang.png");
  // The right margin of the heading stays black: the title and the legend are cut
  // with "…" instead of running off the edge.
  for (int y = 0; y < 90; ++y) {
    for (int x = image.width - 10; x < image.width; ++x) {
      const Rgb pixel = image.At(x, y);
      ASSERT_TRUE(pixel.red < 0x40 && pixel.green < 0x40 && pixel.blue < 0x40) << x << "," << y;
    }
  }
}

TEST(NameChart, BestAndMeanPerRaceWithRacesWithoutLaps) {
  TemporaryFolder folder;
  NameChartData chart{.title = "Anna: beste und mittlere Runde", .dateText = "5 Rennen vom 01.12.2026 bis 24.12.2026"};
  chart.races = {{"01.12.26", 12.1, 12.9},
                 {"01.12.26", 11.9, 12.6},
                 {"08.12.26", {}, {}},
                 {"15.12.26", 11.7, 112.4},
                 {"24.12.26", 11.6, 12.3}};
  RenderNameChart(chart, "anna.png", {800, 480});
  const Image image("anna.png");
  ASSERT_EQ(image.width, 800);
  EXPECT_GT(image.Find(kBestLapColour, image.height / 4).pixels, 100);
  EXPECT_GT(image.Find(kMeanLapColour, image.height / 4).pixels, 100);
}

}  // namespace
}  // namespace rundomat::auswertung::chart
