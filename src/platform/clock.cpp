#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace duz {

TDateTime SystemClock::now() {
  const auto tp = std::chrono::system_clock::now();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(tp.time_since_epoch()).count();
  const std::time_t secs = static_cast<std::time_t>(us / 1000000);
  std::tm local{};
  localtime_r(&secs, &local);
  const double day_fraction =
      (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(us % 1000000) / 1e6) /
      86400.0;
  return encode_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + day_fraction;
}

uint64_t SystemClock::seed() {
  // Below 2^53: the seed is shown and saved so that the sample can be made again, and every JSON
  // reader reads integers up to there exactly (many read numbers as doubles).
  constexpr uint64_t below_2_53 = (uint64_t{1} << 53) - 1;
  return (static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
          static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())) &
         below_2_53;
}

}  // namespace duz
