// Stores for the tests that only read the sample: owned through StorePtr and filled in
// store_fixture.cpp, so that such a test reads through its Sample and needs nothing of the store's
// own header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/tdatetime.h"
#include "population/sample.h"
#include "population/settings.h"
#include "population/store_ptr.h"

namespace duz::test {

// Named as the other fixtures are, duz::test::…
using duz::new_store;
using duz::StorePtr;

// A store of the given capacities started as the program starts (start_up: the dictionaries of
// `dict`, the word tables, Today, the generator seeded) on a clock fixed at `now` and `seed`; a
// failed start stops the test with the reason.
StorePtr started_store(int32_t persons, int32_t houses, TDateTime now, uint64_t seed = 0,
                       const std::filesystem::path& dict = DUZ_DICT_DIR);

using TypedBox = std::pair<Box, std::string>;

// A started store (as above) holding the sample of one whole run (create_sample) on the same
// clock, the boxes as the windows start with the given texts typed in.
StorePtr made_store(int32_t persons, int32_t houses, TDateTime now, uint64_t seed,
                    std::initializer_list<TypedBox> typed = {}, const std::filesystem::path& dict = DUZ_DICT_DIR);

}  // namespace duz::test
