#include "analysis/local_date_time.hpp"

#include <cstdio>

namespace rundomat::analysis {
namespace {

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int year, int month, int day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

// A run of decimal digits of exactly the text's length.
std::optional<int> Digits(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

void AddOneDay(LocalDateTime& t) {
  if (++t.day <= DaysInMonth(t.year, t.month)) return;
  t.day = 1;
  if (++t.month <= 12) return;
  t.month = 1;
  ++t.year;
}

}  // namespace

std::int64_t LocalDateTime::Seconds() const {
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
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
  if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month)) {
    return std::nullopt;
  }
  const bool midnight = *hour == 24 && *minute == 0 && *second == 0;
  if ((*hour > 23 && !midnight) || *minute > 59 || *second > 59) return std::nullopt;
  LocalDateTime t{*year, *month, *day, *hour, *minute, *second};
  if (midnight) {
    t.hour = 0;
    AddOneDay(t);
  }
  return t;
}

}  // namespace rundomat::analysis
