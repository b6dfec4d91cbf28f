/*
 * Turns lists of record indexes into CSV rows, one row per death or per memorial service. Both
 * writers look up their plain record columns by name first, then hand write_csv_file a header, a
 * row count and a callback that writes the rows from first up to, but not including, last. The
 * callback follows each index to the person and from there to the house, mixing field-table
 * columns with computed ones such as labels and addresses. Values carry no names of their own, so
 * the order of the calls must match the header string.
 */
#include "export/register_csv.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "export/csv.h"
#include "platform/sjis.h"
#include "population/era.h"
#include "population/fields.h"
#include "population/sample.h"

namespace duz {
namespace {

// The columns that are plain record fields are written through the records' field tables, as
// every other file writes them.
template <class Record>
class Column {
 public:
  // The column keeps a pointer into the field table, so the table must outlive it. An unknown name
  // throws here, before any row is written.
  Column(std::span<const Field<Record>> fields, std::string_view name) {
    for (const Field<Record>& f : fields) {
      if (f.name == name) field_ = &f;
    }
    if (field_ == nullptr) throw std::logic_error("no record field named " + std::string(name));
  }
  void write(CsvRows& csv, const Record& r) const { csv.field(*field_, r); }

 private:
  const Field<Record>* field_ = nullptr;
};

using PersonColumn = Column<TDateRec2>;

// The register lists persons in order of death, so that each row reads records from all over the
// tables: the records of later rows are fetched while a row is written, stage by stage (the
// person, then its house, then the house's name holder), so that several rows' reads are under way
// at once.
void fetch_ahead(const Sample& s, std::span<const int32_t> persons, std::size_t i, std::size_t last) {
  // For the row at index 16, the person is fetched at i = 0, its house at i = 8 and the name
  // holder at i = 12, each stage reading what the previous one requested. The bound is the chunk's
  // own end.
  if (i + 16 < last) {
    const char* r = reinterpret_cast<const char*>(&s.Persons[persons[i + 16]]);
    for (std::size_t at = 0; at < sizeof(TDateRec2); at += 64) __builtin_prefetch(r + at);
  }
  if (i + 8 < last) {
    if (const TDateRec* h = house_of(s, s.Persons[persons[i + 8]].house)) {
      __builtin_prefetch(h);
      // The name holder is fetched separately because it may lie on another cache line than the
      // start of the house.
      __builtin_prefetch(&h->name_holder);
    }
  }
  if (i + 4 < last) {
    const TDateRec* h = house_of(s, s.Persons[persons[i + 4]].house);
    // The index is checked before use: 0 or a number outside the records in use would give an
    // address outside the valid persons.
    if (h != nullptr && h->name_holder >= 1 && h->name_holder < s.PersonCount) __builtin_prefetch(&s.Persons[h->name_holder]);
  }
}

}  // namespace

WriteResult write_register_csv(const Sample& s, std::span<const int32_t> persons, const std::filesystem::path& file,
                               CsvEncoding encoding, const OrderedWriting& how) {
  const PersonColumn house(person_fields(), "house"), name(person_fields(), "name"), sex(person_fields(), "sex"),
      kaimyou(person_fields(), "kaimyou"), death(person_fields(), "death"), death_age(person_fields(), "death_age"),
      relation(person_fields(), "relation"), remark(person_fields(), "remark");
  return write_csv_file(
      file, encoding, "house,house_label,person,name,sex,kaimyou,death,death_wareki,death_age,relation,remark",
      persons.size(),
      [&](CsvRows& csv, std::size_t first, std::size_t last) {
        // Declared per chunk, so that chunks written at the same time share no buffer, while rows
        // within a chunk reuse the same strings.
        std::string label, wareki;
        for (std::size_t i = first; i < last; ++i) {
          fetch_ahead(s, persons, i, last);
          const int32_t p = persons[i];
          const TDateRec2& r = s.Persons[p];
          house.write(csv, r);
          house_label(s, r.house, label);
          csv.text(label);
          csv.integer(p);
          name.write(csv, r);
          sex.write(csv, r);
          kaimyou.write(csv, r);
          death.write(csv, r);
          wareki_date(s.dict, r.death, wareki);
          csv.text(wareki);
          death_age.write(csv, r);
          relation.write(csv, r);
          remark.write(csv, r);
          csv.end_row();
        }
      },
      how);
}

WriteResult write_memorial_csv(const Sample& s, std::span<const Memorial> memorials, std::string_view address1,
                               const std::filesystem::path& file, CsvEncoding encoding, const OrderedWriting& how) {
  // Converted once, on the first call, and indexed below by the numeric value of Memorial::kind,
  // so memorial_kinds() must stay in that order.
  static const auto names = [] {
    std::vector<std::string> n;
    for (const MemorialKind& k : memorial_kinds()) n.push_back(sj(k.name));
    return n;
  }();
  const PersonColumn house(person_fields(), "house"), name(person_fields(), "name"),
      kaimyou(person_fields(), "kaimyou"), death(person_fields(), "death");
  const Column<TDateRec> phone(house_fields(), "phone");
  // Stands in where house_of gives null, so that the phone column is still written and later
  // values stay under their headings.
  const TDateRec no_house;
  return write_csv_file(
      file, encoding, "date,memorial,house,house_label,address,phone,person,name,kaimyou,death", memorials.size(),
      [&](CsvRows& csv, std::size_t first, std::size_t last) {
        std::string address, label;
        for (std::size_t i = first; i < last; ++i) {
          const Memorial& m = memorials[i];
          const TDateRec2& r = s.Persons[m.person];
          const TDateRec* h = house_of(s, r.house);
          csv.date(m.date);
          csv.text(names[static_cast<std::size_t>(m.kind)]);
          house.write(csv, r);
          house_label(s, r.house, label);
          csv.text(label);
          // Assigning drops the previous row's address; without a house, address1 stands alone.
          address.assign(address1);
          if (h != nullptr) address += h->address2.view();
          csv.text(address);
          phone.write(csv, h != nullptr ? *h : no_house);
          csv.integer(m.person);
          name.write(csv, r);
          kaimyou.write(csv, r);
          death.write(csv, r);
          csv.end_row();
        }
      },
      how);
}

}  // namespace duz
