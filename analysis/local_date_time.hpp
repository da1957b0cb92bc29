#pragma once
// The date and time of a race set-up as the date line of a lap log holds
// them: local time, to the second.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rundomat::analysis {

struct LocalDateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;

  // Seconds since 1970-01-01 00:00:00 of the same clock, for comparing two
  // set-ups; no time zone is applied.
  std::int64_t Seconds() const;
  // "2024-03-05T12:00:00"
  std::string IsoText() const;
  // "05.03.2024 12:00:00"
  std::string GermanText() const;

  auto operator<=>(const LocalDateTime&) const = default;
};

// The date "MM-DD-YYYY" and the time "HH:MM:SS" of a date line. The race
// programs round the seconds, so "24:00:00" is the next midnight. Nothing for
// a date or time that does not exist.
std::optional<LocalDateTime> ParseLogDateTime(std::string_view date, std::string_view time);

}  // namespace rundomat::analysis
