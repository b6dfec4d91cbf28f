// The end-of-run steps written the plain way, as nested scans over the tables, and a builder of
// small random stores to compare the indexed versions against them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/fields.h"
#include "population/store.h"
#include "store_fixture.h"

namespace duz::test {

inline TDateTime fixed_today() { return encode_date(2025, 6, 15); }

// ---------------------------------------------------------------------------------------------
// Random stores

struct SampleShape {
  int32_t persons = 300;
  int32_t houses = 20;
  int32_t birth_spread_days = 3 * 365;  // births fall within this many days before Today (+ a few after)
  int away_percent = 40;
  int repeat_percent = 8;
  int future_percent = 3;  // persons born after Today
  int alive_percent = 50;  // persons whose death date is within three days of Today
  int32_t max_blocks = 27;
  bool many_blocks = false;  // one house gets more blocks than BlockTable holds
  bool far_dates = false;    // a few births tens of thousands of years away
  // Of the blocks after a house's first, the percentage whose husband or wife becomes a repeat
  // record of the one at that place of the block before: named "々", of its sex and birth, of the
  // house, and now and then a founder's wife ("初代の妻").
  int repeated_percent = 0;
};

// The same seed and shape always give the same store, including its generator's seed.
inline StorePtr random_store(uint64_t seed, const SampleShape& shape) {
  std::mt19937_64 g(seed);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(g); };
  auto chance = [&](int percent) { return pick(0, 99) < percent; };

  auto st = new_store(shape.persons + 4, shape.houses + 2);
  st->Today = fixed_today();
  st->rng.seed_with(seed * 7919 + 1);
  st->PersonCount = shape.persons + 1;
  st->HouseCount = shape.houses;

  static const std::vector<std::string> names = {sj("太郎"), sj("次郎"), sj("花子"), sj("一郎"),
                                                 sj("春子"), sj("五右衛門"), std::string()};
  static const std::vector<std::string> relations = {
      sj("初代"),        sj("初代の妻"), sj("太郎の長男"), sj("太郎の長女"), sj("花子の夫"), sj("次郎の妻"),
      sj("一郎の2番目の妻"), sj("三代目"),   sj("の長女"),     sj("五右衛門の二十七男"), sj("太郎")};
  static const std::vector<std::string> remarks = {
      sj("他家から"),   sj("他家から"), sj("他家から"), sj("先祖"),       sj("跡取り"),     sj("分家"),
      sj("独立"),       sj("他家へ嫁ぐ"), sj("他家へ養子"), sj("奉公に出る"), sj("離別"),       sj("死別"),
      sj("家族"),       sj("居候"),     sj("太郎の長男"), sj("花子の部屋"), sj("行かず後家")};
  static const std::vector<std::string> surnames = {sj("山田"), sj("鈴木"), sj("佐藤"), sj("高橋")};
  const std::string repeat = sj("々");

