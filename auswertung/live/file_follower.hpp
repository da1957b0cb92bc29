#pragma once
// Follows the two lap logs as they are written: complete lines
// (without their CR LF) in file order, and a restart whenever a file is
// created, replaced, truncated or removed, after which its lines come again
// from the first. Files are opened read-only and never locked.

#include <sys/types.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rundomat::live {

// What stands under a path in place of a log that can be read.
struct Unreadable {
  enum class Kind { kFolder, kSpecialFile, kOpenFailed };
  Kind kind;
  int error = 0;  // the errno value, for kOpenFailed
  bool operator==(const Unreadable&) const = default;
};

// What the follower hands on; lane 0 is the first file, lane 1 the second.
struct FollowerSink {
  // The file's earlier lines no longer hold: it is gone, new or rewritten.
  std::function<void(int lane)> restart;
  std::function<void(int lane, std::string_view line)> line;
  // The path holds a folder, a FIFO or device, or a file that cannot be
  // opened: told once, and again only after the path held something else.
  std::function<void(int lane, const Unreadable& why)> unreadable = nullptr;
};

// A folder that cannot be watched, with the errno value of why.
class WatchError : public std::runtime_error {
 public:
  WatchError(std::filesystem::path watched, int errorNumber)
      : std::runtime_error(watched.string()), folder(std::move(watched)), error(errorNumber) {}
  std::filesystem::path folder;
  int error;
};

class FileFollower {
 public:
  // Watches the files' folders; throws WatchError when one cannot be
  // watched. The files need not exist yet.
  explicit FileFollower(const std::array<std::filesystem::path, 2>& paths);
  ~FileFollower();
  FileFollower(const FileFollower&) = delete;
  FileFollower& operator=(const FileFollower&) = delete;

  // Readable when a folder has news; for the caller's poll().
  int WatchDescriptor() const { return inotify_; }
  // Drains the folders' news and reads what both files gained since the last
  // call. Safe to call without news: it then only looks at the files.
  void Sync(const FollowerSink& sink);

 private:
  struct Tail {
    std::filesystem::path path;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    // Where the first line not yet handed on begins; an unfinished line is
    // read again each time, so bytes rewritten in it in place are seen.
    off_t lineStart = 0;
    // The file's first bytes as last seen: a file rewritten in place under
    // the same inode and grown past the old length shows itself here.
    std::string head;
    std::optional<Unreadable> told;
  };

  void DrainEvents();
  void SyncTail(int lane, Tail& tail, const FollowerSink& sink);
  bool OpenCurrentFile(int lane, Tail& tail, const FollowerSink& sink);
  void Tell(int lane, Tail& tail, const FollowerSink& sink, std::optional<Unreadable> why);
  void ReadNewLines(int lane, Tail& tail, const FollowerSink& sink);
  void Close(Tail& tail);
  bool HeadChanged(const Tail& tail) const;

  int inotify_ = -1;
  std::array<Tail, 2> tails_;
};

}  // namespace rundomat::live
