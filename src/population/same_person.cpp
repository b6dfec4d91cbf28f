#include "population/same_person.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <utility>
#include <string_view>

#include "platform/parallel.h"
#include "platform/sjis.h"
#include "population/sample.h"

namespace duz {
namespace {

class Groups {
 public:
  explicit Groups(int32_t n) : parent_(static_cast<std::size_t>(n)) { std::iota(parent_.begin(), parent_.end(), 0); }
  int32_t find(int32_t i) {
    while (parent_[static_cast<std::size_t>(i)] != i) {
      int32_t& p = parent_[static_cast<std::size_t>(i)];
      p = parent_[static_cast<std::size_t>(p)];
      i = p;
    }
    return i;
  }
  // The lower index stays the group's root, so a root is always its group's lowest index.
  void join(int32_t a, int32_t b) {
    a = find(a);
    b = find(b);
    if (a == b) return;
    if (a < b) parent_[static_cast<std::size_t>(b)] = a;
    else parent_[static_cast<std::size_t>(a)] = b;
  }

 private:
  std::vector<int32_t> parent_;
};

bool same_life(const TDateRec2& a, const TDateRec2& b) { return a.sex == b.sex && a.birth == b.birth; }

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

BlockRange block_range(const Sample& s, const TDateRec& house, std::size_t b) {
  BlockRange r;
  if (b >= house.block_starts.size()) return r;
  r.first = house.block_starts[b];
  r.last = b < house.block_ends.size() ? house.block_ends[b] : s.PersonCount - 1;
  if (r.first < 1) r.first = 1;
  if (r.last > s.PersonCount - 1) r.last = s.PersonCount - 1;
  return r;
}

namespace {

// The record that a repeat record at place k (0: husband, 1: wife) of block b ≥ 1 of the house
// copies: the record at the same place of the block before, of the same sex and birth. 0 when
// there is none.
int32_t repeated_at(const Sample& s, const TDateRec& house, std::size_t b, int32_t k) {
  const int32_t x = block_range(s, house, b).first + k;
  const BlockRange prev = block_range(s, house, b - 1);
  const int32_t y = prev.first + k;
  return y <= prev.last && same_life(s.Persons[x], s.Persons[y]) ? y : 0;
}

}  // namespace

int32_t repeated_record(const Sample& s, int32_t r) {
  if (r < 1 || r >= s.PersonCount) return 0;
  const int32_t h = s.Persons[r].home_house;
  if (h < 1 || h > s.HouseCount) return 0;
  const TDateRec& house = s.Houses[static_cast<std::size_t>(h)];
  for (std::size_t b = 1; b < house.block_starts.size(); ++b) {
    const BlockRange cur = block_range(s, house, b);
    const int32_t k = r - cur.first;
    if (k >= 0 && k <= 1 && r <= cur.last) return repeated_at(s, house, b, k);
  }
  return 0;
}

namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Runs f(lo, hi, pairs) over [first, last] in up to `threads` chunks at once (0: as many as
// help), each of at least min_chunk; each chunk collects its own pairs.
template <class F>
std::vector<Pairs> in_chunks(int32_t first, int32_t last, int32_t min_chunk, int threads, F f) {
  const auto n = static_cast<std::size_t>(std::max(last - first + 1, 0));
  const unsigned most = threads > 0 ? static_cast<unsigned>(threads) : hardware_threads();
  std::vector<Pairs> out(slice_count(n, static_cast<std::size_t>(min_chunk), most));
  run_ranges(n, out.size(), [&](std::size_t k, std::size_t begin, std::size_t end) {
    f(first + static_cast<int32_t>(begin), first + static_cast<int32_t>(end) - 1, out[k]);
  });
  return out;
}

// Copies within the blocks of houses lo … hi.
void block_copies(const Sample& s, int32_t lo, int32_t hi, Pairs& pairs) {
  static const std::string repeat = sj("々");
  static const std::string heir = sj("跡取り");
  static const std::string generation = sj("代目");
  for (int32_t h = lo; h <= hi; ++h) {
    const TDateRec& house = s.Houses[static_cast<std::size_t>(h)];
    for (std::size_t b = 1; b < house.block_starts.size(); ++b) {
      const BlockRange cur = block_range(s, house, b);
      // A block opens with its husband and then its wife.
      for (int32_t k = 0; k < 2; ++k) {
        const int32_t x = cur.first + k;
        if (x > cur.last) break;
        const TDateRec2& px = s.Persons[x];
        // A remarriage block repeats the partner who stays, in the same place as before.
        if (px.name.view() == repeat) {
          if (const int32_t y = repeated_at(s, house, b, k); y != 0) {
            pairs.emplace_back(x, y);
            continue;
          }
        }
        // The head of a new generation is the heir of the blocks before it.
        if (!ends_with(px.relation.view(), generation)) continue;
        bool found = false;
        for (std::size_t e = b; e-- > 0 && !found;) {
          const BlockRange r = block_range(s, house, e);
          for (int32_t i = r.last; i >= r.first; --i) {
            const TDateRec2& pi = s.Persons[i];
            if (pi.remark.view() == heir && same_life(pi, px)) {
              pairs.emplace_back(x, i);
              found = true;
              break;
            }
          }
        }
      }
    }
  }
}

// Natal links and branch founders among persons lo … hi.
void record_links(const Sample& s, int32_t lo, int32_t hi, Pairs& pairs) {
  const int32_t n = s.PersonCount;
  for (int32_t i = lo; i <= hi; ++i) {
    const TDateRec2& p = s.Persons[i];
    if (p.natal_person > 0 && p.natal_person < n) pairs.emplace_back(i, p.natal_person);
    // A branch founder's record in the main house names the new house; the founder stands again
    // in the new house's first block, as its husband or its wife.
    if (p.house != p.home_house && p.house >= 1 && p.house <= s.HouseCount) {
      const BlockRange first = block_range(s, s.Houses[static_cast<std::size_t>(p.house)], 0);
      for (int32_t x = first.first; x <= first.last && x < first.first + 2; ++x) {
        if (x != i && same_life(s.Persons[x], p)) {
          pairs.emplace_back(i, x);
          break;
        }
      }
    }
  }
}

}  // namespace

std::vector<int32_t> same_person_as(const Sample& s, int threads) {
  const int32_t n = s.PersonCount;
  // The pairs are found in parallel; joining them is quick and its result (each group's lowest
  // index) does not depend on their order.
  const std::vector<Pairs> copies =
      in_chunks(1, s.HouseCount, 5'000, threads, [&s](int32_t lo, int32_t hi, Pairs& out) { block_copies(s, lo, hi, out); });
  const std::vector<Pairs> links =
      in_chunks(1, n - 1, 100'000, threads, [&s](int32_t lo, int32_t hi, Pairs& out) { record_links(s, lo, hi, out); });
  Groups g(n > 0 ? n : 1);
  for (const std::vector<Pairs>* all : {&copies, &links}) {
    for (const Pairs& pairs : *all)
      for (const auto& [a, b] : pairs) g.join(a, b);
  }
  std::vector<int32_t> out(static_cast<std::size_t>(n > 0 ? n : 1), 0);
  for (int32_t i = 1; i < n; ++i) out[static_cast<std::size_t>(i)] = g.find(i);
  return out;
}

bool own_place(const TDateRec2& r) {
  static const std::string repeat = sj("々");
  static const std::string heir = sj("跡取り");
  static const std::string first_generation = sj("初代");
  // Both records of a branch founder name the new house and keep the main house as home_house;
  // the one in the new house is its first generation.
  const bool left_in_main_house = r.house != r.home_house && r.relation.view() != first_generation;
  return r.name.view() != repeat && r.remark.view() != heir && r.went_to <= 0 && !left_in_main_house;
}

std::vector<int32_t> life_records(const Sample& s, const std::vector<int32_t>& same, int threads) {
  static const std::string divorced = sj("離別");
  std::vector<int32_t> life(same.size(), 0);
  // Whether record a stands for its person rather than record b.
  const auto before = [&s](int32_t a, int32_t b) {
    const TDateRec2& pa = s.Persons[a];
    const TDateRec2& pb = s.Persons[b];
    const bool own_a = own_place(pa), own_b = own_place(pb);
    if (own_a != own_b) return own_a;
    if (pa.death != pb.death) return pa.death > pb.death;
    return a < b;
  };
  // Records of one person may fall in different chunks: each person's entry is raised by
  // compare-and-swap to the record that comes first.
  in_chunks(1, static_cast<int32_t>(same.size()) - 1, 100'000, threads, [&](int32_t lo, int32_t hi, Pairs&) {
    for (int32_t i = lo; i <= hi; ++i) {
      if (s.Persons[i].remark.view() == divorced) continue;
      std::atomic_ref<int32_t> best(life[static_cast<std::size_t>(same[static_cast<std::size_t>(i)])]);
      int32_t b = best.load(std::memory_order_relaxed);
      while (b == 0 || before(i, b)) {
        if (best.compare_exchange_weak(b, i, std::memory_order_relaxed)) break;
      }
    }
  });
  return life;
}

People::People(const Sample& s, int threads) : same(same_person_as(s, threads)), life(life_records(s, same, threads)) {}

}  // namespace duz
