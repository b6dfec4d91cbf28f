#include "export/csv.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/parallel.h"
#include "platform/sjis.h"
#include "population/families.h"
#include "population/fields.h"
#include "population/same_person.h"
#include "population/sample.h"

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
  // Room for the text quoted, every byte of it a quote.
  char* const start = sep(2 * Utf8TextWriter::most_bytes(sjis.size()) + 2);
  char* const end =
      encoding_ == CsvEncoding::cp932 ? std::copy(sjis.begin(), sjis.end(), start) : texts_.put(start, sjis);
  // A Shift-JIS trail byte is never a comma, a quote, CR or LF: the quoting rule reads the bytes
  // of either encoding alike.
  if (!needs_quotes(std::string_view(start, static_cast<std::size_t>(end - start)))) return end_at(end);
  quoted_.assign(start, end);
  char* p = start;
  *p++ = '"';
  for (char c : quoted_) {
    if (c == '"') *p++ = '"';
    *p++ = c;
  }
  *p++ = '"';
  end_at(p);
}

void CsvRows::date(TDateTime t) {
  const Ymd d = decode_date(t);
  if (d.year < 0 || d.year > 9999) {
    const std::string iso = iso_date(t);
    return end_at(std::copy(iso.begin(), iso.end(), sep(iso.size())));
  }
  char* p = sep(10);
  p[0] = static_cast<char>('0' + d.year / 1000);
  p[1] = static_cast<char>('0' + d.year / 100 % 10);
  p[2] = static_cast<char>('0' + d.year / 10 % 10);
  p[3] = static_cast<char>('0' + d.year % 10);
  p[4] = '-';
  p[5] = static_cast<char>('0' + d.month / 10);
  p[6] = static_cast<char>('0' + d.month % 10);
  p[7] = '-';
  p[8] = static_cast<char>('0' + d.day / 10);
  p[9] = static_cast<char>('0' + d.day % 10);
  end_at(p + 10);
}

std::string persons_csv_header() { return header_of(person_fields()); }
std::string houses_csv_header() { return header_of(house_fields()); }
std::string families_csv_header() { return "family,house,husband,wife,married,ended,end"; }
std::string children_csv_header() { return "family,child,order"; }

WriteResult write_sample_csv(const Sample& s, const fs::path& dir, CsvEncoding encoding, const OrderedWriting& how) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return {false, "cannot create folder " + shown(dir.string()) + ": " + ec.message(), ec.value()};

  // Each file's temporary is removed by its destructor unless it was put in place.
  OutputFile persons(dir / kSampleCsvFiles[0]);
  OutputFile houses(dir / kSampleCsvFiles[1]);
  // The families are derived while the persons and the houses are written.
  std::optional<People> derived;
  std::vector<Family> families;
  const auto derive = [&] {
    derived.emplace(s);
    families = families_of(s, *derived);
  };
  const auto write_pair = [&] {
    if (persons.ok()) {
      write_csv(persons, encoding, persons_csv_header(), static_cast<std::size_t>(s.PersonCount - 1),
                [&](CsvRows& csv, std::size_t first, std::size_t last) {
                  for (std::size_t k = first; k < last; ++k) {
                    const auto i = static_cast<int32_t>(k) + 1;
                    csv.record(i, person_fields(), s.Persons[i]);
                  }
                },
                how);
      persons.finish();
    }
    if (!persons.ok() || !houses.ok()) return;
    write_csv(houses, encoding, houses_csv_header(), static_cast<std::size_t>(s.HouseCount),
              [&](CsvRows& csv, std::size_t first, std::size_t last) {
                for (std::size_t k = first; k < last; ++k)
                  csv.record(static_cast<int64_t>(k) + 1, house_fields(), s.Houses[k + 1]);
              },
              how);
    houses.finish();
  };
  // With one processor (a worker of a many-temple run) a helper thread would only take turns.
  if (hardware_threads() > 1) {
    run_slices(2, [&](std::size_t slice) { slice == 1 ? derive() : write_pair(); });
  } else {
    write_pair();
    derive();
  }
  if (!persons.ok()) return persons.failure();
  if (!houses.ok()) return houses.failure();
  const People& people = *derived;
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
  OutputFile fams(dir / kSampleCsvFiles[2]);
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
  OutputFile children(dir / kSampleCsvFiles[3]);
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
