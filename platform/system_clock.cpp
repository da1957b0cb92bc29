/*
 * Reads the clock once, so that date, time and fraction all belong to the same instant.
 */
#include "platform/system_clock.hpp"

#include <ctime>

namespace rundomat {

LocalTime SystemLocalNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // 987,654,321 ns split into 98 hundredths and 7,654,321 ns.
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          static_cast<int>(now.tv_nsec / 10'000'000),
          static_cast<int>(now.tv_nsec % 10'000'000)};
}

}  // namespace rundomat
