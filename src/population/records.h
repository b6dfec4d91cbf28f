// The person record TDateRec2 and the house record TDateRec.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <cstdint>
#include <type_traits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sjis.h"
#include "platform/tdatetime.h"

namespace duz {

// Sex is stored as a one-byte code; every record the system writes holds male or female.
enum class Sex : std::uint8_t { none = 0, male = 1, female = 2 };

// "男", "女" (Shift-JIS), or empty for a record never written.
std::string_view sex_text(Sex s);

struct TDateRec2 {
  int32_t house;
  SjisText<10> name;
  Sex sex;
  SjisText<30> relation;
  SjisText<90> remark;
  TDateTime birth;
  int32_t death_age;
  TDateTime death;
  SjisText<20> kaimyou;
  TDateTime married;
  int32_t marriage_age;
  int32_t home_house;
  std::uint8_t away;
  int32_t natal_house;
  int32_t went_to;
  int32_t natal_person;
};

// The person table lives in zero-filled lazily committed memory, so an all-zero record must be a
// valid empty one.
static_assert(std::is_trivially_copyable_v<TDateRec2>);

struct TDateRec {
  SjisText<10> surname;
  SjisText<8> postal_code;
  SjisText<12> phone;
  SjisText<30> address2;
  int32_t occupation = 0;
  int32_t district = 0;
  SjisText<10> category;
  SjisText<52> remark;
  int32_t name_holder = 0;
  int32_t main_house = 0;
  int32_t branch_count = -1;
  int32_t intellect = 0;
  int32_t wealth = 0;
  int32_t strength = 0;
  // First person index of each generation block, and last index of each closed block.
  std::vector<int32_t> block_starts;
  std::vector<int32_t> block_ends;
  int32_t branch_depth = 0;
  std::uint8_t chart_mark = 0;
};

// A block list in its text form: each index in decimal followed by "," (for example 12,57,).
std::string block_list_text(const std::vector<int32_t>& list);

}  // namespace duz
