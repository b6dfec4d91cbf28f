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
  Writer(const Store& s, int32_t h, const GedcomOptions& o)
      : s_(s), options_(o), people_of_(s), same_(people_of_.same), life_(people_of_.life) {
    const std::vector<int32_t> houses = line_houses(s, h);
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
    for (const auto& [canon, members] : people_) individual(canon, members);
    for (std::size_t f = 0; f < families_.size(); ++f) family(f);
    line(0, "TRLR");
    return std::move(out_);
  }

 private:
  struct Person {
    std::vector<int32_t> records;  // records of this person in the line, ascending
    std::set<int32_t> houses;      // the houses whose blocks hold them
    std::vector<std::size_t> as_child;
    std::vector<std::size_t> as_spouse;
  };

  int32_t canon(int32_t i) const { return same_[static_cast<std::size_t>(i)]; }
  const TDateRec2& p(int32_t i) const { return s_.Persons[i]; }

  void collect(int32_t house) {
    const TDateRec& hr = s_.Houses[static_cast<std::size_t>(house)];
    for (std::size_t b = 0; b < hr.block_starts.size(); ++b) {
      const BlockRange r = block_range(s_, hr, b);
      for (int32_t i = r.first; i <= r.last; ++i) {
        Person& person = people_[canon(i)];
        person.records.push_back(i);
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
    line(0, indi_id(c) + " INDI");
    line(1, "NAME", u(rec.name.view()) + " /" + surname + "/");
    if (!surname.empty()) line(2, "SURN", surname);
    if (!rec.name.empty()) line(2, "GIVN", u(rec.name.view()));
    line(1, "SEX", rec.sex == Sex::male ? "M" : rec.sex == Sex::female ? "F" : "U");
    if (rec.birth != 0) {
      line(1, "BIRT");
      line(2, "DATE", gedcom_date(rec.birth));
    }
    // Without a life record the person is known only as a divorced partner, whose date is the
    // divorce.
    const bool dead = life != 0 && p(life).death != 0 && p(life).death <= s_.Today;
    if (dead) {
      line(1, "DEAT");
      line(2, "DATE", gedcom_date(p(life).death));
      if (!p(life).kaimyou.empty()) {
        line(1, "EVEN", u(p(life).kaimyou.view()));
        line(2, "TYPE", "Posthumous name");
      }
    }
    for (int32_t h : person.houses) {
      if (h < 1 || h > s_.HouseCount) continue;
      const TDateRec& house = s_.Houses[static_cast<std::size_t>(h)];
      line(1, "RESI");
      const std::string addr = value(options_.address1) + u(house.address2.view());
      if (!addr.empty()) {
        // The whole address is one line of the house; readers that take the parts see it too.
        line(2, "ADDR", addr);
        line(3, "ADR1", addr);
        if (!house.postal_code.empty()) line(3, "POST", u(house.postal_code.view()));
      }
      if (!house.phone.empty()) line(2, "PHON", u(house.phone.view()));
    }
    for (std::size_t f : person.as_child) line(1, "FAMC", fam_id(f));
    for (std::size_t f : person.as_spouse) line(1, "FAMS", fam_id(f));
  }

  void family(std::size_t f) {
    const Family& fam = families_[f];
    line(0, fam_id(f) + " FAM");
    if (fam.husband != 0) line(1, "HUSB", indi_id(canon(fam.husband)));
    if (fam.wife != 0) line(1, "WIFE", indi_id(canon(fam.wife)));
    for (int32_t c = fam.first_child; c <= fam.last_child; ++c) line(1, "CHIL", indi_id(canon(c)));
    if (fam.married != 0) {
      line(1, "MARR");
      line(2, "DATE", gedcom_date(fam.married));
    }
    if (fam.end == MarriageEnd::divorce) {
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

std::string line_gedcom(const Store& s, int32_t h, const GedcomOptions& options) {
  return Writer(s, h, options).text();
}

WriteResult write_line_gedcom(const Store& s, int32_t h, const std::filesystem::path& file,
                              const GedcomOptions& options) {
  if (h < 1 || h > s.HouseCount) return {false, "no house " + std::to_string(h) + " in the sample"};
  return write_whole_file(file, line_gedcom(s, h, options));
}

}  // namespace duz
