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
    SCOPED_TRACE(testing::Message() << c.outputWidth << "x" << c.outputHeight << " for "
                                    << c.sourceWidth << "x" << c.sourceHeight);
    EXPECT_EQ(FitPicture(c.outputWidth, c.outputHeight, c.sourceWidth, c.sourceHeight), c.expected);
  }
}

}  // namespace
}  // namespace rundomat
