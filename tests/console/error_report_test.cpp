// The end of the program: the error report's rows and its awaited key, the
// channels written out and closed, and the exit status of each way to end.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/console/console_test_support.hpp"

namespace rundomat::testing {
namespace {

// Runs small programs through RunProgram on a simulated platform and checks what their end leaves
// on the screen, in the file and in the result. Keys and end events are queued with their times
// before the run starts, because the run itself waits for them. The constructor leaves a known
// state: text in row 5 and an open channel 1 with one line. Cases that loop call StartConsole
// first, since the previous round has ended its program, and so open channel 1 anew.
class ErrorReportTest : public ConsoleTest {
 protected:
  ErrorReportTest() {
    SetGraphicsScreen();
    OpenOutputFile("f1.rnd", 1, 18000);
    WriteToFile(1, {"Runde 1"});
    // Puts the text in row 5 and leaves the cursor behind it, so the report has to begin a new
    // line, row 6.
    MoveCursor(5, 10);
    WriteText("abc");
  }
  TemporaryFolder folder;  // made before the console opens its file
};

TEST_F(ErrorReportTest, WritesTheMessageThenAwaitsAKeyTypedAfterIt) {
  // The report starts at 1.0 s with "b" buffered and "c" waiting. Both are older than the report
  // and must not end it; "k" at 3.0 s does.
  platform.TypeAt(0.0, "ab");
  EXPECT_EQ(PollKey(), "a");  // "b" waits in the key buffer
  platform.TypeAt(0.5, "c");  // typed, not yet looked at
  platform.Advance(1.0);
  platform.TypeAt(3.0, "k");
  // Row 31 is one past the last row of the graphics screen, which makes the call fail.
  const RunResult r = RunProgram([] { MoveCursor(31, 1); });

  EXPECT_TRUE(EndedWithReport(r, "Unzulässiger Funktionsaufruf"));
  // Rows joins the rows with line ends and drops trailing blanks: text in 5, message in 6, an
  // empty row, the prompt in 8 and an empty row 9 with the cursor.
  EXPECT_EQ(Rows(5, 9), "         abc\n" + r.message + "\n\nBeliebige Taste zum Fortsetzen drücken\n");
  EXPECT_EQ(CurrentFrame().cursorRow, 9);
  EXPECT_EQ(CurrentFrame().cursorColumn, 1);
  EXPECT_NEAR(platform.Elapsed(), 3.0, 1e-9) << "a key typed before the report ended it";
  EXPECT_EQ(ReadBytes("f1.rnd"), "Runde 1\r\n");
  EXPECT_TRUE(LockFree("f1.rnd"));
}

TEST_F(ErrorReportTest, AwaitsNoKeyWhenInputIsRedirected) {
  platform.SetInputRedirected(true);
  const RunResult r = RunProgram([] { WriteToFile(9, {"x"}); });
  EXPECT_TRUE(EndedWithReport(r, "Falscher Dateiname oder Dateinummer"));
  EXPECT_EQ(Rows(5, 8), "         abc\n" + r.message + "\n\n");
  // No simulated time has passed, so the program did not wait at all.
  EXPECT_EQ(platform.Elapsed(), 0.0);
  EXPECT_TRUE(LockFree("f1.rnd"));
}

TEST_F(ErrorReportTest, AnEndFromOutsideOrByEndProgramWritesNothingAndClosesTheChannels) {
  struct Case {
    const char* what;
    std::function<void()> program;
    int status;
    std::string rows1and2;  // only what the program wrote before
  };
  // An end by signal has the status 128 plus the signal's number, here 143 and 129. All values fit
  // the event's 8 bits.
  const Case cases[] = {
      {"SIGTERM in a pause", [] { Pause(10); }, 128 + 15, "\n"},
      {"SIGHUP in line input", [] { PromptText("Name: "); }, 128 + 1, "Name:\n"},
      {"the window closed while a tone waits",
       [] {
         Tone(1000, 7);
         Tone(1000, 7);
       },
       1, "\n"},
      {"EndProgram", [] { EndProgram(); }, 0, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartConsole(platform, TestFont());
    SetGraphicsScreen();
    OpenOutputFile("f1.rnd", 1, 18000);
    WriteToFile(1, {"Runde 2"});
    // Falls due 0.2 s into the run, while the first three programs are waiting. EndProgram is over
    // before that, and as the last case it leaves no round for the unused event to disturb.
    platform.At(platform.Elapsed() + 0.2, InputEvent::Terminated(static_cast<std::uint8_t>(c.status)));
    const RunResult r = RunProgram(c.program);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.message, "");
    // The case's text holds one line end and 28 follow: 29 for 30 rows, so nothing else is on the
    // screen.
    EXPECT_EQ(Rows(1, 30), c.rows1and2 + std::string(28, '\n'));
    EXPECT_TRUE(LockFree("f1.rnd"));
  }
  // One line from the constructor and one from each of the four rounds, which append to the same
  // file.
  EXPECT_EQ(ReadBytes("f1.rnd"), "Runde 1\r\nRunde 2\r\nRunde 2\r\nRunde 2\r\nRunde 2\r\n");
}

TEST_F(ErrorReportTest, TheReportLineOutlivesAnEndThatComesInsteadOfTheKey) {
  struct Case {
    const char* what;
    std::function<void()> program;
    std::string typed;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"a failure, then SIGTERM", [] { MoveCursor(31, 1); }, "", 128 + 15, "Unzulässiger Funktionsaufruf"},
      {"a failure, then SIGHUP", [] { WriteToFile(9, {"x"}); }, "", 128 + 1, "Falscher Dateiname oder Dateinummer"},
      {"a failure, then the window closed", [] { MoveCursor(31, 1); }, "", 1, "Unzulässiger Funktionsaufruf"},
      {"Ctrl+C, then SIGTERM", [] { PromptText("Name: "); }, "\x03", 128 + 15, "*Unterbrochen*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartConsole(platform, TestFont());
    SetGraphicsScreen();
    const double now = platform.Elapsed();
    // Empty for the failures, which need no key; Ctrl+C breaks off the line input at 0.1 s. The
    // end event at 0.2 s then meets the report waiting for its key.
    platform.TypeAt(now + 0.1, c.typed);
    platform.At(now + 0.2, InputEvent::Terminated(static_cast<std::uint8_t>(c.status)));
    const RunResult r = RunProgram(c.program);
    EXPECT_TRUE(r.ended);
    // The event's status replaces the 1 that a report ends with otherwise.
    EXPECT_EQ(r.status, c.status);
    // Only the start is compared, as module and address follow the message.
    EXPECT_EQ(r.message.substr(0, c.message.size()), c.message);
    EXPECT_EQ(platform.keptReport(), r.message) << "an end past Exit would lose the line";
    EXPECT_TRUE(Rows(1, 30).find("Beliebige Taste zum Fortsetzen drücken") != std::string::npos);
  }
}

}  // namespace
}  // namespace rundomat::testing
