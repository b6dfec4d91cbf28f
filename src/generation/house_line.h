// A house line carried from a married couple down through the generations to the present: per
// couple the wedding and the children, then the heir's marriage to a spouse from another house.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <cstdint>

#include "generation/run_host.h"

namespace duz {

class Store;

// Generates the line of house `house` from the couple at PersonCount − 2 (husband) and
// PersonCount − 1 (wife), whose block of the house is open. Every block the call opens is closed
// on return, unless the person table ran out.
void make_kodomo(Store& s, RunHost& host, int32_t house);

}  // namespace duz
