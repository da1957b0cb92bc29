#pragma once
// The evening file `rennabend.toml`: who drives, how the heats are planned
// and scored, and the corrections of the race director. Read with the
// position of every value, so that a fault found later, against the logs,
// is still told at its line and column.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/races.hpp"

namespace rundomat::auswertung::abend {

// The 1-based line and column of a key or value; 0:0 for a key the file lacks.
struct FilePosition {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

// A fault of the evening file, told as a compiler does:
// "rennabend.toml:7:12: unbekannter Schlüssel „farbe“".
class EveningFileError : public std::runtime_error {
 public:
  EveningFileError(const std::string& label, FilePosition at, const std::string& text);
};

// An evening file that cannot be read at all (missing, a folder).
class EveningFileUnreadable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Mode { kJederGegenJeden, kSpurwechsel };
enum class Scoring { kPunkte, kRunden };

struct Points {
  int sieg = 2;
  int niederlage = 0;
  int unentschieden = 1;
  int besteRunde = 0;  // for the best lap of each race
};

enum class Action { kStreichen, kNachtragen, kStrafe, kUngueltig, kDisqualifiziert };

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
  bool operator==(const CalendarDate&) const = default;
};

struct Correction {
  FilePosition at;  // the [[korrektur]] header
  std::size_t race = 0;
  FilePosition raceAt;
  std::optional<analysis::Lane> lane;  // bahn
  std::optional<std::string> name;     // UTF-8, as typed
  FilePosition whoAt;
  std::optional<std::uint64_t> lap;  // runde: the log's lap number
  FilePosition lapAt;
  Action action = Action::kStreichen;
  double seconds = 0;      // strafe sekunden
  std::uint64_t laps = 0;  // strafe runden
  std::string reason;      // grund
};

struct Evening {
  std::string label;  // the file as the call named it, for messages
  std::string title;
  std::optional<CalendarDate> date;
  std::vector<std::string> drivers;  // UTF-8, as typed
  Mode mode = Mode::kJederGegenJeden;
  int lapTarget = 0;
  std::optional<double> duration;  // seconds
  Scoring scoring = Scoring::kPunkte;
  Points points;
  double minimumLap = 0;  // 0: none
  std::vector<Correction> corrections;

  [[noreturn]] void Fail(FilePosition at, const std::string& text) const;
};

inline constexpr std::size_t kMinDrivers = 2;
inline constexpr std::size_t kMaxDrivers = 32;
inline constexpr int kMaxLapTarget = 100;  // the race programs take 0 to 100

Evening ParseEvening(std::string_view text, const std::string& label);
// EveningFileUnreadable when the file cannot be read.
Evening ReadEvening(const std::filesystem::path& path, const std::string& label);

// "jeder gegen jeden", "Spurwechsel"; "3:00"; the texts of the file's values.
std::string ModeText(Mode mode);
std::string DurationText(double seconds);
std::string ActionKey(Action action);

// The file that `neu` writes: every key with a comment, the date given.
std::string NewEveningText(const std::string& title, CalendarDate date, const std::vector<std::string>& drivers,
                           Mode mode, int lapTarget);

}  // namespace rundomat::auswertung::abend
