#pragma once
// Cuts the bytes of a lap log into lines at CR LF, as they arrive: from a
// file read in pieces or from a file that is still being written. A bare LF
// is no line end (a name may hold the byte 0x0A). A line longer than any the
// race programs write is not kept, only reported, so memory stays bounded.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace rundomat::analysis {

struct FedLine {
  std::string_view text;     // without its CR LF; valid only during the call
  std::uint64_t number = 0;  // 1-based line number in the file
  std::uint64_t offset = 0;  // byte offset of its first byte
  std::uint64_t end = 0;     // one past its last byte, CR LF included
  bool terminated = true;    // false only for an unfinished last line
  bool tooLong = false;      // over kMaxLineLength: `text` is empty
};

class LineSplitter {
 public:
  // Names are at most 255 characters in the race programs; a title line with
  // the longest name is 280 bytes.
  static constexpr std::size_t kMaxLineLength = 65536;

  // Reading may start in the middle of a file, at a known line and offset.
  explicit LineSplitter(std::uint64_t firstLine = 1, std::uint64_t offset = 0)
      : number_(firstLine), lineOffset_(offset), fed_(offset) {}

  // Takes the next bytes and calls `onLine(const FedLine&)` for every line
  // that they complete.
  template <class OnLine>
  void Feed(std::string_view bytes, OnLine&& onLine);

  // The end of the input: an unfinished last line, if any, is handed on as
  // not terminated.
  template <class OnLine>
  void Finish(OnLine&& onLine);

  // Bytes of the line that is not complete yet.
  std::uint64_t PendingBytes() const { return fed_ - lineOffset_; }
  // Offset just past the last complete line.
  std::uint64_t CompleteUpTo() const { return lineOffset_; }
  // The bytes of the line that is not complete yet, as far as they are kept:
  // none once the line is too long.
  std::string_view Pending() const { return partial_; }
  // The number the next line will have.
  std::uint64_t NextLineNumber() const { return number_; }

 private:
  template <class OnLine>
  void Emit(std::string_view text, std::uint64_t end, bool terminated, OnLine& onLine);

  std::string partial_;
  bool tooLong_ = false;
  char lastByte_ = 0;  // the last byte of the pending line, also when it is not kept
  std::uint64_t number_;
  std::uint64_t lineOffset_;
  std::uint64_t fed_;
};

template <class OnLine>
void LineSplitter::Emit(std::string_view text, std::uint64_t end, bool terminated, OnLine& onLine) {
  FedLine line;
  line.tooLong = tooLong_ || text.size() > kMaxLineLength;
  line.text = line.tooLong ? std::string_view() : text;
  line.number = number_++;
  line.offset = lineOffset_;
  line.end = end;
  line.terminated = terminated;
  onLine(line);
  lineOffset_ = end;
  partial_.clear();
  tooLong_ = false;
  lastByte_ = 0;
}

template <class OnLine>
void LineSplitter::Feed(std::string_view bytes, OnLine&& onLine) {
  const std::uint64_t chunkOffset = fed_;
  fed_ += bytes.size();
  std::size_t start = 0;   // first byte of the pending line in this chunk
  std::size_t search = 0;  // where to look for the next LF
  while (search < bytes.size()) {
    const void* found = std::memchr(bytes.data() + search, '\n', bytes.size() - search);
    if (found == nullptr) break;
    const std::size_t lf = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    const char before = lf > start ? bytes[lf - 1] : lastByte_;
    search = lf + 1;
    if (before != '\r') continue;
    const std::uint64_t end = chunkOffset + lf + 1;
    if (partial_.empty() && !tooLong_) {
      Emit(bytes.substr(start, lf - 1 - start), end, true, onLine);
    } else {
      if (!tooLong_) partial_.append(bytes.substr(start, lf + 1 - start));
      const std::string_view whole = partial_;
      Emit(tooLong_ ? whole : whole.substr(0, whole.size() - 2), end, true, onLine);
    }
    start = lf + 1;
  }
  const std::string_view rest = bytes.substr(start);
  if (rest.empty()) return;
  lastByte_ = rest.back();
  if (tooLong_) return;
  if (partial_.size() + rest.size() > kMaxLineLength + 2) {
    tooLong_ = true;
    partial_.clear();
    partial_.shrink_to_fit();
  } else {
    partial_.append(rest);
  }
}

template <class OnLine>
void LineSplitter::Finish(OnLine&& onLine) {
  if (PendingBytes() == 0) return;
  Emit(partial_, fed_, false, onLine);
}

}  // namespace rundomat::analysis
