/*
 * Composes posthumous names from single characters drawn out of the dictionaries, with an ending
 * chosen by sex, age and standing. kai_saku builds the PosthumousParts once, unpacks each house
 * into BlockTable and hands its blocks to make_kaimyou, which lets a Composer name first the
 * couple and then the children. Blocks must be taken in order, since a repeated spouse copies the
 * name given in the block before. The order of the draws is part of the result, because they all
 * come from the store's one generator.
 */
#include "generation/kaimyou.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "generation/run_host.h"
#include "generation/texts.h"
#include "population/store.h"

namespace duz {
namespace {

const std::string kIn = sj("院");
const std::string kKoji = sj("居士");
const std::string kDaishi = sj("大姉");
const std::string kShinji = sj("信士");
const std::string kShinnyo = sj("信女");
const std::string kDouji = sj("童子");
const std::string kDoujo = sj("童女");
const std::string kGaiji = sj("孩子");
const std::string kGaijo = sj("孩女");

using namespace dict_file;

class Composer {
 public:
  Composer(Store& store, const PosthumousParts& parts) : store_(store), parts_(parts) {}

  // A uniform entry of dictionary d, or nothing (no draw) when d holds no character at all.
  bool draw(int d, SjisText<2>& out) {
    if (parts_.distinct(d) == 0) return false;
    out = parts_.entry(d, store_.R(parts_.count(d)) + 1);
    return true;
  }

  // c1 from the first-character dictionary, c2 from the second, redrawn while equal to c1, then
  // "院". A character the dictionaries cannot give is left out.
  void rank_prefix(bool male, TextBuilder& name) {
    const int d1 = male ? kRankMaleFirst : kRankFemaleFirst;
    const int d2 = male ? kRankMaleSecond : kRankFemaleSecond;
    SjisText<2> c1, c2;
    const bool has1 = draw(d1, c1);
    const uint32_t k1 = PosthumousParts::key_of(c1);
    // Counts the characters of d2 that differ from c1. The redraw loop below runs only when this
    // is above zero, otherwise it could never end.
    const int32_t others = parts_.distinct(d2) - (has1 && parts_.holds(d2, k1) ? 1 : 0);
    if (has1) name << c1.view();
    if (others > 0) {
      do draw(d2, c2);
      while (has1 && PosthumousParts::key_of(c2) == k1);
      name << c2.view();
    }
    name << kIn;
  }

  // k pairwise different characters of dictionary d; fewer when d holds fewer different ones.
  void body(int d, int k, TextBuilder& name) {
    // The array has room for four keys, so k must not exceed 4. A dictionary with two different
    // characters stops the loop after two, before a third search that could not succeed.
    uint32_t seen[4];
    int have = 0;
    SjisText<2> c;
    for (int j = 0; j < k && have < parts_.distinct(d); ++j) {
      uint32_t key = 0;
      for (;;) {
        draw(d, c);
        key = PosthumousParts::key_of(c);
        if (std::find(seen, seen + have, key) == seen + have) break;
      }
      seen[have++] = key;
      name << c.view();
    }
  }

  void couple(TDateRec2& p, bool rank, bool title_choice) {
    const bool male = p.sex == Sex::male;
    TextBuilder name;
    // The prefix needs a death at 20 or older. It also brings the higher ending with it, whatever
    // title_choice says.
    const bool prefixed = rank && p.death_age >= 20;
    if (prefixed) rank_prefix(male, name);
    body(male ? kAdultMale : kAdultFemale, 4, name);
    if (prefixed || title_choice)
      name << (male ? kKoji : kDaishi);
    else
      name << (male ? kShinji : kShinnyo);
    p.kaimyou = name.view();
  }

  void child(TDateRec2& p, bool rank) {
    const bool male = p.sex == Sex::male;
    // Three bands apply: from 12 the adult characters, from 3 to 11 the child ones, and below 3
    // the infant ones with a body of three instead of four. Unlike in a couple, a rank prefix does
    // not change the ending here.
    const int32_t age = p.death_age;
    TextBuilder name;
    if (age >= 12) {
      if (rank && age >= 20) rank_prefix(male, name);
      body(male ? kAdultMale : kAdultFemale, 4, name);
      name << (male ? kShinji : kShinnyo);
    } else if (age >= 3) {
      body(male ? kBoy : kGirl, 4, name);
      name << (male ? kDouji : kDoujo);
    } else {
      body(male ? kInfantBoy : kInfantGirl, 3, name);
      name << (male ? kGaiji : kGaijo);
    }
    p.kaimyou = name.view();
  }

