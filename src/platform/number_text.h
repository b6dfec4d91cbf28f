// Numbers as the windows show them.
#pragma once

#include <cstdint>
#include <string>

namespace duz {

// The number pattern "#,###": thousands separated by commas, 0 gives an empty text.
std::string format_thousands(int64_t n);

}  // namespace duz
