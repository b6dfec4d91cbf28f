/*
 * Writes records and caller-defined rows as UTF-8 CSV, converting their code page 932 texts on the
 * way. Cells gather in CsvFile's buffer, which goes to an OutputFile at row ends once it is large
 * enough, and finish() hands over the rest. write_sample_csv() completes both sample files before
 * putting them in place together. CsvWriter offers the same cell formats row by row: header first
 * if wanted, then cells and end_row(), and commit() last. Utf8TextWriter exposes just the text
 * conversion.
 */
#include "population/csv.h"

#include <array>
#include <charconv>
#include <string_view>
#include <vector>

#include "platform/sjis.h"
#include "population/fields.h"

namespace duz {
namespace {

namespace fs = std::filesystem;

// Shift-JIS texts of the records to UTF-8, character by character from tables filled on first
// use. A text with anything but whole characters (a double-byte character cut in half, an
// unmapped byte) is converted as a whole by the platform's converter, which decides how such bytes
// read; the tables agree with it on every whole character.
class Utf8Texts {
 public:
  // Tries each byte as a character by itself, then together with the next one. Lookups fill the
  // tables as they go, so one object must not be used by two threads at once.
  void append(std::string& out, std::string_view s) {
    const std::size_t start = out.size();
    for (std::size_t i = 0; i < s.size();) {
      const auto b = static_cast<unsigned char>(s[i]);
      const Entry* e = &single(b);
      std::size_t used = 1;
      if (e->len == kInvalid) {
        if (i + 1 < s.size()) {
          e = &pair(b, static_cast<unsigned char>(s[i + 1]));
          used = 2;
        }
        if (e->len == kInvalid) {
          // Takes back the characters already appended from this text, or they would appear twice
          // once the whole text is converted. Anything in out before start stays.
          out.resize(start);
          out += utf8(s);
          return;
        }
      }
      out.append(e->bytes, e->len);
      i += used;
    }
  }

 private:
  // Zero, so that freshly created tables count as unfilled. No filled entry has this length,
  // because entry_of() marks an empty result invalid.
  static constexpr std::uint8_t kUnknown = 0;
  static constexpr std::uint8_t kInvalid = 0xFF;

  // One character's UTF-8 bytes (at most 3); len kInvalid when the bytes are not exactly one
  // character.
  struct Entry {
    std::uint8_t len = kUnknown;
    char bytes[3] = {};
  };

  static Entry entry_of(std::string_view sjis) {
    const std::string u = utf8(sjis);
    Entry e;
    e.len = kInvalid;
    if (u.empty() || u.size() > 3 || u == "\xEF\xBF\xBD") return e;
    const auto lead = static_cast<unsigned char>(u[0]);
    // The first byte tells how long a single character must be. Two bytes that decode to two ASCII
    // characters give a size of 2 where 1 is expected, and are refused as a pair.
    const std::size_t expected = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    if (expected != u.size()) return e;
    e.len = static_cast<std::uint8_t>(u.size());
    u.copy(e.bytes, u.size());
    return e;
  }

  const Entry& single(unsigned char b) {
    Entry& e = singles_[b];
    if (e.len == kUnknown) {
      const char c = static_cast<char>(b);
      e = entry_of(std::string_view(&c, 1));
    }
    return e;
  }

  const Entry& pair(unsigned char lead, unsigned char trail) {
    // The two bytes form a 16-bit index, 0x82 0xA0 giving 0x82A0, so 65536 entries cover every
    // pair.
    Entry& e = pairs_[static_cast<std::size_t>(lead) << 8 | trail];
    if (e.len == kUnknown) {
      const char c[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      e = entry_of(std::string_view(c, 2));
    }
    return e;
  }

  std::array<Entry, 256> singles_{};
  std::vector<Entry> pairs_ = std::vector<Entry>(65536);
};

// A CSV file written through one large buffer as an OutputFile.
class CsvFile {
 public:
  // The buffer is tested only at the end of a row and can pass kFlushAt by that row's length. The
  // extra 4096 bytes absorb this without reallocation for ordinary rows. texts is kept by
  // reference and must outlive this object.
  CsvFile(const fs::path& file, Utf8Texts& texts) : texts_(texts), out_(file) { buf_.reserve(kFlushAt + 4096); }
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;

  bool ok() const { return out_.ok(); }
  const std::string& error() const { return out_.error(); }

