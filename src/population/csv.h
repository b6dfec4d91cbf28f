// The sample as CSV files: persons.csv and houses.csv of the records in use, one column per field
// of the records' field tables after an index column. UTF-8, a header row, RFC 4180 quoting, CR LF
// after every record.
#pragma once

#include <filesystem>
#include <string>

#include "population/store.h"

namespace duz {

struct WriteResult {
  bool ok = true;
  std::string message;  // what went wrong, naming the file and the system's reason (UTF-8)
};

// Writes persons 1 … PersonCount − 1 and houses 1 … HouseCount into folder dir, creating it when
// missing. Both files are written under temporary names in dir and renamed into place only when
// both are complete, so a failure leaves the files that were there before untouched and no
// temporary behind.
WriteResult write_sample_csv(const Store& s, const std::filesystem::path& dir);

// The header rows, for readers of the files.
std::string persons_csv_header();
std::string houses_csv_header();

}  // namespace duz
