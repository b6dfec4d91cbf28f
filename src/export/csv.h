// The sample as CSV files: persons.csv and houses.csv of the records in use, one column per field
// of the records' field tables after an index column, and families.csv and children.csv of the
// families (population/families.h). UTF-8 unless asked otherwise, a header row, RFC 4180 quoting,
// CR LF after every record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "population/fields.h"

namespace duz {

class Store;

// How a CSV file's texts are written: UTF-8, UTF-8 after a byte-order mark (which spreadsheet
// programs need to read it as UTF-8), or the records' own Shift-JIS (code page 932) bytes as they
// are, for programs that read nothing else. Headers, numbers and dates are ASCII in all three.
enum class CsvEncoding { utf8, utf8_bom, cp932 };

// Writes persons 1 … PersonCount − 1 and houses 1 … HouseCount into folder dir, creating it when
// missing, with the families of the houses: families.csv (family number, house, husband, wife,
// married, ended, end) and children.csv (family, child, order among the family's children), whose
// persons are the standing records of the one-person rule (People::standing). The four files are
// written under temporary names and put in place together only when all are complete
// (put_in_place_together), so a failure leaves the files that were there before untouched and no
// temporary behind.
WriteResult write_sample_csv(const Store& s, const std::filesystem::path& dir,
                             CsvEncoding encoding = CsvEncoding::utf8);

// The header rows, for readers of the files.
std::string persons_csv_header();
std::string houses_csv_header();
std::string families_csv_header();
std::string children_csv_header();

// One file of rows of the caller's own columns, written as the sample's files are: in `encoding`
// (its byte-order mark before the header), RFC 4180 quoting, CR LF after every row, dates as YYYY-MM-DD, as an OutputFile: under a temporary name
// beside `file` until commit() renames it into place (or straight to a device, or to standard
// output for "-"). A writer destroyed before commit() removes its temporary, so a failure leaves
// whatever `file` was before and nothing else.
class CsvWriter {
 public:
  explicit CsvWriter(const std::filesystem::path& file, CsvEncoding encoding = CsvEncoding::utf8);
  ~CsvWriter();
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;

  // The header row as given (ASCII), after the byte-order mark of a utf8_bom file.
  void header(std::string_view names);
  void integer(int64_t v);
  void date(TDateTime t);
  void text(std::string_view sjis);  // a Shift-JIS text, converted to the file's encoding
  void value(FieldKind kind, const FieldValue& v);  // a field as read through its field table
  void end_row();
  bool ok() const;  // false once anything failed; later cells are then dropped
  WriteResult commit();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace duz
