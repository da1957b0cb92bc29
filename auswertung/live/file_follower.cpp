#include "auswertung/live/file_follower.hpp"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace rundomat::auswertung::live {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kHeadBytes = 256;

// Every change of a file in a folder, and files coming and going.
constexpr std::uint32_t kFolderEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                        IN_MOVED_TO | IN_ATTRIB;

std::string ReadAt(int fd, off_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(fd, bytes.data() + got, length - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

FileFollower::FileFollower(const std::array<std::filesystem::path, 2>& paths) {
  inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) throw WatchError(paths[0].parent_path(), errno);
  for (std::size_t i = 0; i < tails_.size(); ++i) {
    // The folder is watched, not the file: a watch on the file would lose
    // a file renamed over the log, and one created after the start.
    std::filesystem::path folder = paths[i].parent_path();
    if (folder.empty()) folder = ".";
    if (::inotify_add_watch(inotify_, folder.c_str(), kFolderEvents) < 0) {
      const int error = errno;
      ::close(inotify_);
      throw WatchError(folder, error);
    }
    tails_[i].path = paths[i];
  }
}

FileFollower::~FileFollower() {
  for (Tail& tail : tails_) Close(tail);
  ::close(inotify_);
}

void FileFollower::Sync(const FollowerSink& sink) {
  DrainEvents();
  for (const analysis::Lane lane : analysis::kLanes) SyncTail(lane, tails_[analysis::IndexOf(lane)], sink);
}

// The news only says that something changed in a folder; both files are looked at anyway,
// so an overflowing event queue loses nothing.
void FileFollower::DrainEvents() {
  alignas(inotify_event) char buffer[4096];
  while (::read(inotify_, buffer, sizeof buffer) > 0) {
  }
}

void FileFollower::Close(Tail& tail) {
  if (tail.fd >= 0) ::close(tail.fd);
  tail.fd = -1;
  tail.lines = analysis::LineSplitter();
  tail.head.clear();
}

bool FileFollower::HeadChanged(const Tail& tail) const { return ReadAt(tail.fd, 0, tail.head.size()) != tail.head; }

// Whether the unfinished line's bytes are no longer those read: cut off, or
// rewritten in place (another tool's Ctrl-Z at the end overwritten by the race
// program's next table). A line too long to be kept is not compared.
bool FileFollower::PendingChanged(const Tail& tail, off_t size) const {
  const analysis::LineSplitter& lines = tail.lines;
  const std::uint64_t read = lines.CompleteUpTo() + lines.PendingBytes();
  if (static_cast<std::uint64_t>(size) < read) return true;
  if (lines.PendingBytes() == 0 || lines.Pending().size() != lines.PendingBytes()) return false;
  return ReadAt(tail.fd, static_cast<off_t>(lines.CompleteUpTo()), lines.Pending().size()) != lines.Pending();
}

void FileFollower::SyncTail(analysis::Lane lane, Tail& tail, const FollowerSink& sink) {
  if (OpenCurrentFile(lane, tail, sink)) ReadNewLines(lane, tail, sink);
}

// The file now under the path, opened anew when it is another one than
// before; false when there is none that can be read.
bool FileFollower::OpenCurrentFile(analysis::Lane lane, Tail& tail, const FollowerSink& sink) {
  const bool followedBefore = tail.fd >= 0;
  struct stat named {};
  const bool exists = ::stat(tail.path.c_str(), &named) == 0;
  const int statError = exists ? 0 : errno;
  if (!exists || !S_ISREG(named.st_mode)) {
    Close(tail);
    if (followedBefore) sink.restart(lane);
    if (!exists && statError == ENOENT) {
      Tell(lane, tail, sink, std::nullopt);
    } else if (!exists) {
      Tell(lane, tail, sink, Unreadable{Unreadable::Kind::kOpenFailed, statError});
    } else {
      Tell(lane, tail, sink,
           Unreadable{S_ISDIR(named.st_mode) ? Unreadable::Kind::kFolder : Unreadable::Kind::kSpecialFile});
    }
    return false;
  }
  if (followedBefore && named.st_dev == tail.device && named.st_ino == tail.inode) return true;
  Close(tail);
  if (followedBefore) sink.restart(lane);
  tail.fd = ::open(tail.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  const int openError = errno;
  struct stat opened {};
  if (tail.fd < 0 || ::fstat(tail.fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    const bool wasOpened = tail.fd >= 0;
    Close(tail);
    Tell(lane, tail, sink,
         wasOpened ? Unreadable{Unreadable::Kind::kSpecialFile} : Unreadable{Unreadable::Kind::kOpenFailed, openError});
    return false;
  }
  Tell(lane, tail, sink, std::nullopt);
  tail.device = opened.st_dev;
  tail.inode = opened.st_ino;
  return true;
}

// A missing file is no fault (the race program creates it); one that cannot
// be read is told as soon as it is seen, once.
void FileFollower::Tell(analysis::Lane lane, Tail& tail, const FollowerSink& sink, std::optional<Unreadable> why) {
  if (why == tail.told) return;
  tail.told = why;
  if (why && sink.unreadable) sink.unreadable(lane, *why);
}

void FileFollower::ReadNewLines(analysis::Lane lane, Tail& tail, const FollowerSink& sink) {
  struct stat now {};
  if (::fstat(tail.fd, &now) != 0) return;
  if (static_cast<std::uint64_t>(now.st_size) < tail.lines.CompleteUpTo() || HeadChanged(tail)) {
    tail.lines = analysis::LineSplitter();
    tail.head.clear();
    sink.restart(lane);
  } else if (PendingChanged(tail, now.st_size)) {
    tail.lines = analysis::LineSplitter(tail.lines.NextLineNumber(), tail.lines.CompleteUpTo());
  }

  const auto handOn = [&](const analysis::FedLine& line) { sink.line(lane, line); };
  off_t readAt = static_cast<off_t>(tail.lines.CompleteUpTo() + tail.lines.PendingBytes());
  for (std::string chunk; !(chunk = ReadAt(tail.fd, readAt, kReadChunk)).empty();) {
    readAt += static_cast<off_t>(chunk.size());
    tail.lines.Feed(chunk, handOn);
  }

  const std::size_t headLength = static_cast<std::size_t>(
      std::min<std::uint64_t>(kHeadBytes, tail.lines.CompleteUpTo()));
  if (tail.head.size() < headLength) tail.head = ReadAt(tail.fd, 0, headLength);
}

}  // namespace rundomat::auswertung::live
