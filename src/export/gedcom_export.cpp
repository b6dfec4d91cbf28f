#include "export/gedcom_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string_view>

#include "platform/ordered_writer.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/families.h"
#include "population/same_person.h"
#include "population/sample.h"

namespace duz {
namespace {

constexpr const char* kRegister = "@S1@";

constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

std::string gedcom_date(TDateTime t) {
  const Ymd d = decode_date(t);
  return std::to_string(d.day) + " " + kMonths[(d.month - 1) % 12] + " " + std::to_string(d.year);
}

// A line value: "@" is doubled and line breaks, which would start a new line, become spaces.
std::string value(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '@') out += "@@";
    else if (c == '\r' || c == '\n') out += ' ';
    else out += c;
  }
  return out;
}

// Appends one line: level, tag and, when there is one, the value.
void put(std::string& out, int level, std::string_view tag, std::string_view val = {}) {
  out += static_cast<char>('0' + level);
  out += ' ';
  out += tag;
  if (!val.empty()) {
    out += ' ';
    out += val;
  }
  out += '\n';
}

std::string u(std::string_view sjis) { return value(utf8(sjis)); }
std::string indi_id(int32_t canon) { return "@I" + std::to_string(canon) + "@"; }
std::string fam_id(std::size_t f) { return "@F" + std::to_string(f + 1) + "@"; }

// The records of the houses grouped into persons and their families, then each person and each
// family formatted on its own, so that many can be formatted at once.
class Writer {
 public:
  Writer(const Sample& s, std::span<const int32_t> houses, const GedcomOptions& o)
      : s_(s), options_(o), people_of_(s), same_(people_of_.same), life_(people_of_.life) {
    for (const int32_t house : houses) {
      const TDateRec& hr = s_.Houses[static_cast<std::size_t>(house)];
      for (std::size_t b = 0; b < hr.block_starts.size(); ++b) {
        const BlockRange r = block_range(s_, hr, b);
        for (int32_t i = r.first; i <= r.last; ++i) held_.push_back({canon(i), i, house});
      }
    }
    // By person, each person's records in the order of the houses.
    std::stable_sort(held_.begin(), held_.end(), [](const Held& x, const Held& y) { return x.canon < y.canon; });
    for (uint32_t k = 0; k < held_.size(); ++k) {
      if (people_.empty() || people_.back().canon != held_[k].canon) people_.push_back({held_[k].canon, k, k});
      people_.back().end = k + 1;
    }
    families_ = families_of(s, people_of_, houses);
    for (std::size_t f = 0; f < families_.size(); ++f) {
      const Family& fam = families_[f];
      for (const int32_t spouse : {fam.husband, fam.wife}) {
        if (spouse != 0) as_spouse_.push_back({person_at(canon(spouse)), f});
      }
      for (int32_t c = fam.first_child; c <= fam.last_child; ++c) as_child_.push_back({person_at(canon(c)), f});
    }
    for (std::vector<Link>* links : {&as_child_, &as_spouse_}) {
      std::stable_sort(links->begin(), links->end(), [](const Link& x, const Link& y) { return x.person < y.person; });
    }
  }

  // The header, the submitter and the register's source record.
  void head(std::string& out) const {
    put(out, 0, "HEAD");
    put(out, 1, "SOUR", "duzavuru");
    put(out, 2, "NAME", "duzavuru");
    put(out, 1, "DATE", gedcom_date(s_.Today));
    put(out, 1, "SUBM", "@U1@");
    put(out, 1, "GEDC");
    put(out, 2, "VERS", "5.5.1");
    put(out, 2, "FORM", "LINEAGE-LINKED");
    put(out, 1, "CHAR", "UTF-8");
    put(out, 0, "@U1@ SUBM");
    put(out, 1, "NAME", "duzavuru");
    // The temple's register of the deceased, which every death is entered in.
    put(out, 0, std::string(kRegister) + " SOUR");
    put(out, 1, "TITL", "過去帳");
    if (!options_.temple.empty()) put(out, 1, "AUTH", value(options_.temple));
  }
  static constexpr std::string_view kTrailer = "0 TRLR\n";

  // The individuals, by their lowest record, then the families.
  std::size_t items() const { return people_.size() + families_.size(); }
  void item(std::size_t k, std::string& out) const {
    if (k < people_.size()) individual(people_[k], out);
    else family(k - people_.size(), out);
  }

 private:
  struct Held {
    int32_t canon;   // the person's lowest record
    int32_t record;  // a record of the person in a house written
    int32_t house;   // the house whose blocks hold it
  };
  struct Person {
    int32_t canon;
    uint32_t begin, end;  // the person's records: held_[begin … end − 1]
  };
  struct Link {
    std::size_t person;  // in people_
    std::size_t family;  // in families_
  };

