/*
 * The constructor opens a temporary file, the caller writes to it, and Commit flushes, closes and
 * renames it. Without a successful Commit the destructor deletes it.
 */
#include "auswertung/replacing_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace rundomat {
namespace {

// A new file gets the mode any program's new file gets; a replaced one keeps its own.
mode_t ModeFor(const std::filesystem::path& target) {
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) return existing.st_mode & 07777;
  // umask can only be read by setting it, so it is put back at once. A mask of 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

// Symlinks are resolved first, as rename would otherwise replace the link itself.
ReplacingFile::ReplacingFile(const std::filesystem::path& target) : target_(std::filesystem::weakly_canonical(target)) {
  std::string pattern = (target_.parent_path() / ("." + target_.filename().string() + ".XXXXXX")).string();
  // Fills in the X's of pattern in place and creates the file with mode 0600, hence the fchmod
  // below.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    throw std::filesystem::filesystem_error("mkostemp", target, std::error_code(errno, std::generic_category()));
  }
  temporary_ = pattern;
  ::fchmod(fd, ModeFor(target_));
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary_.c_str());
    throw std::filesystem::filesystem_error("fdopen", target, std::error_code(error, std::generic_category()));
  }
}

ReplacingFile::~ReplacingFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!committed_) ::unlink(temporary_.c_str());
}

// Call it once: stream_ is null afterwards. fsync comes before rename so that the new name does
// not point to data not yet on disk.
bool ReplacingFile::Commit() {
  const bool flushed = std::fflush(stream_) == 0 && ::fsync(::fileno(stream_)) == 0;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  committed_ = flushed && closed && ::rename(temporary_.c_str(), target_.c_str()) == 0;
  return committed_;
}

}  // namespace rundomat
