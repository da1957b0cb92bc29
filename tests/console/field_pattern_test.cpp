// Field patterns, to the last character.

#include <gtest/gtest.h>

#include <cmath>

#include "console/field_pattern.hpp"
#include "platform/cp437.hpp"

namespace rundomat {
namespace {

std::string Render(std::string_view pattern, std::initializer_list<float> values) {
  auto text = RenderPattern(pattern, std::span<const float>(values.begin(), values.size()));
  return text ? *text : "<failure>";
}

struct Case {
  std::string_view pattern;
  float value;
  std::string_view written;
};

TEST(FieldPattern, RendersTheValueIntoTheField) {
  const Case cases[] = {
      {"#####.###", 12.3456f, "   12.346"},
      {"#####.###", 0.0f, "    0.000"},
      {"#####.###", 0.0625f, "    0.063"},  // ties go away from zero
      {"#####.###", -12.5f, "  -12.500"},
      {"#####.###", -0.0004f, "   -0.000"},
      {"#####.###", 100000.0f, "%100000.000"},
      {"#####.###", 99999.9996f, "%100000.000"},  // the carry adds a digit
      {"#####.###", 12.5f, "   12.500"},
      {"      ###", 5.0f, "        5"},
      {"      ###", -1.0f, "       -1"},
      {"      ###", 2.5f, "        3"},
      {"      ###", -100.0f, "      %-100"},
      {"      ###", 1000.0f, "      %1000"},
      {"###", 2.5f, "  3"},
      {"###", -2.5f, " -3"},
      {"###", 1e7f, "% 10E+06"},
      {"###", -1e8f, "%-10E+07"},
      {"##.##", 1234567.0f, "% 1.23E+06"},
      {"#.#", 0.25f, "0.3"},
      {"#.#", -0.25f, "-.3"},  // no room for the 0 before the point
      {"###.###", 999.9996f, "%1000.000"},
      {"######.###", 40.25f, "    40.250"},
      {"#####.###", 0.1f, "    0.100"},     // 0.100000001490116 to 16 digits
      {"#####.###", 1.0005f, "    1.000"},  // 1.000499963760376 rounds down
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Render(c.pattern, {c.value}), c.written) << c.pattern << " with " << c.value;
  }
}

TEST(FieldPattern, CopiesTheLiteralTextAroundEachField) {
  EXPECT_EQ(Render("│beste Rundenzeit: ###.###     │"_cp, {1000.0f}),
            std::string("│beste Rundenzeit: %1000.000     │"_cp));
  EXPECT_EQ(Render("│###    ######.###   ######.###│"_cp, {3.0f, 12.5f, 40.25f}),
            std::string("│  3        12.500       40.250│"_cp));
  // After the last value the literal text runs to the next field only.
  EXPECT_EQ(Render("a##b##c", {1.0f}), "a 1b");
  // More values than fields start the pattern again.
  EXPECT_EQ(Render("<##>", {1.0f, 2.0f}), "< 1>< 2>");
  // A point not followed by "#" is literal.
  EXPECT_EQ(Render("##.x", {7.0f}), " 7.x");
}

TEST(FieldPattern, RefusesPatternsWithoutAFieldOrWithTooWideAField) {
  EXPECT_FALSE(RenderPattern("no field here", {}));
  EXPECT_FALSE(RenderPattern(std::string(25, '#'), {}));
  EXPECT_FALSE(RenderPattern("############.############", {}));  // 25 with the point
  EXPECT_TRUE(RenderPattern(std::string(24, '#'), {}));
}

TEST(FieldPattern, WritesNonFiniteValuesAsOverflow) {
  EXPECT_EQ(Render("###", {INFINITY}), "%INF");
  EXPECT_EQ(Render("###", {-INFINITY}), "%-INF");
  EXPECT_EQ(Render("###", {NAN}), "%NAN");
}

TEST(FieldPattern, WritesTheLargestFloatInExponentForm) {
  EXPECT_EQ(Render("#####.###", {3.4028235e38f}), "% 3402.823E+35");
  EXPECT_EQ(Render("#", {3.4028235e38f}), "% 3E+38");
}

}  // namespace
}  // namespace rundomat
