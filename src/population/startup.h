// What the program does once before its first run, in one place for the window, the batch tool,
// the test fixtures and the benchmarks.
#pragma once

#include <filesystem>

#include "platform/clock.h"
#include "population/dictionaries.h"
#include "population/store.h"

namespace duz {

// Reads the dictionaries from dict_dir (the folder that holds "俗名" and "戒名"), then fills the
// fixed word tables, seeds the generator from the clock, marks every house's branch count as not
// counted (−1) with HouseCount 0, and fixes Today: the clock's present rounded to the whole day.
// A dictionary that fails stops it there: the result says which, and nothing after the
// dictionaries is done.
LoadResult start_up(Store& s, const std::filesystem::path& dict_dir, Clock& clock);

}  // namespace duz
