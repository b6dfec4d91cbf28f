/*
 * Selects the dead of a sample for the register, works out which memorial services fall in a given
 * year, and writes both lists as CSV. death_register yields person indices, which
 * memorials_of_year and the writers take as they are and use to index Persons without a range
 * check. Sorting goes through small keys copied from the records. Plain record fields reach the
 * CSV through Column, which finds them by name in the field tables, while labels, addresses and
 * era dates are put together here.
 */
#include "population/register.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/sjis.h"
#include "population/era.h"
#include "population/fields.h"
#include "population/same_person.h"

namespace duz {
namespace {

// A row's position is stored as Memorial::kind and picks the service's name in the CSV, so lists
// already made depend on this order. The years differ from row to row, so one death has at most
// one service in a given year.
constexpr MemorialKind kMemorials[] = {
    {1, "一周忌"},     {2, "三回忌"},     {6, "七回忌"},     {12, "十三回忌"}, {16, "十七回忌"},
    {22, "二十三回忌"}, {26, "二十七回忌"}, {32, "三十三回忌"}, {49, "五十回忌"},
};

// What an order compares, gathered once so that sorting millions of persons reads no records.
struct Key {
  TDateTime death;
  int32_t house;
  int32_t person;
};

// The person index breaks ties in both orders, so the result does not depend on the order of the
// input even though std::sort is not stable.
void sort_keys(std::vector<Key>& keys, RegisterOrder order) {
  if (order == RegisterOrder::by_death) {
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
      return a.death != b.death ? a.death < b.death : a.person < b.person;
    });
  } else {
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
      if (a.house != b.house) return a.house < b.house;
      return a.death != b.death ? a.death < b.death : a.person < b.person;
    });
  }
}

Key key_of(const Store& s, int32_t p) {
  const TDateRec2& r = s.Persons[p];
  return {r.death, r.house, p};
}

// Null for 0 or an index beyond HouseCount; callers treat that as a person without a house.
const TDateRec* house_of(const Store& s, int32_t h) {
  return h >= 1 && h <= s.HouseCount ? &s.Houses[static_cast<std::size_t>(h)] : nullptr;
}

}  // namespace

std::vector<int32_t> death_register(const Store& s, RegisterOrder order) {
  const std::vector<int32_t> same = same_person_as(s);
  const std::vector<int32_t> life = life_records(s, same);
  std::vector<Key> keys;
  for (int32_t p = 1; p < s.PersonCount; ++p) {
    // Each real person is taken once, at the record that names itself in same; the other records
    // of that person are passed over.
    if (same[static_cast<std::size_t>(p)] != p) continue;
    const int32_t l = life[static_cast<std::size_t>(p)];
    // The entry is the life record l, which need not be p, so its own death and house decide the
    // order. 0 means there is none. A death on Today itself is included.
    if (l != 0 && s.Persons[l].death <= s.Today) keys.push_back(key_of(s, l));
  }
  sort_keys(keys, order);
  std::vector<int32_t> persons(keys.size());
  std::transform(keys.begin(), keys.end(), persons.begin(), [](const Key& k) { return k.person; });
  return persons;
}

void sort_register(const Store& s, std::vector<int32_t>& persons, RegisterOrder order) {
  std::vector<Key> keys(persons.size());
  std::transform(persons.begin(), persons.end(), keys.begin(), [&](int32_t p) { return key_of(s, p); });
  sort_keys(keys, order);
  std::transform(keys.begin(), keys.end(), persons.begin(), [](const Key& k) { return k.person; });
}

// Surname 山田 with name holder 太郎 gives 山田太郎家; without a valid name holder it is 山田家, and for a
// house out of range the label is empty.
std::string house_label(const Store& s, int32_t h) {
  static const std::string ie = sj("家");
  const TDateRec* house = house_of(s, h);
  if (house == nullptr) return {};
  std::string t(house->surname.view());
  if (house->name_holder >= 1 && house->name_holder < s.PersonCount) t += s.Persons[house->name_holder].name.view();
  return t += ie;
}

std::span<const MemorialKind> memorial_kinds() { return kMemorials; }

