// Option values as people type them: decimals with a point or a comma, and
// names in any letter case.

#include <gtest/gtest.h>

#include <string>

#include "auswertung/command.hpp"
#include "auswertung/name_match.hpp"

namespace rundomat::auswertung {
namespace {

// The two bounds and the German wording of the range, which the error message repeats in its
// brackets.
const DecimalRange kSeconds{0, 3600, "0 bis 3600 Sekunden, etwa 0,3"};

TEST(CheckedDecimal, TakesAPointOrACommaAndTellsAnythingElseAsTyped) {
  EXPECT_EQ(CheckedDecimal("--mindestrunde", "0.3", kSeconds), 0.3);
  EXPECT_EQ(CheckedDecimal("--mindestrunde", "0,3", kSeconds), 0.3);
  EXPECT_EQ(CheckedDecimal("--mindestrunde", "2", kSeconds), 2.0);
  EXPECT_EQ(CheckedDecimal("--mindestrunde", ",5", kSeconds), 0.5);
  const struct {
    const char* typed;
    const char* problem;
  } wrong[] = {
      {"", "keine Zahl wie 0,3 oder 2"},    {"-1", "keine Zahl wie 0,3 oder 2"},
      {"1e3", "keine Zahl wie 0,3 oder 2"}, {"0.3.1", "keine Zahl wie 0,3 oder 2"},
      {".", "keine Zahl wie 0,3 oder 2"},   {"0x1", "keine Zahl wie 0,3 oder 2"},
      {"inf", "keine Zahl wie 0,3 oder 2"}, {"3600,5", "zu groß"},
  };
  // A sign, an exponent, a hexadecimal prefix and "inf" are refused as no number, though strtod
  // would read them. 3600,5 is well formed and fails only on the upper bound, hence its other
  // message.
  for (const auto& c : wrong) {
    SCOPED_TRACE(c.typed);
    try {
      CheckedDecimal("--mindestrunde", c.typed, kSeconds);
      ADD_FAILURE() << "taken";
    } catch (const WrongCall& e) {
      // The message quotes the value as typed, so 3600,5 keeps its comma.
      EXPECT_EQ(std::string(e.what()), std::string("--mindestrunde »") + c.typed + "«: " + c.problem +
                                           " (erlaubt: 0 bis 3600 Sekunden, etwa 0,3)");
    }
  }
}

// Only case is folded: an accent or a trailing space still makes another name. Ÿ and ÿ do not lie
// the usual 32 code points apart, while × and ÷ do without being a pair of letters, so one fixed
// offset for all would fail on both rows.
TEST(SameName, FoldsTheLettersOfCodePage437AndTheirCapitals) {
  const struct {
    const char* typed;
    const char* logged;
    bool same;
  } cases[] = {
      {"zoë", "Zoë", true},     {"ZOË", "Zoë", true}, {"ünal", "Ünal", true}, {"ÆSA", "æsa", true},
      {"ÇA", "ça", true},       {"ΣΦ", "σφ", true},   {"ŸVES", "ÿves", true}, {"zoe", "Zoë", false},
      {"Anna ", "Anna", false}, {"×", "÷", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " / " + c.logged);
    EXPECT_EQ(SameName(c.typed, c.logged), c.same);
  }
}

}  // namespace
}  // namespace rundomat::auswertung
