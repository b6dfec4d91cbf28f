// Line extinction (断絶): which houses still continue into the present, counted at the end of a run.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/tdatetime.h"
#include "population/records.h"
#include "population/sample.h"

namespace duz {

// True when house h's line continues into the present: some person listed in its generation blocks
// is born after Today, or is alive on Today (born on or before it, dying after it) and still belongs
// to the family: not matched as the natal record of another house's spouse (went_to 0), and not
// gone by the remarks "分家", "独立", "他家へ嫁ぐ", "他家へ養子", "奉公に出る", "離別".
// Blocks are read as get_st_ed unpacks them: every leading block with a positive first index, at
// most kBlockPairs − 1 of them, repeat records included; a block still open (no last index) lists
// nobody.
// The member grid's closing line (" (現世代)" or "-断絶-") and ck_dannzetu both use this rule.
bool house_survives(const Sample& store, int32_t h);

// Whether a record still counts as a member of the house whose blocks hold it: not matched as the
// natal record of another house's spouse and not gone by one of the remarks above.
bool still_in_house(const TDateRec2& p);

struct SurvivalCount {
  int32_t extinct = 0;
  int32_t surviving = 0;
  std::vector<int32_t> surviving_houses;  // ascending house indices
};

// Decides every house 1 … HouseCount, in index order, on `threads` threads (0: one per hardware
// thread); the count is the same on any number.
SurvivalCount ck_dannzetu(const Sample& store, unsigned threads = 0);

// The text of a surviving house in the "存続家" list (Shift-JIS): the house index in decimal, "-",
// the surname, one space, the given name of the house's name holder.
std::string surviving_item_text(const Sample& store, int32_t h);

}  // namespace duz
