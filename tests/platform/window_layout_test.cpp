#include <gtest/gtest.h>

#include "platform/window/window_layout.hpp"

namespace rundomat {
namespace {

TEST(FitPicture, KeepsTheAspectWithWholeScalesWhereTheyFitAndCentres) {
  struct Case {
    int outputWidth, outputHeight, sourceWidth, sourceHeight;
    Placement expected;
  };
  const Case cases[] = {
      {640, 480, 640, 480, {0, 0, 640, 480}},
      {1400, 1000, 640, 480, {60, 20, 1280, 960}},
      {1920, 1080, 640, 480, {320, 60, 1280, 960}},  // 2.25 would fit; 2 keeps pixels equal
      {1279, 959, 640, 480, {319, 239, 640, 480}},
      {640, 480, 640, 400, {0, 40, 640, 400}},  // the text screen
      {1920, 1200, 640, 400, {0, 0, 1920, 1200}},
      // Smaller than the picture: shrunk, still in its aspect.
      {500, 400, 640, 480, {0, 12, 500, 375}},
      {1000, 300, 640, 480, {300, 0, 400, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outputWidth << "x" << c.outputHeight << " for " << c.sourceWidth << "x"
                                    << c.sourceHeight);
    EXPECT_EQ(FitPicture(c.outputWidth, c.outputHeight, c.sourceWidth, c.sourceHeight), c.expected);
  }
}

TEST(PlacedSpan, NamesTheOutputPixelsOfAPartSoThatPartsTileTheWhole) {
  struct Case {
    int sourceFrom, sourceTo, sourceSize, offset, placed;
    Span expected;
  };
  const Case cases[] = {
      {0, 640, 640, 0, 640, {0, 640}},     {8, 16, 640, 0, 1280, {16, 32}},  // scale 2: a cell is 16 pixels wide
      {16, 32, 480, 60, 960, {92, 124}},                                     // scale 2 below a black bar of 60
      {0, 16, 400, 40, 400, {40, 56}},                                       // the text screen in a 640x480 window
      {0, 8, 640, 0, 500, {0, 7}},    // shrunk: pixel 6 shows source 7.68, pixel 7 source 8.96
      {8, 16, 640, 0, 500, {7, 13}},  // ... so the next cell takes up at 7
      {632, 640, 640, 0, 500, {494, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.sourceFrom << ", " << c.sourceTo << ") of " << c.sourceSize
                                    << " placed at " << c.offset << " in " << c.placed);
    EXPECT_EQ(PlacedSpan(c.sourceFrom, c.sourceTo, c.sourceSize, c.offset, c.placed), c.expected);
  }
}

}  // namespace
}  // namespace rundomat
