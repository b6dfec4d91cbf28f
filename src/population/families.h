// Families as rows: one per generation block that holds a couple, read from the blocks (a block is
// a husband, his wife and the children born to them, in the order of their creation) and the
// one-person rule. Every writer that lists families (the CSV files, the database, GEDCOM) reads
// them from here.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/tdatetime.h"
#include "population/sample.h"

namespace duz {

struct People;

// How a marriage ended: not (both partners alive on Today), by a partner's death (死別) or by a
// divorce (離別).
enum class MarriageEnd : std::uint8_t { none, death, divorce };

struct Family {
  int32_t house = 0;    // the house whose block it is
  // Records of the block, not yet persons (People::standing gives the person): the husband is the
  // block's first record when it is a man, the wife its second when it is a woman; 0: none. A
  // repeat record ("々") stands here for the partner who stayed.
  int32_t husband = 0;
  int32_t wife = 0;
  // The children: the block's records from the third on, in the order of their birth
  // (first_child … last_child; none when first_child > last_child).
  int32_t first_child = 0;
  int32_t last_child = -1;
  TDateTime married = 0;  // the husband's marriage date, else the wife's; 0: neither is set
  MarriageEnd end = MarriageEnd::none;
  // divorce: the divorce date, which the divorced partner's record holds as its death; death: the
  // first death of the partners (by their persons' life records) on or before Today; none: 0.
  TDateTime ended = 0;

  int32_t child_count() const { return last_child >= first_child ? last_child - first_child + 1 : 0; }
};

// The families of the given houses, house by house in the order given, each house's blocks in
// order. A block without a husband and without a wife is no family.
std::vector<Family> families_of(const Sample& s, const People& people, std::span<const int32_t> houses);

// The families of houses 1 … HouseCount; family number k (from 1) is element k − 1.
std::vector<Family> families_of(const Sample& s, const People& people);

// What a sample holds, as the database's table sample and the batch tool's summary give it.
struct SampleCounts {
  int64_t people = 0;    // persons by the one-person rule
  int64_t families = 0;  // families_of the whole sample
  // People with a life of their own (not known only as a divorced partner), by whether their death
  // is on or before Today or is the one planned after it.
  int64_t deceased = 0;
  int64_t living = 0;
};

// The counts of the sample.
SampleCounts sample_counts(const Sample& s, const People& people);

// "死別", "離別" or empty (Shift-JIS): the remark the engine gives the partner a marriage lost.
std::string_view end_text(MarriageEnd end);

}  // namespace duz
