#include "generation/natal.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstring>
#include <limits>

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

}  // namespace

NatalIndex::NatalIndex(const Store& store, double bucket_days, std::vector<int32_t>* incoming)
    : width_(bucket_days > 0 ? bucket_days : kDefaultBucketDays) {
  // Houses in use only: a person is never listed under a house the run has not counted.
  houses_.resize(static_cast<std::size_t>(std::clamp(store.HouseCount, 0, store.house_capacity())) + 1);
  for (std::size_t h = 0; h < houses_.size(); ++h) houses_[h] = {store.Houses[h].surname, store.Houses[h].name_holder};
  const int32_t last = std::min(store.PersonCount - 1, store.person_capacity());
  // Candidates, in ascending person order.
  std::vector<int32_t> candidates;
  TDateTime lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (int32_t i = 1; i <= last; ++i) {
    const TDateRec2& p = store.Persons[i];
    if (incoming && is_incoming(p)) incoming->push_back(i);
    // A birth that is not a number lies in no window.
    if (p.away != 1 || std::isnan(p.birth)) continue;
    candidates.push_back(i);
    lo = std::min(lo, p.birth);
    hi = std::max(hi, p.birth);
  }
  if (candidates.empty()) return;
  // Widen the buckets while they would far outnumber the candidates (dates spread over ages).
  const int64_t limit = std::max<int64_t>(int64_t{1} << 16, 4 * static_cast<int64_t>(candidates.size()));
  while (key_of(hi) - key_of(lo) + 1 > limit) width_ *= 2;

  std::array<int64_t, 256> min_key, max_key;
  min_key.fill(std::numeric_limits<int64_t>::max());
  max_key.fill(std::numeric_limits<int64_t>::min());
  for (int32_t i : candidates) {
    const TDateRec2& p = store.Persons[i];
    const auto s = static_cast<std::size_t>(p.sex);
    const int64_t k = key_of(p.birth);
    min_key[s] = std::min(min_key[s], k);
    max_key[s] = std::max(max_key[s], k);
  }
  for (std::size_t s = 0; s < sexes_.size(); ++s) {
    if (min_key[s] > max_key[s]) continue;
    sexes_[s].first_key = min_key[s];
    sexes_[s].buckets.assign(static_cast<std::size_t>(max_key[s] - min_key[s] + 1), Bucket{});
  }
  // Counting sort by bucket; person order is kept within each bucket.
  for (int32_t i : candidates) {
    const TDateRec2& p = store.Persons[i];
    SexIndex& x = sexes_[static_cast<std::size_t>(p.sex)];
    ++x.buckets[static_cast<std::size_t>(key_of(p.birth) - x.first_key)].size;
  }
  for (SexIndex& x : sexes_) {
    uint32_t at = 0;
    for (Bucket& b : x.buckets) {
      b.begin = at;
      at += b.size;
      b.size = 0;
    }
    x.entries.resize(static_cast<std::size_t>(at) + 1);
    x.entries[at] = Entry{0, 0, 0, at};
  }
  for (int32_t i : candidates) {
    const TDateRec2& p = store.Persons[i];
    SexIndex& x = sexes_[static_cast<std::size_t>(p.sex)];
    Bucket& b = x.buckets[static_cast<std::size_t>(key_of(p.birth) - x.first_key)];
    if (b.size == 0) b.low = i;
    b.high = i;
    const uint32_t slot = b.begin + b.size++;
    x.entries[slot] = Entry{i, p.home_house, p.birth, slot};
    ++b.live;
  }
}