  const TDateTime today = st->Today;
  for (int32_t i = 1; i <= shape.persons; ++i) {
    TDateRec2& p = st->Persons[i];
    p.house = p.home_house = pick(1, shape.houses);
    p.name = chance(shape.repeat_percent) ? repeat : names[static_cast<std::size_t>(pick(0, 6))];
    p.sex = chance(2) ? Sex::none : (chance(50) ? Sex::male : Sex::female);
    p.relation = relations[static_cast<std::size_t>(pick(0, static_cast<int32_t>(relations.size()) - 1))];
    p.remark = remarks[static_cast<std::size_t>(pick(0, static_cast<int32_t>(remarks.size()) - 1))];
    p.birth = chance(shape.future_percent) ? today + pick(0, 20) : today - pick(0, shape.birth_spread_days);
    if (shape.far_dates && chance(3)) p.birth = today + pick(-30'000'000, 30'000'000);
    p.death = chance(shape.alive_percent) ? today + pick(-3, 3) : p.birth + pick(0, 90 * 365);
    p.death_age = pick(-1, 90);
    p.kaimyou = sj("男") + std::to_string(p.death_age);
    p.married = p.birth + pick(6000, 12000);
    p.marriage_age = pick(0, 40);
    p.away = chance(shape.away_percent) ? 1 : 0;
    p.went_to = chance(10) ? pick(1, shape.houses) : 0;
  }
  for (int32_t h = 1; h <= shape.houses; ++h) {
    TDateRec& house = st->Houses[static_cast<std::size_t>(h)];
    house.surname = surnames[static_cast<std::size_t>(pick(0, 3))];
    house.name_holder = pick(0, shape.persons);
    house.intellect = pick(0, 150);
    house.wealth = pick(0, 150);
    house.strength = pick(0, 150);
    // Blocks: runs of persons, now and then reversed or overlapping; the last one sometimes open.
    const int32_t blocks = shape.many_blocks && h == 1 ? pick(870, 900) : pick(0, shape.max_blocks);
    for (int32_t b = 0; b < blocks; ++b) {
      const int32_t first = pick(1, shape.persons - 1);
      const int32_t last = chance(5) ? first - 1 : std::min(shape.persons, first + pick(1, 8));
      house.block_starts.push_back(first);
      house.block_ends.push_back(last);
    }
    if (!house.block_ends.empty() && chance(20)) house.block_ends.pop_back();
    // Now and then a non-positive start ends the list early.
    if (house.block_starts.size() > 2 && chance(5)) house.block_starts[house.block_starts.size() / 2] = 0;
    if (shape.repeated_percent == 0) continue;
    for (std::size_t b = 1; b < house.block_starts.size() && b < house.block_ends.size(); ++b) {
      if (!chance(shape.repeated_percent)) continue;
      const int32_t k = pick(0, 1);
      const int32_t x = house.block_starts[b] + k, y = house.block_starts[b - 1] + k;
      if (x < 1 || y < 1 || x > house.block_ends[b] || y > house.block_ends[b - 1] || x == y) continue;
      TDateRec2& p = st->Persons[x];
      const TDateRec2& original = st->Persons[y];
      p.name = repeat;
      p.sex = original.sex;
      p.birth = original.birth;
      p.home_house = h;
      if (chance(60)) p.relation = sj("初代の妻");
    }
  }
  return st;
}

// Every field of two person records, texts by their bytes.
inline void expect_same_person(const TDateRec2& a, const TDateRec2& b, int32_t i) {
  SCOPED_TRACE("person " + std::to_string(i));
  for (const Field<TDateRec2>& f : person_fields())
    EXPECT_TRUE(same_value(f, a, b)) << f.name << ": " << exact_text(f, a) << " / " << exact_text(f, b);
}

// ---------------------------------------------------------------------------------------------
// Survival: the persons of each house's blocks, as unpacked into BlockTable.

inline bool reference_survives(Store& st, int32_t h) {
  static const std::array<std::string, 6> gone = {sj("分家"),       sj("独立"),       sj("他家へ嫁ぐ"),
                                                  sj("他家へ養子"), sj("奉公に出る"), sj("離別")};
  st.get_st_ed(h);
  int32_t n = 0;
  while (n < 880 && st.BlockTable[static_cast<std::size_t>(n + 1)].first > 0) ++n;
  bool survives = false;
  for (int32_t b = 1; b <= n; ++b) {
    for (int32_t i = st.BlockTable[static_cast<std::size_t>(b)].first; i <= st.BlockTable[static_cast<std::size_t>(b)].last; ++i) {
      const TDateRec2& p = st.Persons[i];
      if (p.birth > st.Today) survives = true;
      bool family = p.went_to == 0;
      for (const std::string& r : gone)
        if (p.remark.view() == r) family = false;
      if (p.birth <= st.Today && st.Today < p.death && family) survives = true;
    }
  }
  return survives;
}

// ---------------------------------------------------------------------------------------------
// Posthumous names, with the redraw loops as plain as they read.

inline std::string reference_draw(Store& st, int d) {
  const int32_t i = st.R(st.dict.DictCount[static_cast<std::size_t>(d)]) + 1;
  return st.dict.KaimyouParts[static_cast<std::size_t>(d)][static_cast<std::size_t>(i)].str();
}

inline bool reference_contains(const std::string& body, const std::string& c) {
  for (std::size_t i = 0; i + c.size() <= body.size(); i += 2)
    if (body.compare(i, c.size(), c) == 0) return true;
  return false;
}

