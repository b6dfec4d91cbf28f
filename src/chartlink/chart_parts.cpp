#include "chartlink/chart_parts.h"

#include <sys/mman.h>

#include <cstdint>

#include "population/sample.h"

namespace duz {

void TextOut::reserve(std::size_t n) {
  buf_.reserve(n);
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
  const auto first = (reinterpret_cast<std::uintptr_t>(buf_.data()) + kHuge - 1) & ~(kHuge - 1);
  const auto last = (reinterpret_cast<std::uintptr_t>(buf_.data()) + buf_.capacity()) & ~(kHuge - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// One part of the line, written by one thread: its house blocks, and ahead of them the texts of
// the linked houses its entries name.
struct alignas(kOwnCacheLine) LineParts::Part {
  std::size_t first = 0;  // houses line_[first … last)
  std::size_t last = 0;
  TextOut out;
  LinkedTexts links;
};

LineParts::LineParts(const Sample& s, const MemberIndex& members, std::span<const int32_t> line)
    : s_(s), members_(members), line_(line) {
  constexpr std::size_t kMembersPerPart = 128;
  const auto weight = [&](std::size_t k) { return members_.members(line_[k]).size(); };
  std::size_t all = 0;
  for (std::size_t k = 0; k < line_.size(); ++k) all += weight(k);
  bounds_ = weighted_bounds(line_.size(), slice_count(all, kMembersPerPart, hardware_threads()), weight);
}

void LineParts::write(const HouseBlockWriter& rules, std::span<const int32_t> levels, std::span<const int64_t> starts,
                      TextOut& out) const {
  std::vector<Part> parts(bounds_.size() - 1);
  run_ranges(bounds_, [&](std::size_t i, std::size_t first, std::size_t last) {
    parts[i].first = first;
    parts[i].last = last;
    write_part(rules, parts[i], levels, starts);
  });
  std::size_t bytes = out.size();
  for (const Part& part : parts) bytes += part.out.size();
  out.reserve(bytes + 64 * 1024);
  for (Part& part : parts) {
    out.put(part.out.view());
    part = Part();
  }
}

void LineParts::write_part(const HouseBlockWriter& rules, Part& part, std::span<const int32_t> levels,
                           std::span<const int64_t> starts) const {
  prepare_links(rules, part);
  // About a hundred bytes per element.
  std::size_t members = 0;
  for (std::size_t k = part.first; k < part.last; ++k) members += members_.members(line_[k]).size();
  part.out.reserve(((part.last - part.first) * 2 + members * 3 / 2) * 128);
  for (std::size_t k = part.first; k < part.last; ++k) {
    fetch_ahead(k + 2, part);
    rules.write_memo(part.out, levels[k], line_[k], starts[k], part.links);
  }
}

void LineParts::prepare_links(const HouseBlockWriter& rules, Part& part) const {
  std::vector<int32_t> targets;
  for (std::size_t k = part.first; k < part.last; ++k) rules.linked_houses(line_[k], targets);
  // The linked houses lie anywhere in the tables, and their texts read a chain of three records
  // (the house, its head, its first member): fetch the records of later entries early, stage by
  // stage, so that the chains of several entries are under way at once.
  const auto house = [&](int32_t h) -> const TDateRec& { return s_.Houses[static_cast<std::size_t>(h)]; };
  const std::size_t n = targets.size();
  LinkedTexts& links = part.links;
  links.marks_.reserve(n * 3 + 1);
  links.text_.reserve(n * 160);
  for (std::size_t k = 0; k < n; ++k) {
    if (k + 16 < n) __builtin_prefetch(&house(targets[k + 16]));
    if (k + 8 < n) {
      const TDateRec& ahead = house(targets[k + 8]);
      __builtin_prefetch(&s_.Persons[ahead.name_holder]);
      if (!ahead.block_starts.empty()) __builtin_prefetch(ahead.block_starts.data());
    }
    if (k + 4 < n) __builtin_prefetch(&s_.Persons[rules.first_member(targets[k + 4])]);
    links.marks_.push_back(links.text_.size());
    rules.linked_label(links.text_, targets[k]);
    links.marks_.push_back(links.text_.size());
    rules.linked_category(links.text_, targets[k]);
    links.marks_.push_back(links.text_.size());
    rules.linked_contact(links.text_, targets[k]);
  }
  links.marks_.push_back(links.text_.size());
}

// The records of house line_[k], a few places further along the part, fetched while an earlier
// one is written: its members lie elsewhere in the person table.
void LineParts::fetch_ahead(std::size_t k, const Part& part) const {
  if (k >= part.last) return;
  const int32_t h = line_[k];
  __builtin_prefetch(&s_.Persons[s_.Houses[static_cast<std::size_t>(h)].name_holder]);
  for (int32_t p : members_.members(h)) {
    const char* r = reinterpret_cast<const char*>(&s_.Persons[p]);
    for (std::size_t at = 0; at < sizeof(TDateRec2); at += 64) __builtin_prefetch(r + at);
  }
}

}  // namespace duz
