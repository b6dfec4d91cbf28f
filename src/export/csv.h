// The sample as CSV files: persons.csv and houses.csv of the records in use, one column per field
// of the records' field tables after an index column, and families.csv and children.csv of the
// families (population/families.h). UTF-8 unless asked otherwise, a header row, RFC 4180 quoting,
// CR LF after every record.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/utf8_texts.h"
#include "platform/file_io.h"
#include "platform/ordered_writer.h"
#include "population/fields.h"
#include "population/sample.h"

namespace duz {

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
// temporary behind. The rows of each file are made in chunks on several threads (`how`, see
// write_ordered).
WriteResult write_sample_csv(const Sample& s, const std::filesystem::path& dir,
                             CsvEncoding encoding = CsvEncoding::utf8, const OrderedWriting& how = {});

// The names of the four files write_sample_csv writes, in the order it writes them.
inline constexpr std::array<const char*, 4> kSampleCsvFiles = {"persons.csv", "houses.csv", "families.csv",
                                                              "children.csv"};

// The header rows, for readers of the files.
std::string persons_csv_header();
std::string houses_csv_header();
std::string families_csv_header();
std::string children_csv_header();

// Rows of a CSV file made into a buffer: cells of the three kinds in RFC 4180 quoting, CR LF after
// every row, dates as YYYY-MM-DD, texts converted to the file's encoding with a character table of
// its own. One is used by one thread at a time, on cache lines of its own.
class alignas(kOwnCacheLine) CsvRows {
 public:
  explicit CsvRows(CsvEncoding encoding) : encoding_(encoding) {}

  // The rows made from now on are appended to out, until done().
  void into(std::string& out) {
    out_ = &out;
    used_ = out.size();
  }
  // Ends the rows appended to the string given to into().
  void done() { out_->resize(used_); }

  void integer(int64_t v) {
    char* p = sep(21);
    end_at(std::to_chars(p, p + 20, v).ptr);
  }
  void date(TDateTime t);
  void text(std::string_view sjis);  // a Shift-JIS text
  // A cell with nothing in it: a date that is not set.
  void empty() { end_at(sep(0)); }
  void value(FieldKind kind, const FieldValue& v) {
    switch (kind) {
      case FieldKind::integer: integer(v.integer); break;
      case FieldKind::date: date(v.date); break;
      case FieldKind::text: text(v.text); break;
    }
  }
  // Field f of record r.
  template <class Record>
  void field(const Field<Record>& f, const Record& r) {
    switch (f.kind) {
      case FieldKind::integer: integer(f.integer(r)); break;
      case FieldKind::date: date(f.date(r)); break;
      case FieldKind::text: text(f.text(r, scratch_)); break;
    }
  }
  // The whole row of record r: its index, then every field.
  template <class Record>
  void record(int64_t index, std::span<const Field<Record>> fields, const Record& r) {
    integer(index);
    for (const Field<Record>& f : fields) field(f, r);
    end_row();
  }
  void end_row() {
    char* p = room(2);
    p[0] = '\r';
    p[1] = '\n';
    end_at(p + 2);
    first_ = true;
  }

 private:
  // The cells are written at the end of what is used of the string, which is grown ahead in large
  // steps, so that a cell costs no check of its own beyond one comparison.
  char* room(std::size_t n) {
    if (out_->size() - used_ < n) out_->resize(std::max(2 * out_->size(), used_ + n + kGrowBy));
    return out_->data() + used_;
  }
  void end_at(const char* p) { used_ = static_cast<std::size_t>(p - out_->data()); }
  // Room for the separator and n bytes after it; where the cell starts.
  char* sep(std::size_t n) {
    char* p = room(n + 1);
    if (!first_) *p++ = ',';
    first_ = false;
    return p;
  }

  static constexpr std::size_t kGrowBy = 64 * 1024;

  CsvEncoding encoding_;
  std::string* out_ = nullptr;
  std::size_t used_ = 0;
  Utf8TextWriter texts_;
  std::string scratch_;
  std::string quoted_;
  bool first_ = true;
};

// Writes a CSV file to `out`: the header row as given (ASCII, after the byte-order mark of a
// utf8_bom file), then rows 0 … n − 1, which rows(csv, first, last) makes into csv for rows
// first … last − 1. Chunks of rows are made on several threads at once and written in order
// (write_ordered), so rows is called from several threads, each with a CsvRows of its own.
template <class Rows>
void write_csv(OutputFile& out, CsvEncoding encoding, std::string_view header, std::size_t n, Rows&& rows,
               const OrderedWriting& how = {}) {
  std::string head(encoding == CsvEncoding::utf8_bom ? "\xEF\xBB\xBF" : "");
  head += header;
  head += "\r\n";
  out.write(head);
  std::vector<CsvRows> makers(ordered_formatters(n, how), CsvRows(encoding));
  write_ordered(
      out, n,
      [&](std::size_t k, std::size_t first, std::size_t last, std::string& bytes) {
        makers[k].into(bytes);
        rows(makers[k], first, last);
        makers[k].done();
      },
      how);
}

// The same as a file of its own (an OutputFile): under a temporary name beside `file` until it is
// complete, then renamed into place (or straight to a device, or to standard output for "-"). A
// failure leaves whatever `file` was before and nothing else.
template <class Rows>
WriteResult write_csv_file(const std::filesystem::path& file, CsvEncoding encoding, std::string_view header,
                           std::size_t n, Rows&& rows, const OrderedWriting& how = {}) {
  OutputFile out(file);
  if (out.ok()) write_csv(out, encoding, header, n, rows, how);
  return out.commit();
}

}  // namespace duz
