// Every capacity of the store, named once.
#pragma once

#include <cstdint>

namespace duz {

inline constexpr int32_t kPersonCapacity = 5'537'827;  // Persons 1 … kPersonCapacity
inline constexpr int32_t kHouseCapacity = 510'958;     // Houses 1 … kHouseCapacity
inline constexpr int32_t kBlockPairs = 880;            // BlockTable 1 … kBlockPairs

// Dictionary tables.
inline constexpr int32_t kSurnameSlots = 1000;
inline constexpr int32_t kGivenNameSlots = 1000;
inline constexpr int32_t kPrefectureSlots = 47;
inline constexpr int32_t kTownNameSlots = 1000;
inline constexpr int32_t kKaimyouSlots = 8000;       // stored entries per posthumous-name file
inline constexpr int32_t kKaimyouScratchLines = 1000;  // lines read per posthumous-name file
inline constexpr int32_t kEraSlots = 290;
inline constexpr int32_t kKanjiNumerals = 121;  // 0 … 120
inline constexpr int32_t kOrdinals = 27;        // 1 … 27

// Child-count tables: the build rule gives 265 entries for the largest accepted average, 20.
inline constexpr int32_t kChildTableSlots = 265;

}  // namespace duz
