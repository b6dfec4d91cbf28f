#include "chartlink/chart_text.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "generation/branches.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "platform/zenkaku.h"
#include "population/house_index.h"

namespace duz {
namespace {

// The document's fixed texts, in Shift-JIS.
struct Words {
  std::string heir = sj("跡取り"), branch = sj("分家"), independent = sj("独立"), repeat = sj("々");
  std::string house = sj("家"), family = sj("氏"), heisei = sj("平成"), unknown = sj("不明");
  // The house record's free slots: a text, and the integers written as 0.
  std::string placeholder = sj("〇〇");
  std::string alive = sj("(生前)");
  std::string natal_of = sj("の実家"), went_to_of = sj("の嫁ぎ先"), category = sj("区分");
  std::string main_mark = sj("[本家]      "), natal_mark = sj("   [実家]   "), wife_mark = sj("   [嫁先]   ");
  std::string branch_mark = sj("      [分家]");
  std::string natal_main = sj("の実家の本家"), natal_branch = sj("の実家の分家");
  std::string wife_main = sj("の嫁先の本家"), wife_house = sj("の嫁先"), wife_branch = sj("の嫁先の分家");
};

const Words& words() {
  static const Words w;
  return w;
}

class ChartWriter {
 public:
  ChartWriter(Store& s, int32_t export_house)
      : s_(s), w_(words()), branches_(s), members_(s), ExportHouse(export_house) {}

  ChartText send_bunnke();

 private:
  TDateRec& house(int32_t h) { return s_.Houses[static_cast<std::size_t>(h)]; }
  const TDateRec2& person(int32_t p) const { return s_.Persons[p]; }

