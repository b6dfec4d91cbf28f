// The sample as CSV files: persons.csv and houses.csv of the records in use, one column per field
// of the records' field tables after an index column. UTF-8, a header row, RFC 4180 quoting, CR LF
// after every record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "population/fields.h"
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

// One file of rows of the caller's own columns, written as the sample's files are: UTF-8, RFC 4180
// quoting, CR LF after every row, dates as YYYY-MM-DD, under a temporary name beside `file` until
// commit() renames it into place. A writer destroyed before commit() removes its temporary, so a
// failure leaves whatever `file` was before and nothing else.
class CsvWriter {
 public:
  explicit CsvWriter(const std::filesystem::path& file);
  ~CsvWriter();
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;

  // The header row as given (UTF-8), after a byte-order mark when asked.
  void header(std::string_view names, bool byte_order_mark);
  void integer(int64_t v);
  void date(TDateTime t);
  void text(std::string_view sjis);  // a Shift-JIS text, converted
  void value(FieldKind kind, const FieldValue& v);  // a field as read through its field table
  void end_row();
  bool ok() const;  // false once anything failed; later cells are then dropped
  WriteResult commit();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The records' Shift-JIS texts to UTF-8 as the CSV files write them, fast for many short texts:
// other writers of the sample share it so that every format reads a text the same way.
class Utf8TextWriter {
 public:
  Utf8TextWriter();
  ~Utf8TextWriter();
  Utf8TextWriter(const Utf8TextWriter&) = delete;
  Utf8TextWriter& operator=(const Utf8TextWriter&) = delete;
  // Appends the UTF-8 form of sjis to out.
  void append(std::string& out, std::string_view sjis);

 private:
  struct Tables;
  std::unique_ptr<Tables> tables_;
};

// A file made under a unique temporary name beside its final name, with the permissions of any
// other new file. Unless put_in_place succeeds, the temporary is removed when this goes away, so a
// failed writer leaves whatever was under the final name before.
class TempFileBeside {
 public:
  explicit TempFileBeside(const std::filesystem::path& final_name);
  ~TempFileBeside();
  TempFileBeside(const TempFileBeside&) = delete;
  TempFileBeside& operator=(const TempFileBeside&) = delete;

  bool ok() const { return error_.empty(); }
  // What went wrong, naming the final file and the system's reason (UTF-8).
  const std::string& error() const { return error_; }
  const std::filesystem::path& temp_name() const { return temp_; }
  // Renames the temporary to the final name. No fsync: a write the system refuses (a full disk)
  // shows in write or close, and waiting for the disk would add seconds to a full sample for
  // protection against a crash of the whole machine only.
  void put_in_place();
  // Records a failure of the writer (errno err) in the same form as this class's own.
  void fail(int err);

 private:
  std::filesystem::path final_;
  std::filesystem::path temp_;
  bool renamed_ = false;
  std::string error_;
};

// Writes `bytes` as `file` through a temporary beside it, renamed into place when complete.
WriteResult write_whole_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace duz
