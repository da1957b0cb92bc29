#pragma once
// Whole runs of RaceControl on the simulated platform: the dialogue replies
// typed, keys at simulated times, the logs in a temporary current directory.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/cp437.hpp"
#include "race/race_control.hpp"
#include "tests/support/scenario.hpp"

namespace rundomat::testing {

// The builds of the program: rundomat with 0.3 s (the single 0.30000001) or
// 0.75 s, and rundomat2 without a lockout.
struct LockoutVariant {
  int index;  // into per-build tables of expectations
  const char* name;
  std::optional<float> lockout;
};
inline void PrintTo(const LockoutVariant& v, std::ostream* os) { *os << v.name; }
inline const LockoutVariant kLockoutVariants[] = {
    {0, "Lockout03", 0.3f}, {1, "Lockout075", 0.75f}, {2, "NoLockout", std::nullopt}};

// The clock starts at 01:00:00.00, where single precision still holds every
// hundredth to three decimals.
inline constexpr LocalTime kOneOClock{2024, 3, 5, 1, 0, 0, 0};

class RaceRun {
 public:
  explicit RaceRun(std::optional<float> lockout, LocalTime start = kOneOClock) : platform(start) {
    options_.lapKeyLockout = lockout;
    std::string dir = (std::filesystem::temp_directory_path() / "race_run_XXXXXX").string();
    dir_ = ::mkdtemp(dir.data());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    StartConsole(platform, TestFont());
  }
  ~RaceRun() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  RaceRun(const RaceRun&) = delete;
  RaceRun& operator=(const RaceRun&) = delete;

  // The three replies, typed when the program starts. The dialogue's closing
  // pause then runs its second: stop mode begins just before 1 s.
  void Dialogue(std::string_view target, std::string_view name1, std::string_view name2) {
    Type(0, std::string(target) + "\r" + std::string(name1) + "\r" + std::string(name2) + "\r");
  }
  // CP437 keys, all arriving at `at`: the program reads them one per pass.
  void Type(double at, std::string_view keys) { platform.TypeAt(at, keys); }
  // A Shift press: it ends a pause and leaves no key behind.
  void Shift(double at) {
    platform.At(at, InputEvent::Press(Modifier::LeftShift));
    platform.At(at, InputEvent::Release(Modifier::LeftShift));
  }
  // "s" at `at`, each countdown pause ended by Shift 0.5 s after the one before,
  // so every tone has ended when the next comes: the race starts at at + 2.
  void StartAt(double at) {
    Type(at, "s");
    for (int i = 1; i <= 4; ++i) Shift(at + 0.5 * i);
  }
  RunResult RunUntil(double limit) {
    platform.SetTimeLimit(limit);
    return RunProgram([&] { RaceControl(options_, race); });
  }
  // A log as UTF-8, CR LF shown as "\r\n".
  static std::string Log(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::string out;
    for (char c : bytes) out += c == '\r' || c == '\n' ? std::string(1, c) : Cp437ToUtf8(std::string(1, c));
    return out;
  }

  SimulatedPlatform platform;
  RaceState race;

 private:
  RaceOptions options_;
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

// A board row: the label, participant 1's field from column 25 and
// participant 2's from column 43, trimmed as RowTrimmed() is.
inline std::string BoardRow(std::string_view label, std::string_view left, std::string_view right) {
  std::string row(label);
  row.resize(24, ' ');
  row += left;
  if (!right.empty()) {
    row.resize(42, ' ');
    row += right;
  }
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

inline std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace rundomat::testing
