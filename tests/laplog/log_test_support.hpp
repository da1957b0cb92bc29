#pragma once
// What the lap log, finish and dialogue tests share: a fresh folder as the
// current directory, whole files as bytes, lap log tables built from readable
// lines, and an operator typing at rising simulated times.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/cp437.hpp"
#include "platform/simulated/simulated_platform.hpp"

namespace rundomat::testing {

// A new folder under the system's temporary folder, made the current
// directory for the object's lifetime.
class TemporaryFolder {
 public:
  TemporaryFolder() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "rundomat-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~TemporaryFolder() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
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

// Readable UTF-8 as CP437; control characters such as "\r" stay as they are.
inline std::string Cp437(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    const Utf8Step step = DecodeUtf8(utf8);
    const char32_t c = step.codePoint.value();
    out += c < 0x20 ? static_cast<char>(c) : static_cast<char>(UnicodeToCp437(c).value());
    utf8.remove_prefix(step.used);
  }
  return out;
}

// Readable UTF-8 lines as CP437 file lines, each ended by CR LF.
inline std::string FileLines(std::initializer_list<std::string_view> utf8Lines) {
  std::string out;
  for (std::string_view line : utf8Lines) out += Cp437(line) + "\r\n";
  return out;
}

// The four lines a table starts with, for a name and the date line's time.
inline std::string TableHeader(std::string_view utf8Name, std::string_view date, std::string_view time) {
  const std::string title = "┌─Rundomatika⌐─" + std::string(utf8Name) + "─────────┐";
  const std::string dateLine = "│Vom: " + std::string(date) + " " + std::string(time) + "      │";
  return FileLines({title, dateLine, "│Runde  Rundenzeit Zwischenzeit│",
                    "├──────────────────────────────┤"});
}

inline std::string TableFooter(std::string_view utf8Best, std::string_view utf8Mean) {
  return FileLines({"├──────────────────────────────┤", utf8Best, utf8Mean,
                    "└──────────────────────────────┘"});
}

// The footer of a race without laps: the reset best lap overflows its field.
inline std::string FooterWithoutLaps() {
  return TableFooter("│beste Rundenzeit: %1000.000     │", "│mittlere Rundenzeit:   0.000  │");
}

// Keys typed as an operator would, at seconds after the simulation's start.
class Operator {
 public:
  explicit Operator(SimulatedPlatform& platform) : platform_(platform) {}

  // Types a readable UTF-8 text ("\r" for Enter) at `at`.
  void Type(double at, std::string_view utf8) { platform_.TypeAt(at, Cp437(utf8)); }

  // The three replies of the setup dialogue, one a second from `at` on.
  void AnswerDialogue(double at, std::string_view laps, std::string_view name1, std::string_view name2) {
    Type(at, std::string(laps) + "\r");
    Type(at + 1, std::string(name1) + "\r");
    Type(at + 2, std::string(name2) + "\r");
  }

  // "s" at `at`, then a key every half second that ends each of the
  // countdown's four pauses: sooner than a one-second pause (17 to 18 ticks)
  // ends by itself, later than a tone (0.40 s) ends, so no tone waits. The
  // race starts at the returned time. The keys stay in the buffer and the
  // race ignores them.
  double StartRace(double at) {
    Type(at, "s");
    for (int pause = 1; pause <= 4; ++pause) Type(at + 0.5 * pause, "x");
    return at + 2;
  }

 private:
  SimulatedPlatform& platform_;
};

}  // namespace rundomat::testing
