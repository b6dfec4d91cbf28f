// Persons who do not descend from a couple of the data: the founders and the spouses who marry
// into a house.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <cstdint>
#include <string_view>

#include "population/records.h"

namespace duz {

class Store;

// Fills the record at PersonCount: birth in `year`, a given name, sex, the two texts, lifespan,
// death, the posthumous-name seed and the houses. Does not advance PersonCount: the caller does,
// with the capacity rule. A man becomes the current husband (CurMaleName) and may become the
// house's name holder; a woman becomes the current wife (CurFemaleName).
void make_oya(Store& s, int32_t house, int64_t year, Sex sex, std::string_view relation, std::string_view remark);

}  // namespace duz
