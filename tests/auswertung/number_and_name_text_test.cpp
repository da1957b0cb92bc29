// The rules by which the commands, the charts and the live board write
// numbers and cut names.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "auswertung/json_numbers.hpp"
#include "auswertung/number_text.hpp"
#include "auswertung/utf8_text.hpp"

namespace rundomat::auswertung {
namespace {

TEST(NumberText, DecimalsAndTheDecimalComma) {
  struct Case {
    double value;
    int decimals;
    std::string point, german;
  };
  // The point column is what DecimalText writes, the german column what GermanNumber writes for
  // the same value. With 0 decimals the separator goes too, so 12.6 becomes a bare 13 in both.
  const Case cases[] = {
      {12.5, 2, "12.50", "12,50"},
      {1000, 2, "1000.00", "1000,00"},
      {11.8, 1, "11.8", "11,8"},
      {12.6, 0, "13", "13"},
      {-2.5, 1, "-2.5", "-2,5"},
      {12.3445, 3, "12.345", "12,345"},
      {-0.001, 2, "-0.00", "0,00"},  // a minus before a zero is dropped on a chart only
      {1e20, 3, "100000000000000000000.000", "100000000000000000000,000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(DecimalText(c.value, c.decimals), c.point);
    EXPECT_EQ(GermanNumber(c.value, c.decimals), c.german);
  }
  // The third argument turns DecimalText's point into a comma.
  EXPECT_EQ(DecimalText(12.5, 3, true), "12,500");
}

TEST(NumberText, ThousandthsAndWholeCounts) {
  // The comparison is exact, so the result has to be the very double the literal 10.083 stands
  // for, not merely one close to it. The sum 0.1 + 0.2 on the next line is a little above 0.3 and
  // must land on 0.3 itself.
  EXPECT_EQ(Thousandths(10.0833333), 10.083);
  EXPECT_EQ(Thousandths(0.1 + 0.2), 0.3);
  // Doubles near 3e15 lie 0.5 apart, so there are no thousandths left to round.
  EXPECT_EQ(Thousandths(3e15 + 0.5), 3e15 + 0.5);  // past a thousandth's reach: as it is
  EXPECT_TRUE(std::isinf(Thousandths(std::numeric_limits<double>::infinity())));

  EXPECT_EQ(WholeCount(12), std::optional<std::int64_t>(12));
  EXPECT_EQ(WholeCount(-3), std::optional<std::int64_t>(-3));
  EXPECT_EQ(WholeCount(9007199254740991.0), std::optional<std::int64_t>(9007199254740991));
  EXPECT_EQ(WholeCount(9007199254740992.0), std::nullopt);  // 2^53: no longer every integer
  EXPECT_EQ(WholeCount(12.5), std::nullopt);
  // NaN must give no count, since converting it to an integer is undefined in C++.
  EXPECT_EQ(WholeCount(std::nan("")), std::nullopt);
}

TEST(JsonNumbers, CountsAreIntegersWhereWholeAndTimesHaveThreeDecimals) {
  EXPECT_EQ(JsonCount<nlohmann::json>(12).dump(), "12");
  // 1e16 is whole but past the range WholeCount takes, so it stays a floating-point number and is
  // dumped with an exponent.
  EXPECT_EQ(JsonCount<nlohmann::ordered_json>(1e16).dump(), "1e+16");
  EXPECT_EQ(JsonCount<nlohmann::json>(2.5).dump(), "2.5");
  EXPECT_EQ(JsonSeconds<nlohmann::json>(10.0833333).dump(), "10.083");
  EXPECT_EQ(JsonSeconds<nlohmann::json>(std::nullopt).dump(), "null");
}

TEST(Utf8Text, ShortenedKeepsWholeCharacters) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string shortened;
  };
  // The width counts characters and includes the "…": Annabelle at 5 keeps four letters. A width
  // of 0 sets no limit, so Ann comes back whole.
  const Case cases[] = {
      {"Anna", 4, "Anna"},
      {"Annabelle", 5, "Anna…"},
      {"Jörg-Über", 5, "Jörg…"},
      {"Ölförde", 3, "Öl…"},
      {"éa", 1, "…"},
      {"Ann", 0, "Ann"},
      {"", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Shortened(c.text, c.width), c.shortened);
    // Without a limit the bound is the text's size in bytes, which is never below its number of
    // characters.
    EXPECT_LE(TextWidth(Shortened(c.text, c.width)), c.width == 0 ? c.text.size() : c.width);
  }
  EXPECT_EQ(TextWidth("Jörg…"), 5u);
}

TEST(Utf8Text, ShortenedToFitDropsOneCharacterAtATime) {
  // A room of bytes, "éabcdef" being 8: "éa…" takes 6, "é…" 5.
  const auto bytes = [](std::size_t room) { return [room](const std::string& t) { return t.size() <= room; }; };
  EXPECT_EQ(ShortenedToFit("éabcdef", bytes(8)), "éabcdef");
  EXPECT_EQ(ShortenedToFit("éabcdef", bytes(6)), "éa…");
  EXPECT_EQ(ShortenedToFit("éabcdef", bytes(5)), "é…");
  // "é…" would need 5 bytes, so the two bytes of é go together and the 3 of "…" remain.
  EXPECT_EQ(ShortenedToFit("éabcdef", bytes(4)), "…");
}

}  // namespace
}  // namespace rundomat::auswertung
