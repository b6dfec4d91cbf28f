// Natal-house links (実家): every person who married into a house is joined to a child who left
// another house, and the two records become one person.
//
// The rules are here and in natal.cpp; the candidates are found through the index of
// natal_index.h, and natal_pass.cpp makes the whole pass of a run on several threads.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "generation/natal_index.h"
#include "generation/texts.h"

namespace duz {

class Store;

class RunHost;

// Both marks are 8 bytes in Shift-JIS; a compare of known size stays inline in the sweep of the
// whole table.
template <std::size_t N>
bool holds_mark(const SjisText<N>& text, const std::string& mark) {
  if (mark.size() != 8) return text.view() == mark;
  return text.len == 8 && std::memcmp(text.bytes, mark.data(), 8) == 0;
}

inline bool is_founder_wife(const TDateRec2& p) { return holds_mark(p.relation, words::kFounderWife); }

// The persons the pass links: those whose remark is "他家から" (a spouse from another house) or whose
// relation is "初代の妻" (a founder's wife), as the record stands.
inline bool is_incoming(const TDateRec2& p) { return holds_mark(p.remark, words::kFromOtherHouse) || is_founder_wife(p); }

// A repeat record ("々"): the partner who stays, shown again at the head of a remarriage block. A
// founder's wife who remarries is repeated with her relation "初代の妻", so the pass reaches her
// repeat records too; they are the same woman and are not linked on their own (share_natal_link).
inline bool is_repeat(const TDateRec2& p) { return p.name.view() == words::kRepeatName; }

// Repeat record r takes the link of the record it repeats (repeated_record of the one-person rule)
// as that record holds it now: its natal_house and natal_person. Its name "々" and its remark
// (the remarriage, or how that marriage ended) stay, as do the natal record and the records after
// r. Without a record repeated, r is left as it is.
void share_natal_link(Store& store, int32_t r);

// The candidate for an incoming person of the given sex, birth date and home house: the first
// person free in index, of that sex and of another house, born after the date six months earlier
// and before the date six months later, in the order from, from + 1, …, then 1, 2, … (from ≥ 1).
// Person 0 when there is none or the date is not a finite number.
NatalIndex::Hit find_natal_candidate(const NatalIndex& index, Sex sex, TDateTime birth, int32_t home_house,
                                     int32_t from);

// Makes the incoming person q and the natal record c (of the given sex) one person: q takes c's
// given name, c takes q's life dates, both take a remark that names the other's house, and the
// 22 records after q that name q by the old name take the new one. Reads the house names from
// index; c must have been taken from it (consume) already.
void link_natal_pair(Store& store, const NatalIndex& index, int32_t q, int32_t c, Sex sex);

// Links the incoming person Q (of the given sex and birth date, as the record holds them) to the
// first fitting candidate from a random start. Candidates are looked up in index, which the call
// keeps current. A repeat record draws its start as well, and then shares the link of the record it
// repeats instead (share_natal_link), taking no candidate. True when Q was linked to a candidate.
bool make_jikka(Store& store, NatalIndex& index, int32_t Q, Sex sex, TDateTime birth);
// The same with an index built for this one call.
bool make_jikka(Store& store, int32_t Q, Sex sex, TDateTime birth);

// The linking pass of the create-sample operation: for every person 1 … PersonCount − 1 in order
// that is_incoming when it is reached, make_jikka. The host, when given, hears of the pass's
// progress between windows of persons, on the calling thread.
//
// The lookups run on `threads` threads (0: one per hardware thread) ahead of the links, which are
// made one by one in order; the result is the same for any number of threads (natal_pass.cpp).
struct NatalPassCounts {
  int64_t queries = 0;  // calls of make_jikka
  int64_t linked = 0;   // linked to a candidate
  int64_t repeats = 0;  // repeat records reached, which shared the link of the record repeated
  int64_t redone = 0;   // lookups repeated because an earlier link took their answer
  bool sequential_tail = false;  // a person stopped qualifying before reached: the rest went one by one
};
NatalPassCounts link_natal_houses(Store& store, RunHost* host = nullptr, unsigned threads = 0);

// What the pass starts from: the candidate index and the persons that qualify, in one sweep of the
// table as it stands (NatalIndex). The sweep reads no posthumous name, so it may run while they
// are given.
struct NatalPassStart {
  std::vector<int32_t> incoming;
  NatalIndex index;
  NatalPassStart(const Store& store, unsigned threads)
      : index(store, NatalIndex::kDefaultBucketDays, &incoming, threads) {}
};
// The pass from a start made of the table as the pass finds it.
NatalPassCounts link_natal_houses(Store& store, NatalPassStart& start, RunHost* host = nullptr, unsigned threads = 0);

// "(" + x + ")" + surname of house x + given name of its name holder (Shift-JIS).
std::string natal_house_text(const Store& store, int32_t x);

}  // namespace duz
