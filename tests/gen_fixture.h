// Helpers for the tests of the generation steps: a store with dictionaries, a fixed Today and
// seed, settings by box, readable texts, and a host that counts what it is told.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "generation/founding.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/dictionaries.h"
#include "population/host.h"
#include "population/settings.h"
#include "population/store.h"

namespace duz::test {

inline TDateTime kToday() { return encode_date(2026, 12, 30); }

// A store of the given capacities with the dictionaries of `dict` (the shipped ones by default),
// the word tables and Today.
inline std::unique_ptr<Store> make_store(int32_t persons = 300'000, int32_t houses = 3'000,
                                         const std::filesystem::path& dict = DUZ_DICT_DIR) {
  auto s = std::make_unique<Store>(persons, houses);
  const LoadResult r = load_data(s->dict, dict);
  EXPECT_TRUE(r.ok) << r.message;
  s->fill_word_tables();
  s->Today = kToday();
  return s;
}

using BoxSetting = std::pair<Box, std::string>;

// The boxes as the windows start, with the given texts typed in.
inline BoxTexts boxes_with(const Store& s, std::initializer_list<BoxSetting> typed = {}) {
  BoxTexts b = initial_box_texts(s.dict.SurnameAvailable);
  for (const BoxSetting& t : typed) b[static_cast<std::size_t>(t.first)] = t.second;
  return b;
}

// make_shoki with a fixed seed and the given texts typed into the boxes.
inline BoxTexts start_run(Store& s, uint64_t seed, std::initializer_list<BoxSetting> typed = {}) {
  BoxTexts b = boxes_with(s, typed);
  FixedClock clock(s.Today, seed);
  make_shoki(s, b, clock);
  return b;
}

// Shift-JIS ↔ UTF-8 for readable expectations.
inline std::string u(std::string_view sjis) { return utf8(sjis); }
template <std::size_t N>
std::string u(const SjisText<N>& t) {
  return utf8(t.view());
}

// Counts what the run tells the window.
class CountingHost : public RunHost {
 public:
  void table_full() override {
    ++full_calls;
    RunHost::table_full();
  }
  void beep() override {
    ++beep_calls;
    RunHost::beep();
  }
  int full_calls = 0;
  int beep_calls = 0;
};

// Every field of a person record as one text, to compare records whole.
inline std::string person_text(const TDateRec2& p) {
  std::string s;
  auto add = [&](const std::string& v) { s += v + "|"; };
  add(std::to_string(p.house));
  add(p.name.str());
  add(std::to_string(static_cast<int>(p.sex)));
  add(p.relation.str());
  add(p.remark.str());
  add(std::to_string(p.birth));
  add(std::to_string(p.death_age));
  add(std::to_string(p.death));
  add(p.kaimyou.str());
  add(std::to_string(p.married));
  add(std::to_string(p.marriage_age));
  add(std::to_string(p.home_house));
  add(std::to_string(p.away));
  add(std::to_string(p.natal_house));
  add(std::to_string(p.went_to));
  add(std::to_string(p.natal_person));
  return s;
}

inline std::string house_text(const TDateRec& h) {
  std::string s;
  auto add = [&](const std::string& v) { s += v + "|"; };
  add(h.surname.str());
  add(h.postal_code.str());
  add(h.phone.str());
  add(h.address2.str());
  add(std::to_string(h.occupation));
  add(std::to_string(h.district));
  add(h.category.str());
  add(h.remark.str());
  add(std::to_string(h.name_holder));
  add(std::to_string(h.main_house));
  add(std::to_string(h.branch_count));
  add(std::to_string(h.intellect));
  add(std::to_string(h.wealth));
  add(std::to_string(h.strength));
  add(block_list_text(h.block_starts));
  add(block_list_text(h.block_ends));
  return s;
}

// The whole sample in use as text.
inline std::string sample_text(const Store& s) {
  std::string t = std::to_string(s.PersonCount) + "/" + std::to_string(s.HouseCount) + "\n";
  for (int32_t i = 1; i < s.PersonCount; ++i) t += person_text(s.Persons[i]) + "\n";
  for (int32_t h = 1; h <= s.HouseCount; ++h) t += house_text(s.Houses[static_cast<std::size_t>(h)]) + "\n";
  return t;
}

}  // namespace duz::test
