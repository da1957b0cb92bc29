#pragma once
// Follows the two lap logs as they are written: complete lines in file
// order, cut as the reader cuts a whole log, and a restart whenever a file is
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

#include "analysis/line_splitter.hpp"
#include "analysis/races.hpp"

namespace rundomat::auswertung::live {

// What stands under a path in place of a log that can be read.
struct Unreadable {
  enum class Kind { kFolder, kSpecialFile, kOpenFailed };
  Kind kind;
  int error = 0;  // the errno value, for kOpenFailed
  bool operator==(const Unreadable&) const = default;
};

// What the follower hands on; lane 1 is the first file, lane 2 the second.
struct FollowerSink {
  // The file's earlier lines no longer hold: it is gone, new or rewritten.
  std::function<void(analysis::Lane lane)> restart;
  // A line with its CR LF, numbered and placed in its file; one longer than
  // the reader keeps comes as too long once its line end has arrived.
  std::function<void(analysis::Lane lane, const analysis::FedLine& line)> line;
  // The path holds a folder, a FIFO or device, or a file that cannot be
  // opened: told once, and again only after the path held something else.
  std::function<void(analysis::Lane lane, const Unreadable& why)> unreadable = nullptr;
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
    // The file's lines as far as read, kept across looks; the bytes of an
    // unfinished line are compared with the file's at each look, so bytes
    // rewritten in it in place are seen.
    analysis::LineSplitter lines;
    // The file's first bytes as last seen: a file rewritten in place under
    // the same inode and grown past the old length shows itself here.
    std::string head;
    std::optional<Unreadable> told;
  };

  void DrainEvents();
  void SyncTail(analysis::Lane lane, Tail& tail, const FollowerSink& sink);
  bool OpenCurrentFile(analysis::Lane lane, Tail& tail, const FollowerSink& sink);
  void Tell(analysis::Lane lane, Tail& tail, const FollowerSink& sink, std::optional<Unreadable> why);
  void ReadNewLines(analysis::Lane lane, Tail& tail, const FollowerSink& sink);
  void Close(Tail& tail);
  bool HeadChanged(const Tail& tail) const;
  bool PendingChanged(const Tail& tail, off_t size) const;

  int inotify_ = -1;
  std::array<Tail, 2> tails_;
};

}  // namespace rundomat::auswertung::live
