// Helpers for the tests of the generation steps: a store with dictionaries, a fixed Today and
// seed, settings by box, readable texts, and a host that counts what it is told.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "generation/founding.h"
#include "generation/run_host.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/dictionaries.h"
#include "population/fields.h"
#include "population/settings.h"
#include "population/sample.h"
#include "population/startup.h"
#include "store_fixture.h"

namespace duz::test {

inline TDateTime kToday() { return encode_date(2026, 12, 30); }

// A store of the given capacities with the dictionaries of `dict` (the shipped ones by default),
// the word tables and Today.
inline StorePtr make_store(int32_t persons = 300'000, int32_t houses = 3'000,
                           const std::filesystem::path& dict = DUZ_DICT_DIR) {
  return started_store(persons, houses, kToday(), 0, dict);
}

using BoxSetting = std::pair<Box, std::string>;

// The boxes as the windows start, with the given texts typed in.
inline BoxTexts boxes_with(const Sample& s, std::initializer_list<BoxSetting> typed = {}) {
  BoxTexts b = initial_box_texts(s.dict.SurnameAvailable);
  for (const BoxSetting& t : typed) b[static_cast<std::size_t>(t.first)] = t.second;
  return b;
}

// make_shoki with a fixed seed and the given texts typed into the boxes.
inline BoxTexts start_run(Store& s, uint64_t seed, std::initializer_list<BoxSetting> typed = {}) {
  BoxTexts b = boxes_with(s, typed);
  FixedClock clock(Sample(s).Today, seed);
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
  }
  void beep() override {
    ++beep_calls;
  }
  int full_calls = 0;
  int beep_calls = 0;
};

// Every field of a record as one text, to compare records whole.
template <class Record>
std::string record_text(std::span<const Field<Record>> fields, const Record& r) {
  std::string s;
  for (const Field<Record>& f : fields) s += exact_text(f, r) + "|";
  return s;
}
inline std::string person_text(const TDateRec2& p) { return record_text(person_fields(), p); }
inline std::string house_text(const TDateRec& h) { return record_text(house_fields(), h); }

// The whole sample in use as text.
inline std::string sample_text(const Sample& s) {
  std::string t = std::to_string(s.PersonCount) + "/" + std::to_string(s.HouseCount) + "\n";
  for (int32_t i = 1; i < s.PersonCount; ++i) t += person_text(s.Persons[i]) + "\n";
  for (int32_t h = 1; h <= s.HouseCount; ++h) t += house_text(s.Houses[static_cast<std::size_t>(h)]) + "\n";
  return t;
}

}  // namespace duz::test