  int32_t canon(int32_t i) const { return same_[static_cast<std::size_t>(i)]; }
  const TDateRec2& p(int32_t i) const { return s_.Persons[i]; }
  // Whether a date is one that has come: set, and on or before Today. Later dates are the
  // engine's plans (a death, a wedding to come) and are not told.
  bool happened(TDateTime t) const { return t != 0 && t <= s_.Today; }
  std::size_t person_at(int32_t c) const {
    return static_cast<std::size_t>(
        std::lower_bound(people_.begin(), people_.end(), c, [](const Person& x, int32_t v) { return x.canon < v; }) -
        people_.begin());
  }
  // The families of links in which person k takes part, in the order of the families.
  static void families_of_person(const std::vector<Link>& links, std::size_t k, const char* tag, std::string& out) {
    auto it = std::lower_bound(links.begin(), links.end(), k, [](const Link& x, std::size_t v) { return x.person < v; });
    for (; it != links.end() && it->person == k; ++it) put(out, 1, tag, fam_id(it->family));
  }

  // A NOTE for each record of the person: its relation within the house (続柄) and its remark (備考),
  // each text once.
  void notes(const Person& person, std::string& out) const {
    std::set<std::string> told;
    for (uint32_t k = person.begin; k < person.end; ++k) {
      const TDateRec2& r = p(held_[k].record);
      if (r.relation.empty() && r.remark.empty()) continue;
      std::string note = "(" + std::to_string(held_[k].house) + ")";
      if (!r.relation.empty()) note += " 続柄: " + u(r.relation.view());
      if (!r.remark.empty()) note += " 備考: " + u(r.remark.view());
      if (told.insert(note).second) put(out, 1, "NOTE", note);
    }
  }

  void individual(const Person& person, std::string& out) const {
    const int32_t c = person.canon;
    // The records of this person include the natal record in another house, if any: it names
    // the house of birth.
    const TDateRec2& rec = p(c);
    int32_t birth_house = rec.home_house;
    std::vector<int32_t> houses;  // whose blocks hold the person
    for (uint32_t k = person.begin; k < person.end; ++k) {
      const TDateRec2& r = p(held_[k].record);
      if (r.went_to > 0) birth_house = r.home_house;
      if (r.natal_person > 0 && p(r.natal_person).went_to > 0) birth_house = p(r.natal_person).home_house;
      houses.push_back(held_[k].house);
    }
    std::sort(houses.begin(), houses.end());
    houses.erase(std::unique(houses.begin(), houses.end()), houses.end());
    const int32_t life = life_[static_cast<std::size_t>(c)];
    const std::string surname =
        birth_house >= 1 && birth_house <= s_.HouseCount ? u(s_.Houses[static_cast<std::size_t>(birth_house)].surname.view())
                                                         : std::string();
    const std::string given = u(rec.name.view());
    put(out, 0, indi_id(c) + " INDI");
    put(out, 1, "NAME", given + " /" + surname + "/");
    if (!surname.empty()) put(out, 2, "SURN", surname);
    if (!given.empty()) put(out, 2, "GIVN", given);
    put(out, 1, "SEX", rec.sex == Sex::male ? "M" : rec.sex == Sex::female ? "F" : "U");
    if (happened(rec.birth)) {
      put(out, 1, "BIRT");
      put(out, 2, "DATE", gedcom_date(rec.birth));
    }
    // Without a life record the person is known only as a divorced partner, whose date is the
    // divorce.
    if (life != 0 && happened(p(life).death)) {
      const TDateRec2& l = p(life);
      put(out, 1, "DEAT");
      put(out, 2, "DATE", gedcom_date(l.death));
      put(out, 2, "SOUR", kRegister);
      put(out, 1, "BURI");
      if (!options_.temple.empty()) put(out, 2, "PLAC", value(options_.temple));
      if (!l.kaimyou.empty()) {
        const std::string kaimyou = u(l.kaimyou.view());
        put(out, 2, "NOTE", "戒名: " + kaimyou);
        put(out, 1, "EVEN", kaimyou);
        put(out, 2, "TYPE", "Posthumous name");
      }
    }
    for (const int32_t h : houses) {
      if (h < 1 || h > s_.HouseCount) continue;
      const TDateRec& house = s_.Houses[static_cast<std::size_t>(h)];
      put(out, 1, "RESI");
      // The whole address, with the first line the houses share, as the memorial file has it.
      const std::string addr = value(options_.address1) + u(house.address2.view());
      if (!addr.empty()) {
        put(out, 2, "PLAC", addr);
        // The whole address is one line of the house; readers that take the parts see it too.
        put(out, 2, "ADDR", addr);
        put(out, 3, "ADR1", addr);
        if (!house.postal_code.empty()) put(out, 3, "POST", u(house.postal_code.view()));
      }
      if (!house.phone.empty()) put(out, 2, "PHON", u(house.phone.view()));
    }
    notes(person, out);
    const auto k = static_cast<std::size_t>(&person - people_.data());
    families_of_person(as_child_, k, "FAMC", out);
    families_of_person(as_spouse_, k, "FAMS", out);
  }

