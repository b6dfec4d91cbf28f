// What the program does once before its first run, in one place for the window, the batch tool,
// the test fixtures and the benchmarks.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/clock.h"
#include "population/dictionaries.h"

namespace duz {

class Store;

// Reads the dictionaries from dict_dir (the folder that holds "俗名" and "戒名"), then fills the
// fixed word tables, seeds the generator from the clock, marks every house's branch count as not
// counted (−1) with HouseCount 0, and fixes Today: the clock's present rounded to the whole day.
// A dictionary that fails stops it there: the result says which, and nothing after the
// dictionaries is done.
LoadResult start_up(Store& s, const std::filesystem::path& dict_dir, Clock& clock);

// The same with dictionaries read once before (for the many stores of a many-temple run): `dict`
// is copied into the store, then the rest is done as above.
void start_up(Store& s, const Dictionaries& dict, Clock& clock);

// Where a program looks for the dictionaries when no folder is named: beside the executable (the
// build folder), then ../share/duzavuru relative to it (an installed program, whatever its prefix).
std::vector<std::filesystem::path> dictionary_places(const std::filesystem::path& exe_dir);

// start_up from the first of `places` that holds the dictionary folders "俗名" and "戒名"; when none
// does, a failure that names every place looked in.
LoadResult start_up(Store& s, const std::vector<std::filesystem::path>& places, Clock& clock);

}  // namespace duz
