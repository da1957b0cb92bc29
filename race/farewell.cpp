#include "race/farewell.hpp"

#include <cmath>

#include "console/console.hpp"
#include "laplog/lap_log.hpp"
#include "platform/cp437.hpp"

namespace rundomat {
namespace {

constexpr std::string_view kCredit = "programmed by Zedro"_cp;
constexpr std::string_view kWord = "IRBO"_cp;
constexpr int kArmRows = 23;
constexpr int kWordColour = 2;
constexpr std::int32_t kFarewellSeconds = 10;

// Colours 1 to 14: never the black background, never the default white.
void SetRandomColour() { SetColour(static_cast<int>(std::floor(double{Random()} * 14)) + 1); }

void WriteCredit(int row, int column) {
  SetRandomColour();
  MoveCursor(row, column);
  WriteLine(kCredit);
}

}  // namespace

void Farewell(const RaceState& race) {
  LapLog("close", race);
  ClearScreen();
  SetTextScreen();
  SeedRandom(double{ClockSeconds()});
  ClearScreen();
  // Left arm top to bottom, then the right arm bottom to top, so the right
  // arm's lines cover the left arm's ends where they meet.
  for (int i = 1; i <= kArmRows; ++i) WriteCredit(i, i);
  for (int i = kArmRows; i >= 1; --i) WriteCredit(i, (25 - i) * 2 + i + 12);
  MoveCursor(10, 40);
  SetColour(kWordColour);
  WriteLine(kWord);
  Pause(kFarewellSeconds);
  EndProgram();
}

}  // namespace rundomat
