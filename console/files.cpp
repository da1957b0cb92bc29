// File channels: appending text files, written out at every line end and
// locked against a second writer while open.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "console/console.hpp"
#include "console/console_state.hpp"
#include "console/field_pattern.hpp"

namespace rundomat {
namespace detail {
namespace {

constexpr char kCtrlZ = 0x1A;
constexpr long long kCtrlZWindow = 128;
constexpr std::string_view kLineEnd = "\r\n";

bool ValidChannel(int channel) { return channel >= 1 && channel <= 255; }

Channel& OpenChannel(int channel) {
  if (!ValidChannel(channel) || !State().channels[channel].open()) Fail(Failure::BadChannel);
  return State().channels[channel];
}

Failure OpenFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return Failure::PathNotFound;
    default: return Failure::AccessError;
  }
}

// Where writing starts: at the first Ctrl-Z among the last 128 bytes, else at the end.
long long AppendPosition(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return 0;
  const long long size = st.st_size;
  const long long from = std::max(0LL, size - kCtrlZWindow);
  std::string tail(static_cast<std::size_t>(size - from), '\0');
  const ssize_t got = pread(fd, tail.data(), tail.size(), from);
  if (got > 0) {
    const std::size_t z = std::string_view(tail.data(), static_cast<std::size_t>(got)).find(kCtrlZ);
    if (z != std::string_view::npos) return from + static_cast<long long>(z);
  }
  return size;
}

// Writes `count` bytes from the front of the buffer; returns the errno of a failure, or 0.
int WriteOut(Channel& c, std::size_t count) {
  std::size_t done = 0;
  int error = 0;
  while (done < count) {
    const ssize_t n = pwrite(c.fd, c.buffer.data() + done, count - done, c.position);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
    c.position += n;
  }
  c.buffer.erase(0, done);
  return error;
}

long long FileSize(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

void WriteOrFail(Channel& c, std::size_t count) {
  const long long start = c.position;
  const long long sizeBefore = FileSize(c.fd);
  const int error = WriteOut(c, count);
  if (!error) return;
  // The file-size limit (its signal ignored) fails a write as a full disk does.
  if (error == ENOSPC || error == EFBIG) {
    // A full disk takes part of a line; cut it off again, so the file ends
    // with whole lines and the next table starts on a line of its own.
    if (ftruncate(c.fd, std::max(start, sizeBefore)) == 0) c.position = start;
    c.buffer.clear();
    Fail(Failure::DiskFull);
  }
  Fail(Failure::AccessError);
}

void Append(Channel& c, std::string_view text) {
  for (;;) {
    const std::size_t room = c.capacity - c.buffer.size();
    c.buffer.append(text.substr(0, room));
    if (text.size() <= room) return;
    text.remove_prefix(room);
    WriteOrFail(c, c.buffer.size());
  }
}

// A line goes to the file at its end, so nothing counted is lost if the
// program is stopped from outside.
void EndFileLine(Channel& c) {
  Append(c, kLineEnd);
  WriteOrFail(c, c.buffer.size());
}

}  // namespace

void CloseQuietly(Channel& c) {
  WriteOut(c, c.buffer.size());
  close(c.fd);
  c = Channel{};
}

void FlushAllQuietly() {
  for (Channel& c : State().channels) {
    if (c.open()) CloseQuietly(c);
  }
}

}  // namespace detail

using namespace detail;

void OpenOutputFile(std::string_view path, int channel, int bufferSize) {
  ConsoleState& s = State();
  if (!ValidChannel(channel) || path.empty()) Fail(Failure::BadChannel);
  if (bufferSize <= 0) Fail(Failure::IllegalCallBufferSize);
  if (s.channels[channel].open()) Fail(Failure::ChannelOpen);

  const std::string name(path);
  // A file without any write permission counts as read-only, for root too.
  struct stat st {};
  if (stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
    Fail(Failure::AccessError);
  }
  // Without waiting: a FIFO in the log's place must not hold the program.
  const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) Fail(OpenFailure(errno));
  // A log is written at positions, which a FIFO has not; refused here,
  // before the other log is made.
  if (fstat(fd, &st) != 0 || S_ISFIFO(st.st_mode)) {
    close(fd);
    Fail(Failure::AccessError);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    Fail(error == EWOULDBLOCK ? Failure::AccessDenied : Failure::AccessError);
  }
  Channel& c = s.channels[channel];
  c.fd = fd;
  c.capacity = static_cast<std::size_t>(bufferSize);
  c.position = AppendPosition(fd);
}

void WriteToFile(int channel, std::initializer_list<std::string_view> texts) {
  Channel& c = OpenChannel(channel);
  for (std::string_view text : texts) Append(c, text);
  EndFileLine(c);
}

void WriteFormatted(int channel, std::string_view pattern, std::initializer_list<float> values) {
  Channel& c = OpenChannel(channel);
  const std::optional<std::string> text = RenderPattern(pattern, std::span<const float>(values.begin(), values.size()));
  if (!text) Fail(Failure::IllegalCallPattern);
  Append(c, *text);
  EndFileLine(c);
}

void CloseAllFiles() {
  for (Channel& c : State().channels) {
    if (!c.open()) continue;
    WriteOrFail(c, c.buffer.size());
    fsync(c.fd);
    close(c.fd);
    c = Channel{};
  }
}

}  // namespace rundomat
