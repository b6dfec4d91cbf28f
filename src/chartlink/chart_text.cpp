// What the house chart text holds, record by record and line by line. How the house blocks of a
// long line are written in parts at once is chart_parts.cpp's.
#include "chartlink/chart_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "chartlink/chart_parts.h"
#include "generation/branches.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/era.h"
#include "population/house_index.h"
#include "population/store.h"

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

// The document's rules. The house blocks of the line are written by LineParts (chart_parts.h),
// which calls back for each block.
class ChartWriter final : public HouseBlockWriter {
 public:
  ChartWriter(Store& s, int32_t export_house) : s_(s), w_(words()), branches_(s), ExportHouse(export_house) {}

  ChartText send_bunnke();

 private:
  TDateRec& house(int32_t h) { return s_.Houses[static_cast<std::size_t>(h)]; }
  const TDateRec& house(int32_t h) const { return s_.Houses[static_cast<std::size_t>(h)]; }
  const TDateRec2& person(int32_t p) const { return s_.Persons[p]; }

  // The shortest general form, 15 significant digits, always with a full stop. The position
  // only ever moves in halves, which are written without the general conversion.
  static void position(TextOut& out, double pos) {
    const double twice = pos * 2;
    if (pos >= 0 && pos < 1e14 && twice == static_cast<double>(static_cast<int64_t>(twice))) {
      const auto halves = static_cast<int64_t>(twice);
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, halves / 2);
      out.put(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
      if (halves % 2 != 0) out.put(".5");
      out.crlf();
      return;
    }
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, pos, std::chars_format::general, 15);
    out.line(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
  }

  bool listed(const TDateRec2& p) const {
    const std::string_view r = p.remark.view();
    return r != w_.heir && r != w_.branch && r != w_.independent && p.name.view() != w_.repeat;
  }

  // The first person of the first generation block of house x; 0 when the house has none.
  int32_t first_member(int32_t x) const override {
    const std::vector<int32_t>& starts = house(x).block_starts;
    if (starts.empty() || starts.front() < 1 || starts.front() > s_.person_capacity()) return 0;
    return starts.front();
  }
  // The full-width form of a surname and a given name together, as one text.
  static void full_name(TextOut& out, std::string_view surname, std::string_view name) {
    char buf[64];
    const std::size_t a = std::min(surname.size(), std::size_t{32});
    const std::size_t b = std::min(name.size(), std::size_t{32});
    std::memcpy(buf, surname.data(), a);
    std::memcpy(buf + a, name.data(), b);
    out.put_zenkaku(std::string_view(buf, a + b));
  }
  void house_label(TextOut& out, int32_t x) const {
    const TDateRec& h = house(x);
    full_name(out, h.surname.view(), person(h.name_holder).name.view());
    out.put(w_.house);
    out.crlf();
  }
  void first_member_name(TextOut& out, int32_t x) const {
    full_name(out, house(x).surname.view(), person(first_member(x)).name.view());
    out.put(w_.family);
    out.crlf();
  }
  static void full_width_line(TextOut& out, std::string_view text) {
    out.put_zenkaku(text);
    out.crlf();
  }

  int64_t block_records(int32_t h) const;
  void write_memo(TextOut& out, int32_t level, int32_t h, int64_t start_halves, LinkedTexts& linked) const override;
  void link_entry(TextOut& out, int32_t level, int32_t h, int32_t p, bool natal, double pos,
                  LinkedTexts::Texts n) const;
  void linked_houses(int32_t h, std::vector<int32_t>& into) const override;
  void linked_label(TextOut& out, int32_t x) const override { house_label(out, x); }
  void linked_category(TextOut& out, int32_t x) const override;
  void linked_contact(TextOut& out, int32_t x) const override;
  void write_kojinn(TextOut& out, int32_t q) const;
  void section(bool natal);
  void section_record(std::string_view code, int32_t p, std::string_view marker, std::string_view suffix, int32_t x);

  Store& s_;
  const Words& w_;
  const BranchIndex branches_;
  std::optional<MemberIndex> members_;
  // The root, then the houses below it as the walk meets them, with the depth each is written at.
  std::vector<int32_t> line_order_;
  std::vector<int32_t> levels_;
  TextOut out_;

  int32_t ExportHouse;
  int32_t MaxDepth = 0;
  int32_t HouseRecordCount = 0;
  int32_t PersonRecordCount = 0;
};