 private:
  Store& store_;
  const PosthumousParts& parts_;
};

bool in_table(const Store& store, int32_t k) { return k >= 1 && k <= store.person_capacity(); }

}  // namespace

PosthumousParts::PosthumousParts(const Dictionaries& dict) {
  for (int d = kRankMaleFirst; d <= kInfantGirl; ++d) {
    Dict& x = dicts_[static_cast<std::size_t>(d)];
    // Only a pointer is kept, so the Dictionaries object must outlive this one.
    x.entries = &dict.KaimyouParts[static_cast<std::size_t>(d)];
    // The clamp keeps each index 1 … count inside the entry array, whatever count was loaded.
    x.count = std::clamp(dict.DictCount[static_cast<std::size_t>(d)], 0, kKaimyouSlots);
    x.held.assign(kKeys / 64, 0);
    for (int32_t i = 1; i <= x.count; ++i) {
      const uint32_t key = key_of((*x.entries)[static_cast<std::size_t>(i)]);
      uint64_t& word = x.held[key / 64];
      const uint64_t bit = uint64_t{1} << (key % 64);
      // A repeated character adds to count but not to distinct, so it is drawn more often without
      // making the dictionary look richer.
      if ((word & bit) == 0) ++x.distinct;
      word |= bit;
    }
  }
}

bool PosthumousParts::holds(int d, uint32_t key) const {
  // A dictionary outside the constructor's range has an empty bit set and so holds nothing.
  const auto& held = dicts_[static_cast<std::size_t>(d)].held;
  return key < kKeys && !held.empty() && (held[key / 64] >> (key % 64) & 1) != 0;
}

uint32_t PosthumousParts::key_of(const SjisText<2>& c) {
  // The length sits above the two bytes, so texts of different length never share a key. A
  // two-byte character 0x88 0xA0 gives 0x288A0.
  uint32_t key = static_cast<uint32_t>(c.len) << 16;
  if (c.len > 0) key |= static_cast<uint32_t>(static_cast<unsigned char>(c.bytes[0])) << 8;
  if (c.len > 1) key |= static_cast<unsigned char>(c.bytes[1]);
  return key;
}

void make_kaimyou(Store& store, const PosthumousParts& parts, int32_t n, int32_t intellect, int32_t wealth,
                  int32_t strength) {
  Composer compose(store, parts);
  bool rank = false;
  // The draw is made only for a sum above 250, and 49 of its 100 values (51 … 99) grant the rank.
  // The title choice below is always drawn, and 69 of 100 values grant it.
  if (intellect + wealth + strength > 250) rank = store.R(100) > 50;
  const bool title_choice = store.R(100) > 30;

  n = std::min(n, kBlockPairs);
  for (int32_t b = 1; b <= n; ++b) {
    const BlockPair block = store.BlockTable[static_cast<std::size_t>(b)];
    const int32_t s = block.first;
    for (int32_t k = s; k <= s + 1; ++k) {
      if (!in_table(store, k)) continue;
      TDateRec2& p = store.Persons[k];
      if (p.name.view() == words::kRepeatName) {
        // The same spouse's record in the block before: the husband heads it, the wife follows.
        if (b == 1) continue;
        // For a previous block starting at 40, a repeated husband copies from 40 and a repeated
        // wife from 41. That record may itself be a repeat, which was filled in the same way one
        // block earlier.
        const int32_t source = store.BlockTable[static_cast<std::size_t>(b - 1)].first + (p.sex == Sex::male ? 0 : 1);
        if (in_table(store, source)) p.kaimyou = store.Persons[source].kaimyou;
      } else {
        compose.couple(p, rank, title_choice);
      }
    }
    const int32_t last = std::min(block.last, store.person_capacity());
    for (int32_t k = std::max(s + 2, 1); k <= last; ++k) {
      // Each child keeps the rank with a chance of 80 in 100, so a rank granted at the start
      // survives three children in about 51 of 100 houses. Once lost it stays lost, for the
      // couples and children of later blocks too, and no more decay draws are made.
      if (rank) rank = store.R(100) < 80;
      compose.child(store.Persons[k], rank);
    }
  }
}

void make_kaimyou(Store& store, int32_t n, int32_t intellect, int32_t wealth, int32_t strength) {
  const PosthumousParts parts(store.dict);
  make_kaimyou(store, parts, n, intellect, wealth, strength);
}

void kai_saku(Store& store, RunHost* host) {
  const PosthumousParts parts(store.dict);
  for (int32_t h = 1; h <= store.HouseCount; ++h) {
    // The call comes before house h is named, so h − 1 is the number of houses already done.
    if (host) host->finishing(h - 1, store.HouseCount);
    store.get_st_ed(h);
    int32_t n = 0;
    while (n < kNamedBlocks && store.BlockTable[static_cast<std::size_t>(n + 1)].first > 0) ++n;
    const TDateRec& house = store.Houses[static_cast<std::size_t>(h)];
    // A block without an end of its own is still open: it lists its couple only. (Past the ends'
    // mark BlockTable holds what an earlier house left, which must not be read as this house's.)
    for (auto b = static_cast<int32_t>(house.block_ends.size()) + 2; b <= n; ++b)
      store.BlockTable[static_cast<std::size_t>(b)].last = -1;
    if (n > 0) {
      make_kaimyou(store, parts, n, house.intellect, house.wealth, house.strength);
    }
  }
}

}  // namespace duz
