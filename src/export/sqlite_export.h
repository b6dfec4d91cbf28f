// The sample as one SQLite database: tables houses and persons with the CSV files' columns, the
// record index as the primary key, links between records as declared foreign keys, the families
// as rows, and the views parents and register.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "export/csv.h"

namespace duz {

class Store;

// Told the work done so far and the work in all, in rows: every row written, copied from one file
// into another or passed by an index build counts once, so the figure moves through every phase.
// Called from the calling thread only.
using WriteProgress = std::function<void(int64_t done, int64_t total)>;

// Writes houses 1 … HouseCount and persons 1 … PersonCount − 1 into the database file `file`,
// with the families and their children (population/families.h), the names of the occupation and
// district codes, the table sample (how it was made and what it holds) and the table columns
// (export/data_dictionary.h). The database is built under a temporary name beside it and renamed
// into place only when it is complete, so a failure leaves what was under the name before and no
// temporary.
WriteResult write_sample_sqlite(const Store& s, const std::filesystem::path& file, const WriteProgress& progress = {});

}  // namespace duz