inline std::string reference_prefix(Store& st, bool male) {
  const std::string c1 = reference_draw(st, male ? 9 : 11);
  std::string c2;
  do c2 = reference_draw(st, male ? 10 : 12);
  while (c2 == c1);
  return c1 + c2 + sj("院");
}

inline std::string reference_body(Store& st, int d, int k) {
  std::string body;
  for (int j = 0; j < k; ++j) {
    std::string c;
    do c = reference_draw(st, d);
    while (reference_contains(body, c));
    body += c;
  }
  return body;
}

inline void reference_make_kaimyou(Store& st, int32_t n, int32_t intellect, int32_t wealth, int32_t strength) {
  bool rank = false;
  if (intellect + wealth + strength > 250) rank = st.R(100) > 50;
  const bool title = st.R(100) > 30;
  for (int32_t b = 1; b <= n; ++b) {
    const int32_t s = st.BlockTable[static_cast<std::size_t>(b)].first;
    const int32_t e = st.BlockTable[static_cast<std::size_t>(b)].last;
    for (int32_t k = s; k <= s + 1; ++k) {
      TDateRec2& p = st.Persons[k];
      const bool male = p.sex == Sex::male;
      if (p.name.view() == sj("々")) {
        if (b == 1) continue;  // no earlier block to copy from: the record keeps its text
        const int32_t prev = st.BlockTable[static_cast<std::size_t>(b - 1)].first;
        p.kaimyou = st.Persons[male ? prev : prev + 1].kaimyou;
        continue;
      }
      std::string name;
      const bool prefixed = rank && p.death_age >= 20;
      if (prefixed) name += reference_prefix(st, male);
      name += reference_body(st, male ? 13 : 14, 4);
      name += prefixed || title ? sj(male ? "居士" : "大姉") : sj(male ? "信士" : "信女");
      p.kaimyou = name;
    }
    for (int32_t k = s + 2; k <= e; ++k) {
      if (rank) rank = st.R(100) < 80;
      TDateRec2& p = st.Persons[k];
      const bool male = p.sex == Sex::male;
      const int32_t a = p.death_age;
      std::string name;
      if (a >= 12) {
        if (rank && a >= 20) name += reference_prefix(st, male);
        name += reference_body(st, male ? 13 : 14, 4) + sj(male ? "信士" : "信女");
      } else if (a >= 3) {
        name += reference_body(st, male ? 15 : 16, 4) + sj(male ? "童子" : "童女");
      } else {
        name += reference_body(st, male ? 17 : 18, 3) + sj(male ? "孩子" : "孩女");
      }
      p.kaimyou = name;
    }
  }
}

inline void reference_kai_saku(Store& st) {
  for (int32_t h = 1; h <= st.HouseCount; ++h) {
    st.get_st_ed(h);
    int32_t n = 0;
    while (n < 21 && st.BlockTable[static_cast<std::size_t>(n + 1)].first > 0) ++n;
    const TDateRec& house = st.Houses[static_cast<std::size_t>(h)];
    if (n > 0) reference_make_kaimyou(st, n, house.intellect, house.wealth, house.strength);
  }
}

// ---------------------------------------------------------------------------------------------
// Natal links: the cyclic scan over the whole table for every incoming person.

inline std::size_t reference_find_no(const std::string& s) {
  const std::string no = sj("の");
  std::size_t i = 0;
  while (i < s.size()) {
    if (s.compare(i, 2, no) == 0) return i;
    const auto b = static_cast<unsigned char>(s[i]);
    i += ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
  }
  return std::string::npos;
}

inline std::string reference_house(const Store& st, int32_t x) {
  const TDateRec& house = st.Houses[static_cast<std::size_t>(x)];
  return "(" + std::to_string(x) + ")" + house.surname.str() + st.Persons[house.name_holder].name.str();
}

