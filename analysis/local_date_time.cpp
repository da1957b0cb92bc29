/*
 * Turns the date and time text of a log line into a checked LocalDateTime, and that into seconds
 * or text. ParseLogDateTime tests the layout first, then the digits, then the calendar and clock
 * ranges, and last moves 24:00:00 to the next day.
 */
#include "analysis/local_date_time.hpp"

#include <chrono>
#include <cstdio>

namespace rundomat::analysis {
namespace {

// Builds the date without checking it; ParseLogDateTime asks ok() before it converts the result to
// days.
std::chrono::year_month_day Date(int year, int month, int day) {
  return {std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
          std::chrono::day(static_cast<unsigned>(day))};
}

// A run of decimal digits of exactly the text's length.
std::optional<int> Digits(std::string_view text) {
  // Signs and spaces are refused, too. The callers pass two or four characters, so the value
  // cannot overflow.
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::int64_t LocalDateTime::Seconds() const {
  const std::int64_t days = std::chrono::sys_days(Date(year, month, day)).time_since_epoch().count();
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::string LocalDateTime::IsoText() const {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
  return text;
}

std::string LocalDateTime::GermanText() const {
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", day, month, year, hour, minute, second);
  return text;
}

std::optional<LocalDateTime> ParseLogDateTime(std::string_view date, std::string_view time) {
  if (date.size() != 10 || date[2] != '-' || date[5] != '-') return std::nullopt;
  if (time.size() != 8 || time[2] != ':' || time[5] != ':') return std::nullopt;
  const auto month = Digits(date.substr(0, 2));
  const auto day = Digits(date.substr(3, 2));
  const auto year = Digits(date.substr(6, 4));
  const auto hour = Digits(time.substr(0, 2));
  const auto minute = Digits(time.substr(3, 2));
  const auto second = Digits(time.substr(6, 2));
  if (!month || !day || !year || !hour || !minute || !second) return std::nullopt;
  // The calendar type accepts year 0, so the year needs its own test; ok() refuses dates such as
  // 02-30.
  if (*year < 1 || !Date(*year, *month, *day).ok()) return std::nullopt;
  const bool midnight = *hour == 24 && *minute == 0 && *second == 0;
  if ((*hour > 23 && !midnight) || *minute > 59 || *second > 59) return std::nullopt;
  LocalDateTime t{*year, *month, *day, *hour, *minute, *second};
  if (midnight) {
    // Counting in days carries over month and year ends: 12-31-2023 24:00:00 becomes 2024-01-01
    // 00:00:00.
    const std::chrono::year_month_day next = std::chrono::sys_days(Date(t.year, t.month, t.day)) + std::chrono::days(1);
    t = {int(next.year()), int(unsigned(next.month())), int(unsigned(next.day())), 0, 0, 0};
  }
  return t;
}

}  // namespace rundomat::analysis
