#include "export/csv.h"

#include <array>
#include <charconv>
#include <string_view>
#include <vector>

#include "export/utf8_texts.h"
#include "platform/sjis.h"
#include "population/families.h"
#include "population/same_person.h"
#include "population/fields.h"
#include "population/store.h"

namespace duz {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A CSV file written through one large buffer as an OutputFile.
class CsvFile {
 public:
  CsvFile(const fs::path& file, Utf8TextWriter& texts, CsvEncoding encoding)
      : texts_(texts), encoding_(encoding), out_(file) {
    buf_.reserve(kFlushAt + 4096);
  }
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;

  bool ok() const { return out_.ok(); }
  WriteResult failure() const { return out_.failure(); }

  void header(std::string_view names) {
    if (encoding_ == CsvEncoding::utf8_bom) buf_ += kByteOrderMark;
    buf_ += names;
    buf_ += "\r\n";
  }

  // One cell of a row of the caller's own columns.
  void cell(FieldKind kind, const FieldValue& v) {
    switch (kind) {
      case FieldKind::integer: integer(v.integer); break;
      case FieldKind::date: date(v.date); break;
      case FieldKind::text: text(v.text); break;
    }
  }
  void end_row() {
    buf_ += "\r\n";
    first_ = true;
    if (buf_.size() >= kFlushAt) flush();
  }

  template <class Record>
  void record(int32_t index, std::span<const Field<Record>> fields, const Record& r) {
    integer(index);
    for (const Field<Record>& f : fields) {
      switch (f.kind) {
        case FieldKind::integer: integer(f.integer(r)); break;
        case FieldKind::date: date(f.date(r)); break;
        case FieldKind::text: text(f.text(r, scratch_)); break;
      }
    }
    buf_ += "\r\n";
    first_ = true;
    if (buf_.size() >= kFlushAt) flush();
  }

  // Writes what is left; a temporary stays under its own name.
  void finish() {
    flush();
    out_.finish();
  }

  OutputFile& file() { return out_; }

  void integer(int64_t v) {
    sep();
    char tmp[24];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    buf_.append(tmp, r.ptr);
  }
  void text(std::string_view sjis) {
    sep();
    const std::size_t at = buf_.size();
    // A Shift-JIS trail byte is never a comma, a quote, CR or LF: the quoting rule reads the bytes
    // of either encoding alike.
    if (encoding_ == CsvEncoding::cp932) buf_ += sjis;
    else texts_.append(buf_, sjis);
    if (!needs_quotes(std::string_view(buf_).substr(at))) return;
    field_.assign(buf_, at, std::string::npos);
    buf_.resize(at);
    buf_ += '"';
    for (char c : field_) {
      if (c == '"') buf_ += '"';
      buf_ += c;
    }
    buf_ += '"';
  }
  void date(TDateTime t) {
    sep();
    const Ymd d = decode_date(t);
    if (d.year < 0 || d.year > 9999) {
      buf_ += iso_date(t);
      return;
    }
    const char tmp[10] = {static_cast<char>('0' + d.year / 1000), static_cast<char>('0' + d.year / 100 % 10),
                          static_cast<char>('0' + d.year / 10 % 10), static_cast<char>('0' + d.year % 10), '-',
                          static_cast<char>('0' + d.month / 10), static_cast<char>('0' + d.month % 10), '-',
                          static_cast<char>('0' + d.day / 10), static_cast<char>('0' + d.day % 10)};
    buf_.append(tmp, sizeof tmp);
  }
  // A cell with nothing in it: a date that is not set.
  void empty() { sep(); }

 private:
  static constexpr std::size_t kFlushAt = 1 << 20;

  static bool needs_quotes(std::string_view s) {
    for (char c : s) {
      if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    }
    return false;
  }
  void sep() {
    if (!first_) buf_ += ',';
    first_ = false;
  }
  void flush() {
    out_.write(buf_);
    buf_.clear();
  }

  Utf8TextWriter& texts_;
  CsvEncoding encoding_;
  OutputFile out_;
  std::string buf_;
  std::string field_;
  std::string scratch_;
  bool first_ = true;
};

template <class Record>
std::string header_of(std::span<const Field<Record>> fields) {
  std::string h = "index";
  for (const Field<Record>& f : fields) {
    h += ',';
    h += f.name;
  }
  return h;
}

}  // namespace

