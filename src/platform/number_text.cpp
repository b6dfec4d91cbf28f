#include "platform/number_text.h"

namespace duz {

std::string format_thousands(int64_t n) {
  if (n == 0) return {};
  const bool negative = n < 0;
  // The magnitude in unsigned arithmetic, so that the most negative value has one too.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  const std::string digits = std::to_string(magnitude);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

}  // namespace duz