std::vector<Memorial> memorials_of_year(const Store& s, std::span<const int32_t> persons, int32_t y) {
  std::vector<Memorial> out;
  for (const int32_t p : persons) {
    const Ymd d = decode_date(s.Persons[p].death);
    for (std::size_t k = 0; k < std::size(kMemorials); ++k) {
      // For y = 2003 a death in 2001 matches the row with 2 years, 三回忌.
      if (d.year + kMemorials[k].years_after != y) continue;
      // The day is cut to the month's length in year y: a death on 29 February 2000 has its 一周忌 on
      // 28 February 2001, but its 十三回忌 in 2012 stays on the 29th.
      const TDateTime date = encode_date(y, d.month, std::min(d.day, days_in_month(y, d.month)));
      out.push_back({date, p, static_cast<int32_t>(k)});
    }
  }
  std::sort(out.begin(), out.end(), [](const Memorial& a, const Memorial& b) {
    return a.date != b.date ? a.date < b.date : a.person < b.person;
  });
  return out;
}

namespace {

// The columns that are plain record fields are written through the records' field tables, as
// every other file writes them.
template <class Record>
class Column {
 public:
  // A name missing from the table throws here, before the writers open their file, so a renamed
  // field shows up at once. The pointer kept refers to the static table, so it outlives the
  // column.
  Column(std::span<const Field<Record>> fields, std::string_view name) {
    for (const Field<Record>& f : fields) {
      if (f.name == name) field_ = &f;
    }
    if (field_ == nullptr) throw std::logic_error("no record field named " + std::string(name));
  }
  void write(CsvWriter& csv, const Record& r) {
    // The value may point into scratch_, which the next read overwrites, so it is passed on at
    // once.
    csv.value(field_->kind, read_value(*field_, r, scratch_));
  }

 private:
  const Field<Record>* field_ = nullptr;
  std::string scratch_;
};

using PersonColumn = Column<TDateRec2>;

}  // namespace

WriteResult write_register_csv(const Store& s, std::span<const int32_t> persons, const std::filesystem::path& file) {
  PersonColumn house(person_fields(), "house"), name(person_fields(), "name"), sex(person_fields(), "sex"),
      kaimyou(person_fields(), "kaimyou"), death(person_fields(), "death"), death_age(person_fields(), "death_age"),
      relation(person_fields(), "relation"), remark(person_fields(), "remark");
  CsvWriter csv(file);
  // The writes in the loop below must follow this header column by column; nothing checks that
  // they agree.
  csv.header("house,house_label,person,name,sex,kaimyou,death,death_wareki,death_age,relation,remark", true);
  // Stops at the first failed write; commit still runs and its result tells the caller.
  for (std::size_t i = 0; i < persons.size() && csv.ok(); ++i) {
    const int32_t p = persons[i];
    const TDateRec2& r = s.Persons[p];
    house.write(csv, r);
    csv.text(house_label(s, r.house));
    csv.integer(p);
    name.write(csv, r);
    sex.write(csv, r);
    kaimyou.write(csv, r);
    death.write(csv, r);
    csv.text(wareki_date(s.dict, r.death));
    death_age.write(csv, r);
    relation.write(csv, r);
    remark.write(csv, r);
    csv.end_row();
  }
  return csv.commit();
}

WriteResult write_memorial_csv(const Store& s, std::span<const Memorial> memorials, std::string_view address1,
                               const std::filesystem::path& file) {
  // The table's names are UTF-8 while the other texts given to the writer are Shift-JIS, so they
  // are converted once, on the first call, under the same index as kMemorials.
  static const auto names = [] {
    std::array<std::string, std::size(kMemorials)> n;
    for (std::size_t k = 0; k < n.size(); ++k) n[k] = sj(kMemorials[k].name);
    return n;
  }();
  PersonColumn house(person_fields(), "house"), name(person_fields(), "name"), kaimyou(person_fields(), "kaimyou"),
      death(person_fields(), "death");
  Column<TDateRec> phone(house_fields(), "phone");
  CsvWriter csv(file);
  csv.header("date,memorial,house,house_label,address,phone,person,name,kaimyou,death", true);
  std::string address;
  // Stands in when the person's house is out of range, so that the phone column is still written
  // and the row keeps its ten columns.
  const TDateRec no_house;
  for (std::size_t i = 0; i < memorials.size() && csv.ok(); ++i) {
    const Memorial& m = memorials[i];
    const TDateRec2& r = s.Persons[m.person];
    const TDateRec* h = house_of(s, r.house);
    csv.date(m.date);
    csv.text(names[static_cast<std::size_t>(m.kind)]);
    house.write(csv, r);
    csv.text(house_label(s, r.house));
    // Starts afresh from the shared first line for each row; without a house the address is that
    // line alone.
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
  return csv.commit();
}

}  // namespace duz
