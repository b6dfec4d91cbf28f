// The temples of a many-temple run: temple k's seed, name, first address line and settings, each
// a fixed function of the run's seed, the settings given and k alone, so that any temple (or any
// range of temples) can be made again on its own, on any machine, by any number of workers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "population/settings.h"

namespace duz {

struct Dictionaries;

// The last temple number a run may name: folders are temple-00001 … temple-99999999.
inline constexpr int64_t kLastTemple = 99'999'999;

// Temples first … last (from 1), both included.
struct TempleRange {
  int64_t first = 1;
  int64_t last = 1;
  int64_t count() const { return last - first + 1; }
};

// "N" (temples 1 … N) or "A..B" (temples A … B), 1 ≤ A ≤ B ≤ kLastTemple; nullopt otherwise.
std::optional<TempleRange> parse_temple_range(std::string_view text);

// A setting drawn for every temple: a whole number from lo to hi, both included.
struct Variation {
  Box box;
  int32_t lo = 0;
  int32_t hi = 0;
};

// "LO..HI" with 0 ≤ LO ≤ HI (decimal); nullopt otherwise.
std::optional<std::pair<int32_t, int32_t>> parse_variation_range(std::string_view text);

// Temple k's seed: the k-th output of splitmix64 seeded with the run's seed, cut to its low 53
// bits (as the clock's seeds are, so that JSON readers read it exactly):
//   seed_k = mix(run_seed + k · 0x9E3779B97F4A7C15) mod 2^53.
uint64_t temple_seed(uint64_t run_seed, int64_t temple);

struct Temple {
  int64_t number = 0;
  uint64_t seed = 0;
  std::string name;      // Shift-JIS: the name given and the temple's number
  std::string address1;  // Shift-JIS: a prefecture and a town of the dictionaries
  BoxTexts boxes;        // the texts typed into the settings boxes
};

// Temple k of a run: its seed; its name, `name` followed by a space and k; the settings `base`
// with each varied setting replaced by a value drawn from its range; and its first address line.
// The draws come from the program's generator seeded with the complement of the temple's seed (not
// the generator of the temple's run, which they leave untouched): first every varied setting in
// the settings' order (that of --help), each LO + R(HI − LO + 1), then a prefecture and a town of the dictionaries,
// R(prefectures) and R(towns); the line is the prefecture, the town and "市".
Temple temple_of(int64_t k, uint64_t run_seed, std::string_view name, const BoxTexts& base,
                 std::span<const Variation> vary, const Dictionaries& dict);

}  // namespace duz
