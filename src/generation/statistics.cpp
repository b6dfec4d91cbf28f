/*
 * Reduces a sample to yearly, per-decade and per-century counts for charts. The person part and
 * the house part run side by side, each writing only its own result, and the house counts are then
 * copied onto a shared decade axis. Series whose range is not known beforehand live in vectors
 * that grow at either end, each paired with the key of its first element.
 */
#include "generation/statistics.h"

#include <algorithm>

#include "generation/extinction.h"
#include "platform/parallel.h"
#include "platform/tdatetime.h"
#include "population/same_person.h"
#include "population/sample.h"

namespace duz {
namespace {

// The floor of y / n for negative years too.
int32_t floor_div(int32_t y, int32_t n) { return y >= 0 ? y / n : -((-y + n - 1) / n); }

// Returns the slot for key in a gapless series whose element 0 stands for first, filling new slots
// with T{}. With first 180 and three entries, key 178 inserts two in front and moves first to 178,
// while key 185 extends the series to six. The reference lasts only until the next growth of v.
template <class T>
T& grow_at(std::vector<T>& v, int32_t& first, int32_t key) {
  if (v.empty()) first = key;
  if (key < first) {
    v.insert(v.begin(), static_cast<std::size_t>(first - key), T{});
    first = key;
  }
  const auto at = static_cast<std::size_t>(key - first);
  if (at >= v.size()) v.resize(at + 1, T{});
  return v[at];
}

// Houses founded and extinct per decade (by decade number, year / 10).
struct HouseDecades {
  // These mean something only while the matching vector is non-empty; the first insertion sets
  // them.
  int32_t first_founded = 0, first_extinct = 0;
  std::vector<int32_t> founded, extinct;
};

HouseDecades house_decades(const Sample& s) {
  HouseDecades d;
  for (int32_t h = 1; h <= s.HouseCount; ++h) {
    const TDateRec& house = s.Houses[static_cast<std::size_t>(h)];
    const BlockRange first = block_range(s, house, 0);
    // A house whose first block holds nobody has no founding date and is left out of both series.
    if (first.first > first.last) continue;
    const TDateRec2& head = s.Persons[first.first];
    const TDateTime start = std::min(head.married != 0 ? head.married : head.birth, s.Today);
    grow_at(d.founded, d.first_founded, floor_div(year_of(start), 10)) += 1;
    if (house_survives(s, h)) continue;
    TDateTime last_death = 0;
    // Early dates can be negative day counts, so a last_death of 0 cannot stand for "none found";
    // the flag does.
    bool any = false;
    for (std::size_t b = 0; b < house.block_starts.size(); ++b) {
      const BlockRange r = block_range(s, house, b);
      for (int32_t i = r.first; i <= r.last; ++i) {
        const TDateRec2& p = s.Persons[i];
        if (!still_in_house(p) || p.death > s.Today) continue;
        if (!any || p.death > last_death) last_death = p.death;
        any = true;
      }
    }
    // When no remaining member has died by Today, the extinction falls in the founding decade.
    grow_at(d.extinct, d.first_extinct, floor_div(year_of(any ? last_death : start), 10)) += 1;
  }
  return d;
}

// The series of persons: alive per year, deaths by century and age, the pyramid.
void person_series(const Sample& s, SampleStatistics& st) {
  const int32_t today_year = year_of(s.Today);
  const std::vector<int32_t> same = same_person_as(s);
  const std::vector<int32_t> life = life_records(s, same);

  // Persons: births and the year after each end of life as steps of a running count, by year
  // from year 0 (earlier births count from year 0).
  std::vector<int32_t> steps(static_cast<std::size_t>(std::max(today_year, 0)) + 2, 0);
  int32_t min_birth = today_year;
  std::vector<int64_t> age_sum;
  int32_t first_sum = 0;
  for (int32_t i = 1; i < s.PersonCount; ++i) {
    // Only the record that stands for itself is counted, so a person with several records enters
    // once.
    if (same[static_cast<std::size_t>(i)] != i) continue;
    // Known only as a divorced partner: the record ends at the divorce.
    const int32_t l = life[static_cast<std::size_t>(i)];
    const TDateRec2& p = s.Persons[l != 0 ? l : i];
    if (p.birth > s.Today) continue;
    const int32_t born = std::max(year_of(p.birth), 0);
    const bool dead = p.death <= s.Today;
    const int32_t end = dead ? year_of(p.death) : today_year;
    min_birth = std::min(min_birth, born);
    // Someone born in 1800 who died in 1850 adds 1 at 1800 and takes it off at 1851, so 1850 still
    // counts. The test also keeps a negative end year from being used as an index.
    if (end >= born) {
      steps[static_cast<std::size_t>(born)] += 1;
      steps[static_cast<std::size_t>(end) + 1] -= 1;
    }
    // A record that ends by divorce has l == 0: it counts as alive until then, but adds no death
    // and no age to the mean.
    if (dead && l != 0) {
      const int32_t century = floor_div(end, 100);
      const int32_t age = std::max(p.death_age, 0);
      // Age 47 goes to band 4; 95 and 103 both go to band 9.
      grow_at(st.deaths, st.first_century, century)[static_cast<std::size_t>(std::min(age / 10, SampleStatistics::kAgeBands - 1))] += 1;
      grow_at(age_sum, first_sum, century) += age;
    } else if (!dead) {
      const int32_t age = std::max(today_year - born, 0);
      const auto band = static_cast<std::size_t>(std::min(age / 10, SampleStatistics::kPyramidBands - 1));
      if (p.sex == Sex::male) st.males[band] += 1;
      else if (p.sex == Sex::female) st.females[band] += 1;
    }
  }
  st.first_year = min_birth;
  st.alive.resize(static_cast<std::size_t>(today_year - min_birth + 1));
  int32_t running = 0;
  for (int32_t y = 0; y <= today_year; ++y) {
    running += steps[static_cast<std::size_t>(y)];
    if (y >= min_birth) st.alive[static_cast<std::size_t>(y - min_birth)] = running;
  }
  for (std::size_t c = 0; c < st.deaths.size(); ++c) {
    int64_t n = 0;
    for (int32_t k : st.deaths[c]) n += k;
    // age_sum grew with deaths, century by century.
    st.mean_age.push_back(n == 0 ? 0.0 : static_cast<double>(age_sum[c]) / static_cast<double>(n));
  }
}

}  // namespace

int age_bands_used(const SampleStatistics& st) {
  int used = 1;
  for (const auto& century : st.deaths) {
    // Starting at used skips bands that cannot raise the result; a highest filled band of 8 gives
    // 9.
    for (int k = used; k < SampleStatistics::kAgeBands; ++k) {
      if (century[static_cast<std::size_t>(k)] != 0) used = k + 1;
    }
  }
  return used;
}

SampleStatistics sample_statistics(const Sample& s) {
  SampleStatistics st;
  // The houses need nothing of the persons' part: they are read on a second thread meanwhile.
  HouseDecades houses;
  run_slices(2, [&](std::size_t k) {
    if (k == 0) {
      person_series(s, st);
    } else {
      houses = house_decades(s);
    }
  });
  // Both house series on one axis of decades.
  const auto& [first_founded, first_extinct, founded, extinct] = houses;
  if (!founded.empty() || !extinct.empty()) {
    // An empty series still has first 0, which would stretch the axis back to year 0, so only
    // filled series set the bounds. Founded decades 180 to 182 and extinct 185 to 186 give lo 180,
    // hi 186 and seven slots, with extinct copied from slot 5.
    const int32_t lo = founded.empty() ? first_extinct : extinct.empty() ? first_founded : std::min(first_founded, first_extinct);
    const int32_t hi = std::max(founded.empty() ? lo : first_founded + static_cast<int32_t>(founded.size()) - 1,
                                extinct.empty() ? lo : first_extinct + static_cast<int32_t>(extinct.size()) - 1);
    st.first_decade = lo * 10;
    st.founded.assign(static_cast<std::size_t>(hi - lo + 1), 0);
    st.extinct.assign(static_cast<std::size_t>(hi - lo + 1), 0);
    for (std::size_t k = 0; k < founded.size(); ++k) st.founded[static_cast<std::size_t>(first_founded - lo) + k] = founded[k];
    for (std::size_t k = 0; k < extinct.size(); ++k) st.extinct[static_cast<std::size_t>(first_extinct - lo) + k] = extinct[k];
  }
  return st;
}

}  // namespace duz