  void line(std::string_view text) {
    out_ += text;
    out_ += "\r\n";
  }
  void number(int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    line(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
  }
  // The shortest general form, 15 significant digits, always with a full stop.
  void position() {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, ChartPos, std::chars_format::general, 15);
    line(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
  }

  bool listed(const TDateRec2& p) const {
    const std::string_view r = p.remark.view();
    return r != w_.heir && r != w_.branch && r != w_.independent && p.name.view() != w_.repeat;
  }

  // The first person of the first generation block of house x; 0 when the house has none.
  int32_t first_member(int32_t x) {
    const std::vector<int32_t>& starts = house(x).block_starts;
    if (starts.empty() || starts.front() < 1 || starts.front() > s_.person_capacity()) return 0;
    return starts.front();
  }
  std::string house_label(int32_t x) {
    const TDateRec& h = house(x);
    return zenkaku(h.surname.str() + person(h.name_holder).name.str()) + w_.house;
  }
  std::string first_member_name(int32_t x) {
    return zenkaku(house(x).surname.str() + person(first_member(x)).name.str()) + w_.family;
  }

  void write_memo(int32_t level, int32_t h);
  void bunnke_cy_saiki(int32_t parent);
  void write_kojinn(int32_t q);
  void link_entry(int32_t level, int32_t h, int32_t p, bool natal);
  void section(bool natal);
  void section_record(std::string_view code, int32_t p, std::string_view marker, std::string_view suffix, int32_t x);

  Store& s_;
  const Words& w_;
  const BranchIndex branches_;
  const MemberIndex members_;
  std::string out_;

  int32_t ExportHouse;
  double ChartPos = 0;
  int32_t MaxDepth = 0;
  int32_t HouseRecordCount = 0;
  int32_t PersonRecordCount = 0;
};

void ChartWriter::write_kojinn(int32_t q) {
  const TDateRec2& p = person(q);
  if (p.death > s_.Today) {
    line(p.kaimyou.str() + w_.alive);
  } else {
    line(p.kaimyou.view());
  }
  const Ymd d = decode_date(p.death);
  // The first of eras 68 … 1 that had begun by the year of death; a slot the era file left empty
  // begins in year 0.
  int32_t era_year = d.year + 1;
  std::string_view era = w_.unknown;
  for (std::size_t k = 68; k >= 1; --k) {
    if (s_.dict.EraStartYears[k] <= d.year) {
      era = s_.dict.EraNames[k];
      era_year = d.year - s_.dict.EraStartYears[k] + 1;
      break;
    }
  }
  line(era);
  number(p.went_to > 0 ? -int64_t{era_year} : era_year);
  number(p.natal_house > 0 ? -int64_t{d.month} : d.month);
  number(d.day);
  number(p.death_age);
  line(p.relation.view());
  line(p.remark.view());
  number(q);
}

void ChartWriter::link_entry(int32_t level, int32_t h, int32_t p, bool natal) {
  const TDateRec2& q = person(p);
  const int32_t n = natal ? q.natal_house : q.went_to;
  const TDateRec& x = house(n);
  line("24");
  number(h);
  number(house(h).main_house);
  line(house_label(n));
  position();
  number(level);
  if (natal) {
    line(q.relation.str() + q.name.str() + w_.natal_of);
  } else {
    const std::string_view rel = q.natal_person != 0 ? person(q.natal_person).relation.view() : std::string_view();
    line(std::string(rel) + q.name.str() + w_.went_to_of);
  }
  line(w_.category + x.category.str());
  line("0");
  line(natal ? "-999" : "-888");
  line("0");
  line(x.phone.view());
  line(x.address2.view());
  line(first_member_name(n));
  line("-1");
}

void ChartWriter::write_memo(int32_t level, int32_t h) {
  const int32_t main = house(h).main_house;
  line("23");
  number(h);
  number(main);
  line(first_member_name(h));
  position();
  number(level);
  line(w_.placeholder);
  line(w_.heisei);
  for (int i = 0; i < 4; ++i) line("0");
  line(w_.placeholder);
  line(house_label(h));
  line("-1");
  ++HouseRecordCount;
  ChartPos += 0.5;

  line("25");
  number(h);
  number(main);
  line(zenkaku(person(first_member(h)).remark.view()));
  position();
  number(level);
  write_kojinn(house(h).name_holder);
  ++PersonRecordCount;

  const std::span<const int32_t> in_house = members_.members(h);
  for (int32_t p : in_house) {
    if (!listed(person(p))) continue;
    ChartPos += 0.5;
    line("24");
    number(h);
    number(main);
    line(zenkaku(person(p).name.view()));
    position();
    number(level);
    write_kojinn(p);
    ++PersonRecordCount;
  }
  for (int32_t p : in_house) {
    if (person(p).natal_house <= 0) continue;
    ChartPos += 0.5;
    link_entry(level, h, p, true);
    ++PersonRecordCount;
  }
  for (int32_t p : in_house) {
    if (person(p).went_to <= 0) continue;
    ChartPos += 0.5;
    link_entry(level, h, p, false);
    ++PersonRecordCount;
  }
}

void ChartWriter::bunnke_cy_saiki(int32_t parent) {
  walk_branches(branches_, parent, [&](int32_t i, int32_t above) {
    ChartPos += 1.0;
    TDateRec& b = house(i);
    b.branch_depth = house(above).branch_depth + 1;
    b.chart_mark = 1;
    if (b.branch_depth > MaxDepth) MaxDepth = b.branch_depth;
    write_memo(b.branch_depth, i);
  });
}

void ChartWriter::section_record(std::string_view code, int32_t p, std::string_view marker, std::string_view suffix,
                                 int32_t x) {
  const TDateRec2& q = person(p);
  const TDateRec& h = house(x);
  line(code);
  number(p);
  line(std::string(marker) + q.relation.str() + q.name.str() + std::string(suffix));
  line(house_label(x));
  line(h.category.view());
  line(h.phone.view());
  line(h.address2.view());
  line(first_member_name(x));
}

void ChartWriter::section(bool natal) {
  for (int32_t p : members_.members(ExportHouse)) {
    const int32_t n = natal ? person(p).natal_house : person(p).went_to;
    if (n <= 0) continue;
    const int32_t main = house(n).main_house;
    if (main > 0) section_record("26", p, w_.main_mark, natal ? w_.natal_main : w_.wife_main, main);
    section_record("27", p, natal ? w_.natal_mark : w_.wife_mark, natal ? w_.natal_of : w_.wife_house, n);
    for (int32_t j : branches_.branches(n)) {
      section_record("28", p, w_.branch_mark, natal ? w_.natal_branch : w_.wife_branch, j);
    }
  }
}

ChartText ChartWriter::send_bunnke() {
  ChartText result;
  if (ExportHouse < 1 || ExportHouse > s_.HouseCount) return result;
  for (int32_t h = 1; h <= s_.HouseCount; ++h) house(h).chart_mark = 0;

  line("data");
  number(ExportHouse);
  int32_t root = ExportHouse;
  // Main houses always have lower indexes; the bound only keeps bad links from looping.
  for (int32_t steps = 0; house(root).main_house > 0 && house(root).main_house <= s_.HouseCount &&
                          steps < s_.HouseCount;
       ++steps) {
    root = house(root).main_house;
  }
  ChartPos = 0.0;
  MaxDepth = 0;
  house(root).branch_depth = 0;
  HouseRecordCount = 0;
  PersonRecordCount = 0;
  write_memo(0, root);
  if (house(root).branch_count == -1) make_bunnke_suu(s_, root);
  bunnke_cy_saiki(root);
  line("endofdata");

  section(true);
  line("endofjikka");
  section(false);
  line("endoftotugi");

  std::vector<int32_t> lives;
  for (int32_t p : members_.members(ExportHouse)) {
    if (listed(person(p))) lives.push_back(p);
  }
  // The exchange sort by birth; equal births keep whatever order the swaps leave them in.
  for (std::size_t i = 0; i < lives.size(); ++i) {
    for (std::size_t j = i + 1; j < lives.size(); ++j) {
      if (person(lives[i]).birth > person(lives[j]).birth) std::swap(lives[i], lives[j]);
    }
  }
  for (int32_t p : lives) {
    const TDateRec2& q = person(p);
    line("29");
    line(zenkaku(q.name.view()));
    number(year_of(q.birth));
    number(year_of(q.death));
    number(q.house);
    number(p);
  }
  line("endofsibou");

  int64_t count = int64_t{HouseRecordCount} + PersonRecordCount + 1;
  for (int32_t h = 1; h <= s_.HouseCount; ++h) {
    if (house(h).chart_mark != 1) continue;
    count += 2;
    const std::span<const int32_t> below = branches_.branches(h);
    if (!below.empty() && below.back() > h) count += 1;
  }
  HouseRecordCount = static_cast<int32_t>(count);

  result.status = count < kChartElementLimit ? ChartText::Status::ready : ChartText::Status::too_large;
  result.document = std::move(out_);
  result.element_count = HouseRecordCount;
  result.max_depth = MaxDepth;
  return result;
}

}  // namespace

ChartText build_chart_text(Store& s, int32_t export_house) { return ChartWriter(s, export_house).send_bunnke(); }

std::optional<std::string> write_chart_file(Store& s, int32_t export_house, const std::filesystem::path& file) {
  const ChartText text = build_chart_text(s, export_house);
  if (text.status == ChartText::Status::no_such_house) {
    return "house " + std::to_string(export_house) + " is not in the sample (houses 1 … " +
           std::to_string(s.HouseCount) + ")";
  }
  std::filesystem::path tmp = file;
  tmp += ".tmp-" + std::to_string(::getpid());
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return "cannot write " + tmp.string() + ": " + std::strerror(errno);
  const bool written = std::fwrite(text.document.data(), 1, text.document.size(), f) == text.document.size();
  if (std::fclose(f) != 0 || !written) {
    std::remove(tmp.c_str());
    return "cannot write " + tmp.string();
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    std::remove(tmp.c_str());
    return "cannot write " + file.string() + ": " + ec.message();
  }
  return std::nullopt;
}

}  // namespace duz