std::string persons_csv_header() { return header_of(person_fields()); }
std::string houses_csv_header() { return header_of(house_fields()); }
std::string families_csv_header() { return "family,house,husband,wife,married,ended,end"; }
std::string children_csv_header() { return "family,child,order"; }

WriteResult write_sample_csv(const Store& s, const fs::path& dir, CsvEncoding encoding) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return {false, "cannot create folder " + shown(dir.string()) + ": " + ec.message(), ec.value()};

  // Each file's temporary is removed by its destructor unless it was put in place.
  Utf8TextWriter texts;
  CsvFile persons(dir / "persons.csv", texts, encoding);
  if (persons.ok()) {
    persons.header(persons_csv_header());
    for (int32_t i = 1; i <= s.PersonCount - 1 && persons.ok(); ++i) persons.record(i, person_fields(), s.Persons[i]);
    persons.finish();
  }
  if (!persons.ok()) return persons.failure();
  CsvFile houses(dir / "houses.csv", texts, encoding);
  if (houses.ok()) {
    houses.header(houses_csv_header());
    for (int32_t h = 1; h <= s.HouseCount && houses.ok(); ++h)
      houses.record(h, house_fields(), s.Houses[static_cast<std::size_t>(h)]);
    houses.finish();
  }
  if (!houses.ok()) return houses.failure();

  const People people(s);
  const std::vector<Family> families = families_of(s, people);
  // A person who is no one's (a missing partner) is 0, as in persons.csv; a date that is not set
  // is an empty cell.
  const auto person = [&people](CsvFile& f, int32_t record) { f.integer(record != 0 ? people.standing(record) : 0); };
  const auto date = [](CsvFile& f, TDateTime t, bool set) {
    if (set) f.date(t);
    else f.empty();
  };
  CsvFile fams(dir / "families.csv", texts, encoding);
  if (fams.ok()) {
    fams.header(families_csv_header());
    for (std::size_t k = 0; k < families.size() && fams.ok(); ++k) {
      const Family& f = families[k];
      fams.integer(static_cast<int64_t>(k) + 1);
      fams.integer(f.house);
      person(fams, f.husband);
      person(fams, f.wife);
      date(fams, f.married, f.married != 0);
      date(fams, f.ended, f.end != MarriageEnd::none);
      fams.text(end_text(f.end));
      fams.end_row();
    }
    fams.finish();
  }
  if (!fams.ok()) return fams.failure();
  CsvFile children(dir / "children.csv", texts, encoding);
  if (children.ok()) {
    children.header(children_csv_header());
    for (std::size_t k = 0; k < families.size() && children.ok(); ++k) {
      const Family& f = families[k];
      for (int32_t c = f.first_child; c <= f.last_child; ++c) {
        children.integer(static_cast<int64_t>(k) + 1);
        person(children, c);
        children.integer(c - f.first_child + 1);
        children.end_row();
      }
    }
    children.finish();
  }
  if (!children.ok()) return children.failure();
  // Only now, with all four complete, does any replace what was there.
  OutputFile* const files[] = {&persons.file(), &houses.file(), &fams.file(), &children.file()};
  return put_in_place_together(files, dir);
}

struct CsvWriter::Impl {
  Impl(const fs::path& name, CsvEncoding encoding) : file(name, texts, encoding) {}
  Utf8TextWriter texts;
  CsvFile file;
};

CsvWriter::CsvWriter(const fs::path& file, CsvEncoding encoding) : impl_(std::make_unique<Impl>(file, encoding)) {}
CsvWriter::~CsvWriter() = default;

void CsvWriter::header(std::string_view names) { impl_->file.header(names); }
void CsvWriter::integer(int64_t v) {
  FieldValue f;
  f.integer = v;
  impl_->file.cell(FieldKind::integer, f);
}
void CsvWriter::date(TDateTime t) {
  FieldValue f;
  f.date = t;
  impl_->file.cell(FieldKind::date, f);
}
void CsvWriter::text(std::string_view sjis) {
  FieldValue f;
  f.text = sjis;
  impl_->file.cell(FieldKind::text, f);
}
void CsvWriter::value(FieldKind kind, const FieldValue& v) { impl_->file.cell(kind, v); }
void CsvWriter::end_row() { impl_->file.end_row(); }
bool CsvWriter::ok() const { return impl_->file.ok(); }

WriteResult CsvWriter::commit() {
  impl_->file.finish();
  return impl_->file.file().commit();
}


}  // namespace duz
