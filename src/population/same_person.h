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

#include "platform/tdatetime.h"
#include "population/records.h"
#include "population/sample.h"

namespace duz {

// For each record 1 … PersonCount − 1, the lowest index among the records of the same person
// (the record itself when it is the only one); element 0 is 0. Records that no house's blocks
// list are grouped only through their natal link. A large table is read by up to `threads`
// threads (0: as many as help); the result does not depend on it.
std::vector<int32_t> same_person_as(const Sample& s, int threads = 0);

// For each person (indexed by its lowest record, as same_person_as gives it), the record that
// stands for the person wherever people are listed: its life dates count in the register of the
// deceased, its database view, genealogy export and statistics, and it is the record the register
// enters. A divorced partner's record ("離別") never stands for anyone: its date is the divorce.
// Of the others, a record of the person's own place (own_place) comes first; then the one that dies
// latest, since a wedding can move a copy's death past the original's and the latest is the one the
// person's later life agrees with; ties go to the lower index. 0 where the person has only divorce
// records, and for every index that is not a person's lowest record.
std::vector<int32_t> life_records(const Sample& s, const std::vector<int32_t>& same, int threads = 0);

// Record r shows its person in a place of his or her own, not as a copy or a record left behind:
// it is not a repeat record ("々"), not an heir's record in the parents' block ("跡取り"; the copy
// heading the next block is his own), not a natal record matched to an incoming spouse (went_to
// set; the spouse's record is the person's own) and not a branch founder's record in the main house
// (house moved to the branch, where the founder's first-generation record, "初代", is his own).
bool own_place(const TDateRec2& r);

// The record that repeat record r ("々") copies: a remarriage block begins with its husband and
// then its wife, and repeats the partner who stays at the same place of the block before. Found in
// the blocks of r's home house: at the first block after the house's first where r stands in one of
// the first two places, the record at that place of the block before, when it has r's sex and birth.
// 0 when there is none.
int32_t repeated_record(const Sample& s, int32_t r);

// A sample's persons by the rule above, worked out once for every reader that needs them.
struct People {
  explicit People(const Sample& s, int threads = 0);
  std::vector<int32_t> same;  // same_person_as
  std::vector<int32_t> life;  // life_records
  // The record that names record r's person wherever people are rows of their own (the families,
  // their children, the register): its life record; for a person known only by divorce records,
  // the person's lowest record.
  int32_t standing(int32_t r) const {
    const int32_t first = same[static_cast<std::size_t>(r)];
    const int32_t l = life[static_cast<std::size_t>(first)];
    return l != 0 ? l : first;
  }
};

// The index range [first, last] of block b (0-based) of house h: the last of an open block is the
// last record of the house's run of records, which is PersonCount − 1 at most. Empty (first > last)
// when the lists are inconsistent.
struct BlockRange {
  int32_t first = 0;
  int32_t last = -1;
};
BlockRange block_range(const Sample& s, const TDateRec& house, std::size_t b);

}  // namespace duz
