#include "export/gedcom_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string_view>

#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/families.h"
#include "population/same_person.h"
#include "population/store.h"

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

class Writer {
 public:
  Writer(const Store& s, std::span<const int32_t> houses, const GedcomOptions& o)
      : s_(s), options_(o), people_of_(s), same_(people_of_.same), life_(people_of_.life) {
    for (int32_t house : houses) collect(house);
    families_ = families_of(s, people_of_, houses);
    for (std::size_t f = 0; f < families_.size(); ++f) {
      const Family& fam = families_[f];
      for (int32_t spouse : {fam.husband, fam.wife}) {
        if (spouse != 0) people_[canon(spouse)].as_spouse.push_back(f);
      }
      for (int32_t c = fam.first_child; c <= fam.last_child; ++c) people_[canon(c)].as_child.push_back(f);
    }
  }

  std::string text() {
    head();
    register_source();
    for (const auto& [canon, members] : people_) individual(canon, members);
    for (std::size_t f = 0; f < families_.size(); ++f) family(f);
    line(0, "TRLR");
    return std::move(out_);
  }

 private:
  struct Person {
    std::vector<int32_t> records;  // records of this person in the houses written, house by house
    std::vector<int32_t> held_by;  // the house whose blocks hold each of them
    std::set<int32_t> houses;      // the houses whose blocks hold them
    std::vector<std::size_t> as_child;
    std::vector<std::size_t> as_spouse;
  };

  int32_t canon(int32_t i) const { return same_[static_cast<std::size_t>(i)]; }
  const TDateRec2& p(int32_t i) const { return s_.Persons[i]; }
  // Whether a date is one that has come: set, and on or before Today. Later dates are the
  // engine's plans (a death, a wedding to come) and are not told.
  bool happened(TDateTime t) const { return t != 0 && t <= s_.Today; }

  void collect(int32_t house) {
    const TDateRec& hr = s_.Houses[static_cast<std::size_t>(house)];
    for (std::size_t b = 0; b < hr.block_starts.size(); ++b) {
      const BlockRange r = block_range(s_, hr, b);
      for (int32_t i = r.first; i <= r.last; ++i) {
        Person& person = people_[canon(i)];
        person.records.push_back(i);
        person.held_by.push_back(house);
        person.houses.insert(house);
      }
    }
  }

  void line(int level, std::string_view tag, std::string_view val = {}) {
    out_ += std::to_string(level);
    out_ += ' ';
    out_ += tag;
    if (!val.empty()) {
      out_ += ' ';
      out_ += val;
    }
    out_ += '\n';
  }

  std::string u(std::string_view sjis) { return value(utf8(sjis)); }
  static std::string indi_id(int32_t canon) { return "@I" + std::to_string(canon) + "@"; }
  static std::string fam_id(std::size_t f) { return "@F" + std::to_string(f + 1) + "@"; }

  void head() {
    line(0, "HEAD");
    line(1, "SOUR", "duzavuru");
    line(2, "NAME", "duzavuru");
    line(1, "DATE", gedcom_date(s_.Today));
    line(1, "SUBM", "@U1@");
    line(1, "GEDC");
    line(2, "VERS", "5.5.1");
    line(2, "FORM", "LINEAGE-LINKED");
    line(1, "CHAR", "UTF-8");
    line(0, "@U1@ SUBM");
    line(1, "NAME", "duzavuru");
  }

  // The temple's register of the deceased, which every death is entered in.
  void register_source() {
    line(0, std::string(kRegister) + " SOUR");
    line(1, "TITL", "過去帳");
    if (!options_.temple.empty()) line(1, "AUTH", value(options_.temple));
  }

  // A NOTE for each record of the person: its relation within the house (続柄) and its remark (備考),
  // each text once.
  void notes(const Person& person) {
    std::set<std::string> told;
    for (std::size_t k = 0; k < person.records.size(); ++k) {
      const TDateRec2& r = p(person.records[k]);
      std::string note = "(" + std::to_string(person.held_by[k]) + ")";
      if (!r.relation.empty()) note += " 続柄: " + u(r.relation.view());
      if (!r.remark.empty()) note += " 備考: " + u(r.remark.view());
      if (r.relation.empty() && r.remark.empty()) continue;
      if (told.insert(note).second) line(1, "NOTE", note);
    }
  }

