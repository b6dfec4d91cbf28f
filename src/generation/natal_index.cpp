#include "generation/natal_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "generation/natal.h"
#include "platform/parallel.h"
#include "population/sample.h"

namespace duz {
namespace {

// Birth dates beyond this many days from 1899-12-30 (some 2.7 million years) share the outermost
// buckets; the comparisons themselves use the dates as they are.
constexpr double kDateSpan = 1e9;

// The sweep of the table goes in slices of at least this many records, one thread each.
constexpr std::size_t kSweepSlice = 65536;

}  // namespace

NatalIndex::NatalIndex(const Sample& sample, double bucket_days, std::vector<int32_t>* incoming, unsigned threads)
    : width_(bucket_days > 0 ? bucket_days : kDefaultBucketDays) {
  // Houses in use only: a person is never listed under a house the run has not counted.
  houses_.resize(static_cast<std::size_t>(std::clamp(sample.HouseCount, 0, sample.house_capacity())) + 1);
  for (std::size_t h = 0; h < houses_.size(); ++h)
    houses_[h] = {sample.Houses[h].surname, sample.Houses[h].name_holder};
  const int32_t last = std::min(sample.PersonCount - 1, sample.person_capacity());
  // Candidates, in ascending person order, with what the buckets need of them.
  struct Candidate {
    int32_t person;
    int32_t home_house;
    TDateTime birth;
    uint32_t sex;
  };
  // The sweep of the table, in ranges on several threads, each range's findings kept apart and
  // joined in order.
  struct Range {
    std::vector<Candidate> candidates;
    std::vector<int32_t> incoming;
    TDateTime lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
  };
  const auto persons = static_cast<std::size_t>(std::max(last, 0));
  std::vector<Range> ranges(slice_count(persons, kSweepSlice, threads != 0 ? threads : hardware_threads()));
  run_ranges(persons, ranges.size(), [&](std::size_t t, std::size_t begin, std::size_t end) {
    Range& r = ranges[t];
    // About one person in five is a candidate in a generated table: room for a quarter spares
    // the vector's growth (and its doubled peak) in most runs.
    r.candidates.reserve((end - begin) / 4);
    for (auto i = static_cast<int32_t>(begin) + 1; i <= static_cast<int32_t>(end); ++i) {
      const TDateRec2& p = sample.Persons[i];
      if (incoming && is_incoming(p)) r.incoming.push_back(i);
      // A birth that is not a number lies in no window.
      if (p.away != 1 || std::isnan(p.birth)) continue;
      r.candidates.push_back({i, p.home_house, p.birth, static_cast<uint8_t>(p.sex)});
      r.lo = std::min(r.lo, p.birth);
      r.hi = std::max(r.hi, p.birth);
    }
  });
  // The ranges in order are the candidates in ascending person order.
  std::size_t total = 0;
  TDateTime lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const Range& r : ranges) {
    if (incoming) incoming->insert(incoming->end(), r.incoming.begin(), r.incoming.end());
    total += r.candidates.size();
    lo = std::min(lo, r.lo);
    hi = std::max(hi, r.hi);
  }
  auto each_candidate = [&](const auto& f) {
    for (const Range& r : ranges)
      for (const Candidate& c : r.candidates) f(c);
  };
  if (total == 0) return;
  // Widen the buckets while they would far outnumber the candidates (dates spread over ages).
  const int64_t limit = std::max<int64_t>(int64_t{1} << 16, 4 * static_cast<int64_t>(total));
  while (key_of(hi) - key_of(lo) + 1 > limit) width_ *= 2;

  std::array<int64_t, 256> min_key, max_key;
  min_key.fill(std::numeric_limits<int64_t>::max());
  max_key.fill(std::numeric_limits<int64_t>::min());
  each_candidate([&](const Candidate& c) {
    const uint32_t s = c.sex;
    const int64_t k = key_of(c.birth);
    min_key[s] = std::min(min_key[s], k);
    max_key[s] = std::max(max_key[s], k);
  });
  for (std::size_t s = 0; s < sexes_.size(); ++s) {
    if (min_key[s] > max_key[s]) continue;
    sexes_[s].first_key = min_key[s];
    sexes_[s].buckets.assign(static_cast<std::size_t>(max_key[s] - min_key[s] + 1), Bucket{});
  }
  // Counting sort by bucket; person order is kept within each bucket.
  each_candidate([&](const Candidate& c) {
    SexIndex& x = sexes_[c.sex];
    ++x.buckets[static_cast<std::size_t>(key_of(c.birth) - x.first_key)].size;
  });
  for (SexIndex& x : sexes_) {
    uint32_t at = 0, fences = 0;
    for (Bucket& b : x.buckets) {
      b.begin = at;
      b.fences = fences;
      at += b.size;
      fences += (b.size + kFenceStride - 1) / kFenceStride;
      b.size = 0;
    }
    if (x.buckets.empty()) continue;
    x.person.assign(static_cast<std::size_t>(at) + 1, 0);
    x.entries = std::vector<Entry>(static_cast<std::size_t>(at) + 1);
    x.entries[at].next.store(at, std::memory_order_relaxed);
    x.fence.assign(fences, 0);
    x.live = std::vector<std::atomic<uint32_t>>(x.buckets.size());
  }
  each_candidate([&](const Candidate& p) {
    SexIndex& x = sexes_[p.sex];
    const auto bucket = static_cast<std::size_t>(key_of(p.birth) - x.first_key);
    Bucket& b = x.buckets[bucket];
    if (b.size == 0) b.low = p.person;
    b.high = p.person;
    if (b.size % kFenceStride == 0) x.fence[b.fences + b.size / kFenceStride] = p.person;
    const uint32_t slot = b.begin + b.size++;
    x.person[slot] = p.person;
    Entry& e = x.entries[slot];
    e.birth = p.birth;
    e.home_house = p.home_house;
    e.next.store(slot, std::memory_order_relaxed);
    x.live[bucket].fetch_add(1, std::memory_order_relaxed);
  });
}

