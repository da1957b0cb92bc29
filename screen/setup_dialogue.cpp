#include "screen/setup_dialogue.hpp"

#include "console/console.hpp"
#include "platform/cp437.hpp"

namespace rundomat {
namespace {

constexpr std::string_view kTitle = "                   Rundomatika Programm ⌐"_cp;
// Three leading blanks, unlike the race board's rule with one.
constexpr std::string_view kSeparator =
    "   ────────────────────────────────────────────────────────────────────────── "_cp;
constexpr std::string_view kMenu = "                   Konfigurationsmenü"_cp;
constexpr std::string_view kLapsQuestion = "    1. Wieviele Runden soll das Rennen haben (0-100, 0=unbeschränkt):"_cp;
constexpr std::string_view kName1Question = "    2. Wie ist der Name des ersten Teilnehmers (max. 10 Zeichen):"_cp;
constexpr std::string_view kName2Question = "    3. Wie ist der Name des zweiten Teilnehmers (max 10 Zeichen):"_cp;
constexpr float kMostLaps = 100;

static_assert(kSeparator.size() == 78);
static_assert(kLapsQuestion.size() == 69 && kName1Question.size() == 65 && kName2Question.size() == 65);

}  // namespace

void SetupDialogue(RaceState& race) {
  ClearScreen();
  WriteLine();
  WriteLine(kTitle);
  WriteLine(kSeparator);
  WriteLine(kMenu);
  WriteLine(kSeparator);
  race.lapsToDrive = PromptNumber(kLapsQuestion);
  race.name1 = PromptText(kName1Question);
  race.name2 = PromptText(kName2Question);
  // Only the upper end is guarded; 0 and below mean a race without a target.
  if (race.lapsToDrive > kMostLaps) EndProgram();
  Pause(1);
}

}  // namespace rundomat
