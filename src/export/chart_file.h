// The house chart text as a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace duz {

class Store;

// Writes the chart text of house `export_house` to `file`, whatever its size, through a temporary
// file beside it that is renamed into place. An error text (UTF-8) when the house is not in use
// or the file cannot be written.
std::optional<std::string> write_chart_file(Store& s, int32_t export_house, const std::filesystem::path& file);

}  // namespace duz