  void family(std::size_t f, std::string& out) const {
    const Family& fam = families_[f];
    put(out, 0, fam_id(f) + " FAM");
    if (fam.husband != 0) put(out, 1, "HUSB", indi_id(canon(fam.husband)));
    if (fam.wife != 0) put(out, 1, "WIFE", indi_id(canon(fam.wife)));
    for (int32_t c = fam.first_child; c <= fam.last_child; ++c) put(out, 1, "CHIL", indi_id(canon(c)));
    if (happened(fam.married)) {
      put(out, 1, "MARR");
      put(out, 2, "DATE", gedcom_date(fam.married));
    }
    if (fam.end == MarriageEnd::divorce && (fam.ended == 0 || happened(fam.ended))) {
      put(out, 1, "DIV");
      if (fam.ended != 0) put(out, 2, "DATE", gedcom_date(fam.ended));
    }
  }

  const Sample s_;
  const GedcomOptions& options_;
  const People people_of_;
  const std::vector<int32_t>& same_;
  const std::vector<int32_t>& life_;
  std::vector<Held> held_;
  std::vector<Person> people_;  // ascending by the lowest record
  std::vector<Family> families_;
  std::vector<Link> as_child_, as_spouse_;  // by person
};

}  // namespace

std::vector<int32_t> line_houses(const Sample& s, int32_t h) {
  if (h < 1 || h > s.HouseCount) return {};
  int32_t root = h;
  // A chain of main houses is never longer than the houses in use; the bound keeps a damaged
  // chain from looping.
  for (int32_t steps = 0; steps < s.HouseCount; ++steps) {
    const int32_t up = s.Houses[static_cast<std::size_t>(root)].main_house;
    if (up < 1 || up > s.HouseCount) break;
    root = up;
  }
  std::vector<std::vector<int32_t>> branches(static_cast<std::size_t>(s.HouseCount) + 1);
  for (int32_t i = 1; i <= s.HouseCount; ++i) {
    const int32_t up = s.Houses[static_cast<std::size_t>(i)].main_house;
    if (up >= 1 && up <= s.HouseCount && up != i) branches[static_cast<std::size_t>(up)].push_back(i);
  }
  std::vector<int32_t> line{root};
  std::vector<bool> seen(static_cast<std::size_t>(s.HouseCount) + 1);
  seen[static_cast<std::size_t>(root)] = true;
  for (std::size_t k = 0; k < line.size(); ++k) {
    for (int32_t b : branches[static_cast<std::size_t>(line[k])]) {
      if (!seen[static_cast<std::size_t>(b)]) {
        seen[static_cast<std::size_t>(b)] = true;
        line.push_back(b);
      }
    }
  }
  std::sort(line.begin(), line.end());
  return line;
}

std::vector<int32_t> lines_houses(const Sample& s, std::span<const int32_t> houses) {
  std::vector<bool> in(static_cast<std::size_t>(std::max(s.HouseCount, 0)) + 1);
  for (const int32_t h : houses) {
    if (h < 1 || h > s.HouseCount || in[static_cast<std::size_t>(h)]) continue;
    for (const int32_t x : line_houses(s, h)) in[static_cast<std::size_t>(x)] = true;
  }
  std::vector<int32_t> out;
  for (int32_t h = 1; h <= s.HouseCount; ++h) {
    if (in[static_cast<std::size_t>(h)]) out.push_back(h);
  }
  return out;
}

std::string houses_gedcom(const Sample& s, std::span<const int32_t> houses, const GedcomOptions& options) {
  const Writer w(s, houses, options);
  std::string out;
  w.head(out);
  for (std::size_t k = 0; k < w.items(); ++k) w.item(k, out);
  out += Writer::kTrailer;
  return out;
}

std::string line_gedcom(const Sample& s, int32_t h, const GedcomOptions& options) {
  return houses_gedcom(s, line_houses(s, h), options);
}

WriteResult write_lines_gedcom(const Sample& s, std::span<const int32_t> houses, const std::filesystem::path& file,
                               const GedcomOptions& options) {
  for (const int32_t h : houses) {
    if (h < 1 || h > s.HouseCount) return {false, "no house " + std::to_string(h) + " in the sample"};
  }
  const Writer w(s, lines_houses(s, houses), options);
  OutputFile out(file);
  std::string head;
  w.head(head);
  out.write(head);
  // Chunks of a few hundred kilobytes: the writer holds two rounds of them.
  OrderedWriting how;
  how.chunk = 512;
  write_ordered(
      out, w.items(),
      [&w](std::size_t, std::size_t first, std::size_t last, std::string& bytes) {
        for (std::size_t k = first; k < last; ++k) w.item(k, bytes);
      },
      how);
  out.write(Writer::kTrailer);
  return out.commit();
}

WriteResult write_line_gedcom(const Sample& s, int32_t h, const std::filesystem::path& file,
                              const GedcomOptions& options) {
  return write_lines_gedcom(s, std::span<const int32_t>(&h, 1), file, options);
}

}  // namespace duz
