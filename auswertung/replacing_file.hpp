#pragma once
// A file output written beside its target under a temporary name and renamed
// over the target only when whole: a write that fails half-way leaves the
// earlier file as it stood, and a reader never sees a cut file.

#include <cstdio>
#include <filesystem>

namespace rundomat {

class ReplacingFile {
 public:
  // Creates the temporary file in the target's folder (behind a symlink, the
  // folder of the file it points to); throws std::filesystem::filesystem_error.
  explicit ReplacingFile(const std::filesystem::path& target);
  ~ReplacingFile();  // removes the temporary file unless committed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  std::FILE* Stream() { return stream_; }
  // For a writer that opens its file by name: it writes the temporary file
  // there, and Commit puts that in the target's place.
  const std::filesystem::path& TemporaryPath() const { return temporary_; }
  // Writes it out and puts it in the target's place; false when that fails
  // (the temporary file is gone then and the target unchanged).
  bool Commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::FILE* stream_ = nullptr;
  bool committed_ = false;
};

}  // namespace rundomat
