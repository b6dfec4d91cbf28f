/*
 * Turns sex codes and block lists into the texts that the field tables hand out.
 */
#include "population/records.h"

namespace duz {

std::string_view sex_text(Sex s) {
  // Converted once and kept static, because the returned views point into them.
  static const std::string male = sj("男"), female = sj("女");
  switch (s) {
    case Sex::male: return male;
    case Sex::female: return female;
    default: return {};
  }
}

std::string block_list_text(const std::vector<int32_t>& list) {
  std::string s;
  for (int32_t i : list) {
    s += std::to_string(i);
    s += ',';
  }
  return s;
}

}  // namespace duz
