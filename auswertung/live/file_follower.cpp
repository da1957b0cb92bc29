#include "auswertung/live/file_follower.hpp"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace rundomat::live {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// A file without line ends must not be read again and again from one point:
// an unfinished line this long is handed on as it is.
constexpr std::size_t kLongestLine = 64 * 1024;
constexpr std::size_t kHeadBytes = 256;
constexpr std::string_view kLineEnd = "\r\n";

// Every change of a file in a folder, and files coming and going.
constexpr std::uint32_t kFolderEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;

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
    // The folder and not the file is watched: a file renamed over the log
    // would be lost to a watch on the file.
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
  for (std::size_t i = 0; i < tails_.size(); ++i) SyncTail(static_cast<int>(i), tails_[i], sink);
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
  tail.lineStart = 0;
  tail.head.clear();
}

bool FileFollower::HeadChanged(const Tail& tail) const {
  return ReadAt(tail.fd, 0, tail.head.size()) != tail.head;
}

void FileFollower::SyncTail(int lane, Tail& tail, const FollowerSink& sink) {
  if (OpenCurrentFile(lane, tail, sink)) ReadNewLines(lane, tail, sink);
}

// The file now under the path, opened anew when it is another one than
// before; false when there is none that can be read.
bool FileFollower::OpenCurrentFile(int lane, Tail& tail, const FollowerSink& sink) {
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
      Tell(lane, tail, sink, Unreadable{S_ISDIR(named.st_mode) ? Unreadable::Kind::kFolder : Unreadable::Kind::kSpecialFile});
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
void FileFollower::Tell(int lane, Tail& tail, const FollowerSink& sink, std::optional<Unreadable> why) {
  if (why == tail.told) return;
  tail.told = why;
  if (why && sink.unreadable) sink.unreadable(lane, *why);
}

void FileFollower::ReadNewLines(int lane, Tail& tail, const FollowerSink& sink) {
  struct stat now {};
  if (::fstat(tail.fd, &now) != 0) return;
  if (now.st_size < tail.lineStart || HeadChanged(tail)) {
    tail.lineStart = 0;
    tail.head.clear();
    sink.restart(lane);
  }

  std::string pending;
  off_t readAt = tail.lineStart;
  for (std::string chunk; !(chunk = ReadAt(tail.fd, readAt, kReadChunk)).empty();) {
    readAt += static_cast<off_t>(chunk.size());
    pending += chunk;
    std::size_t from = 0;
    for (std::size_t end; (end = pending.find(kLineEnd, from)) != std::string::npos;) {
      sink.line(lane, std::string_view(pending).substr(from, end - from));
      from = end + kLineEnd.size();
    }
    if (pending.size() - from >= kLongestLine) {
      sink.line(lane, std::string_view(pending).substr(from));
      from = pending.size();
    }
    tail.lineStart += static_cast<off_t>(from);
    pending.erase(0, from);
  }

  const std::size_t headLength = std::min<std::size_t>(kHeadBytes, static_cast<std::size_t>(tail.lineStart));
  if (tail.head.size() < headLength) tail.head = ReadAt(tail.fd, 0, headLength);
}

}  // namespace rundomat::live
