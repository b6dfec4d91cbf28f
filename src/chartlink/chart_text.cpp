#include "chartlink/chart_text.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <optional>
#include <utility>
#include <vector>

#include "generation/branches.h"
#include "population/csv.h"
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

// The document's buffer: a string reserved ahead (reserved pages that are never written cost
// nothing), with the full-width conversion's common case, a name that is all double-byte
// already, copied as it stands.
class TextOut {
 public:
  void put(std::string_view s) { buf_.append(s); }
  void crlf() { buf_.append("\r\n", 2); }
  void line(std::string_view s) {
    buf_.append(s);
    buf_.append("\r\n", 2);
  }
  void number_line(int64_t v) {
    char tmp[24];
    char* end = std::to_chars(tmp, tmp + 22, v).ptr;
    end[0] = '\r';
    end[1] = '\n';
    buf_.append(tmp, static_cast<std::size_t>(end + 2 - tmp));
  }
  void put_zenkaku(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && is_double_byte_lead(static_cast<unsigned char>(s[i]))) i += 2;
    if (i >= s.size()) return put(s);
    append_zenkaku(buf_, s);
  }
  // A large document is written into fresh memory page by page: huge pages make that a few
  // dozen faults instead of thousands.
  void reserve(std::size_t n) {
    buf_.reserve(n);
    constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
    const auto first = (reinterpret_cast<std::uintptr_t>(buf_.data()) + kHuge - 1) & ~(kHuge - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(buf_.data()) + buf_.capacity()) & ~(kHuge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
  std::size_t size() const { return buf_.size(); }
  std::string_view view() const { return buf_; }
  std::string take() { return std::move(buf_); }

 private:
  static bool is_double_byte_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
  std::string buf_;
};

class ChartWriter {
 public:
  ChartWriter(Store& s, int32_t export_house) : s_(s), w_(words()), branches_(s), ExportHouse(export_house) {}

  ChartText send_bunnke();

 private:
  TDateRec& house(int32_t h) { return s_.Houses[static_cast<std::size_t>(h)]; }
  const TDateRec2& person(int32_t p) const { return s_.Persons[p]; }

  void end_line() { out_.crlf(); }
  void line(std::string_view text) { out_.line(text); }
  void number(int64_t v) { out_.number_line(v); }
  // The shortest general form, 15 significant digits, always with a full stop. The position
  // only ever moves in halves, which are written without the general conversion.
  void position() {
    const double twice = ChartPos * 2;
    if (ChartPos >= 0 && ChartPos < 1e14 && twice == static_cast<double>(static_cast<int64_t>(twice))) {
      const auto halves = static_cast<int64_t>(twice);
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, halves / 2);
      out_.put(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
      if (halves % 2 != 0) out_.put(".5");
      end_line();
      return;
    }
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
  // The full-width form of a surname and a given name together, as one text.
  static void full_name(TextOut& out, std::string_view surname, std::string_view name) {
    char buf[64];
    const std::size_t a = std::min(surname.size(), std::size_t{32});
    const std::size_t b = std::min(name.size(), std::size_t{32});
    std::memcpy(buf, surname.data(), a);
    std::memcpy(buf + a, name.data(), b);
    out.put_zenkaku(std::string_view(buf, a + b));
  }
  void house_label(TextOut& out, int32_t x) {
    const TDateRec& h = house(x);
    full_name(out, h.surname.view(), person(h.name_holder).name.view());
    out.put(w_.house);
    out.crlf();
  }
  void first_member_name(TextOut& out, int32_t x) {
    full_name(out, house(x).surname.view(), person(first_member(x)).name.view());
    out.put(w_.family);
    out.crlf();
  }
  void house_label(int32_t x) { house_label(out_, x); }
  void first_member_name(int32_t x) { first_member_name(out_, x); }
  void full_width_line(std::string_view text) {
    out_.put_zenkaku(text);
    out_.crlf();
  }

  void write_memo(int32_t level, int32_t h);
  void bunnke_cy_saiki(int32_t parent);
  void write_kojinn(int32_t q);
  void prepare_links();
  void fetch_ahead(std::size_t k);
  void link_entry(int32_t level, int32_t h, int32_t p, bool natal);
  void section(bool natal);
  void section_record(std::string_view code, int32_t p, std::string_view marker, std::string_view suffix, int32_t x);

  Store& s_;
  const Words& w_;
  const BranchIndex branches_;
  std::optional<MemberIndex> members_;
  std::vector<int32_t> line_order_;  // the root, then the houses below it as the walk meets them
  std::size_t line_pos_ = 0;         // the house of line_order_ that write_memo writes next
  TextOut out_;
  // The texts of the linked houses in the natal and went-to entries, in the order they are
  // written: per entry its label line, its category line and its last three lines.
  TextOut links_;
  std::vector<std::size_t> link_marks_;
  std::size_t next_link_ = 0;

  int32_t ExportHouse;
  double ChartPos = 0;
  int32_t MaxDepth = 0;
  int32_t HouseRecordCount = 0;
  int32_t PersonRecordCount = 0;
};

void ChartWriter::write_kojinn(int32_t q) {
  const TDateRec2& p = person(q);
  out_.put(p.kaimyou.view());
  if (p.death > s_.Today) out_.put(w_.alive);
  end_line();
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

void ChartWriter::prepare_links() {
  std::vector<int32_t> targets;
  for (int32_t h : line_order_) {
    for (int32_t p : members_->members(h)) {
      if (person(p).natal_house > 0) targets.push_back(person(p).natal_house);
    }
    for (int32_t p : members_->members(h)) {
      if (person(p).went_to > 0) targets.push_back(person(p).went_to);
    }
  }
  // The linked houses lie anywhere in the tables, and each text reads a chain of three records
  // (the house, its head, its first member): fetch the records of later entries early, stage by
  // stage, so that the chains of several entries are under way at once.
  const std::size_t n = targets.size();
  link_marks_.reserve(n * 3 + 1);
  links_.reserve(n * 160);
  for (std::size_t k = 0; k < n; ++k) {
    if (k + 16 < n) __builtin_prefetch(&house(targets[k + 16]));
    if (k + 8 < n) {
      const TDateRec& ahead = house(targets[k + 8]);
      __builtin_prefetch(&person(ahead.name_holder));
      if (!ahead.block_starts.empty()) __builtin_prefetch(ahead.block_starts.data());
    }
    if (k + 4 < n) __builtin_prefetch(&person(first_member(targets[k + 4])));
    const TDateRec& x = house(targets[k]);
    link_marks_.push_back(links_.size());
    house_label(links_, targets[k]);
    link_marks_.push_back(links_.size());
    links_.put(w_.category);
    links_.put(x.category.view());
    links_.crlf();
    link_marks_.push_back(links_.size());
    links_.put(x.phone.view());
    links_.crlf();
    links_.put(x.address2.view());
    links_.crlf();
    first_member_name(links_, targets[k]);
  }
  link_marks_.push_back(links_.size());
}

void ChartWriter::link_entry(int32_t level, int32_t h, int32_t p, bool natal) {
  const TDateRec2& q = person(p);
  const std::string_view texts = links_.view();
  const std::size_t* mark = &link_marks_[3 * next_link_++];
  line("24");
  number(h);
  number(house(h).main_house);
  out_.put(texts.substr(mark[0], mark[1] - mark[0]));
  position();
  number(level);
  if (natal) {
    out_.put(q.relation.view());
  } else if (q.natal_person != 0) {
    out_.put(person(q.natal_person).relation.view());
  }
  out_.put(q.name.view());
  line(natal ? w_.natal_of : w_.went_to_of);
  out_.put(texts.substr(mark[1], mark[2] - mark[1]));
  line("0");
  line(natal ? "-999" : "-888");
  line("0");
  out_.put(texts.substr(mark[2], mark[3] - mark[2]));
  line("-1");
}

// The records of a house a few places further along the line, fetched while this one is
// written: its members lie elsewhere in the person table.
void ChartWriter::fetch_ahead(std::size_t k) {
  if (k >= line_order_.size()) return;
  const int32_t h = line_order_[k];
  __builtin_prefetch(&person(house(h).name_holder));
  for (int32_t p : members_->members(h)) {
    const char* r = reinterpret_cast<const char*>(&person(p));
    for (std::size_t at = 0; at < sizeof(TDateRec2); at += 64) __builtin_prefetch(r + at);
  }
}

void ChartWriter::write_memo(int32_t level, int32_t h) {
  fetch_ahead(line_pos_ + 2);
  ++line_pos_;
  const int32_t main = house(h).main_house;
  line("23");
  number(h);
  number(main);
  first_member_name(h);
  position();
  number(level);
  line(w_.placeholder);
  line(w_.heisei);
  for (int i = 0; i < 4; ++i) line("0");
  line(w_.placeholder);
  house_label(h);
  line("-1");
  ++HouseRecordCount;
  ChartPos += 0.5;

  line("25");
  number(h);
  number(main);
  full_width_line(person(first_member(h)).remark.view());
  position();
  number(level);
  write_kojinn(house(h).name_holder);
  ++PersonRecordCount;

  const std::span<const int32_t> in_house = members_->members(h);
  for (int32_t p : in_house) {
    if (!listed(person(p))) continue;
    ChartPos += 0.5;
    line("24");
    number(h);
    number(main);
    full_width_line(person(p).name.view());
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
  out_.put(marker);
  out_.put(q.relation.view());
  out_.put(q.name.view());
  line(suffix);
  house_label(x);
  line(h.category.view());
  line(h.phone.view());
  line(h.address2.view());
  first_member_name(x);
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
  // Only the houses of the line and the selected house need their members.
  std::vector<std::uint8_t> wanted(static_cast<std::size_t>(s_.HouseCount) + 1, 0);
  line_order_.push_back(root);
  walk_branches(branches_, root, [&](int32_t i, int32_t) { line_order_.push_back(i); });
  for (int32_t h : line_order_) wanted[static_cast<std::size_t>(h)] = 1;
  wanted[static_cast<std::size_t>(ExportHouse)] = 1;
  members_.emplace(s_, wanted);
  prepare_links();
  // About a hundred bytes per element.
  out_.reserve((line_order_.size() * 2 + members_->size() * 3 / 2) * 128);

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
    line("29");
    full_width_line(q.name.view());
    number(year_of(q.birth));
    number(year_of(q.death));
    number(q.house);
    number(p);
  }
  line("endofsibou");

  int64_t count = int64_t{HouseRecordCount} + PersonRecordCount + 1;
  // The marked houses are exactly the houses below the root that the walk wrote.
  for (std::size_t k = 1; k < line_order_.size(); ++k) {
    const int32_t h = line_order_[k];
    if (house(h).chart_mark != 1) continue;
    count += 2;
    const std::span<const int32_t> below = branches_.branches(h);
    if (!below.empty() && below.back() > h) count += 1;
  }
  HouseRecordCount = static_cast<int32_t>(count);

  result.status = count < kChartElementLimit ? ChartText::Status::ready : ChartText::Status::too_large;
  result.document = out_.take();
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
  const WriteResult written = write_whole_file(file, text.document);
  if (!written.ok) return written.message;
  return std::nullopt;
}

}  // namespace duz
