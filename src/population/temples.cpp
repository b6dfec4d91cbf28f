/*
 * Turns range texts into checked numbers and derives a temple from the run's seed and its number.
 * Both range parsers go through parse_pair and then apply their own bounds. temple_of takes its
 * seed from temple_seed and draws from a local generator, so one temple leaves no state behind for
 * the next.
 */
#include "population/temples.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "platform/rng.h"
#include "platform/sjis.h"
#include "population/dictionaries.h"

namespace duz {
namespace {

std::optional<int64_t> parse_number(std::string_view s) {
  int64_t v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first character it cannot use, so p must reach the end: "12x" is
  // refused. It would accept a minus sign, hence the separate test; overflow arrives through ec.
  if (s.empty() || s.front() == '-' || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// "A..B" as two numbers, or one number alone when `single` is allowed.
std::optional<std::pair<int64_t, int64_t>> parse_pair(std::string_view text, bool single) {
  const std::size_t dots = text.find("..");
  if (dots == std::string_view::npos) {
    if (!single) return std::nullopt;
    const auto n = parse_number(text);
    if (!n) return std::nullopt;
    return std::pair<int64_t, int64_t>{1, *n};
  }
  const auto a = parse_number(text.substr(0, dots));
  const auto b = parse_number(text.substr(dots + 2));
  if (!a || !b) return std::nullopt;
  return std::pair{*a, *b};
}

}  // namespace

std::optional<TempleRange> parse_temple_range(std::string_view text) {
  const auto p = parse_pair(text, true);
  if (!p || p->first < 1 || p->first > p->second || p->second > kLastTemple) return std::nullopt;
  return TempleRange{p->first, p->second};
}

std::optional<std::pair<int32_t, int32_t>> parse_variation_range(std::string_view text) {
  const auto p = parse_pair(text, false);
  // The lower bound is no greater than the upper one, so this one limit makes both casts below
  // fit.
  if (!p || p->first > p->second || p->second > INT32_MAX) return std::nullopt;
  return std::pair{static_cast<int32_t>(p->first), static_cast<int32_t>(p->second)};
}

uint64_t temple_seed(uint64_t run_seed, int64_t temple) {
  // splitmix64 adds the increment once itself before mixing, so only temple − 1 increments are
  // added here: temple 1 starts from run_seed unchanged.
  uint64_t state = run_seed + static_cast<uint64_t>(temple - 1) * 0x9E3779B97F4A7C15ull;
  return Rng::splitmix64(state) & ((uint64_t{1} << 53) - 1);
}

Temple temple_of(int64_t k, uint64_t run_seed, std::string_view name, const BoxTexts& base,
                 std::span<const Variation> vary, const Dictionaries& dict) {
  Temple t;
  t.number = k;
  t.seed = temple_seed(run_seed, k);
  t.name = sj(std::string(name) + " " + std::to_string(k));
  t.boxes = base;
  Rng draws(~t.seed);
  // In the settings' order, however the ranges were given.
  std::vector<Variation> ordered(vary.begin(), vary.end());
  // Stable, so two ranges for the same box keep their given order: both draw, and the later value
  // stays.
  std::stable_sort(ordered.begin(), ordered.end(), [](const Variation& a, const Variation& b) {
    return static_cast<int>(a.box) < static_cast<int>(b.box);
  });
  for (const Variation& v : ordered) {
    // Counted in 64 bits: 0..2147483647 has 2147483648 values, one more than int32_t holds.
    const auto span = static_cast<int64_t>(v.hi) - v.lo + 1;
    // A range wider than a draw reaches is drawn in its first 2^31 − 1 values.
    const int32_t r = draws.R(static_cast<int32_t>(std::min<int64_t>(span, INT32_MAX)));
    t.boxes[static_cast<std::size_t>(v.box)] = std::to_string(static_cast<int64_t>(v.lo) + r);
  }
  const int32_t prefecture = draws.R(dict.DictCount[dict_file::kPrefectures]);
  const int32_t town = draws.R(dict.DictCount[dict_file::kTowns]);
  t.address1 = std::string(dict.Prefectures[static_cast<std::size_t>(prefecture)].view()) +
               std::string(dict.TownNames[static_cast<std::size_t>(town)].view()) + sj("市");
  return t;
}

}  // namespace duz
