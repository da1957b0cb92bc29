/*
 * Changes real files in a temporary folder and checks what a FileFollower tells about them. The
 * tests call Sync themselves after each change; it reads what is new and calls the Recorder's
 * sink, which turns every call into a line of text to compare. The follower keeps its position in
 * both files between calls, so what a Sync tells depends on the ones before it. Some tests also
 * wait on the watch descriptor or compare where in the file each line stood.
 */
#include "auswertung/live/file_follower.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.hpp"

namespace rundomat::auswertung::live {
namespace {

using testing::TemporaryFolder;

// `error` is used only for a failed open. The switch has no default, so a compiler can warn when a
// new kind is not handled.
std::string Told(const Unreadable& why) {
  switch (why.kind) {
    case Unreadable::Kind::kFolder: return "folder";
    case Unreadable::Kind::kSpecialFile: return "special file";
    case Unreadable::Kind::kOpenFailed: return std::string("failed: ") + std::strerror(why.error);
  }
  return "?";
}

// What the follower handed on, as "1: line", "1: too long", "restart 1" and
// "unreadable 1: folder"; and where each line stood, as
// "number offset-end".
class Recorder {
 public:
  // The callbacks hold a pointer to this Recorder, which must outlive the sink. Places are noted
  // for overlong lines too, whose text is replaced by "too long".
  FollowerSink Sink() {
    return {[this](analysis::Lane lane) { seen.push_back("restart " + std::to_string(analysis::NumberOf(lane))); },
            [this](analysis::Lane lane, const analysis::FedLine& line) {
              seen.push_back(std::to_string(analysis::NumberOf(lane)) + ": " +
                             (line.tooLong ? "too long" : std::string(line.text)));
              places.push_back(std::to_string(line.number) + " " + std::to_string(line.offset) + "-" +
                               std::to_string(line.end));
            },
            [this](analysis::Lane lane, const Unreadable& why) {
              seen.push_back("unreadable " + std::to_string(analysis::NumberOf(lane)) + ": " + Told(why));
            }};
  }
  // Empties `seen` but not `places`, which gathers over the whole test.
  std::vector<std::string> Take() { return std::exchange(seen, {}); }
  std::vector<std::string> seen;
  std::vector<std::string> places;
};

// Creates the file if it is missing. The stream is closed on return, so the bytes have reached the
// file before the next Sync.
void Append(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using Lines = std::vector<std::string>;

// The order of the members matters: the paths need the folder, and the follower needs the paths.
// It is built while neither file exists, which is no error as long as their folder does.
class FileFollowerTest : public ::testing::Test {
 protected:
  TemporaryFolder folder;
  std::filesystem::path f1 = folder.path() / "f1.rnd";
  std::filesystem::path f2 = folder.path() / "f2.rnd";
  FileFollower follower{{f1, f2}};
  Recorder recorder;
  Lines SyncAndTake() {
    follower.Sync(recorder.Sink());
    return recorder.Take();
  }
};

TEST_F(FileFollowerTest, LinesComeWhenTheirLineEndHasArrived) {
  EXPECT_EQ(SyncAndTake(), Lines{});  // no file yet
  // The two bytes above 0x7F must come out as they went in, without any conversion.
  Append(f1, "\xDA\xC4Rund");
  EXPECT_EQ(SyncAndTake(), Lines{});
  Append(f1, "omatika\r");
  EXPECT_EQ(SyncAndTake(), Lines{});  // CR without LF is not yet a line end
  Append(f1, "\nzwei\r\ndr");
  // One Sync gives both finished lines and holds back "dr", which the next piece completes to
  // "drei".
  EXPECT_EQ(SyncAndTake(), (Lines{"1: \xDA\xC4Rundomatika", "1: zwei"}));
  Append(f1, "ei\r\n");
  EXPECT_EQ(SyncAndTake(), (Lines{"1: drei"}));
  EXPECT_EQ(SyncAndTake(), Lines{});
}

TEST_F(FileFollowerTest, AByteLfInsideALineIsNoLineEnd) {
  // Only CR LF ends a line, so the lone LF stays part of the text.
  Append(f2, "An\nna\r\n");
  EXPECT_EQ(SyncAndTake(), (Lines{"2: An\nna"}));
}

TEST_F(FileFollowerTest, ChangesWakeTheWatchDescriptor) {
  follower.Sync(recorder.Sink());
  Append(f2, "a\r\n");
  // The descriptor becomes readable on a change, so a program can sleep in poll and call Sync when
  // it wakes.
  pollfd watch{follower.WatchDescriptor(), POLLIN, 0};
  ASSERT_EQ(::poll(&watch, 1, 2000), 1);
  EXPECT_EQ(SyncAndTake(), (Lines{"2: a"}));
  watch.revents = 0;
  // Sync must take all waiting events; one left behind would wake poll again at once, with nothing
  // new to read.
  EXPECT_EQ(::poll(&watch, 1, 0), 0);  // drained
}

// How a user may put other bytes in place of a log, and what follows.
TEST_F(FileFollowerTest, AReplacedTruncatedRewrittenOrRemovedFileIsReadAgainFromItsStart) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> change;
    Lines expected;
  };
  // The old content has 11 bytes. The 22 bytes of the third case look like growth by size alone,
  // so following from offset 11 would begin in the middle of "zeilen"; the restart tells the
  // receiver to drop what it had.
  const std::vector<Case> cases = {
      {"renamed over",
       [](const std::filesystem::path& f) {
         // The new file is written beside the log, in the same watched folder, and adds no lines
         // under its own name.
         testing::WriteBytes(f.string() + ".neu", "neu\r\n");
         std::filesystem::rename(f.string() + ".neu", f);
       },
       {"restart 1", "1: neu"}},
      {"truncated and shorter",
       [](const std::filesystem::path& f) { testing::WriteBytes(f, "k\r\n"); },
       {"restart 1", "1: k"}},
      {"rewritten longer in place",
       [](const std::filesystem::path& f) { testing::WriteBytes(f, "andere\r\nzeilen\r\nhier\r\n"); },
       {"restart 1", "1: andere", "1: zeilen", "1: hier"}},
      {"removed", [](const std::filesystem::path& f) { std::filesystem::remove(f); }, {"restart 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::WriteBytes(f1, "alt\r\nalt2\r\n");
    // The old lines have to be read first, so that the follower has a position to give up.
    follower.Sync(recorder.Sink());
    recorder.Take();
    c.change(f1);
    EXPECT_EQ(SyncAndTake(), c.expected);
    // Brings the follower back to a missing file for the next case; the restart this may cause is
    // thrown away. After the last case the file is already gone, and remove then just returns
    // false.
    std::filesystem::remove(f1);
    follower.Sync(recorder.Sink());
    recorder.Take();
  }
}

TEST_F(FileFollowerTest, APathHoldingNoReadableFileIsToldOnceAndFollowedOnceItHoldsOne) {
  struct Case {
    std::string what;
    std::function<void()> make;
    std::string told;
  };
  // The link to /dev/null is judged by what it leads to. Nobody writes to the FIFO, so an ordinary
  // blocking open for reading would hang the test. The link to itself cannot be resolved and fails
  // with ELOOP.
  const std::vector<Case> cases = {
      {"a folder", [&] { std::filesystem::create_directory(f1); }, "unreadable 1: folder"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(f1.c_str(), 0644), 0); }, "unreadable 1: special file"},
      {"a device", [&] { std::filesystem::create_symlink("/dev/null", f1); }, "unreadable 1: special file"},
      {"a link to itself", [&] { std::filesystem::create_symlink(f1.filename(), f1); },
       "unreadable 1: failed: " + std::string(std::strerror(ELOOP))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    EXPECT_EQ(SyncAndTake(), Lines{c.told});
    EXPECT_EQ(SyncAndTake(), Lines{});  // once, not at every look
    std::filesystem::remove(f1);
    // No restart here, as no line had been read from this path; after "Runde" has been read, the
    // same removal does give one.
    EXPECT_EQ(SyncAndTake(), Lines{});
    Append(f1, "Runde\r\n");
    EXPECT_EQ(SyncAndTake(), Lines{"1: Runde"});
    std::filesystem::remove(f1);
    EXPECT_EQ(SyncAndTake(), Lines{"restart 1"});
  }
  // Told again when it comes back after a readable file.
  std::filesystem::create_directory(f1);
  EXPECT_EQ(SyncAndTake(), Lines{"unreadable 1: folder"});
  std::filesystem::remove(f1);
  Append(f1, "a\r\n");
  EXPECT_EQ(SyncAndTake(), Lines{"1: a"});
  std::filesystem::remove(f1);
  std::filesystem::create_directory(f1);
  // Both come from one Sync, the restart first: the old lines are withdrawn before the reason is
  // told.
  EXPECT_EQ(SyncAndTake(), (Lines{"restart 1", "unreadable 1: folder"}));
}

// Another tool's Ctrl-Z at the end is overwritten by the race program's next
// table, and an unfinished line may be cut off and written again: the new
// bytes are seen whole, in the line's place.
TEST_F(FileFollowerTest, BytesRewrittenInTheUnfinishedLastLineAreSeen) {
  testing::WriteBytes(f1, "a\r\n\x1A");
  EXPECT_EQ(SyncAndTake(), (Lines{"1: a"}));
  // Opened without O_APPEND, because on Linux pwrite would then ignore its offset and write at the
  // end.
  const int fd = ::open(f1.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // Overwrites the Ctrl-Z at offset 3: "b" and its line end fill 3 to 6, and "lang" stands
  // unfinished from 6 to 10.
  ASSERT_EQ(::pwrite(fd, "b\r\nlang", 7, 3), 7);
  EXPECT_EQ(SyncAndTake(), (Lines{"1: b"}));
  ASSERT_EQ(::ftruncate(fd, 7), 0);
  // Cutting the file to 7 bytes leaves "l" of the unfinished line. Nothing already told is
  // affected, so there is no restart.
  EXPECT_EQ(SyncAndTake(), Lines{});
  ASSERT_EQ(::pwrite(fd, "kurz\r\n", 6, 6), 6);
  ::close(fd);
  // Bytes kept from the earlier read would show up in front of "kurz".
  EXPECT_EQ(SyncAndTake(), (Lines{"1: kurz"}));
  EXPECT_EQ(recorder.places, (Lines{"1 0-3", "2 3-6", "3 6-12"}));
}

// A line longer than the reader keeps is told as such once its line end has
// come, however it arrived, and the lines after it are read as ever.
TEST_F(FileFollowerTest, AnOverlongLineComesAsTooLongAtItsLineEnd) {
  const std::size_t longest = analysis::LineSplitter::kMaxLineLength;
  // The second line is now exactly as long as a line may be, but not finished, so nothing can be
  // said about it yet.
  Append(f1, "a\r\n" + std::string(longest, 'x'));
  EXPECT_EQ(SyncAndTake(), (Lines{"1: a"}));
  Append(f1, std::string(longest, 'y'));  // no line end yet, and longer than any line kept
  EXPECT_EQ(SyncAndTake(), Lines{});
  Append(f1, "\r\nb\r\n" + std::string(longest, 'z') + "\r\n");
  // The last line has exactly the greatest length and still comes whole: the limit itself is
  // allowed.
  EXPECT_EQ(SyncAndTake(), (Lines{"1: too long", "1: b", "1: " + std::string(longest, 'z')}));
  // The 3 bytes of "a" with its line end, both halves of the long line and its own CR LF. If
  // `longest` were 10, this would be 25, "b" would stand at 25-28 and the last line at 28-40.
  const std::size_t longEnd = 3 + 2 * longest + 2;
  EXPECT_EQ(recorder.places, (Lines{"1 0-3", "2 3-" + std::to_string(longEnd),
                                    "3 " + std::to_string(longEnd) + "-" + std::to_string(longEnd + 3),
                                    "4 " + std::to_string(longEnd + 3) + "-" + std::to_string(longEnd + 5 + longest)}));
}

TEST_F(FileFollowerTest, BothFilesGrowingAtOnceGiveEveryLineOnceInOrder) {
  constexpr int kRows = 400;
  auto writer = [](std::filesystem::path path, char lane) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    for (int i = 0; i < kRows; ++i) {
      // "a-0" with its line end has 5 bytes and is cut after 2, so a Sync may find "a-" alone and
      // must wait for the rest.
      const std::string row = std::string(1, lane) + "-" + std::to_string(i) + "\r\n";
      // A row in two writes, as a buffered writer may cut it.
      const std::size_t cut = row.size() / 2;
      (void)!::write(fd, row.data(), cut);
      (void)!::write(fd, row.data() + cut, row.size() - cut);
    }
    ::close(fd);
  };
  std::thread one(writer, f1, 'a');
  std::thread two(writer, f2, 'b');
  Lines seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Ends at 800 lines or after 20 s, so a lost line fails the comparison instead of hanging the
  // test.
  while (seen.size() < 2 * kRows && std::chrono::steady_clock::now() < deadline) {
    pollfd watch{follower.WatchDescriptor(), POLLIN, 0};
    ::poll(&watch, 1, 100);
    for (std::string& line : SyncAndTake()) seen.push_back(std::move(line));
  }
  one.join();
  two.join();
  // Both writers are done, so this last Sync picks up whatever is left.
  for (std::string& line : SyncAndTake()) seen.push_back(std::move(line));
  Lines expected1, expected2, seen1, seen2;
  for (int i = 0; i < kRows; ++i) {
    expected1.push_back("1: a-" + std::to_string(i));
    expected2.push_back("2: b-" + std::to_string(i));
  }
  // How the two files interleave is not fixed, so each is compared on its own. An unexpected
  // restart would land among the lines of file 2 and fail there.
  for (const std::string& line : seen) (line[0] == '1' ? seen1 : seen2).push_back(line);
  EXPECT_EQ(seen1, expected1);
  EXPECT_EQ(seen2, expected2);
}

TEST(FileFollower, AFolderThatCannotBeWatchedIsAnError) {
  TemporaryFolder folder;
  try {
    // Both log files are missing, but only the missing folder of the second is an error. The
    // constructor has to throw, so the line after it is reached only when it did not.
    FileFollower follower({folder.path() / "f1.rnd", folder.path() / "fehlt" / "f2.rnd"});
    ADD_FAILURE() << "no error";
  } catch (const WatchError& error) {
    EXPECT_EQ(error.folder, folder.path() / "fehlt");
    EXPECT_EQ(error.error, ENOENT);
  }
}

}  // namespace
}  // namespace rundomat::auswertung::live
