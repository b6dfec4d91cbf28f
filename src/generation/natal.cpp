#include "generation/natal.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstring>
#include <limits>
#include <thread>

#include "generation/host.h"
#include "generation/texts.h"

namespace duz {
namespace {

const std::string kHouseNo = sj("家の");
const std::string kCameAsBride = sj("で嫁に来た");
const std::string kCameAsSon = sj("で養子に入る");
const std::string kBecameWife = sj("となる");
const std::string kBecameHusband = sj("になる");

// Birth dates beyond this many days from 1899-12-30 (some 2.7 million years) share the outermost
// buckets; the comparisons themselves use the dates as they are.
constexpr double kDateSpan = 1e9;

bool is_lead_byte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Position of the first character "の" in a Shift-JIS text, walking character by character so that
// the trail byte of one character and the next byte are never taken for it.
std::size_t find_no(std::string_view s) {
  const auto b0 = static_cast<char>(words::kNo[0]), b1 = static_cast<char>(words::kNo[1]);
  for (std::size_t i = 0; i + 1 < s.size();) {
    if (s[i] == b0 && s[i + 1] == b1) return i;
    i += is_lead_byte(static_cast<unsigned char>(s[i])) ? 2 : 1;
  }
  return std::string_view::npos;
}

// A text that names the person by the old given name before its first "の" takes the new one:
// new + "_" + the rest from "の" on + "_" (a child's 太郎の長男 becomes 一郎_の長男_), cut to the field.
template <std::size_t N>
void rename_in(SjisText<N>& text, std::string_view old_name, std::string_view new_name) {
  const std::string_view s = text.view();
  if (s.size() <= old_name.size() || (!old_name.empty() && s[0] != old_name[0])) return;
  if (s.compare(0, old_name.size(), old_name) != 0 || find_no(s) != old_name.size()) return;
  TextBuilder t;
  t << new_name << "_" << s.substr(old_name.size()) << "_";
  text = t.view();
}

// house(x): "(" + x + ")" + the surname of house x + the given name of its name holder.
void add_house_text(TextBuilder& t, const Store& store, int32_t x, std::string_view surname, int32_t holder) {
  t << "(" << x << ")" << surname;
  if (holder >= 0 && holder <= store.person_capacity()) t << store.Persons[holder].name.view();
}

void add_house_text(TextBuilder& t, const Store& store, const NatalIndex& index, int32_t x) {
  if (const NatalIndex::HouseName* h = index.house(x))
    add_house_text(t, store, x, h->surname.view(), h->name_holder);
  else
    t << "(" << x << ")";
}

// Makes the incoming person q and the natal record c one person.
void link(Store& store, const NatalIndex& index, int32_t q, int32_t c, Sex sex) {
  TDateRec2& in = store.Persons[q];
  TDateRec2& natal = store.Persons[c];
  const SjisText<10> old_name = in.name;
  in.name = natal.name;
  in.natal_house = natal.home_house;
  in.natal_person = c;
  natal.went_to = in.home_house;
  natal.birth = in.birth;
  natal.death_age = in.death_age;
  natal.death = in.death;
  natal.kaimyou = in.kaimyou;
  natal.married = in.married;
  natal.marriage_age = in.marriage_age;

  // The texts read the name holders' names now, so a man who names his own house already carries
  // his new name in them.
  const bool man = sex == Sex::male;
  TextBuilder in_remark, natal_remark;
  add_house_text(in_remark, store, index, in.natal_house);
  in_remark << kHouseNo << natal.relation.view() << (man ? kCameAsSon : kCameAsBride);
  add_house_text(natal_remark, store, index, natal.went_to);
  natal_remark << kHouseNo << in.relation.view() << (man ? kBecameHusband : kBecameWife);
  in.remark = in_remark.view();
  natal.remark = natal_remark.view();

  // Texts of the following records that name the person by the old name (the children's
  // relations, chiefly) take the new one.
  const int32_t last = std::min({q + 22, store.PersonCount - 1, store.person_capacity()});
  for (int32_t j = q + 1; j <= last; ++j) {
    TDateRec2& p = store.Persons[j];
    rename_in(p.relation, old_name.view(), in.name.view());
    rename_in(p.remark, old_name.view(), in.name.view());
  }
  natal.away = 0;
}

// Both marks are 8 bytes in Shift-JIS; a compare of known size stays inline in the sweep of the
// whole table.
template <std::size_t N>
bool holds_mark(const SjisText<N>& text, const std::string& mark) {
  if (mark.size() != 8) return text.view() == mark;
  return text.len == 8 && std::memcmp(text.bytes, mark.data(), 8) == 0;
}

bool is_incoming(const TDateRec2& p) { return holds_mark(p.remark, words::kFromOtherHouse) || holds_mark(p.relation, words::kFounderWife); }

// Runs work(begin, end) over [0, n) split into `threads` ranges in order, on as many threads.
template <class Work>
void in_ranges(std::size_t n, unsigned threads, const Work& work) {
  threads = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(n / 65536, 1))));
  std::vector<std::jthread> others;
  for (unsigned t = 1; t < threads; ++t) others.emplace_back([&, t] { work(t, n * t / threads, n * (t + 1) / threads); });
  work(0u, std::size_t{0}, n / threads);
}