ChartText ChartWriter::send_bunnke() {
  ChartText result;
  if (ExportHouse < 1 || ExportHouse > s_.HouseCount) return result;
  for (int32_t h = 1; h <= s_.HouseCount; ++h) house(h).chart_mark = 0;

  out_.line("data");
  out_.number_line(ExportHouse);
  int32_t root = ExportHouse;
  // Main houses always have lower indexes; the bound only keeps bad links from looping.
  for (int32_t steps = 0; house(root).main_house > 0 && house(root).main_house <= s_.HouseCount &&
                          steps < s_.HouseCount;
       ++steps) {
    root = house(root).main_house;
  }
  // The walk: the depth and the mark of every branch house below the root, in the order their
  // blocks are written.
  MaxDepth = 0;
  house(root).branch_depth = 0;
  line_order_.push_back(root);
  levels_.push_back(0);
  walk_branches(branches_, root, [&](int32_t i, int32_t above) {
    TDateRec& b = house(i);
    b.branch_depth = house(above).branch_depth + 1;
    b.chart_mark = 1;
    if (b.branch_depth > MaxDepth) MaxDepth = b.branch_depth;
    line_order_.push_back(i);
    levels_.push_back(b.branch_depth);
  });
  // Only the houses of the line and the selected house need their members.
  std::vector<std::uint8_t> wanted(static_cast<std::size_t>(s_.HouseCount) + 1, 0);
  for (int32_t h : line_order_) wanted[static_cast<std::size_t>(h)] = 1;
  wanted[static_cast<std::size_t>(ExportHouse)] = 1;
  members_.emplace(s_, wanted);

  // ChartPos × 2 at the house record of every house of the line: the records after a house record
  // move ChartPos by a half each, and each branch house starts one further on. Knowing them
  // ahead, the parts of the line write their blocks at once.
  const LineParts parts(s_, *members_, line_order_);
  std::vector<int64_t> starts(line_order_.size(), 0);
  parts.each_house([&](std::size_t k) { starts[k] = block_records(line_order_[k]); });
  int64_t person_records = 0;
  int64_t at = 0;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const int64_t records = starts[k];
    person_records += records;
    starts[k] = k == 0 ? 0 : at + 2;
    at = starts[k] + records;
  }
  parts.write(*this, levels_, starts, out_);
  HouseRecordCount = static_cast<int32_t>(line_order_.size());
  PersonRecordCount = static_cast<int32_t>(person_records);
  if (house(root).branch_count == -1) make_bunnke_suu(s_, root);
  out_.line("endofdata");

  section(true);
  out_.line("endofjikka");
  section(false);
  out_.line("endoftotugi");

  std::vector<int32_t> lives;
  for (int32_t p : members_->members(ExportHouse)) {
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
    out_.line("29");
    full_width_line(out_, q.name.view());
    out_.number_line(year_of(q.birth));
    out_.number_line(year_of(q.death));
    out_.number_line(q.house);
    out_.number_line(p);
  }
  out_.line("endofsibou");

  int64_t count_all = int64_t{HouseRecordCount} + PersonRecordCount + 1;
  // The marked houses are exactly the houses below the root that the walk wrote.
  for (std::size_t k = 1; k < line_order_.size(); ++k) {
    const int32_t h = line_order_[k];
    if (house(h).chart_mark != 1) continue;
    count_all += 2;
    const std::span<const int32_t> below = branches_.branches(h);
    if (!below.empty() && below.back() > h) count_all += 1;
  }
  HouseRecordCount = static_cast<int32_t>(count_all);

  result.status = count_all < kChartElementLimit ? ChartText::Status::ready : ChartText::Status::too_large;
  result.document = out_.take();
  result.element_count = HouseRecordCount;
  result.max_depth = MaxDepth;
  return result;
}

// The records of house h's block after its house record: the head record, a record per listed
// member, and the natal and went-to entries. Each moves ChartPos by a half and is a person record.
int64_t ChartWriter::block_records(int32_t h) const {
  int64_t records = 1;
  for (int32_t p : members_->members(h)) {
    const TDateRec2& q = person(p);
    records += int64_t{listed(q)} + int64_t{q.natal_house > 0} + int64_t{q.went_to > 0};
  }
  return records;
}

