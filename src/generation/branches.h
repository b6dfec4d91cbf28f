// Branch houses: the pass that turns every person marked "分家" or "独立" into the founder of a new
// house with its own line, and the count of the branch houses below a house.
#pragma once

#include <cstdint>

#include "generation/host.h"
#include "population/store.h"

namespace duz {

// The branch pass from BranchCursor: yields to the host before each person and ends when every
// person has been examined, a table is full, or a stop or pause is requested. BranchCursor then
// points at the first person not examined, so a later call goes on from there.
void make_bunnkke(Store& s, RunHost& host);

// Founds one branch house for person p, with its founder couple and line.
void add_bunnkke(Store& s, RunHost& host, int32_t p);

// Fills branch_count of every house f … HouseCount whose count is negative: the number of houses
// whose chain of main_house links leads to it. Linear in HouseCount.
void make_bunnke_suu(Store& s, int32_t f);

// The number of houses below house a (its whole subtree of branch houses).
int32_t bunnke_count(const Store& s, int32_t a);

}  // namespace duz
