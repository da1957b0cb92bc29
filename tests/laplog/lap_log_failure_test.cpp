// Failures of the lap logs on the real file system: each ends the program
// with its message and exit status 1, and nothing already in a log is lost.
// The small and the read-only file systems are tmpfs mounts in a user and
// mount namespace of the test's own, so they run alike for root and for a
// plain user; where the kernel refuses such namespaces these tests fail.

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

#include "laplog/lap_log.hpp"
#include "tests/laplog/log_test_support.hpp"
#include "tests/support/scenario.hpp"

namespace rundomat::testing {
namespace {

const std::string kOld = "Tabelle vom Vortag\r\n";

bool WriteProcFile(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// Enters a new user and mount namespace, once for the process, in which it
// holds the capability to mount: the user keeps its own ids, and no mount
// reaches the rest of the system. Returns what failed, or "" on success.
const std::string& EnterMountNamespace() {
  static const std::string failure = []() -> std::string {
    const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    // An unprivileged process may map its group only with setgroups denied.
    if (!WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map", uid + " " + uid + " 1\n") ||
        !WriteProcFile("/proc/self/gid_map", gid + " " + gid + " 1\n")) {
      return "cannot map the user into its namespace";
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("private mounts: ") + std::strerror(errno);
    }
    return "";
  }();
  return failure;
}

// A tmpfs mounted on a folder of its own, left again at the end.
class Mount {
 public:
  Mount(const std::filesystem::path& at, const char* options) : at_(at), error_(EnterMountNamespace()) {
    if (!error_.empty()) return;
    std::filesystem::create_directory(at_);
    mounted_ = mount("tmpfs", at_.c_str(), "tmpfs", 0, options) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~Mount() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  bool RemountReadOnly() { return mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
  std::string error_;
};

class LapLogFailureTest : public ConsoleTest {
 protected:
  // Runs `program` and checks that it ended with the error report of
  // `message`: on the screen and to the platform, with exit status 1.
  void ExpectFailure(const std::function<void()>& program, const std::string& message) {
    // The report waits for a key; this one comes after it is shown.
    platform.TypeAt(platform.Elapsed() + 1, " ");
    const RunResult result = RunProgram(program);
    ASSERT_TRUE(result.ended) << "timed out: " << result.timedOut;
    EXPECT_EQ(result.status, 1);
    const std::regex reportLine(message + " in Modul RUNDOMAT an Adresse [0-9A-F]{4}:[0-9A-F]{4}");
    EXPECT_TRUE(std::regex_search(result.message, reportLine)) << result.message;
    EXPECT_TRUE(std::regex_search(Rows(1, 30), reportLine)) << Rows(1, 30);
  }

  void Open() { LapLog("open", race); }

  TemporaryFolder folder;
  RaceState race = AnnaAndBertAtSetUp();
};

TEST_F(LapLogFailureTest, AReadOnlyLogIsAnAccessError) {
  for (const char* readOnly : {"f1.rnd", "f2.rnd"}) {
    SCOPED_TRACE(readOnly);
    TemporaryFolder own;
    WriteBytes("f1.rnd", kOld);
    WriteBytes("f2.rnd", kOld);
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
    StartConsole(platform, TestFont());
    ExpectFailure([&] { Open(); }, "Pfad-/Datei-Zugriffsfehler");
    EXPECT_EQ(ReadBytes("f1.rnd"), kOld);
    EXPECT_EQ(ReadBytes("f2.rnd"), kOld);
  }
}

TEST_F(LapLogFailureTest, AFolderThatCannotBeWrittenIsAnAccessError) {
  Mount tmpfs(folder.path() / "ro", "size=64k");
  ASSERT_TRUE(tmpfs.mounted()) << "mount: " << tmpfs.error();
  WriteBytes(folder.path() / "ro" / "f1.rnd", kOld);
  ASSERT_TRUE(tmpfs.RemountReadOnly());
  std::filesystem::current_path(folder.path() / "ro");

  ExpectFailure([&] { Open(); }, "Pfad-/Datei-Zugriffsfehler");
  EXPECT_EQ(ReadBytes("f1.rnd"), kOld);
  EXPECT_FALSE(std::filesystem::exists("f2.rnd"));
  std::filesystem::current_path(folder.path());
}

TEST_F(LapLogFailureTest, AFolderThatIsGoneIsPathNotFound) {
  std::filesystem::create_directory("gone");
  std::filesystem::current_path("gone");
  std::filesystem::remove(folder.path() / "gone");

  ExpectFailure([&] { Open(); }, "Pfad nicht gefunden");
  std::filesystem::current_path(folder.path());
  EXPECT_FALSE(std::filesystem::exists("f1.rnd"));
}

TEST_F(LapLogFailureTest, ALogHeldByAnotherProgramIsDenied) {
  WriteBytes("f1.rnd", kOld);
  const int other = open("f1.rnd", O_RDWR);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);

  ExpectFailure([&] { Open(); }, "Zugriff nicht gestattet");
  close(other);
  EXPECT_EQ(ReadBytes("f1.rnd"), kOld);
}

TEST_F(LapLogFailureTest, AFullDiskDuringARaceKeepsEveryWholeRowThatFitted) {
  // Two pages of 4096 bytes: f1.rnd takes the first, f2.rnd's header the
  // second, so lap rows of participant 1 fill the disk once f1.rnd reaches
  // 4096 bytes.
  Mount tmpfs(folder.path() / "small", "size=8k");
  ASSERT_TRUE(tmpfs.mounted()) << "mount: " << tmpfs.error();
  std::filesystem::current_path(folder.path() / "small");
  WriteBytes("f1.rnd", kOld);

  std::string rows;
  ExpectFailure(
      [&] {
        Open();
        for (int lap = 1; lap <= 200; ++lap) {
          race.lane1.lapsDriven = static_cast<float>(lap);
          race.lane1.lastLap = 10.5f;
          race.lane1.splitTime = 10.5f * static_cast<float>(lap);
          char row[64];
          std::snprintf(row, sizeof row, "│%3d        10.500   %10.3f│", lap, 10.5 * lap);
          rows += FileLines({row});
          LapLog("F1", race);
        }
      },
      "Diskette/Festplatte voll");

  // The row that no longer fitted is cut off whole: the file ends with the
  // last complete line within the 4096 bytes.
  const std::string written = kOld + TableHeader("Anna", "03-05-2024", "12:00:00") + rows;
  const std::size_t wholeLines = written.rfind("\r\n", 4096 - 2) + 2;
  EXPECT_EQ(ReadBytes("f1.rnd"), written.substr(0, wholeLines));
  EXPECT_GT(wholeLines, 4096u - 34);
  EXPECT_EQ(ReadBytes("f2.rnd"), TableHeader("Bert", "03-05-2024", "12:00:00"));
  std::filesystem::current_path(folder.path());
}

}  // namespace
}  // namespace rundomat::testing