// The record repeat record r copies: r stands in the first or second place (husband, wife) of a
// block after the first of its home house, the first such block in the list; the record of the
// block before in that place, when it is of r's sex and birth. 0 without one.
inline int32_t reference_repeated(const Store& st, int32_t r) {
  const TDateRec2& p = st.Persons[r];
  if (p.home_house < 1 || p.home_house > st.HouseCount) return 0;
  const TDateRec& house = st.Houses[static_cast<std::size_t>(p.home_house)];
  // A block's first and last record: the last of an open block is PersonCount − 1.
  auto first = [&](std::size_t b) { return std::max(house.block_starts[b], 1); };
  auto last = [&](std::size_t b) {
    return std::min(b < house.block_ends.size() ? house.block_ends[b] : st.PersonCount - 1, st.PersonCount - 1);
  };
  for (std::size_t b = 1; b < house.block_starts.size(); ++b) {
    if (r != first(b) && r != first(b) + 1) continue;
    if (r > last(b)) continue;
    const int32_t y = first(b - 1) + (r - first(b));
    if (y > last(b - 1)) return 0;
    const TDateRec2& o = st.Persons[y];
    return o.sex == p.sex && o.birth == p.birth ? y : 0;
  }
  return 0;
}

inline bool reference_find_jikka(Store& st, int32_t Q, Sex sex, TDateTime birth, int32_t first, int32_t last) {
  for (int32_t c = first; c <= last; ++c) {
    TDateRec2& q = st.Persons[Q];
    TDateRec2& k = st.Persons[c];
    if (k.home_house != q.home_house && k.away == 1 && k.birth > months_later(birth, -6) &&
        k.birth < months_later(birth, 6) && k.sex == sex) {
      const std::string old_name = q.name.str();
      q.name = k.name;
      q.natal_house = k.home_house;
      q.natal_person = c;
      k.went_to = q.home_house;
      k.birth = q.birth;
      k.death_age = q.death_age;
      k.death = q.death;
      k.kaimyou = q.kaimyou;
      k.married = q.married;
      k.marriage_age = q.marriage_age;
      if (sex == Sex::male) {
        q.remark = reference_house(st, q.natal_house) + sj("家の") + k.relation.str() + sj("で養子に入る");
        k.remark = reference_house(st, k.went_to) + sj("家の") + q.relation.str() + sj("になる");
      } else {
        q.remark = reference_house(st, q.natal_house) + sj("家の") + k.relation.str() + sj("で嫁に来た");
        k.remark = reference_house(st, k.went_to) + sj("家の") + q.relation.str() + sj("となる");
      }
      for (int32_t j = Q + 1; j <= Q + 22 && j <= st.PersonCount - 1; ++j) {
        for (int field = 0; field < 2; ++field) {
          TDateRec2& p = st.Persons[j];
          const std::string text = field == 0 ? p.relation.str() : p.remark.str();
          const std::size_t pos = reference_find_no(text);
          if (pos == std::string::npos || text.substr(0, pos) != old_name) continue;
          const std::string renamed = q.name.str() + "_" + text.substr(pos) + "_";
          if (field == 0)
            p.relation = renamed;
          else
            p.remark = renamed;
        }
      }
      k.away = 0;
      return true;
    }
  }
  return false;
}

// A repeat record ("々") draws its start like any other, and then takes the link of the record it
// repeats as that record holds it now, instead of a natal record of its own.
inline void reference_make_jikka(Store& st, int32_t Q, Sex sex, TDateTime birth) {
  const int32_t s = st.R(st.PersonCount - 1);
  if (st.Persons[Q].name.view() == sj("々")) {
    if (const int32_t o = reference_repeated(st, Q); o != 0) {
      st.Persons[Q].natal_house = st.Persons[o].natal_house;
      st.Persons[Q].natal_person = st.Persons[o].natal_person;
    }
    return;
  }
  if (!reference_find_jikka(st, Q, sex, birth, s == 0 ? 1 : s, st.PersonCount - 1))
    reference_find_jikka(st, Q, sex, birth, 1, s - 1);
}

inline void reference_natal_pass(Store& st) {
  for (int32_t k = 1; k <= st.PersonCount - 1; ++k) {
    const TDateRec2& p = st.Persons[k];
    if (p.remark.view() == sj("他家から") || p.relation.view() == sj("初代の妻"))
      reference_make_jikka(st, k, p.sex, p.birth);
  }
}

}  // namespace duz::test
