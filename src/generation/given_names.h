// Given names: the draw by age group, the name check within a house, and the person a house is
// named after.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/records.h"

namespace duz {

class Store;

// A drawn given name: a dictionary name of at most 8 bytes, with "(同)" appended when the house
// had it already.
using GivenName = SjisText<12>;

// A given name for a person of `sex` born on `date`, from the age group of that year, redrawn up
// to 100 times while the house already has it.
GivenName get_nama(Store& s, int32_t house, Sex sex, TDateTime date);

// Whether a record of house h already bears `name`: the records of every block of h as
// get_st_ed unpacks them, the block still being filled taken up to PersonCount − 1.
bool ck_doumei(Store& s, int32_t h, std::string_view name);

// The same answer read from the records themselves, block by block, through BlockTable. The name
// check falls back on it for a house whose block lists the quick path does not describe.
bool ck_doumei_scan(Store& s, int32_t h, std::string_view name);

// Lets person p become the one house h is named after, when the rules allow.
void make_ie_name(Store& s, int32_t h, int32_t p);

}  // namespace duz
