#include "generation/given_names.h"

#include <algorithm>
#include <cstring>

#include "generation/life_dates.h"
#include "generation/texts.h"
#include "population/store.h"

namespace duz {
namespace {

// A given name (at most 10 bytes, the capacity of the record's field) as two words: the bytes,
// zero-padded, and its length + 1 in byte 10, so that no name gives the free mark {0, 0}.
using NameKey = std::array<uint64_t, 2>;

NameKey key_of(std::string_view name) {
  unsigned char buf[16] = {};
  if (!name.empty()) std::memcpy(buf, name.data(), name.size());
  buf[10] = static_cast<unsigned char>(name.size() + 1);
  NameKey k;
  std::memcpy(k.data(), buf, 16);
  return k;
}

std::size_t hash_of(const NameKey& k) {
  uint64_t h = k[0] * 0x9E3779B97F4A7C15ull ^ (k[1] + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 29;
  return static_cast<std::size_t>(h);
}

bool contains(const NameCache& c, const NameKey& k) {
  if (c.slots.empty()) return false;
  const std::size_t mask = c.slots.size() - 1;
  for (std::size_t i = hash_of(k) & mask;; i = (i + 1) & mask) {
    const NameKey& slot = c.slots[i];
    if (slot[0] == k[0] && slot[1] == k[1]) return true;
    if (slot[0] == 0 && slot[1] == 0) return false;
  }
}

void insert_slot(std::vector<NameKey>& slots, const NameKey& k) {
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = hash_of(k) & mask;; i = (i + 1) & mask) {
    NameKey& slot = slots[i];
    if (slot[0] == k[0] && slot[1] == k[1]) return;
    if (slot[0] == 0 && slot[1] == 0) {
      slot = k;
      return;
    }
  }
}

void insert(NameCache& c, std::string_view name) {
  const NameKey k = key_of(name);
  if ((c.used + 1) * 2 > c.slots.size()) {
    std::vector<NameKey> grown(c.slots.empty() ? 64 : c.slots.size() * 2, NameKey{0, 0});
    for (const NameKey& old : c.slots) {
      if (old[0] != 0 || old[1] != 0) insert_slot(grown, old);
    }
    c.slots.swap(grown);
  }
  if (contains(c, k)) return;
  insert_slot(c.slots, k);
  ++c.used;
}

void start_over(NameCache& c, int32_t h) {
  c.house = h;
  c.blocks_done = 0;
  c.open_upto = 0;
  c.starts_seen = 0;
  c.ends_seen = 0;
  c.used = 0;
  // A large house's table is given up rather than wiped for every small house after it.
  if (c.slots.size() > 1024) {
    c.slots.clear();
  } else {
    std::fill(c.slots.begin(), c.slots.end(), NameKey{0, 0});
  }
}

// Brings the cache up to the records the scan would read now. The lists only grow while a house is
// generated and a record's name no longer changes once it is below PersonCount, so the cache only
// has to take in what is new. Returns false for lists of another shape (more than one open block,
// more blocks than BlockTable holds, indexes that are not positive): the scan answers for those.
bool bring_up_to_date(Store& s, int32_t h) {
  NameCache& c = s.gen.Names;
  const TDateRec& house = s.Houses[static_cast<std::size_t>(h)];
  const std::vector<int32_t>& starts = house.block_starts;
  const std::vector<int32_t>& ends = house.block_ends;
  const std::size_t ns = starts.size(), ne = ends.size();
  if (ne > ns || ns - ne > 1 || ns > static_cast<std::size_t>(kBlockPairs - 1)) {
    c.house = 0;
    return false;
  }
  if (c.house != h || ns < c.starts_seen || ne < c.ends_seen ||
      (c.starts_seen > 0 && (starts[0] != c.first_start || starts[c.starts_seen - 1] != c.last_start)) ||
      (c.ends_seen > 0 && ends[c.ends_seen - 1] != c.last_end)) {
    start_over(c, h);
  }

  const int32_t cut = s.PersonCount - 1;
  for (std::size_t b = c.blocks_done; b < ns; ++b) {
    const int32_t first = starts[b];
    const bool closed = b < ne;
    const int32_t last = closed ? ends[b] : cut;
    if (first <= 0 || (closed && last <= 0)) {
      c.house = 0;
      return false;
    }
    if (last <= 0) break;  // nothing is in use yet
    if (last < c.open_upto) {
      // The block now ends before records already taken in: read the house afresh.
      start_over(c, h);
      return bring_up_to_date(s, h);
    }
    const int32_t from = c.open_upto >= first ? c.open_upto + 1 : first;
    for (int32_t i = from; i <= last; ++i) insert(c, s.Persons[i].name.view());
    if (closed) {
      c.blocks_done = b + 1;
      c.open_upto = 0;
    } else if (last >= first) {
      c.open_upto = last;
    }
  }
  c.starts_seen = ns;
  c.ends_seen = ne;
  c.first_start = ns > 0 ? starts[0] : 0;
  c.last_start = ns > 0 ? starts[ns - 1] : 0;
  c.last_end = ne > 0 ? ends[ne - 1] : 0;
  return true;
}

}  // namespace

bool ck_doumei_scan(Store& s, int32_t h, std::string_view name) {
  s.get_st_ed(h);
  for (int32_t b = 1; b <= kBlockPairs; ++b) {
    if (s.BlockTable[static_cast<std::size_t>(b)].last <= 0) {
      s.BlockTable[static_cast<std::size_t>(b)].last = s.PersonCount - 1;
      break;
    }
  }
  for (int32_t b = 1; b <= kBlockPairs; ++b) {
    const BlockPair& p = s.BlockTable[static_cast<std::size_t>(b)];
    if (p.first <= 0 || p.last <= 0) break;
    if (p.last < p.first) continue;
    for (int32_t i = p.first; i <= p.last; ++i) {
      if (s.Persons[i].name.view() == name) return true;
    }
  }
  return false;
}

bool ck_doumei(Store& s, int32_t h, std::string_view name) {
  if (!bring_up_to_date(s, h)) return ck_doumei_scan(s, h, name);
  if (name.size() > decltype(TDateRec2::name)::capacity) return false;
  return contains(s.gen.Names, key_of(name));
}

GivenName get_nama(Store& s, int32_t house, Sex sex, TDateTime date) {
  const int32_t y = calendar_year(date);
  using namespace dict_file;
  int d = y < 1955 ? kMaleOld : y <= 2000 ? kMaleMiddle : y <= 3000 ? kMaleYoung : kMaleOld;
  if (sex != Sex::male) d += kFemaleYoung - kMaleYoung;
  const SjisText<8>* list = s.dict.given_names(d);
  const int32_t n = s.dict.DictCount[static_cast<std::size_t>(d)];
  const SjisText<8>* name = nullptr;
  bool taken = false;
  int draws = 0;
  do {
    name = &list[s.R(n - 1)];
    ++draws;
    taken = ck_doumei(s, house, name->view());
  } while (taken && draws < 100);
  GivenName out(name->view());
  if (taken) {
    TextBuilder t;
    t << name->view() << words::kSameName;
    out = t.view();
  }
  return out;
}

void make_ie_name(Store& s, int32_t h, int32_t p) {
  TDateRec& house = s.Houses[static_cast<std::size_t>(h)];
  if (house.name_holder == 0) {
    house.name_holder = p;
    return;
  }
  const TDateRec2& person = s.Persons[p];
  if (person.birth >= s.Today) return;
  const int32_t age = calendar_year(s.Today) - calendar_year(person.birth);
  if (age <= 14) return;
  if (age >= 30 || s.Persons[house.name_holder].death < s.Today) house.name_holder = p;
}

}  // namespace duz
