// File channels on the real file system: appending, CR LF, the Ctrl-Z rule,
// each line on disk at its end, the lock, and every failure with its message.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/cp437.hpp"
#include "tests/console/console_test_support.hpp"

namespace rundomat::testing {
namespace {

namespace fs = std::filesystem;

// Checks the output channels by reading the files back from disk, often while the channel is still
// open. Most cases write a file, open it on channel 1, act and compare the bytes; failing calls go
// through RunProgram, which turns the failure into a result with the report's message. After such
// an end StartConsole has to come before the next use of the console. Names are relative and lie
// in the fixture's temporary folder, so a test finds no files of another.
class FilesTest : public ConsoleTest {
 protected:
  TemporaryFolder folder;
};

TEST_F(FilesTest, EachLineReachesTheFileAtItsEndWithCrLfAndLaterOpeningsAppend) {
  WriteBytes("f1.rnd", "Vortag\r\n");
  OpenOutputFile("f1.rnd", 1, 18000);
  OpenOutputFile("klein.rnd", 7, 4);  // lines longer than the buffer
  // The parts form one line: they are joined without a separator, an empty one adds nothing, and
  // CR LF follows once at the end.
  WriteToFile(1, {"ab", "", "cd"});
  // Read before the channel is closed: a line may not wait in the 18000-byte buffer until then.
  EXPECT_EQ(ReadBytes("f1.rnd"), "Vortag\r\nabcd\r\n");
  WriteFormatted(1, "│###    ######.###│"_cp, {3, 12.5f});
  WriteToFile(7, {"0123456789"});
  // A single empty part still writes the line end.
  WriteToFile(1, {""});
  // Through a view: clang 14 crashes on a string made of a "..."_cp literal in
  // a variable's initializer.
  constexpr std::string_view row = "│  3        12.500│\r\n"_cp;
  const std::string lines = "Vortag\r\nabcd\r\n" + std::string(row) + "\r\n";
  EXPECT_EQ(ReadBytes("f1.rnd"), lines);
  EXPECT_EQ(ReadBytes("klein.rnd"), "0123456789\r\n");

  CloseAllFiles();
  // Closing adds no bytes, in particular no Ctrl-Z.
  EXPECT_EQ(ReadBytes("f1.rnd"), lines);
  OpenOutputFile("f1.rnd", 1, 18000);
  WriteToFile(1, {"neu"});
  CloseAllFiles();
  EXPECT_EQ(ReadBytes("f1.rnd"), lines + "neu\r\n");
}

TEST_F(FilesTest, WritingStartsAtTheFirstCtrlZAmongTheLast128Bytes) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;  // once "neu" was written and the file closed
  };
  // Writing overwrites from the Ctrl-Z on and does not cut the file. "neu" with CR LF is 5 bytes,
  // so in the third case it replaces the Ctrl-Z and "1234", and "5678" remains. At 128 bytes back
  // the mark is still found and 127 - 5 + 1 = 123 letters remain; at 129 it is ordinary content
  // and the line goes to the end.
  const Case cases[] = {
      {"none", "alt", "altneu\r\n"},
      {"the last byte", "alt\x1A", "altneu\r\n"},
      {"a few bytes before the end",
       "alt\x1A"
       "12345678",
       "altneu\r\n5678"},
      {"the first of two", "ab\x1A\x1A", "abneu\r\n"},
      {"exactly 128 bytes back", "\x1A" + Repeat(127, 'a'), "neu\r\n" + Repeat(123, 'a')},
      {"129 bytes back", "\x1A" + Repeat(128, 'a'), "\x1A" + Repeat(128, 'a') + "neu\r\n"},
      {"one far back and one near the end", "a\x1A" + Repeat(200, 'b') + "\x1Az",
       "a\x1A" + Repeat(200, 'b') + "neu\r\n"},
      {"an empty file", "", "neu\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sets the whole content anew, so no round sees what the one before wrote.
    WriteBytes("f.rnd", c.before);
    OpenOutputFile("f.rnd", 1, 18000);
    WriteToFile(1, {"neu"});
    CloseAllFiles();
    EXPECT_EQ(ReadBytes("f.rnd"), c.after);
  }
  fs::remove("neu.rnd");
  OpenOutputFile("neu.rnd", 1, 18000);  // created when it is missing
  CloseAllFiles();
  // Opening alone creates the file, and it stays empty when nothing is written.
  EXPECT_EQ(ReadBytes("neu.rnd"), "");
}

TEST_F(FilesTest, AnOpenChannelHoldsTheFileLockedUntilItIsClosed) {
  OpenOutputFile("f1.rnd", 1, 18000);
  // The lock has to hold from the opening on, before a first line is written.
  EXPECT_FALSE(LockFree("f1.rnd"));
  CloseAllFiles();
  EXPECT_TRUE(LockFree("f1.rnd"));
}

TEST_F(FilesTest, EachFailureEndsTheProgramWithItsMessageAndKeepsTheFile) {
  struct Case {
    const char* what;
    std::function<void()> program;
    const char* message;
  };
  // Each program runs with channel 1 open on f1.rnd. The cases of the open channel and of the same
  // file on a second channel depend on that; the others use channel 2 or a number that is wrong in
  // itself, so that only the failure named can occur. Valid channels lie between 0 and 256, both
  // excluded.
  const Case cases[] = {
      {"writing to a channel that is not open", [] { WriteToFile(2, {"x"}); }, "Falscher Dateiname oder Dateinummer"},
      {"writing to channel 0", [] { WriteToFile(0, {"x"}); }, "Falscher Dateiname oder Dateinummer"},
      {"writing to channel 256", [] { WriteToFile(256, {"x"}); }, "Falscher Dateiname oder Dateinummer"},
      {"a formatted line to a channel that is not open", [] { WriteFormatted(3, "###", {1}); },
       "Falscher Dateiname oder Dateinummer"},
      {"opening channel 0", [] { OpenOutputFile("g.rnd", 0, 10); }, "Falscher Dateiname oder Dateinummer"},
      {"opening channel 256", [] { OpenOutputFile("g.rnd", 256, 10); }, "Falscher Dateiname oder Dateinummer"},
      {"opening an open channel", [] { OpenOutputFile("g.rnd", 1, 10); }, "Datei bereits geöffnet"},
      {"a folder that does not exist", [] { OpenOutputFile("fehlt/g.rnd", 2, 10); }, "Pfad nicht gefunden"},
      {"a file where a folder should be", [] { OpenOutputFile("f1.rnd/g.rnd", 2, 10); }, "Pfad nicht gefunden"},
      {"a folder as the file", [] { OpenOutputFile(".", 2, 10); }, "Pfad-/Datei-Zugriffsfehler"},
      {"a buffer of 0 bytes", [] { OpenOutputFile("g.rnd", 2, 0); }, "Unzulässiger Funktionsaufruf"},
      {"a pattern without a field", [] { WriteFormatted(1, "kein Feld", {1}); }, "Unzulässiger Funktionsaufruf"},
      {"the same file on a second channel", [] { OpenOutputFile("f1.rnd", 2, 10); }, "Zugriff nicht gestattet"},
  };
  // With redirected input the report awaits no key, and no key is queued here.
  platform.SetInputRedirected(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("f1.rnd", "Vortag\r\n");
    StartConsole(platform, TestFont());
    OpenOutputFile("f1.rnd", 1, 18000);
    EXPECT_TRUE(EndedWithReport(RunProgram(c.program), c.message));
    // The failed call has neither changed the file of channel 1 nor kept its lock.
    EXPECT_EQ(ReadBytes("f1.rnd"), "Vortag\r\n");
    EXPECT_TRUE(LockFree("f1.rnd"));
  }
  // Bad channel numbers, an open channel and a buffer of 0 bytes must be refused before the file
  // is created.
  EXPECT_FALSE(fs::exists("g.rnd"));
}

TEST_F(FilesTest, AFileLockedByAnotherProgramIsDeniedAndAReadOnlyOneIsAnAccessError) {
  platform.SetInputRedirected(true);
  WriteBytes("f1.rnd", "Vortag\r\n");
  const int other = open("f1.rnd", O_RDWR);
  // The lock belongs to this opening of the file and not to the process, so it stands against the
  // console's own opening just as another program's would.
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_TRUE(EndedWithReport(RunProgram([] { OpenOutputFile("f1.rnd", 1, 18000); }), "Zugriff nicht gestattet"));
  // Closing the only descriptor of this opening gives up the lock, so the second half meets only
  // the missing write permission.
  close(other);
  EXPECT_EQ(ReadBytes("f1.rnd"), "Vortag\r\n");

  StartConsole(platform, TestFont());
  fs::permissions("f1.rnd", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(EndedWithReport(RunProgram([] { OpenOutputFile("f1.rnd", 1, 18000); }), "Pfad-/Datei-Zugriffsfehler"));
  EXPECT_EQ(ReadBytes("f1.rnd"), "Vortag\r\n");
}

// Root may write into any folder, so the child that tries it gives up root
// first, as an ordinary user's program would run.
TEST_F(FilesTest, AFolderThatCannotBeWrittenIsAnAccessError) {
  // The child may go on as user 65534, who must be able to enter the temporary folder to reach the
  // one inside it. Without this, the failure could come from the wrong folder.
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  fs::create_directory("nur-lesen");
  fs::permissions("nur-lesen", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  platform.SetInputRedirected(true);
  // EXPECT_EXIT runs the block in a child process, so the parent keeps its rights. The group is
  // given up before the user, because afterwards the right to change it is gone; status 99 tells a
  // failure there from the expected 1. The message goes to stderr, where the pattern is matched,
  // and _Exit skips the destructors, so the child does not clear away the parent's folder.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(99);
        const RunResult r = RunProgram([] { OpenOutputFile("nur-lesen/f1.rnd", 1, 18000); });
        std::fputs(r.message.c_str(), stderr);
        std::_Exit(r.status);
      },
      ::testing::ExitedWithCode(1), "Pfad-/Datei-Zugriffsfehler in Modul RUNDOMAT");
  EXPECT_FALSE(fs::exists("nur-lesen/f1.rnd"));
}

}  // namespace
}  // namespace rundomat::testing
