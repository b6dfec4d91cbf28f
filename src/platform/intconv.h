// Whole-text decimal integers, as the parameter boxes and the dictionary files hold them.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace duz {

// The whole text as a decimal int32, optionally signed ("+" or "-"); nothing for any other text,
// including an empty one, blanks, other digits or a value outside int32.
inline std::optional<int32_t> parse_int(std::string_view s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  int32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace duz
