// The death register's and the memorial services' CSV files.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "export/csv.h"
#include "platform/file_io.h"
#include "population/death_register.h"
#include "population/sample.h"

namespace duz {

// The register as CSV, persons in the order given: UTF-8 with a byte-order mark unless asked
// otherwise, columns house, house_label, person, name, sex, kaimyou, death, death_wareki, death_age,
// relation, remark. The rows are made in chunks on several threads (`how`, see write_ordered).
WriteResult write_register_csv(const Sample& s, std::span<const int32_t> persons, const std::filesystem::path& file,
                               CsvEncoding encoding = CsvEncoding::utf8_bom, const OrderedWriting& how = {});

// The memorial services as CSV, in the same manner: columns date, memorial, house, house_label,
// address, phone, person, name, kaimyou, death. The address is address1 (Shift-JIS, the first
// address line every house shares) followed by the house's own second line.
WriteResult write_memorial_csv(const Sample& s, std::span<const Memorial> memorials, std::string_view address1,
                               const std::filesystem::path& file, CsvEncoding encoding = CsvEncoding::utf8_bom,
                               const OrderedWriting& how = {});

}  // namespace duz