  void header(std::string_view names) {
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
  // Setting first_ again keeps the next row from starting with a comma. Flushing here means that a
  // row is never split between two writes, except when finish() is called in mid-row.
  void end_row() {
    buf_ += "\r\n";
    first_ = true;
    if (buf_.size() >= kFlushAt) flush();
  }

  // Writes a complete row: the index, then the fields in table order. header_of() walks the same
  // table, which keeps names and values in the same columns.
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
    // Rows below the flush threshold exist only in buf_, so they must be written before the output
    // is finished.
    flush();
    out_.finish();
  }

  OutputFile& file() { return out_; }

 private:
  static constexpr std::size_t kFlushAt = 1 << 20;

  void integer(int64_t v) {
    sep();
    // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room.
    char tmp[24];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    buf_.append(tmp, r.ptr);
  }
  // Converts straight into buf_ and looks for special characters afterwards, so a plain text needs
  // no second copy. Otherwise the cell is moved to field_ and rebuilt between quotes with inner
  // quotes doubled: a"b becomes "a""b".
  void text(std::string_view sjis) {
    sep();
    // Taken after sep(), so that the separating comma is not mistaken for part of the text.
    const std::size_t at = buf_.size();
    texts_.append(buf_, sjis);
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
    // The digit arithmetic below holds exactly four year digits; iso_date() formats the other
    // years.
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

  Utf8Texts& texts_;
  OutputFile out_;
  std::string buf_;
  std::string field_;
  std::string scratch_;
  bool first_ = true;
};

// Names are joined without quoting, so a field name must not contain a comma, a quote or a line
// break.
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

WriteResult write_sample_csv(const Store& s, const fs::path& dir) {
  std::error_code ec;
  // A folder that already exists is not an error here.
  fs::create_directories(dir, ec);
  if (ec) return {false, "cannot create folder " + shown(dir.string()) + ": " + ec.message()};

  // Each file's temporary is removed by its destructor unless it was put in place.
  Utf8Texts texts;
  CsvFile persons(dir / "persons.csv", texts);
  if (persons.ok()) {
    persons.header(persons_csv_header());
    // Checking ok() on each pass ends the loop soon after a failed write, instead of formatting
    // the remaining records for nothing.
    for (int32_t i = 1; i <= s.PersonCount - 1 && persons.ok(); ++i) persons.record(i, person_fields(), s.Persons[i]);
    persons.finish();
  }
  // Returning here leaves houses.csv unopened, and the destructor of persons cleans up.
  if (!persons.ok()) return {false, persons.error()};
  CsvFile houses(dir / "houses.csv", texts);
  if (houses.ok()) {
    houses.header(houses_csv_header());
    for (int32_t h = 1; h <= s.HouseCount && houses.ok(); ++h)
      houses.record(h, house_fields(), s.Houses[static_cast<std::size_t>(h)]);
    houses.finish();
  }
  if (!houses.ok()) return {false, houses.error()};
  // Only now, with both complete, does either replace what was there.
  return put_in_place_together(persons.file(), houses.file(), dir);
}

// texts is declared before file because file keeps a reference to it; members are destroyed in
// reverse order, so the tables outlive their user.
struct CsvWriter::Impl {
  explicit Impl(const fs::path& name) : file(name, texts) {}
  Utf8Texts texts;
  CsvFile file;
};

CsvWriter::CsvWriter(const fs::path& file) : impl_(std::make_unique<Impl>(file)) {}
// Defined here, where Impl is complete, as unique_ptr needs the full type to delete it.
CsvWriter::~CsvWriter() = default;

// The mark is simply put in front of the names, so this must come before any row for it to stand
// at the start of the file.
void CsvWriter::header(std::string_view names, bool byte_order_mark) {
  if (byte_order_mark) impl_->file.header(std::string("\xEF\xBB\xBF").append(names));
  else impl_->file.header(names);
}
// Only the member that matches the kind is set, and cell() reads no other.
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
  // Sends the buffered rows out before the rename; without it the file put in place would lack its
  // last rows.
  impl_->file.finish();
  return impl_->file.file().commit();
}

// A named type of its own lets the header declare it without knowing Utf8Texts, which is local to
// this source.
struct Utf8TextWriter::Tables : Utf8Texts {};

Utf8TextWriter::Utf8TextWriter() : tables_(std::make_unique<Tables>()) {}
Utf8TextWriter::~Utf8TextWriter() = default;
void Utf8TextWriter::append(std::string& out, std::string_view sjis) { tables_->append(out, sjis); }

}  // namespace duz