unsigned thread_count(unsigned threads) { return threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace

NatalIndex::NatalIndex(const Store& store, double bucket_days, std::vector<int32_t>* incoming, unsigned threads)
    : width_(bucket_days > 0 ? bucket_days : kDefaultBucketDays) {
  // Houses in use only: a person is never listed under a house the run has not counted.
  houses_.resize(static_cast<std::size_t>(std::clamp(store.HouseCount, 0, store.house_capacity())) + 1);
  for (std::size_t h = 0; h < houses_.size(); ++h) houses_[h] = {store.Houses[h].surname, store.Houses[h].name_holder};
  const int32_t last = std::min(store.PersonCount - 1, store.person_capacity());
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
  threads = thread_count(threads);
  std::vector<Range> ranges(threads);
  in_ranges(static_cast<std::size_t>(std::max(last, 0)), threads, [&](unsigned t, std::size_t begin, std::size_t end) {
    Range& r = ranges[t];
    // About one person in five is a candidate in a generated table: room for a quarter spares
    // the vector's growth (and its doubled peak) in most runs.
    r.candidates.reserve((end - begin) / 4);
    for (auto i = static_cast<int32_t>(begin) + 1; i <= static_cast<int32_t>(end); ++i) {
      const TDateRec2& p = store.Persons[i];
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

void make_jikka(Store& store, NatalIndex& index, int32_t Q, Sex sex, TDateTime birth) {
  const int32_t s = store.R(store.PersonCount - 1);
  if (Q < 1 || Q > store.person_capacity() || !std::isfinite(birth)) return;
  const TDateTime lo = months_later(birth, -6);
  const TDateTime hi = months_later(birth, 6);
  // The scan runs from s (from 1 when s is 0) to the end of the table, then from 1 to s − 1.
  const NatalIndex::Hit hit = index.find(sex, lo, hi, store.Persons[Q].home_house, std::max(s, 1));
  if (hit.person == 0) return;
  index.consume(hit);
  link(store, index, Q, hit.person, sex);
}

void make_jikka(Store& store, int32_t Q, Sex sex, TDateTime birth) {
  NatalIndex index(store);
  make_jikka(store, index, Q, sex, birth);
}

namespace {

// One call of make_jikka in the pass: its start as drawn, the person as it stood when the starts
// were drawn, and the candidate a lookup found for it.
struct Query {
  int32_t q = 0;
  int32_t from = 0;
  int32_t home_house = 0;
  Sex sex{};
  bool founder_wife = false;  // the relation is "初代の妻"
  bool named_founder = false;  // the given name is "初代"
  TDateTime birth = 0;
  NatalIndex::Hit self;  // the person's own entry, when it is a candidate too
  NatalIndex::Hit hit;
};

bool same_date(TDateTime a, TDateTime b) { return std::memcmp(&a, &b, sizeof a) == 0; }

NatalIndex::Hit look_up(const NatalIndex& index, const Query& k) {
  if (!std::isfinite(k.birth)) return {};
  return index.find(k.sex, months_later(k.birth, -6), months_later(k.birth, 6), k.home_house, k.from);
}

// Queries are looked up in blocks; a thread that runs out of blocks within this many of the last
// one linked waits, so that lookups see most of the earlier links and are rarely redone.
constexpr std::size_t kBlock = 256;
constexpr std::size_t kLeadBlocks = 4;
// Links ahead whose records are fetched while a link is made.
constexpr std::size_t kPrefetch = 8;

void prefetch_record(const TDateRec2& p) {
  const char* c = reinterpret_cast<const char*>(&p);
  for (std::size_t at = 0; at < sizeof(TDateRec2); at += 64) __builtin_prefetch(c + at, 1);
}

// The lookups of a pass, shared by the threads that make them.
class Lookups {
 public:
  Lookups(const NatalIndex& index, std::vector<Query>& queries)
      : index_(index), queries_(queries), blocks_((queries.size() + kBlock - 1) / kBlock), ready_(blocks_) {}

  std::size_t blocks() const { return blocks_; }

  // A helper thread: claims blocks in order while they are within the lead.
  void help() {
    for (;;) {
      const std::size_t done = linked_.load(std::memory_order_acquire);
      std::size_t b = claimed_.load(std::memory_order_relaxed);
      if (b >= blocks_ || stop_.load(std::memory_order_relaxed)) return;
      if (b >= done + kLeadBlocks) {
        linked_.wait(done, std::memory_order_acquire);
        continue;
      }
      if (claimed_.compare_exchange_weak(b, b + 1, std::memory_order_relaxed)) run(b);
    }
  }

  // The linking thread: block b's lookups, made here if no helper has taken them yet.
  void await(std::size_t b) {
    while (ready_[b].load(std::memory_order_acquire) == 0) {
      std::size_t c = claimed_.load(std::memory_order_relaxed);
      if (c < blocks_ && claimed_.compare_exchange_weak(c, c + 1, std::memory_order_relaxed)) {
        run(c);
      } else if (c >= blocks_ || c > b) {
        ready_[b].wait(0, std::memory_order_acquire);
      }
    }
  }

  // Block b is linked: helpers may go further ahead.
  void linked(std::size_t b) {
    linked_.store(b + 1, std::memory_order_release);
    linked_.notify_all();
  }

  // Helpers return as soon as they see it, waiting or not.
  void stop() {
    stop_.store(true, std::memory_order_relaxed);
    linked_.store(std::numeric_limits<std::size_t>::max() / 2, std::memory_order_release);
    linked_.notify_all();
  }

 private:
  void run(std::size_t b) {
    const std::size_t end = std::min(queries_.size(), (b + 1) * kBlock);
    for (std::size_t i = b * kBlock; i < end; ++i) queries_[i].hit = look_up(index_, queries_[i]);
    ready_[b].store(1, std::memory_order_release);
    ready_[b].notify_all();
  }

  const NatalIndex& index_;
  std::vector<Query>& queries_;
  const std::size_t blocks_;
  std::vector<std::atomic<uint8_t>> ready_;
  std::atomic<std::size_t> claimed_{0};
  std::atomic<std::size_t> linked_{0};
  std::atomic<bool> stop_{false};
};

}  // namespace

namespace {

// Queries drawn, looked up and linked at a time: the pass holds this many, not all of them.
constexpr std::size_t kWindow = std::size_t{1} << 16;

struct Link {
  int32_t q, c;
  int32_t q_home, c_home;
  Sex sex;
};

// Makes the links of a pass in the order decided, behind the thread that decides them: on a thread
// of its own, or (inline) on the deciding thread whenever links are published.
class Linker {
 public:
  Linker(Store& store, const NatalIndex& index, std::size_t capacity, bool own_thread)
      : store_(store), index_(index), links_(capacity) {
    if (own_thread) thread_ = std::jthread([this] { run(); });
  }
  ~Linker() {
    drain();
    published_.store(kEnd, std::memory_order_release);
    published_.notify_one();
  }
  Linker(const Linker&) = delete;
  Linker& operator=(const Linker&) = delete;

  void push(const Link& l) { links_[pushed_++] = l; }
  // The links pushed so far may be made.
  void publish() {
    if (!thread_.joinable()) {
      apply(applied_.load(std::memory_order_relaxed), pushed_);
      applied_.store(pushed_, std::memory_order_relaxed);
      return;
    }
    published_.store(pushed_, std::memory_order_release);
    published_.notify_one();
  }
  // Returns when every link pushed is made: the records are then the deciding thread's to read.
  void drain() {
    publish();
    for (std::size_t a; (a = applied_.load(std::memory_order_acquire)) != pushed_;) applied_.wait(a, std::memory_order_acquire);
  }

 private:
  static constexpr std::size_t kEnd = std::numeric_limits<std::size_t>::max();

  void run() {
    std::size_t done = 0;
    for (;;) {
      const std::size_t p = published_.load(std::memory_order_acquire);
      if (p == kEnd) return;
      if (p == done) {
        published_.wait(p, std::memory_order_acquire);
        continue;
      }
      apply(done, p);
      done = p;
      applied_.store(p, std::memory_order_release);
      applied_.notify_all();
    }
  }

  void apply(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      // The records a link reads at random, fetched ahead: the natal record and the two houses
      // first, the houses' name holders once their numbers have arrived; and the records after
      // the person whose texts the link may rename (those not fetched for an earlier link).
      if (i + 2 * kPrefetch < to) {
        const Link& ahead = links_[i + 2 * kPrefetch];
        const int32_t upto = std::min({ahead.q + 22, store_.PersonCount - 1, store_.person_capacity()});
        for (int32_t j = std::max(fetched_upto_ + 1, ahead.q); j <= upto; ++j) {
          __builtin_prefetch(&store_.Persons[j].relation);
          __builtin_prefetch(&store_.Persons[j].remark);
        }
        fetched_upto_ = std::max(fetched_upto_, upto);
        prefetch_record(store_.Persons[ahead.c]);
        if (const auto* h = index_.house(ahead.c_home)) __builtin_prefetch(h);
        if (const auto* h = index_.house(ahead.q_home)) __builtin_prefetch(h);
      }
      if (i + kPrefetch < to) {
        const Link& ahead = links_[i + kPrefetch];
        for (const int32_t h : {ahead.c_home, ahead.q_home})
          if (const auto* house = index_.house(h); house && house->name_holder > 0 && house->name_holder <= store_.person_capacity())
            __builtin_prefetch(&store_.Persons[house->name_holder].name);
      }
      const Link& l = links_[i];
      link(store_, index_, l.q, l.c, l.sex);
    }
  }

  Store& store_;
  const NatalIndex& index_;
  std::vector<Link> links_;
  std::size_t pushed_ = 0;  // the deciding thread's
  int32_t fetched_upto_ = 0;  // the linking thread's
  std::atomic<std::size_t> published_{0};
  std::atomic<std::size_t> applied_{0};
  std::jthread thread_;  // last: joined before the rest goes
};

// Decides the links of the queries in order, the lookups on helper threads ahead of it and the
// links made behind it (on threads of their own when there are three or more threads). Gives the
// number of queries done: all of them, or the first whose person no longer qualifies.
std::size_t link_window(Store& store, NatalIndex& index, std::vector<Query>& queries, unsigned threads,
                        NatalPassCounts& counts) {
  Linker linker(store, index, queries.size(), threads >= 2);
  Lookups lookups(index, queries);
  std::vector<std::jthread> helpers;
  const std::size_t helper_count = std::min<std::size_t>(threads - (threads >= 2 ? 2 : 1), lookups.blocks());
  for (std::size_t t = 0; t < helper_count; ++t) helpers.emplace_back([&lookups] { lookups.help(); });
  // Declared after the helpers, so that they are told to stop before they are joined.
  struct StopHelpers {
    Lookups& lookups;
    ~StopHelpers() { lookups.stop(); }
  } stop_helpers{lookups};

  // The last person linked whose old name is "初代": a link renames the texts of the 22 records
  // after its person that begin with its old name and "の", so the "初代の妻" of those may change.
  int32_t founder_named = std::numeric_limits<int32_t>::min() / 2;
  for (std::size_t b = 0; b < lookups.blocks(); ++b) {
    lookups.await(b);
    const std::size_t end = std::min(queries.size(), (b + 1) * kBlock);
    for (std::size_t i = b * kBlock; i < end; ++i) {
      if (i + kPrefetch < end && queries[i + kPrefetch].hit.person != 0) index.prefetch(queries[i + kPrefetch].hit);
      const Query& k = queries[i];
      // The person as it stood when the starts were drawn is the person now, unless an earlier link
      // took it as a natal record or may have renamed its "初代の妻": then it is read again, once
      // the links before it are made.
      Sex sex = k.sex;
      NatalIndex::Hit hit = k.hit;
      if (index.taken(k.self) || (k.founder_wife && founder_named >= k.q - 22)) {
        linker.drain();
        const TDateRec2& p = store.Persons[k.q];
        if (!is_incoming(p)) return i;
        ++counts.queries;
        if (!std::isfinite(p.birth)) continue;
        sex = p.sex;
        if (p.sex != k.sex || !same_date(p.birth, k.birth) || p.home_house != k.home_house) {
          Query now = k;
          now.sex = p.sex;
          now.birth = p.birth;
          now.home_house = p.home_house;
          hit = look_up(index, now);
        } else if (index.taken(hit)) {
          ++counts.redone;
          hit = look_up(index, k);
        }
      } else {
        ++counts.queries;
        if (!std::isfinite(k.birth)) continue;
        if (index.taken(hit)) {
          ++counts.redone;
          hit = look_up(index, k);
        }
      }
      if (hit.person == 0) continue;
      index.consume(hit);
      linker.push(Link{k.q, hit.person, k.home_house, hit.home_house, sex});
      ++counts.linked;
      if (k.named_founder) founder_named = k.q;
    }
    linker.publish();
    lookups.linked(b);
  }
  return queries.size();
}

}  // namespace

NatalPassCounts link_natal_houses(Store& store, RunHost* host, unsigned threads) {
  // A link rewrites remarks and relations, but never into "他家から" or "初代の妻" (its texts begin
  // with "(" or end in "_", or are cut to 30 or 90 bytes), so the persons that qualify when reached
  // are among those that qualified at the start; each is tested again when reached.
  NatalPassCounts counts;
  threads = thread_count(threads);
  std::vector<int32_t> incoming;
  NatalIndex index(store, NatalIndex::kDefaultBucketDays, &incoming, threads);

  // Every call draws its start first, whatever it finds; so the starts of a window of calls can be
  // drawn before any of them looks up, on the assumption that every person who qualifies now still
  // does when reached. A person who does not (a link can take away "他家から" by making the person
  // a natal record, or rename "初代の妻") makes no draw: the draws are then made again up to there,
  // and the rest of the pass goes one by one.
  std::vector<Query> queries;
  std::size_t done = 0;
  const auto total = static_cast<int32_t>(incoming.size());
  while (done < incoming.size()) {
    if (host) host->finishing(static_cast<int32_t>(done), total);
    const std::size_t n = std::min(kWindow, incoming.size() - done);
    const Rng drawn_from = store.rng;
    queries.assign(n, Query{});
    for (Query& k : queries) k.from = std::max(store.R(store.PersonCount - 1), 1);
    in_ranges(n, threads, [&](unsigned, std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        const int32_t q = incoming[done + i];
        const TDateRec2& p = store.Persons[q];
        Query& k = queries[i];
        k.q = q;
        k.home_house = p.home_house;
        k.sex = p.sex;
        k.founder_wife = holds_mark(p.relation, words::kFounderWife);
        k.named_founder = p.name.view() == words::kFounder;
        k.birth = p.birth;
        if (p.away == 1) k.self = index.entry_of(q, p.sex, p.birth);
      }
    });
    const std::size_t reached = link_window(store, index, queries, threads, counts);
    if (reached == n) {
      done += n;
      continue;
    }
    counts.sequential_tail = true;
    store.rng = drawn_from;
    for (std::size_t i = 0; i < reached; ++i) store.R(store.PersonCount - 1);
    for (std::size_t i = done + reached + 1; i < incoming.size(); ++i) {
      if (host) host->finishing(static_cast<int32_t>(i), total);
      const int32_t q = incoming[i];
      const TDateRec2& p = store.Persons[q];
      if (!is_incoming(p)) continue;
      ++counts.queries;
      const int32_t before = p.natal_person;
      make_jikka(store, index, q, p.sex, p.birth);
      counts.linked += store.Persons[q].natal_person != before;
    }
    break;
  }
  return counts;
}

std::string natal_house_text(const Store& store, int32_t x) {
  TextBuilder t;
  if (x >= 0 && x <= store.house_capacity()) {
    const TDateRec& house = store.Houses[static_cast<std::size_t>(x)];
    add_house_text(t, store, x, house.surname.view(), house.name_holder);
  } else {
    t << "(" << x << ")";
  }
  return std::string(t.view());
}

}  // namespace duz
