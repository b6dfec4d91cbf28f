// The start of every run (make_shoki), the address and standing of a house (make_juusyo,
// make_iegara), and the founding stage: the founding houses, each with its founder couple and line.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <cstdint>

#include "generation/run_host.h"
#include "platform/clock.h"
#include "population/settings.h"

namespace duz {

class Store;

// Prepares a run: re-seeds the generator from clock.seed(), clears what the previous run left
// (every record it wrote, the houses' name holders and block lists, the generation state), resets
// the store, and reads the settings from `boxes`, writing the values in effect back into them.
void make_shoki(Store& s, BoxTexts& boxes, Clock& clock);

// Postal code, district, category code, address and telephone number of house i. The category's
// running number counts the houses 1 … i − 1 of the same district.
void make_juusyo(Store& s, int32_t i);

// The occupation (1 … 10, an index of OccupationNames) of a house of these standing scores.
int32_t make_iegara(Store& s, int32_t intellect, int32_t wealth, int32_t strength);

// Founding house i: surname, address and standing, the founder and his wife, and their line
// (make_kodomo); HouseCount then counts it. Returns false when the person table was full for the
// founder or his wife. A house whose founder was kept still counts, so that no kept record
// names a house outside the table.
bool make_founding_house(Store& s, RunHost& host, int32_t i);

// Founding houses 1 … FounderHouseCount. Returns false when a table became full on the way, which
// ends the stage there.
bool founding_stage(Store& s, RunHost& host);

}  // namespace duz
