// Branch houses: the pass that turns every person marked "分家" or "独立" into the founder of a new
// house with its own line, and the count of the branch houses below a house.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <cstdint>
#include <vector>

#include "generation/run_host.h"
#include "population/sample.h"

namespace duz {

class Store;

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
int32_t bunnke_count(const Sample& s, int32_t a);

// The line of house h as the branch listing and the branch chart show it: its founding house
// (reached through main_house), then every house below it depth first, each followed at once by
// its own branch houses, siblings in index order. Each house below the founding house gets its
// branch_depth, its main house's plus one; the founding house keeps its own. Empty, changing
// nothing, for an index that names no house in use.
std::vector<int32_t> number_line(Store& s, int32_t h);

}  // namespace duz
