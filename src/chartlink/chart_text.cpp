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
#include "platform/parallel.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "platform/zenkaku.h"
#include "population/era.h"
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

// A run of consecutive houses of the line, written by one thread into buffers of its own: the
// house blocks, and ahead of them the texts of the linked houses its natal and went-to entries
// name (per entry its label line, its category line and its last three lines).
struct Part {
  std::size_t first = 0;  // houses line_order_[first … last)
  std::size_t last = 0;
  TextOut out;
  TextOut links;
  std::vector<std::size_t> link_marks;
  std::size_t next_link = 0;
  int64_t person_records = 0;  // head, member and linked-house entries of the part's houses
};

class ChartWriter {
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
  int32_t first_member(int32_t x) const {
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

  void count_part(Part& part);
  void write_part(Part& part) const;
  void write_memo(Part& part, std::size_t k) const;
  void write_kojinn(TextOut& out, int32_t q) const;
  void prepare_links(Part& part) const;
  void fetch_ahead(std::size_t k, const Part& part) const;
  void link_entry(Part& part, int32_t level, int32_t h, int32_t p, bool natal, double pos) const;
  void section(bool natal);
  void section_record(std::string_view code, int32_t p, std::string_view marker, std::string_view suffix, int32_t x);

  Store& s_;
  const Words& w_;
  const BranchIndex branches_;
  std::optional<MemberIndex> members_;
  // The root, then the houses below it as the walk meets them, with the depth each is written at
  // and ChartPos × 2 at its house record.
  std::vector<int32_t> line_order_;
  std::vector<int32_t> levels_;
  std::vector<int64_t> halves_;
  TextOut out_;

  int32_t ExportHouse;
  int32_t MaxDepth = 0;
  int32_t HouseRecordCount = 0;
  int32_t PersonRecordCount = 0;
};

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

// How far each house of the part moves ChartPos: its house record and every record after it
// move it by a half, and each branch house starts one further on.
void ChartWriter::count_part(Part& part) {
  for (std::size_t k = part.first; k < part.last; ++k) {
    int64_t records = 1;
    for (int32_t p : members_->members(line_order_[k])) {
      const TDateRec2& q = person(p);
      records += int64_t{listed(q)} + int64_t{q.natal_house > 0} + int64_t{q.went_to > 0};
    }
    halves_[k] = records;
    part.person_records += records;
  }
}

void ChartWriter::prepare_links(Part& part) const {
  std::vector<int32_t> targets;
  for (std::size_t k = part.first; k < part.last; ++k) {
    const int32_t h = line_order_[k];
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
  part.link_marks.reserve(n * 3 + 1);
  part.links.reserve(n * 160);
  for (std::size_t k = 0; k < n; ++k) {
    if (k + 16 < n) __builtin_prefetch(&house(targets[k + 16]));
    if (k + 8 < n) {
      const TDateRec& ahead = house(targets[k + 8]);
      __builtin_prefetch(&person(ahead.name_holder));
      if (!ahead.block_starts.empty()) __builtin_prefetch(ahead.block_starts.data());
    }
    if (k + 4 < n) __builtin_prefetch(&person(first_member(targets[k + 4])));
    const TDateRec& x = house(targets[k]);
    TextOut& links = part.links;
    part.link_marks.push_back(links.size());
    house_label(links, targets[k]);
    part.link_marks.push_back(links.size());
    links.put(w_.category);
    links.put(x.category.view());
    links.crlf();
    part.link_marks.push_back(links.size());
    links.put(x.phone.view());
    links.crlf();
    links.put(x.address2.view());
    links.crlf();
    first_member_name(links, targets[k]);
  }
  part.link_marks.push_back(part.links.size());
}

void ChartWriter::link_entry(Part& part, int32_t level, int32_t h, int32_t p, bool natal, double pos) const {
  const TDateRec2& q = person(p);
  const std::string_view texts = part.links.view();
  const std::size_t* mark = &part.link_marks[3 * part.next_link++];
  TextOut& out = part.out;
  out.line("24");
  out.number_line(h);
  out.number_line(house(h).main_house);
  out.put(texts.substr(mark[0], mark[1] - mark[0]));
  position(out, pos);
  out.number_line(level);
  if (natal) {
    out.put(q.relation.view());
  } else if (q.natal_person != 0) {
    out.put(person(q.natal_person).relation.view());
  }
  out.put(q.name.view());
  out.line(natal ? w_.natal_of : w_.went_to_of);
  out.put(texts.substr(mark[1], mark[2] - mark[1]));
  out.line("0");
  out.line(natal ? "-999" : "-888");
  out.line("0");
  out.put(texts.substr(mark[2], mark[3] - mark[2]));
  out.line("-1");
}

// The records of a house a few places further along the part, fetched while this one is
// written: its members lie elsewhere in the person table.
void ChartWriter::fetch_ahead(std::size_t k, const Part& part) const {
  if (k >= part.last) return;
  const int32_t h = line_order_[k];
  __builtin_prefetch(&person(house(h).name_holder));
  for (int32_t p : members_->members(h)) {
    const char* r = reinterpret_cast<const char*>(&person(p));
    for (std::size_t at = 0; at < sizeof(TDateRec2); at += 64) __builtin_prefetch(r + at);
  }
}

// The house block of house line_order_[k].
void ChartWriter::write_memo(Part& part, std::size_t k) const {
  fetch_ahead(k + 2, part);
  const int32_t h = line_order_[k];
  const int32_t level = levels_[k];
  TextOut& out = part.out;
  double pos = static_cast<double>(halves_[k]) / 2;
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
    link_entry(part, level, h, p, true, pos);
  }
  for (int32_t p : in_house) {
    if (person(p).went_to <= 0) continue;
    pos += 0.5;
    link_entry(part, level, h, p, false, pos);
  }
}

void ChartWriter::write_part(Part& part) const {
  prepare_links(part);
  // About a hundred bytes per element.
  std::size_t members = 0;
  for (std::size_t k = part.first; k < part.last; ++k) members += members_->members(line_order_[k]).size();
  part.out.reserve(((part.last - part.first) * 2 + members * 3 / 2) * 128);
  for (std::size_t k = part.first; k < part.last; ++k) write_memo(part, k);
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

  // The house blocks are written in parts of about equal numbers of members, one thread each:
  // first each part counts how far its houses move ChartPos, then, with every house's starting
  // position known, each writes its blocks.
  constexpr std::size_t kMostParts = 4;
  constexpr std::size_t kMembersPerPart = 128;
  std::size_t members = 0;
  for (int32_t h : line_order_) members += members_->members(h).size();
  const std::size_t count = std::clamp<std::size_t>(members / kMembersPerPart, 1, kMostParts);
  std::vector<Part> parts(count);
  {
    std::size_t k = 0, seen = 0;
    for (std::size_t i = 0; i < count; ++i) {
      parts[i].first = k;
      const std::size_t upto = members * (i + 1) / count;
      while (k < line_order_.size() && (seen < upto || i + 1 == count)) {
        seen += members_->members(line_order_[k++]).size();
      }
      parts[i].last = k;
    }
  }
  halves_.assign(line_order_.size(), 0);
  run_slices(parts.size(), [&](std::size_t i) { count_part(parts[i]); });
  // halves_[k] held the halves house k moves ChartPos by; now ChartPos × 2 at its house record.
  int64_t at = 0;
  for (std::size_t k = 0; k < halves_.size(); ++k) {
    const int64_t step = halves_[k];
    halves_[k] = k == 0 ? 0 : at + 2;
    at = halves_[k] + step;
  }
  run_slices(parts.size(), [&](std::size_t i) { write_part(parts[i]); });

  HouseRecordCount = static_cast<int32_t>(line_order_.size());
  PersonRecordCount = 0;
  std::size_t bytes = out_.size();
  for (const Part& part : parts) {
    PersonRecordCount += static_cast<int32_t>(part.person_records);
    bytes += part.out.size();
  }
  out_.reserve(bytes + 64 * 1024);
  for (Part& part : parts) {
    out_.put(part.out.view());
    part = Part();
  }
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

}  // namespace

ChartText build_chart_text(Store& s, int32_t export_house) { return ChartWriter(s, export_house).send_bunnke(); }

}  // namespace duz
