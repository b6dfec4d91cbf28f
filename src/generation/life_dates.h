// Life-event dates: the number of children of a couple, the wedding, the last child-bearing age
// with the first birth, and a random day of a year. Each draw depends on the era of the wife's
// year of birth.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <cstdint>

#include "platform/tdatetime.h"

namespace duz {

class Store;

// Era bands of a woman's year of birth.
enum class Era { old, middle, modern, out_of_range };

// The modern era ends before 3001 for every draw but the number of children, whose table goes on
// being drawn from for wives born up to 9000 (so a couple founded late still has children).
inline constexpr int32_t kModernEraEnd = 3001;
inline constexpr int32_t kChildCountModernEraEnd = 9001;

// old: before 1883; middle: 1883 … 1955; modern: 1956 up to (not including) modern_end.
Era era_of(int32_t year_of_birth, int32_t modern_end = kModernEraEnd);

// The years every step works with are kept within ± this, so that year arithmetic never leaves
// int32 whatever start year the settings accept.
inline constexpr int64_t kYearLimit = 1'000'000'000;
int32_t clamp_year(int64_t y);

// Number of children planned for the couple of wife `wife` (0 when the couple is not blessed).
int32_t get_ko_no_kazu(Store& s, int32_t wife);

// Wedding date of wife `wife`; the zero date for a wife born after the modern era.
TDateTime get_kekkonn(Store& s, int32_t wife);

// The last age at which wife `wife`, married on `married`, bears a child; sets NextBirth and
// BirthSpread (NextBirth keeps its value for a wife born after the modern era).
int32_t get_syussann_genkai(Store& s, int32_t wife, TDateTime married);

// 1 January of `year` plus R(365) days.
TDateTime make_sniti(Store& s, int64_t year);

// The year of a date, as year_of gives it, read from a table of the years the simulation mostly
// lives in: every person asks for several years, and the calendar arithmetic was the largest part
// of the cost of a person.
int32_t calendar_year(TDateTime t);

}  // namespace duz
