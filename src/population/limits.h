// Every capacity and limit of the system, named once, with where each number comes from.
#pragma once

#include <cstdint>

namespace duz {

// The tables, as the records' layout fixes them.
inline constexpr int32_t kPersonCapacity = 5'537'827;  // Persons 1 … kPersonCapacity
inline constexpr int32_t kHouseCapacity = 510'958;     // Houses 1 … kHouseCapacity
inline constexpr int32_t kBlockPairs = 880;            // BlockTable 1 … kBlockPairs

// Dictionary tables, as the dictionary format fixes them.
inline constexpr int32_t kSurnameSlots = 1000;
inline constexpr int32_t kGivenNameSlots = 1000;
inline constexpr int32_t kPrefectureSlots = 47;        // the prefectures of Japan
inline constexpr int32_t kTownNameSlots = 1000;
inline constexpr int32_t kKaimyouSlots = 8000;         // stored entries per posthumous-name file
inline constexpr int32_t kKaimyouScratchLines = 1000;  // lines read per posthumous-name file
inline constexpr int32_t kEraSlots = 290;
inline constexpr int32_t kKanjiNumerals = 121;  // 0 … 120
inline constexpr int32_t kOrdinals = 27;        // 1 … 27
// A dictionary file larger than this is refused unread: the largest table takes 1 000 lines, so
// even lines of 16 KiB fit, and a link to an endless device does not fill the memory.
inline constexpr std::int64_t kMaxDictFileBytes = 16 << 20;

// Child-count tables: the build rule gives 265 entries for the largest accepted average, 20.
inline constexpr int32_t kChildTableSlots = 265;

// Settings. At most one founding house per hundred house slots: 510 958 / 100, rounded down.
inline constexpr int32_t kMaxFounderHouses = kHouseCapacity / 100;
// The latest year a written date holds (four digits, as the files write YYYY-MM-DD).
inline constexpr int32_t kLastYear = 9999;
// The latest start year accepted: a line runs some two hundred years past its founders' births
// (about 190 in samples started beyond the present), so 9 000 keeps every date a run makes within
// kLastYear with a wide margin.
inline constexpr int32_t kMaxStartYear = 9000;
// The present may not lie later than the start years, for the same reason.
inline constexpr int32_t kLastTodayYear = kMaxStartYear;

// A run's progress bar counts branch houses from 0 to this, then starts again; the popup's
// counters are rewritten each time it wraps.
inline constexpr int32_t kProgressRange = 10'000;
// Branch counts are made at the end of a run only for samples below this many houses, because
// counting them the plain way costs time that grows with the square of the houses.
inline constexpr int32_t kAutoCountHouses = 10'000;
// Posthumous names are given to the persons of each house's first this many blocks; persons of
// later blocks keep the text their creator gave them.
inline constexpr int32_t kNamedBlocks = 21;

}  // namespace duz
