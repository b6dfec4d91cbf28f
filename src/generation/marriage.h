// One marriage of a house line from the wedding to the present: the couple's children with their
// names, lifespans and fates, the remarriages of either partner, and the heir who carries the line.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <cstdint>

#include "generation/run_host.h"

namespace duz {

class Store;

// What the fate rules read and change across the children of one marriage.
struct LineState {
  int32_t sons = 0;       // sons born so far, counted on across remarriages
  int32_t daughters = 0;  // daughters likewise
  int32_t heir = 0;       // the child chosen as heir; 0: none yet
  int32_t W = 0;          // running copy of the house's wealth, lowered as children take a share
};

// Gives child k (its sex, death_age and birth set) its remark and away flag, and may make it the
// heir. st.sons or st.daughters already counts k.
void decide_fate(Store& s, int32_t house, int32_t k, LineState& st);

// Simulates the marriage of the couple at PersonCount − 2 (husband) and PersonCount − 1 (wife),
// whose block of house `house` is open, with ChildCount, BirthLimit, HusbandLimit, NextBirth and
// BirthSpread set for them. Returns the heir (> 0) when the heir is 15 or older at present, minus
// the heir (marked "次期当主") when younger, −1 without an heir or when the person table ran out.
int32_t make_sisonn(Store& s, RunHost& host, int32_t house);

}  // namespace duz