void ChartWriter::write_memo(TextOut& out, int32_t level, int32_t h, int64_t start_halves, LinkedTexts& linked) const {
  double pos = static_cast<double>(start_halves) / 2;
  const int32_t main = house(h).main_house;
  out.line("23");
  out.number_line(h);
  out.number_line(main);
  first_member_name(out, h);
  position(out, pos);
  out.number_line(level);
  out.line(w_.placeholder);
  out.line(w_.heisei);
  for (int i = 0; i < 4; ++i) out.line("0");
  out.line(w_.placeholder);
  house_label(out, h);
  out.line("-1");
  pos += 0.5;

  out.line("25");
  out.number_line(h);
  out.number_line(main);
  full_width_line(out, person(first_member(h)).remark.view());
  position(out, pos);
  out.number_line(level);
  write_kojinn(out, house(h).name_holder);

  const std::span<const int32_t> in_house = members_->members(h);
  for (int32_t p : in_house) {
    if (!listed(person(p))) continue;
    pos += 0.5;
    out.line("24");
    out.number_line(h);
    out.number_line(main);
    full_width_line(out, person(p).name.view());
    position(out, pos);
    out.number_line(level);
    write_kojinn(out, p);
  }
  for (int32_t p : in_house) {
    if (person(p).natal_house <= 0) continue;
    pos += 0.5;
    link_entry(out, level, h, p, true, pos, linked.next());
  }
  for (int32_t p : in_house) {
    if (person(p).went_to <= 0) continue;
    pos += 0.5;
    link_entry(out, level, h, p, false, pos, linked.next());
  }
}

// The natal or went-to entry of person p of house h; n holds the texts of the house the entry
// names (its natal_house or its went_to).
void ChartWriter::link_entry(TextOut& out, int32_t level, int32_t h, int32_t p, bool natal, double pos,
                             LinkedTexts::Texts n) const {
  const TDateRec2& q = person(p);
  out.line("24");
  out.number_line(h);
  out.number_line(house(h).main_house);
  out.put(n.label);
  position(out, pos);
  out.number_line(level);
  if (natal) {
    out.put(q.relation.view());
  } else if (q.natal_person != 0) {
    out.put(person(q.natal_person).relation.view());
  }
  out.put(q.name.view());
  out.line(natal ? w_.natal_of : w_.went_to_of);
  out.put(n.category);
  out.line("0");
  out.line(natal ? "-999" : "-888");
  out.line("0");
  out.put(n.contact);
  out.line("-1");
}

void ChartWriter::linked_houses(int32_t h, std::vector<int32_t>& into) const {
  for (int32_t p : members_->members(h)) {
    if (person(p).natal_house > 0) into.push_back(person(p).natal_house);
  }
  for (int32_t p : members_->members(h)) {
    if (person(p).went_to > 0) into.push_back(person(p).went_to);
  }
}

void ChartWriter::linked_category(TextOut& out, int32_t x) const {
  out.put(w_.category);
  out.put(house(x).category.view());
  out.crlf();
}

void ChartWriter::linked_contact(TextOut& out, int32_t x) const {
  out.line(house(x).phone.view());
  out.line(house(x).address2.view());
  first_member_name(out, x);
}

void ChartWriter::write_kojinn(TextOut& out, int32_t q) const {
  const TDateRec2& p = person(q);
  out.put(p.kaimyou.view());
  if (p.death > s_.Today) out.put(w_.alive);
  out.crlf();
  const Ymd d = decode_date(p.death);
  // A slot the era file left empty begins in year 0.
  const EraYear era = era_of_year(s_.dict, d.year);
  out.line(era.found ? era.name : w_.unknown);
  out.number_line(p.went_to > 0 ? -int64_t{era.year} : era.year);
  out.number_line(p.natal_house > 0 ? -int64_t{d.month} : d.month);
  out.number_line(d.day);
  out.number_line(p.death_age);
  out.line(p.relation.view());
  out.line(p.remark.view());
  out.number_line(q);
}

void ChartWriter::section_record(std::string_view code, int32_t p, std::string_view marker, std::string_view suffix,
                                 int32_t x) {
  const TDateRec2& q = person(p);
  const TDateRec& h = house(x);
  out_.line(code);
  out_.number_line(p);
  out_.put(marker);
  out_.put(q.relation.view());
  out_.put(q.name.view());
  out_.line(suffix);
  house_label(out_, x);
  out_.line(h.category.view());
  out_.line(h.phone.view());
  out_.line(h.address2.view());
  first_member_name(out_, x);
}

void ChartWriter::section(bool natal) {
  for (int32_t p : members_->members(ExportHouse)) {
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

}  // namespace

ChartText build_chart_text(Store& s, int32_t export_house) { return ChartWriter(s, export_house).send_bunnke(); }

}  // namespace duz
