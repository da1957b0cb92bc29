#include "race/finish_screen.hpp"

#include "console/console.hpp"
#include "platform/cp437.hpp"

namespace rundomat {
namespace {

constexpr std::string_view kFlagRow = "   █▄▀▄▀▄▀▄▀▄▀▄▀"_cp;
constexpr std::string_view kPoleRow = "   █"_cp;
constexpr std::string_view kWon = " hat gewonnen!!!"_cp;
// "\n" here is a backslash and an n, as the question shows it.
constexpr std::string_view kQuestion = "Wollen sie noch ein Rennen starten? (j\\n):"_cp;

constexpr int kFlagRows = 4;
constexpr int kPoleRows = 3;

static_assert(kFlagRow.size() == 16 && kQuestion.size() == 42);

}  // namespace

std::string FinishScreen(const RaceState& race) {
  MoveCursor(18, 1);
  for (int i = 0; i < kFlagRows; ++i) WriteLine(kFlagRow);
  for (int i = 0; i < kPoleRows; ++i) WriteLine(kPoleRow);
  // The name goes in after the text, so a long name covers its start.
  MoveCursor(23, 33);
  WriteLine(kWon);
  MoveCursor(23, 23);
  WriteLine(race.winner == 1 ? race.name1 : race.name2);
  MoveCursor(25, 23);
  return PromptText(kQuestion);
}

}  // namespace rundomat