  void individual(int32_t c, const Person& person) {
    // The records of this person include the natal record in another house, if any: it names
    // the house of birth.
    const TDateRec2& rec = p(c);
    int32_t birth_house = rec.home_house;
    for (int32_t i : person.records) {
      if (p(i).went_to > 0) birth_house = p(i).home_house;
      if (p(i).natal_person > 0 && p(p(i).natal_person).went_to > 0) birth_house = p(p(i).natal_person).home_house;
    }
    const int32_t life = life_[static_cast<std::size_t>(c)];
    const std::string surname =
        birth_house >= 1 && birth_house <= s_.HouseCount ? u(s_.Houses[static_cast<std::size_t>(birth_house)].surname.view())
                                                         : std::string();
    const std::string given = u(rec.name.view());
    line(0, indi_id(c) + " INDI");
    line(1, "NAME", given + " /" + surname + "/");
    if (!surname.empty()) line(2, "SURN", surname);
    if (!given.empty()) line(2, "GIVN", given);
    line(1, "SEX", rec.sex == Sex::male ? "M" : rec.sex == Sex::female ? "F" : "U");
    if (happened(rec.birth)) {
      line(1, "BIRT");
      line(2, "DATE", gedcom_date(rec.birth));
    }
    // Without a life record the person is known only as a divorced partner, whose date is the
    // divorce.
    if (life != 0 && happened(p(life).death)) {
      const TDateRec2& l = p(life);
      line(1, "DEAT");
      line(2, "DATE", gedcom_date(l.death));
      line(2, "SOUR", kRegister);
      line(1, "BURI");
      if (!options_.temple.empty()) line(2, "PLAC", value(options_.temple));
      if (!l.kaimyou.empty()) {
        line(2, "NOTE", "戒名: " + u(l.kaimyou.view()));
        line(1, "EVEN", u(l.kaimyou.view()));
        line(2, "TYPE", "Posthumous name");
      }
    }
    for (int32_t h : person.houses) {
      if (h < 1 || h > s_.HouseCount) continue;
      const TDateRec& house = s_.Houses[static_cast<std::size_t>(h)];
      line(1, "RESI");
      // The whole address, with the first line the houses share, as the memorial file has it.
      const std::string addr = value(options_.address1) + u(house.address2.view());
      if (!addr.empty()) {
        line(2, "PLAC", addr);
        // The whole address is one line of the house; readers that take the parts see it too.
        line(2, "ADDR", addr);
        line(3, "ADR1", addr);
        if (!house.postal_code.empty()) line(3, "POST", u(house.postal_code.view()));
      }
      if (!house.phone.empty()) line(2, "PHON", u(house.phone.view()));
    }
    notes(person);
    for (std::size_t f : person.as_child) line(1, "FAMC", fam_id(f));
    for (std::size_t f : person.as_spouse) line(1, "FAMS", fam_id(f));
  }

  void family(std::size_t f) {
    const Family& fam = families_[f];
    line(0, fam_id(f) + " FAM");
    if (fam.husband != 0) line(1, "HUSB", indi_id(canon(fam.husband)));
    if (fam.wife != 0) line(1, "WIFE", indi_id(canon(fam.wife)));
    for (int32_t c = fam.first_child; c <= fam.last_child; ++c) line(1, "CHIL", indi_id(canon(c)));
    if (happened(fam.married)) {
      line(1, "MARR");
      line(2, "DATE", gedcom_date(fam.married));
    }
    if (fam.end == MarriageEnd::divorce && (fam.ended == 0 || happened(fam.ended))) {
      line(1, "DIV");
      if (fam.ended != 0) line(2, "DATE", gedcom_date(fam.ended));
    }
  }

  const Store& s_;
  const GedcomOptions& options_;
  const People people_of_;
  const std::vector<int32_t>& same_;
  const std::vector<int32_t>& life_;
  std::map<int32_t, Person> people_;  // by the person's lowest record index
  std::vector<Family> families_;
  std::string out_;
};

}  // namespace

std::vector<int32_t> line_houses(const Store& s, int32_t h) {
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

std::vector<int32_t> lines_houses(const Store& s, std::span<const int32_t> houses) {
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

std::string houses_gedcom(const Store& s, std::span<const int32_t> houses, const GedcomOptions& options) {
  return Writer(s, houses, options).text();
}

std::string line_gedcom(const Store& s, int32_t h, const GedcomOptions& options) {
  return houses_gedcom(s, line_houses(s, h), options);
}

WriteResult write_lines_gedcom(const Store& s, std::span<const int32_t> houses, const std::filesystem::path& file,
                               const GedcomOptions& options) {
  for (const int32_t h : houses) {
    if (h < 1 || h > s.HouseCount) return {false, "no house " + std::to_string(h) + " in the sample"};
  }
  return write_whole_file(file, houses_gedcom(s, lines_houses(s, houses), options));
}

WriteResult write_line_gedcom(const Store& s, int32_t h, const std::filesystem::path& file,
                              const GedcomOptions& options) {
  return write_lines_gedcom(s, std::span<const int32_t>(&h, 1), file, options);
}

}  // namespace duz
