#include "population/same_person.h"

#include <numeric>
#include <string_view>

#include "platform/sjis.h"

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

BlockRange block_range(const Store& s, const TDateRec& house, std::size_t b) {
  BlockRange r;
  if (b >= house.block_starts.size()) return r;
  r.first = house.block_starts[b];
  r.last = b < house.block_ends.size() ? house.block_ends[b] : s.PersonCount - 1;
  if (r.first < 1) r.first = 1;
  if (r.last > s.PersonCount - 1) r.last = s.PersonCount - 1;
  return r;
}

std::vector<int32_t> same_person_as(const Store& s) {
  const int32_t n = s.PersonCount;
  Groups g(n);
  static const std::string repeat = sj("々");
  static const std::string heir = sj("跡取り");
  static const std::string generation = sj("代目");

  for (int32_t h = 1; h <= s.HouseCount; ++h) {
    const TDateRec& house = s.Houses[static_cast<std::size_t>(h)];
    for (std::size_t b = 1; b < house.block_starts.size(); ++b) {
      const BlockRange cur = block_range(s, house, b);
      const BlockRange prev = block_range(s, house, b - 1);
      // A block opens with its husband and then its wife.
      for (int32_t k = 0; k < 2; ++k) {
        const int32_t x = cur.first + k;
        if (x > cur.last) break;
        const TDateRec2& px = s.Persons[x];
        // A remarriage block repeats the partner who stays, in the same place as before; a
        // repeat record that was later given a natal link has lost its "々" but keeps the
        // copied relation.
        const int32_t y = prev.first + k;
        if (y <= prev.last) {
          const TDateRec2& py = s.Persons[y];
          if (same_life(px, py) && (px.name.view() == repeat || px.relation.view() == py.relation.view())) {
            g.join(x, y);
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
              g.join(x, i);
              found = true;
              break;
            }
          }
        }
      }
    }
  }

  for (int32_t i = 1; i < n; ++i) {
    const TDateRec2& p = s.Persons[i];
    if (p.natal_person > 0 && p.natal_person < n) g.join(i, p.natal_person);
    // A branch founder's record in the main house names the new house; the founder stands again
    // in the new house's first block, as its husband or its wife.
    if (p.house != p.home_house && p.house >= 1 && p.house <= s.HouseCount) {
      const BlockRange first = block_range(s, s.Houses[static_cast<std::size_t>(p.house)], 0);
      for (int32_t x = first.first; x <= first.last && x < first.first + 2; ++x) {
        if (x != i && same_life(s.Persons[x], p)) {
          g.join(i, x);
          break;
        }
      }
    }
  }

  std::vector<int32_t> out(static_cast<std::size_t>(n > 0 ? n : 1), 0);
  for (int32_t i = 1; i < n; ++i) out[static_cast<std::size_t>(i)] = g.find(i);
  return out;
}

std::vector<int32_t> life_records(const Store& s, const std::vector<int32_t>& same) {
  static const std::string divorced = sj("離別");
  std::vector<int32_t> life(same.size(), 0);
  for (int32_t i = 1; i < static_cast<int32_t>(same.size()); ++i) {
    const TDateRec2& p = s.Persons[i];
    if (p.remark.view() == divorced) continue;
    int32_t& best = life[static_cast<std::size_t>(same[static_cast<std::size_t>(i)])];
    if (best == 0 || p.death > s.Persons[best].death) best = i;
  }
  return life;
}

}  // namespace duz
