// Line input: the prompt and echo on the grid, Backspace, the 255-character
// limit, the number and text rules, the refusal rows, and Ctrl+C.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/field_pattern.hpp"
#include "console/reply_parse.hpp"
#include "platform/cp437.hpp"
#include "tests/console/console_test_support.hpp"

namespace rundomat::testing {
namespace {

class LineInputTest : public ConsoleTest {
 protected:
  LineInputTest() { SetGraphicsScreen(); }
};

TEST_F(LineInputTest, EchoesAtTheCursorAndEndsTheLineOnEnter) {
  struct Case {
    int column;
    std::string prompt;
    std::string typed;  // CP437
    std::string reply;
    std::string rows3to5;  // "|" marks the cursor afterwards
  };
  const Case cases[] = {
      {1, "Name: ", "J\x81rgen\r", "J\x81rgen", "Name: Jürgen\n|\n"},
      {1, "> ", "\b\bab\tx\by\r", "ab\ty", "> ab y\n|\n"},  // a tab echoes as a blank
      // The prompt gets no fitting check; the echo runs on over the row's end.
      {70, std::string("Wie heißt du? "_cp), "Anna\r", "Anna", Repeat(69, ' ') + "Wie heißt d\nu? Anna\n|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    SetGraphicsScreen();
    platform.TypeAt(platform.Elapsed(), c.typed);
    MoveCursor(3, c.column);
    EXPECT_EQ(PromptText(c.prompt), c.reply);
    WriteText("|");
    EXPECT_EQ(Rows(3, 5), c.rows3to5);
  }
}

TEST_F(LineInputTest, BackspaceRemovesCharactersAcrossARowWrapAndAScroll) {
  struct Case {
    int promptRow;
    int from;          // rows from..from+1 afterwards
    std::string rows;  // "|" marks the cursor afterwards
    int erasedRow;     // where the erased "d" stood, once the window scrolled
  };
  const std::string answered = Repeat(78, 'p') + "aZ";
  const Case cases[] = {
      {3, 3, answered + "\n|", 4},
      {29, 28, answered + "\n|", 29},  // the wrap scrolled the prompt up a row
      {30, 29, "|\n" + answered, 28},  // the last row stays; the wrap goes to row 29
  };
  // 78 characters of prompt: "a" and "b" end the row, "c" and "d" wrap.
  for (const Case& c : cases) {
    SCOPED_TRACE("prompt on row " + std::to_string(c.promptRow));
    SetGraphicsScreen();
    platform.TypeAt(platform.Elapsed(), "abcd\b\b\bZ\r");
    MoveCursor(c.promptRow, 1);
    EXPECT_EQ(PromptText(Repeat(78, 'p')), "aZ");
    const auto erased = CellPixels(c.erasedRow, 2);
    EXPECT_TRUE(std::all_of(erased.begin(), erased.end(), [](std::uint8_t p) { return p == 0; }));
    WriteText("|");
    EXPECT_EQ(Rows(c.from, c.from + 1), c.rows);
  }
}

TEST_F(LineInputTest, AKeyBeyond255CharactersIsRefusedWithABeep) {
  platform.TypeAt(0, Repeat(257, 'x') + "\by\r");
  EXPECT_EQ(PromptText(""), Repeat(254, 'x') + "y");
  EXPECT_EQ(platform.beeps(), 2);
  EXPECT_EQ(Rows(1, 5),
            Repeat(80, 'x') + "\n" + Repeat(80, 'x') + "\n" + Repeat(80, 'x') + "\n" + Repeat(14, 'x') + "y\n");
}

TEST_F(LineInputTest, ARefusedReplyIsAskedAgainBelowTheMessage) {
  platform.TypeAt(0, "abc\r1,5\r 1 2 \r");
  MoveCursor(3, 1);
  EXPECT_EQ(PromptNumber("Runden: "), 12.0f);
  platform.TypeAt(platform.Elapsed(), "Anna, Bert\r\"Anna, Bert\"\r");
  EXPECT_EQ(PromptText("Name: "), "Anna, Bert");
  WriteText("|");
  EXPECT_EQ(Rows(3, 16),
            "Runden: abc\n"
            "\n"
            "Korrigieren Sie die Eingabe\n"
            "Runden: 1,5\n"
            "\n"
            "Korrigieren Sie die Eingabe\n"
            "Runden:  1 2\n"
            "Name: Anna, Bert\n"
            "\n"
            "Korrigieren Sie die Eingabe\n"
            "Name: \"Anna, Bert\"\n"
            "|\n\n");
}

TEST(ReplyRules, ANumberReply) {
  struct Case {
    const char* reply;
    std::optional<float> value;  // nothing: refused
  };
  const Case cases[] = {
      {"", 0.0f},        {" 12 ", 12.0f},
      {"1 2", 12.0f},    {"\t7", 7.0f},
      {"1.5E1", 15.0f},  {"1.5D1", 15.0f},
      {"-3", -3.0f},     {"+.5", 0.5f},
      {"5.", 5.0f},      {"1E+2", 100.0f},
      {"2.5E-1", 0.25f}, {"- 1 . 5", -1.5f},
      {"0.1", 0.1f},     {"16777217", 16777216.0f},  // rounded to single precision
      {"1,5", {}},       {"abc", {}},
      {"12abc", {}},     {"1.5E", {}},
      {"E5", {}},        {".", {}},
      {"+", {}},         {"1.2.3", {}},
      {"--1", {}},       {"1E2.5", {}},
      {"0x10", {}},      {"inf", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseNumberReply(c.reply), c.value) << '"' << c.reply << '"';
  }
}

TEST(ReplyRules, ATextReply) {
  struct Case {
    const char* reply;
    std::optional<std::string> text;  // nothing: refused
  };
  const Case cases[] = {
      {"Anna", "Anna"},
      {"  Anna  ", "Anna"},
      {"\t Anna Berta \t", "Anna Berta"},
      {"", ""},
      {"   ", ""},
      {"\"Anna, Bert\"", "Anna, Bert"},
      {"  \"  Anna \"  ", "  Anna "},
      {"\"offen", "offen"},  // up to the line end
      {"\"\"", ""},
      {"An\"na", "An\"na"},
      {"Anna, Bert", {}},
      {"Anna,", {}},
      {"\"Anna\"x", {}},
      {"\"Anna\",", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseTextReply(c.reply), c.text) << '"' << c.reply << '"';
  }
}

// The terminal takes the user's locale, and a German one has a decimal comma;
// replies and log lines keep the point.
TEST(ReplyRules, ThePointStaysThePointUnderALocaleWithADecimalComma) {
  TemporaryFolder folder;
  const std::string make = "localedef -i de_DE -f UTF-8 " + (folder.path() / "de_DE.UTF-8").string() +
                           " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << "localedef needs the de_DE sources of Debian's locales package";
  setenv("LOCPATH", folder.path().c_str(), 1);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  const std::optional<float> reply = ParseNumberReply("12.5E-1");
  const float values[] = {1.5f};
  const std::optional<std::string> line = RenderPattern("##.#", values);
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  EXPECT_EQ(reply, 1.25f);
  EXPECT_EQ(line, " 1.5");
}

TEST_F(LineInputTest, CtrlCEndsTheProgramWithStatus130AfterWritingOutTheChannels) {
  TemporaryFolder folder;
  OpenOutputFile("log.txt", 1, 18000);
  WriteToFile(1, {"eins"});
  platform.TypeAt(0, "ab\x03");
  platform.TypeAt(5, "x");
  MoveCursor(3, 1);
  const RunResult r = RunProgram([] { PromptText("Name: "); });

  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.message, "*Unterbrochen*");
  EXPECT_EQ(Rows(3, 5), "Name: ab*Unterbrochen*\nBeliebige Taste zum Fortsetzen drücken\n");
  EXPECT_NEAR(platform.Elapsed(), 5.0, 1e-9);  // the key was awaited
  EXPECT_EQ(ReadBytes("log.txt"), "eins\r\n");
  const int other = open("log.txt", O_RDWR);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "the channel was left open";
  close(other);
}

}  // namespace
}  // namespace rundomat::testing
