// Line input: prompt, echo, editing, and the refusal of replies that do not
// read as what is asked.

#include <vector>

#include "console/console.hpp"
#include "console/console_state.hpp"
#include "console/reply_parse.hpp"
#include "platform/cp437.hpp"

namespace rundomat {
namespace detail {
namespace {

constexpr std::size_t kMaxLine = 255;
constexpr char kEnter = 0x0D;
constexpr char kBackspace = 0x08;
constexpr char kEscape = 0x1B;
constexpr char kCtrlC = 0x03;
constexpr char kTab = 0x09;

// Where an echoed character stands, counted so that scrolling moves it up
// when it stands in the window.
struct EchoCell {
  int row;
  int column;
  std::uint64_t scrolls;
};

std::string NextKey() {
  ConsoleState& s = State();
  while (s.keys.empty()) {
    Refresh(true);
    PumpInput(std::chrono::hours(1));
  }
  std::string key = std::move(s.keys.front());
  s.keys.pop_front();
  return key;
}

void EraseLast(std::string& line, std::vector<EchoCell>& echo) {
  ConsoleState& s = State();
  const EchoCell cell = echo.back();
  echo.pop_back();
  line.pop_back();
  // Scrolling moves the window's rows only; the last row stays where it is.
  const int row = cell.row > WindowBottom() ? cell.row : cell.row - static_cast<int>(s.scrolls - cell.scrolls);
  if (row < 1) return;
  ClearCell(row, cell.column);
  s.row = row;
  s.column = cell.column;
  Touch();
}

void Echo(char c, std::string& line, std::vector<EchoCell>& echo) {
  ConsoleState& s = State();
  if (line.size() >= kMaxLine) {
    s.platform->Beep();
    return;
  }
  line.push_back(c);
  PutChar(c == kTab ? ' ' : static_cast<std::uint8_t>(c));
  echo.push_back({s.row, s.column - 1, s.scrolls});
}

std::string ReadLine() {
  std::string line;
  std::vector<EchoCell> echo;
  for (;;) {
    const std::string key = NextKey();
    if (key.size() != 1) continue;  // keys without a character do not edit
    const char c = key[0];
    if (c == kEnter) break;
    if (c == kCtrlC) Interrupted();
    if (c == kBackspace) {
      if (!line.empty()) EraseLast(line, echo);
    } else if (c == kEscape) {
      while (!line.empty()) EraseLast(line, echo);
    } else if (c == kTab || static_cast<std::uint8_t>(c) >= 0x20) {
      Echo(c, line, echo);
    }
  }
  LineEnd();
  return line;
}

// Asks until `parse` accepts the reply.
template <typename Parse>
auto Prompt(std::string_view prompt, Parse parse) {
  for (;;) {
    PutText(prompt);
    if (auto value = parse(ReadLine())) return *value;
    LineEnd();
    PutText("Korrigieren Sie die Eingabe"_cp);
    LineEnd();
  }
}

}  // namespace
}  // namespace detail

using namespace detail;

float PromptNumber(std::string_view prompt) {
  return Prompt(prompt, [](const std::string& reply) { return ParseNumberReply(reply); });
}

std::string PromptText(std::string_view prompt) {
  return Prompt(prompt, [](const std::string& reply) { return ParseTextReply(reply); });
}

}  // namespace rundomat