// The first entry of a bucket whose person is at least from. The position is guessed by
// interpolating between the bucket's first and last persons as built (entries taken out since
// only narrow that range) and then found by galloping from the guess: a line or two of the bucket
// instead of the many of a binary search.
const NatalIndex::Entry* NatalIndex::first_at_or_after(const Bucket& b, const Entry* begin, int32_t from) {
  const auto n = static_cast<std::ptrdiff_t>(b.size);
  if (n == 0 || from <= b.low) return begin;
  if (from > b.high) return begin + n;
  const double place = static_cast<double>(from - b.low) / (static_cast<double>(b.high - b.low) + 1);
  const auto guess = std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(place * static_cast<double>(n)), 0, n - 1);
  // Narrow [lo, hi) to hold the answer: begin[lo − 1].person < from ≤ begin[hi].person.
  std::ptrdiff_t lo = 0, hi = n;
  if (begin[guess].person < from) {
    lo = guess + 1;
    for (std::ptrdiff_t step = 1; lo < hi; step *= 2) {
      const std::ptrdiff_t probe = std::min(lo + step - 1, n - 1);
      if (begin[probe].person >= from) {
        hi = probe;
        break;
      }
      lo = probe + 1;
    }
  } else {
    hi = guess;
    for (std::ptrdiff_t step = 1; lo < hi; step *= 2) {
      const std::ptrdiff_t probe = std::max(hi - step, std::ptrdiff_t{0});
      if (begin[probe].person < from) {
        lo = probe + 1;
        break;
      }
      hi = probe;
    }
  }
  const auto by_person = [](const Entry& e, int32_t p) { return e.person < p; };
  return std::lower_bound(begin + lo, begin + hi, from, by_person);
}

int64_t NatalIndex::key_of(TDateTime t) const {
  return static_cast<int64_t>(std::floor(std::clamp(t, -kDateSpan, kDateSpan) / width_));
}

std::size_t NatalIndex::size() const {
  std::size_t n = 0;
  for (const SexIndex& x : sexes_)
    for (const Bucket& b : x.buckets) n += b.live;
  return n;
}

uint32_t NatalIndex::free_from(const SexIndex& x, uint32_t i) {
  Entry* e = x.entries.data();
  uint32_t r = i;
  while (e[r].next != r) r = e[r].next;
  while (e[i].next != r) {
    const uint32_t t = e[i].next;
    e[i].next = r;
    i = t;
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
  auto fits = [&](const Entry& e) { return e.birth > lo && e.birth < hi && e.home_house != own_house; };

  int32_t best = std::numeric_limits<int32_t>::max();
  // The first free fitting entry of slots [i, end) whose person lies below `below`.
  auto scan = [&](uint32_t bucket, uint32_t i, uint32_t end, int32_t below) {
    for (i = free_from(x, i); i < end && x.entries[i].person < below && x.entries[i].person < best;
         i = free_from(x, i + 1)) {
      if (fits(x.entries[i])) {
        best = x.entries[i].person;
        hit = Hit{best, s, bucket, i};
        return;
      }
    }
  };
  // From `from` up to the end of the table: the smallest fitting index ≥ from over the window.
  for (int64_t k = k_lo; k <= k_hi; ++k) {
    const auto bucket = static_cast<uint32_t>(k - x.first_key);
    const Bucket& b = x.buckets[bucket];
    if (b.live == 0) continue;
    const Entry* begin = x.entries.data() + b.begin;
    const auto start = static_cast<uint32_t>(first_at_or_after(b, begin, from) - x.entries.data());
    scan(bucket, start, b.begin + b.size, std::numeric_limits<int32_t>::max());
  }
  if (hit.person != 0) return hit;
  // Then from index 1 up to from − 1.
  for (int64_t k = k_lo; k <= k_hi; ++k) {
    const auto bucket = static_cast<uint32_t>(k - x.first_key);
    const Bucket& b = x.buckets[bucket];
    if (b.live == 0) continue;
    scan(bucket, b.begin, b.begin + b.size, from);
  }
  return hit;
}

void NatalIndex::consume(const Hit& hit) {
  if (hit.person == 0) return;
  SexIndex& x = sexes_[hit.sex];
  --x.buckets[hit.bucket].live;
  x.entries[hit.slot].next = hit.slot + 1;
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

void link_natal_houses(Store& store, RunHost* host) {
  // A link rewrites remarks and relations, but never into "他家から" or "初代の妻" (its texts begin
  // with "(" or end in "_", or are cut to 30 or 90 bytes), so the persons that qualify when reached
  // are among those that qualified at the start; each is tested again when reached.
  std::vector<int32_t> incoming;
  NatalIndex index(store, NatalIndex::kDefaultBucketDays, &incoming);
  const auto total = static_cast<int32_t>(incoming.size());
  int32_t done = 0;
  for (int32_t k : incoming) {
    if (host) host->finishing(done++, total);
    const TDateRec2& p = store.Persons[k];
    if (is_incoming(p)) make_jikka(store, index, k, p.sex, p.birth);
  }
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
