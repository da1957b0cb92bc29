/*
 * Feeds raw terminal bytes to TerminalInputParser and checks the key events and the count of
 * refused input that come back. The table covers input that arrives whole in one read; the tests
 * after it split sequences across reads. Time is a plain number of seconds passed to Feed, so the
 * tests run without sleeping, and a Feed with no bytes just lets the clock move on.
 */
#include "platform/terminal/terminal_input_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rundomat {
namespace {

InputEvent C(std::uint8_t c) { return InputEvent::Char(c); }
// The kind matters as well as the number: S(0x48) is cursor up, while C(0x48) would be the letter
// H.
InputEvent S(std::uint8_t s) { return InputEvent::ScanCode(s); }

struct Case {
  const char* what;
  std::string bytes;
  std::vector<InputEvent> events;
  // Cases that leave this out still assert that nothing was refused; an unknown escape sequence,
  // for one, is dropped without being counted.
  int refused = 0;
};

// Everything here arrives in one read, as a terminal sends it for one key or
// a quick burst of typing.
const Case kCases[] = {
    {"letters as typed", "gG s", {C('g'), C('G'), C(' '), C('s')}},
    {"UTF-8 into CP437", "J\xC3\xBCrgen", {C('J'), C(0x81), C('r'), C('g'), C('e'), C('n')}},
    {"box drawing and Greek", "\xE2\x95\x94\xCE\xB1", {C(0xC9), C(0xE0)}},
    {"no CP437 form: refused",
     "a\xE2\x82\xAC"
     "b",
     {C('a'), C('b')},
     1},
    {"invalid UTF-8: refused", "\xFF\xBFx", {C('x')}, 2},
    // Characters that code page 437 keeps in its control bytes: "♪" (0x0D,
    // Enter), "☺" (0x01), "→" (0x1A), "◘" (0x08, Backspace).
    {"CP437 control pictures: refused",
     "A\xE2\x99\xAA"
     "b\xE2\x98\xBA\xE2\x86\x92\xE2\x97\x98"
     "c",
     {C('A'), C('b'), C('c')},
     4},
    {"Enter as CR or LF", "\r\n", {C(0x0D), C(0x0D)}},
    {"Backspace as DEL or BS", "\x7F\x08", {C(0x08), C(0x08)}},
    {"Tab, Ctrl+C, Ctrl+A", "\t\x03\x01", {C(0x09), C(0x03), C(0x01)}},
    {"F1-F4, SS3 form", "\x1BOP\x1BOQ\x1BOR\x1BOS", {S(0x3B), S(0x3C), S(0x3D), S(0x3E)}},
    {"F1-F5, VT220 form", "\x1B[11~\x1B[12~\x1B[13~\x1B[14~\x1B[15~", {S(0x3B), S(0x3C), S(0x3D), S(0x3E), S(0x3F)}},
    {"F1 and F5, Linux console", "\x1B[[A\x1B[[E", {S(0x3B), S(0x3F)}},
    {"F6-F12",
     "\x1B[17~\x1B[18~\x1B[19~\x1B[20~\x1B[21~\x1B[23~\x1B[24~",
     {S(0x40), S(0x41), S(0x42), S(0x43), S(0x44), S(0x85), S(0x86)}},
    {"cursor keys, both forms",
     "\x1B[A\x1B[B\x1B[C\x1B[D\x1BOA\x1BOD",
     {S(0x48), S(0x50), S(0x4D), S(0x4B), S(0x48), S(0x4B)}},
    {"with modifiers", "\x1B[1;5A\x1B[1;2P\x1B[15;3~", {S(0x48), S(0x3B), S(0x3F)}},
    {"Home and End, every form",
     "\x1B[H\x1B[F\x1BOH\x1BOF\x1B[1~\x1B[4~\x1B[7~\x1B[8~",
     {S(0x47), S(0x4F), S(0x47), S(0x4F), S(0x47), S(0x4F), S(0x47), S(0x4F)}},
    {"Ins, Del, PgUp, PgDn", "\x1B[2~\x1B[3~\x1B[5~\x1B[6~", {S(0x52), S(0x53), S(0x49), S(0x51)}},
    {"unknown sequences swallowed", "\x1B[99~\x1B[200~x\x1BOj\x1B[I", {C('x')}},
    {"Alt+key as Esc and the key", "\x1Bg", {C(0x1B), C('g')}},
    {"a key right behind a sequence", "\x1B[Ag", {S(0x48), C('g')}},
    {"broken sequence: Esc, then the bytes", "\x1B[1\x01", {C(0x1B), C('['), C('1'), C(0x01)}},
};

TEST(TerminalInputParser, TurnsBytesIntoKeys) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new parser for each case, so that bytes held back by one cannot leak into the next.
    TerminalInputParser parser;
    const TerminalInputParser::Keys keys = parser.Feed(c.bytes, 1.0);
    EXPECT_EQ(keys.events, c.events);
    EXPECT_EQ(keys.refused, c.refused);
    // No deadline means no bytes are still held: each case must be settled within its single read.
    EXPECT_FALSE(parser.Deadline());
  }
}

using Events = std::vector<InputEvent>;

TEST(TerminalInputParser, LoneEscCountsOnlyAfterTheWait) {
  TerminalInputParser parser;
  EXPECT_EQ(parser.Feed("\x1B", 10.0).events, Events{});
  EXPECT_DOUBLE_EQ(*parser.Deadline(), 10.05);
  EXPECT_EQ(parser.Feed("", 10.049).events, Events{});
  // The deadline itself already counts as expired: nothing at 10.049, the Esc at 10.05.
  EXPECT_EQ(parser.Feed("", 10.05).events, Events{C(0x1B)});
  EXPECT_FALSE(parser.Deadline());
}

TEST(TerminalInputParser, SequenceSplitAcrossReadsJoins) {
  TerminalInputParser parser;
  EXPECT_EQ(parser.Feed("\x1B", 0.0).events, Events{});
  EXPECT_EQ(parser.Feed("[1", 0.02).events, Events{});
  // The wait counts from the Esc, not from the latest byte.
  EXPECT_DOUBLE_EQ(*parser.Deadline(), 0.05);
  // Still inside the 0.05 s that began with the Esc, so the three reads join into ESC [ 1 5 ~,
  // which is F5.
  EXPECT_EQ(parser.Feed("5~", 0.04).events, Events{S(0x3F)});

  // A UTF-8 character may be split too: C3 alone gives no key, and BC completes ü, 0x81 in CP437.
  EXPECT_EQ(parser.Feed("\xC3", 1.0).events, Events{});
  EXPECT_EQ(parser.Feed("\xBC", 1.01).events, Events{C(0x81)});
}

TEST(TerminalInputParser, ExpiredFragmentsSettleBeforeNewBytes) {
  TerminalInputParser parser;
  parser.Feed("\x1B", 0.0);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(parser.Feed("g", 0.2).events, (Events{C(0x1B), C('g')}));

  parser.Feed("\x1B[", 1.0);
  EXPECT_EQ(parser.Feed("", 1.1).events, (Events{C(0x1B), C('[')}));

  // The first two bytes of a three-byte character: once expired they give no key and count as one
  // refusal together, not one per byte.
  parser.Feed("\xE2\x95", 2.0);
  const TerminalInputParser::Keys keys = parser.Feed("", 2.1);
  EXPECT_EQ(keys.events, Events{});
  EXPECT_EQ(keys.refused, 1);
  EXPECT_FALSE(parser.Deadline());
}

}  // namespace
}  // namespace rundomat
