// Which records of the person table show one real person. The generation writes some people more
// than once: a repeat record ("々") copies a spouse at the head of a remarriage block, an heir is
// copied from the parents' block to the head of the next generation, a branch founder is copied
// from the main house into the first block of the new house, and the natal-house link makes a
// spouse who came from another house and the child who left that house one person. Every reader
// that lists people rather than records (genealogy export, statistics, the register of the
// deceased) groups them with this.
#pragma once

#include <cstdint>
#include <vector>

#include "population/store.h"

namespace duz {

// For each record 1 … PersonCount − 1, the lowest index among the records of the same person
// (the record itself when it is the only one); element 0 is 0. Records that no house's blocks
// list are grouped only through their natal link. A large table is read by up to `threads`
// threads (0: as many as help); the result does not depend on it.
std::vector<int32_t> same_person_as(const Store& s, int threads = 0);

// For each person (indexed by its lowest record, as same_person_as gives it), the record whose
// life dates stand for the person: of the person's records, the one that dies latest, leaving out
// a divorced partner's record ("離別"), whose date is the divorce. A wedding can move a copy's
// death past the original's, so the latest is the one the person's later life agrees with; ties
// go to the lower index. 0 where the person has only divorce records, and for every index that is
// not a person's lowest record.
std::vector<int32_t> life_records(const Store& s, const std::vector<int32_t>& same, int threads = 0);

// The index range [first, last] of block b (0-based) of house h: the last of an open block is the
// last record of the house's run of records, which is PersonCount − 1 at most. Empty (first > last)
// when the lists are inconsistent.
struct BlockRange {
  int32_t first = 0;
  int32_t last = -1;
};
BlockRange block_range(const Store& s, const TDateRec& house, std::size_t b);

}  // namespace duz
