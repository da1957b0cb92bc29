#pragma once
// What the console tests share: the form of an error report's message line,
// the pixels of one cell, and a fresh folder for the file channels.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "tests/support/scenario.hpp"

namespace rundomat::testing {

// True when a run ended with status 1 and the report line of `message`
// (UTF-8): "<message> in Modul RUNDOMAT an Adresse XXXX:XXXX".
inline ::testing::AssertionResult EndedWithReport(const RunResult& r, std::string_view message) {
  static const std::regex kTail(" in Modul RUNDOMAT an Adresse [0-9A-F]{4}:[0-9A-F]{4}");
  if (!r.ended) return ::testing::AssertionFailure() << "the program did not end";
  if (r.status != 1) return ::testing::AssertionFailure() << "exit status " << r.status;
  if (r.message.substr(0, message.size()) != message ||
      !std::regex_match(r.message.substr(message.size()), kTail)) {
    return ::testing::AssertionFailure() << "message \"" << r.message << "\"";
  }
  return ::testing::AssertionSuccess();
}

// The 128 pixels of a cell of the graphics screen, row by row.
inline std::array<std::uint8_t, kCellWidth * kCellHeight> CellPixels(int row, int column) {
  std::array<std::uint8_t, kCellWidth * kCellHeight> out{};
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      out[static_cast<std::size_t>(y * kCellWidth + x)] =
          CurrentFrame().pixel((column - 1) * kCellWidth + x, (row - 1) * kCellHeight + y);
    }
  }
  return out;
}

// A new folder under the system's temporary folder, the current directory
// for the object's lifetime.
class ScratchFolder {
 public:
  ScratchFolder() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "rundomat-console-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing " + path.string() + ">";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace rundomat::testing
