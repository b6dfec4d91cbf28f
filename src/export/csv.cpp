#include "export/csv.h"

#include <string_view>
#include <vector>

#include "platform/sjis.h"
#include "population/families.h"
#include "population/fields.h"
#include "population/same_person.h"
#include "population/store.h"

namespace duz {
namespace {

namespace fs = std::filesystem;

bool needs_quotes(std::string_view s) {
  for (char c : s) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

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

void CsvRows::text(std::string_view sjis) {
  sep();
  std::string& out = *out_;
  const std::size_t at = out.size();
  if (encoding_ == CsvEncoding::cp932)
    out += sjis;
  else
    texts_.append(out, sjis);
  // A Shift-JIS trail byte is never a comma, a quote, CR or LF: the quoting rule reads the bytes
  // of either encoding alike.
  if (!needs_quotes(std::string_view(out).substr(at))) return;
  quoted_.assign(out, at, std::string::npos);
  out.resize(at);
  out += '"';
  for (char c : quoted_) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void CsvRows::date(TDateTime t) {
  sep();
  const Ymd d = decode_date(t);
  if (d.year < 0 || d.year > 9999) {
    *out_ += iso_date(t);
    return;
  }
  const char tmp[10] = {static_cast<char>('0' + d.year / 1000),
                        static_cast<char>('0' + d.year / 100 % 10),
                        static_cast<char>('0' + d.year / 10 % 10),
                        static_cast<char>('0' + d.year % 10),
                        '-',
                        static_cast<char>('0' + d.month / 10),
                        static_cast<char>('0' + d.month % 10),
                        '-',
                        static_cast<char>('0' + d.day / 10),
                        static_cast<char>('0' + d.day % 10)};
  out_->append(tmp, sizeof tmp);
}

std::string persons_csv_header() { return header_of(person_fields()); }
std::string houses_csv_header() { return header_of(house_fields()); }
std::string families_csv_header() { return "family,house,husband,wife,married,ended,end"; }
std::string children_csv_header() { return "family,child,order"; }

WriteResult write_sample_csv(const Store& s, const fs::path& dir, CsvEncoding encoding, const OrderedWriting& how) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return {false, "cannot create folder " + shown(dir.string()) + ": " + ec.message(), ec.value()};

  // Each file's temporary is removed by its destructor unless it was put in place.
  OutputFile persons(dir / "persons.csv");
  if (persons.ok()) {
    write_csv(
        persons, encoding, persons_csv_header(), static_cast<std::size_t>(s.PersonCount - 1),
        [&](CsvRows& csv, std::size_t first, std::size_t last) {
          for (std::size_t k = first; k < last; ++k) {
            const auto i = static_cast<int32_t>(k) + 1;
            csv.record(i, person_fields(), s.Persons[i]);
          }
        },
        how);
    persons.finish();
  }
  if (!persons.ok()) return persons.failure();
  OutputFile houses(dir / "houses.csv");
  if (houses.ok()) {
    write_csv(
        houses, encoding, houses_csv_header(), static_cast<std::size_t>(s.HouseCount),
        [&](CsvRows& csv, std::size_t first, std::size_t last) {
          for (std::size_t k = first; k < last; ++k)
            csv.record(static_cast<int64_t>(k) + 1, house_fields(), s.Houses[k + 1]);
        },
        how);
    houses.finish();
  }
  if (!houses.ok()) return houses.failure();

  const People people(s);
  const std::vector<Family> families = families_of(s, people);
  // A person who is no one's (a missing partner) is 0, as in persons.csv; a date that is not set
  // is an empty cell.
  const auto person = [&people](CsvRows& csv, int32_t record) {
    csv.integer(record != 0 ? people.standing(record) : 0);
  };
  const auto date = [](CsvRows& csv, TDateTime t, bool set) {
    if (set)
      csv.date(t);
    else
      csv.empty();
  };
  OutputFile fams(dir / "families.csv");
  if (fams.ok()) {
    write_csv(
        fams, encoding, families_csv_header(), families.size(),
        [&](CsvRows& csv, std::size_t first, std::size_t last) {
          for (std::size_t k = first; k < last; ++k) {
            const Family& f = families[k];
            csv.integer(static_cast<int64_t>(k) + 1);
            csv.integer(f.house);
            person(csv, f.husband);
            person(csv, f.wife);
            date(csv, f.married, f.married != 0);
            date(csv, f.ended, f.end != MarriageEnd::none);
            csv.text(end_text(f.end));
            csv.end_row();
          }
        },
        how);
    fams.finish();
  }
  if (!fams.ok()) return fams.failure();
  // The children's rows in chunks of families.
  OutputFile children(dir / "children.csv");
  if (children.ok()) {
    write_csv(
        children, encoding, children_csv_header(), families.size(),
        [&](CsvRows& csv, std::size_t first, std::size_t last) {
          for (std::size_t k = first; k < last; ++k) {
            const Family& f = families[k];
            for (int32_t c = f.first_child; c <= f.last_child; ++c) {
              csv.integer(static_cast<int64_t>(k) + 1);
              person(csv, c);
              csv.integer(c - f.first_child + 1);
              csv.end_row();
            }
          }
        },
        how);
    children.finish();
  }
  if (!children.ok()) return children.failure();
  // Only now, with all four complete, does any replace what was there.
  OutputFile* const files[] = {&persons, &houses, &fams, &children};
  return put_in_place_together(files, dir);
}

}  // namespace duz
