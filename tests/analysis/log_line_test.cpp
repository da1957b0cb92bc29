// Every kind of lap log line, recognised from its bytes, with the fields of
// the lines that have them, read back as the field pattern wrote them.

#include "analysis/log_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "console/field_pattern.hpp"
#include "log_fixtures.hpp"

namespace rundomat::analysis {
namespace {

using testing::Cp437;

// One line of the log and what ClassifyLine should make of it. The number of values must equal the
// number of fields the kind has, so kinds without number fields leave the list empty.
struct LineCase {
  std::string utf8;
  LineKind kind;
  std::vector<double> values;  // the fields; for a title nothing
  bool overflow = false;       // of the first field that has one
  bool rounded = false;
};

TEST(LogLine, EveryKindOfLine) {
  // A leading % marks a number too wide for its field. In the exponent form the digits are scaled
  // back: 10E+06 is 10 * 10^6 = 1e7, and 12345.679E+05 is 1234567900. A % before a number that
  // would have fitted, as in "% 3", makes the line unknown. Dates have the month first, so
  // 13-05-2024 fails on its month.
  const LineCase cases[] = {
      {testing::TitleLine("Anna"), LineKind::kTitle, {}},
      {testing::TitleLine(""), LineKind::kTitle, {}},
      {testing::DateLine("03-05-2024", "12:00:00"), LineKind::kDate, {}},
      {std::string(testing::kHeadings), LineKind::kHeadings, {}},
      {std::string(testing::kRule), LineKind::kRule, {}},
      {std::string(testing::kBottom), LineKind::kBottom, {}},
      {"│  3        12.500       40.250│", LineKind::kLapRow, {3, 12.5, 40.25}},
      {"│  1         0.063        0.063│", LineKind::kLapRow, {1, 0.063, 0.063}},
      {"│  7       -86.390      -10.110│", LineKind::kLapRow, {7, -86.39, -10.11}},
      {"│%1000         1.000     1500.000│", LineKind::kLapRow, {1000, 1, 1500}, true},
      {"│  2    %1234567.500   %1234999.000│", LineKind::kLapRow, {2, 1234567.5, 1234999}},
      {"│% 10E+06         1.000   %1000000.000│", LineKind::kLapRow, {1e7, 1, 1e6}, true, true},
      {"│%-10E+06         1.000        1.000│", LineKind::kLapRow, {-1e7, 1, 1}, true, true},
      {"│  1    % 12345.679E+05        1.000│", LineKind::kLapRow, {1, 1234567900, 1}},
      {"│beste Rundenzeit:  11.910     │", LineKind::kBest, {11.91}},
      {"│beste Rundenzeit: %1000.000     │", LineKind::kBest, {1000}, true},
      {"│mittlere Rundenzeit:   0.000  │", LineKind::kMean, {0}},
      {"│mittlere Rundenzeit: %1234.500  │", LineKind::kMean, {1234.5}, true},
      // Not lines of a table: cut off, a field too narrow, another border,
      // a field with the wrong number of decimals, a date that does not exist.
      {"│  3        12.500       40.2", LineKind::kUnknown, {}},
      {"│  3       12.500       40.250│", LineKind::kUnknown, {}},
      {"│  3        12.500       40.250|", LineKind::kUnknown, {}},
      {"│  3        12.50        40.250│", LineKind::kUnknown, {}},
      {"│  3        1x.500       40.250│", LineKind::kUnknown, {}},
      {"│% 3        12.500       40.250│", LineKind::kUnknown, {}},
      {testing::DateLine("13-05-2024", "12:00:00"), LineKind::kUnknown, {}},
      {testing::DateLine("02-30-2024", "12:00:00"), LineKind::kUnknown, {}},
      {testing::DateLine("03-05-2024", "24:00:01"), LineKind::kUnknown, {}},
      {"┌─Rundomatika⌐─Anna────────┐", LineKind::kUnknown, {}},
      {"", LineKind::kUnknown, {}},
      {"Hallo", LineKind::kUnknown, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    const std::string bytes = Cp437(c.utf8);
    const LogLine line = ClassifyLine(bytes);
    ASSERT_EQ(line.kind, c.kind);
    std::vector<LogNumber> fields;
    if (c.kind == LineKind::kLapRow) fields = {line.row.lap, line.row.lapTime, line.row.split};
    if (c.kind == LineKind::kBest || c.kind == LineKind::kMean) fields = {line.value};
    ASSERT_EQ(fields.size(), c.values.size());
    for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_DOUBLE_EQ(fields[i].value, c.values[i]) << i;
    // The flags are compared for the first field alone. The row with %1234567.500 therefore
    // expects no overflow: its lap number 2 fits, and the flag of the lap time is not looked at.
    if (!fields.empty()) {
      EXPECT_EQ(fields[0].overflow, c.overflow);
      EXPECT_EQ(fields[0].rounded, c.rounded);
    }
  }
}

TEST(LogLine, NamesMayHoldAnyByteOfTheTable) {
  // Some names repeat the title's own opening or closing characters. The name must be what lies
  // between the fixed opening at the start of the line and the fixed closing at its very end;
  // stopping at the first closing found would cut "─────────┐" down to nothing.
  for (const std::string name : {"─┐ │", "Anna Lena", "┌─Rundomatika⌐─", "─────────┐", " ", "äöüß"}) {
    const std::string bytes = Cp437(testing::TitleLine(name));
    const LogLine line = ClassifyLine(bytes);
    ASSERT_EQ(line.kind, LineKind::kTitle) << name;
    EXPECT_EQ(std::string(line.name), Cp437(name));
  }
  // Among these are LF, CR and Ctrl-Z, which have a meaning elsewhere in a log but are ordinary
  // bytes inside a name.
  const std::string controlBytes("\x01\x0A\x0D\x1A\x1B\xFF", 6);
  const std::string title = Cp437("┌─Rundomatika⌐─") + controlBytes + Cp437("─────────┐");
  EXPECT_EQ(std::string(ClassifyLine(title).name), controlBytes);
}

TEST(LogLine, DateLineIsLocalTimeAndTwentyFourIsTheNextMidnight) {
  const auto at = [](std::string_view date, std::string_view time) {
    return ClassifyLine(Cp437(testing::DateLine(date, time))).setUp.IsoText();
  };
  EXPECT_EQ(at("03-05-2024", "12:34:56"), "2024-03-05T12:34:56");
  // 24:00:00 moves on to the next day and carries into the month and the year. The two February
  // dates show that leap years count: the 28th is followed by March 1 in 2023 and by the 29th in
  // 2024. Anything later than 24:00:00 makes the line unknown, as the table of cases above shows.
  EXPECT_EQ(at("12-31-2024", "24:00:00"), "2025-01-01T00:00:00");
  EXPECT_EQ(at("02-28-2023", "24:00:00"), "2023-03-01T00:00:00");
  EXPECT_EQ(at("02-28-2024", "24:00:00"), "2024-02-29T00:00:00");
}

// Whatever single-precision value the race program renders into a lap row,
// the reader gets it back to within the field's last digit, and says so
// when the exponent form dropped digits.
TEST(LogLine, RenderedRowsReadBack) {
  // The fixed seed gives the same sequence of random numbers on every run, so a failing row comes
  // up again.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> exponent(-4, 13);
  std::uniform_int_distribution<int> coin(0, 1);
  for (int i = 0; i < 20000; ++i) {
    // Rounded to a whole number because the lap field has no decimals. The smaller exponent keeps
    // the number below about 10^9, which still goes far beyond three places and so brings out both
    // the % and the exponent form.
    const float laps = std::round(std::pow(10.0f, exponent(random) / 1.5f)) * (coin(random) ? 1.0f : -1.0f);
    // Sizes run from 0.0001, which the field shows as zero, up to 10^13, which needs the exponent
    // form.
    const float time = std::pow(10.0f, exponent(random)) * (coin(random) ? 1.0f : -1.0f);
    const float split = std::pow(10.0f, exponent(random));
    const float values[] = {laps, time, split};
    const auto text = RenderPattern(Cp437("│###    ######.###   ######.###│"), values);
    ASSERT_TRUE(text);
    SCOPED_TRACE(*text);
    const LogLine line = ClassifyLine(*text);
    ASSERT_EQ(line.kind, LineKind::kLapRow);
    const LogNumber read[] = {line.row.lap, line.row.lapTime, line.row.split};
    for (int k = 0; k < 3; ++k) {
      const int integerPlaces = k == 0 ? 3 : 6;
      const int decimals = k == 0 ? 0 : 3;
      // Renders the one field again by itself, with the same places and decimals as in the
      // pattern, to learn from its text which form the row used.
      const std::string field = RenderField(values[k], integerPlaces, decimals, decimals > 0);
      const bool exponentForm = field.find('E') != std::string::npos;
      EXPECT_EQ(read[k].rounded, exponentForm) << k;
      EXPECT_EQ(read[k].overflow, field[0] == '%') << k;
      // The exponent form keeps integerPlaces - 1 + decimals digits.
      const double tolerance = exponentForm
                                   ? std::abs(values[k]) * std::pow(10.0, 2 - integerPlaces - decimals)
                                   : 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + std::abs(values[k]) * 1e-15;
      EXPECT_NEAR(read[k].value, values[k], tolerance) << k;
    }
  }
}

}  // namespace
}  // namespace rundomat::analysis
