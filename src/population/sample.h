// The sample in use as its readers see it: the tables, their counts, Today, the settings, the
// dictionaries, the word tables and the run's seed, read-only. Every member refers to the store's
// own, so a Sample follows the store as a run changes it and is cheap to make; it is valid while
// the store lives. A store converts to its Sample as a string does to a string_view, so a reader
// taking `const Sample&` is called with the store; readers include this header instead of the
// store's, which changes with the steps that write the sample.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/dictionaries.h"
#include "population/settings.h"
#include "population/tables.h"

namespace duz {

class Store;

struct Sample {
  Sample(const Store& s);  // NOLINT(google-explicit-constructor): a view of the store, as above

  const PersonTable& Persons;
  const HouseTable& Houses;
  const int32_t& PersonCount;
  const int32_t& HouseCount;
  // Fixed word tables, 1-based: occupations 1 … 10 and districts 1 … 9.
  const std::array<SjisText<12>, 11>& OccupationNames;
  const std::array<SjisText<10>, 10>& DistrictNames;
  const TDateTime& Today;
  const Settings& settings;
  const Dictionaries& dict;
  // The seed the generator took at the start of the sample's run (none before a first run).
  const std::optional<uint64_t>& Seed;
  // A table's capacity stopped a step of the last run.
  const bool& CapacityFull;

  int32_t person_capacity() const { return Persons.capacity(); }
  int32_t house_capacity() const { return static_cast<int32_t>(Houses.size()) - 1; }
  // The generation blocks of house h (see HouseBlocks).
  HouseBlocks blocks_of(int32_t h) const { return HouseBlocks(Houses[static_cast<std::size_t>(h)]); }
};

}  // namespace duz
