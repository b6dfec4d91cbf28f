// Posthumous names (戒名): composed once per run for the persons of every house's first blocks.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "population/dictionaries.h"

namespace duz {

class Store;

class RunHost;

// The ten character dictionaries KaimyouParts[9 … 18] as the composer draws from them, with the
// distinct characters of each, so that a dictionary too poor for a rule ends its draw instead of
// redrawing forever.
class PosthumousParts {
 public:
  explicit PosthumousParts(const Dictionaries& dict);

  // Entries 1 … count(d) of dictionary d are drawn uniformly.
  int32_t count(int d) const { return dicts_[static_cast<std::size_t>(d)].count; }
  const SjisText<2>& entry(int d, int32_t i) const { return (*dicts_[static_cast<std::size_t>(d)].entries)[static_cast<std::size_t>(i)]; }
  // Number of different characters among those entries.
  int32_t distinct(int d) const { return dicts_[static_cast<std::size_t>(d)].distinct; }
  bool holds(int d, uint32_t key) const;

  // A character as one comparable number (its length and bytes).
  static uint32_t key_of(const SjisText<2>& c);

 private:
  // Every key key_of gives: a length of at most 2 above two bytes.
  static constexpr std::size_t kKeys = std::size_t{SjisText<2>::capacity + 1} << 16;
  struct Dict {
    const std::array<SjisText<2>, kKaimyouSlots + 1>* entries = nullptr;
    int32_t count = 0;
    int32_t distinct = 0;
    std::vector<uint64_t> held;  // a bit for each key, set for the characters of the entries
  };
  std::array<Dict, kDictFiles + 1> dicts_{};
};

// Names the persons of every house 1 … HouseCount: the first kNamedBlocks blocks of each. The host,
// when given, hears of every house done.
void kai_saku(Store& store, RunHost* host = nullptr);

// Names the persons of blocks 1 … n of BlockTable (as get_st_ed last unpacked it) for a house of
// the given standing. The draws of a house, in order: the rank eligibility (only for a score sum
// over 250), the couple title choice, then block by block the couple's characters, and per child
// the rank decay (while still eligible) and the child's characters.
//
// A character is redrawn while it repeats one it must differ from (the body's earlier characters,
// the prefix's first). When the dictionary holds no character that differs from all of them, the
// character is left out without a draw: a body shorter than four (or three) characters, a prefix
// of one character and "院", no character at all from an empty dictionary. With dictionaries that
// hold enough different characters this never happens and the draws are those of the plain loops.
//
// A repeat record ("々") in the first block has no earlier record to copy and keeps its text.
void make_kaimyou(Store& store, const PosthumousParts& parts, int32_t n, int32_t intellect, int32_t wealth,
                  int32_t strength);
void make_kaimyou(Store& store, int32_t n, int32_t intellect, int32_t wealth, int32_t strength);

}  // namespace duz