uint32_t NatalIndex::first_at_or_after(const SexIndex& x, const Bucket& b, int32_t from) {
  if (b.size == 0 || from <= b.low) return b.begin;
  if (from > b.high) return b.begin + b.size;
  // Fences below from: the answer is in the group of the last of them, or starts the next group.
  const int32_t* f = x.fence.data() + b.fences;
  const uint32_t groups = (b.size + kFenceStride - 1) / kFenceStride;
  const auto g = static_cast<uint32_t>(std::lower_bound(f, f + groups, from) - f);  // ≥ 1 here
  const uint32_t first = b.begin + (g - 1) * kFenceStride + 1;
  const uint32_t end = b.begin + std::min(g * kFenceStride, b.size);
  uint32_t i = first;
  while (i < end && x.person[i] < from) ++i;
  return i;
}

int64_t NatalIndex::key_of(TDateTime t) const {
  return static_cast<int64_t>(std::floor(std::clamp(t, -kDateSpan, kDateSpan) / width_));
}

std::size_t NatalIndex::size() const {
  std::size_t n = 0;
  for (const SexIndex& x : sexes_)
    for (const auto& live : x.live) n += live.load(std::memory_order_relaxed);
  return n;
}

uint32_t NatalIndex::free_from(const SexIndex& x, uint32_t i) {
  Entry* e = x.entries.data();
  uint32_t r = i;
  for (uint32_t n; (n = e[r].next.load(std::memory_order_relaxed)) != r;) r = n;
  // Every entry of [i, r) was seen taken, so any link within that range may point to r.
  while (i != r) {
    const uint32_t n = e[i].next.load(std::memory_order_relaxed);
    if (n >= r) break;
    e[i].next.store(r, std::memory_order_relaxed);
    i = n;
  }
  return r;
}

NatalIndex::Hit NatalIndex::find(Sex sex, TDateTime lo, TDateTime hi, int32_t own_house, int32_t from) const {
  Hit hit;
  const auto s = static_cast<uint8_t>(sex);
  const SexIndex& x = sexes_[s];
  if (x.buckets.empty() || std::isnan(lo) || std::isnan(hi)) return hit;
  const int64_t top = x.first_key + static_cast<int64_t>(x.buckets.size()) - 1;
  const int64_t k_lo = std::max(key_of(lo), x.first_key);
  const int64_t k_hi = std::min(key_of(hi), top);
  auto fits = [&](uint32_t i) {
    const Entry& f = x.entries[i];
    return f.birth > lo && f.birth < hi && f.home_house != own_house;
  };

  int32_t best = std::numeric_limits<int32_t>::max();
  // The first free fitting entry of slots [i, end) whose person lies below `below`.
  auto scan = [&](uint32_t bucket, uint32_t i, uint32_t end, int32_t below) {
    for (i = free_from(x, i); i < end && x.person[i] < below && x.person[i] < best; i = free_from(x, i + 1)) {
      if (fits(i)) {
        best = x.person[i];
        hit = Hit{best, x.entries[i].home_house, s, bucket, i};
        return;
      }
    }
  };
  // From `from` up to the end of the table: the smallest fitting index ≥ from over the window.
  for (int64_t k = k_lo; k <= k_hi; ++k) {
    const auto bucket = static_cast<uint32_t>(k - x.first_key);
    if (x.live[bucket].load(std::memory_order_relaxed) == 0) continue;
    const Bucket& b = x.buckets[bucket];
    scan(bucket, first_at_or_after(x, b, from), b.begin + b.size, std::numeric_limits<int32_t>::max());
  }
  if (hit.person != 0) return hit;
  // Then from index 1 up to from − 1.
  for (int64_t k = k_lo; k <= k_hi; ++k) {
    const auto bucket = static_cast<uint32_t>(k - x.first_key);
    if (x.live[bucket].load(std::memory_order_relaxed) == 0) continue;
    const Bucket& b = x.buckets[bucket];
    // A bucket that begins at from or later holds nothing below it.
    if (b.low >= from) continue;
    scan(bucket, b.begin, b.begin + b.size, from);
  }
  return hit;
}

void NatalIndex::consume(const Hit& hit) {
  if (hit.person == 0) return;
  SexIndex& x = sexes_[hit.sex];
  // Only the consuming thread writes the count: a plain store, no locked instruction.
  std::atomic<uint32_t>& live = x.live[hit.bucket];
  live.store(live.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
  x.entries[hit.slot].next.store(hit.slot + 1, std::memory_order_relaxed);
}

NatalIndex::Hit NatalIndex::entry_of(int32_t person, Sex sex, TDateTime birth) const {
  const auto s = static_cast<uint8_t>(sex);
  const SexIndex& x = sexes_[s];
  if (x.buckets.empty() || std::isnan(birth)) return {};
  const int64_t k = key_of(birth) - x.first_key;
  if (k < 0 || k >= static_cast<int64_t>(x.buckets.size())) return {};
  const Bucket& b = x.buckets[static_cast<std::size_t>(k)];
  const uint32_t slot = first_at_or_after(x, b, person);
  if (slot >= b.begin + b.size || x.person[slot] != person) return {};
  return Hit{person, x.entries[slot].home_house, s, static_cast<uint32_t>(k), slot};
}

bool NatalIndex::taken(const Hit& hit) const {
  return hit.person != 0 && sexes_[hit.sex].entries[hit.slot].next.load(std::memory_order_relaxed) != hit.slot;
}

}  // namespace duz
