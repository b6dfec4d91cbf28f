#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/intconv.h"
#include "platform/lazy_array.h"
#include "platform/number_text.h"
#include "platform/parallel.h"
#include "platform/parallel_sort.h"
#include "platform/prefault.h"
#include "platform/rng.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"

using namespace duz;

TEST(Sjis, RoundTripAndByteCounts) {
  const std::string s = sj("佐藤ｻﾝﾌﾟﾙ");
  EXPECT_EQ(s.size(), 4u + 5u);  // two double-byte kanji, five single-byte half-width katakana
  EXPECT_EQ(utf8(s), "佐藤ｻﾝﾌﾟﾙ");
}

TEST(Sjis, FieldKeepsFirstBytesEvenInsideACharacter) {
  SjisText<10> name;
  name = sj("あいうえおか");  // 12 bytes
  EXPECT_EQ(name.size(), 10u);
  EXPECT_EQ(utf8(name.view()), "あいうえお");
  SjisText<3> cut3;
  cut3 = sj("佐藤");  // the cut falls inside 藤
  EXPECT_EQ(cut3.size(), 3u);
  EXPECT_EQ(utf8(cut3.view()), "佐\uFFFD");
}

// Outside texts: what the dictionary loader takes as Shift-JIS, and how a text is shown safely.
TEST(Sjis, CheckOfOutsideTexts) {
  const struct {
    std::string bytes;
    SjisCheck expected;
  } cases[] = {
      {"", SjisCheck::ok},
      {sj("佐藤ｻﾝﾌﾟﾙ,12 a"), SjisCheck::ok},
      {sj("佐藤").substr(0, 3), SjisCheck::not_sjis},  // half a character
      {"\xEF\xBB\xBF" + sj("佐藤"), SjisCheck::not_sjis},      // a UTF-8 byte-order mark
      {"\xE4\xBD\x90", SjisCheck::not_sjis},  // 佐 in UTF-8 (佐藤 would read as three other characters)
      {std::string("a\0b", 3), SjisCheck::control},
      {"a\tb", SjisCheck::control},
      {"a\x7F", SjisCheck::control},
      {"\x1B[2J", SjisCheck::control},
  };
  for (const auto& c : cases) EXPECT_EQ(check_sjis(c.bytes), c.expected) << utf8(c.bytes);
  EXPECT_TRUE(looks_like_utf8("佐藤"));
  EXPECT_FALSE(looks_like_utf8("plain"));
  EXPECT_FALSE(looks_like_utf8(sj("佐藤")));
}

TEST(Sjis, ShownTexts) {
  EXPECT_EQ(shown("佐藤 a,b"), "佐藤 a,b");
  EXPECT_EQ(shown("a\x1B[2J\nb"), "a\\x1B[2J\\x0Ab");
  EXPECT_EQ(shown("a\xFF" "b"), "a\\xFFb");  // not UTF-8
  EXPECT_EQ(shown("佐藤一郎", 2), "佐藤…");
  EXPECT_EQ(shown("佐藤", 2), "佐藤");
  EXPECT_EQ(shown(std::string(1'000'000, '7'), 24), std::string(24, '7') + "…");
  // Without a bound of its own, a text is a file's name: shown whole as long as it can name a file.
  const std::string longest = "/" + std::string(kShownPathChars - 1, 'p');
  EXPECT_EQ(shown(longest), longest);
  EXPECT_EQ(shown(longest + "p"), longest + "…");
  EXPECT_EQ(shown("/" + std::string(100'000, 'p')), longest + "…");
}

TEST(Dates, EpochAndCalendar) {
  EXPECT_EQ(encode_date(1899, 12, 30), 0.0);
  EXPECT_EQ(encode_date(1900, 1, 1), 2.0);
  EXPECT_EQ(iso_date(0), "1899-12-30");
  EXPECT_EQ(short_date(encode_date(2026, 12, 30)), "2026/12/30");
  EXPECT_EQ(short_date(encode_date(999, 3, 1)), "0999/03/01");
  for (int y : {1, 999, 1390, 1600, 1899, 1900, 2000, 2024, 3000, 9000}) {
    for (int m : {1, 2, 12}) {
      const Ymd d = decode_date(encode_date(y, m, days_in_month(y, m)));
      EXPECT_EQ(d.year, y);
      EXPECT_EQ(d.month, m);
      EXPECT_EQ(d.day, days_in_month(y, m));
    }
  }
  EXPECT_EQ(year_of(encode_date(1955, 12, 31) + 0.99), 1955);
  EXPECT_TRUE(is_leap_year(2000));
  EXPECT_FALSE(is_leap_year(1900));
}

TEST(Dates, YearAndMonthSteps) {
  EXPECT_EQ(one_year_later(encode_date(2024, 2, 29)), encode_date(2025, 2, 28));
  EXPECT_EQ(one_year_later(encode_date(2023, 3, 1)), encode_date(2024, 3, 1));
  EXPECT_EQ(months_later(encode_date(2024, 8, 31), 6), encode_date(2025, 2, 28));
  EXPECT_EQ(months_later(encode_date(2024, 8, 31), -6), encode_date(2024, 2, 29));
  EXPECT_EQ(months_later(encode_date(2024, 1, 15), -13), encode_date(2022, 12, 15));
  EXPECT_EQ(encode_date(2024, 1, 1) + 365, encode_date(2024, 12, 31));
}

TEST(Dates, TodayRoundsToNearestDay) {
  const TDateTime day = encode_date(2026, 12, 30);
  EXPECT_EQ(round_to_day(day + 13.0 / 24), day + 1);  // started at 13:00: the next day
  EXPECT_EQ(round_to_day(day + 11.0 / 24), day);
}

TEST(Dates, ParseIso) {
  EXPECT_EQ(parse_iso_date("2026-12-30"), encode_date(2026, 12, 30));
  EXPECT_FALSE(parse_iso_date("2025-02-29"));
  EXPECT_FALSE(parse_iso_date("2026-1-30"));
  EXPECT_FALSE(parse_iso_date("20261230xx"));
}

TEST(Numbers, ThousandsPattern) {
  EXPECT_EQ(format_thousands(0), "");
  EXPECT_EQ(format_thousands(7), "7");
  EXPECT_EQ(format_thousands(999), "999");
  EXPECT_EQ(format_thousands(1000), "1,000");
  EXPECT_EQ(format_thousands(5537826), "5,537,826");
  EXPECT_EQ(format_thousands(-1234), "-1,234");
  EXPECT_EQ(format_thousands(INT64_MIN), "-9,223,372,036,854,775,808");
}

TEST(Numbers, WholeTextIntegers) {
  struct Case {
    const char* text;
    std::optional<int32_t> v;
  } cases[] = {{"10", 10},  {"-5", -5},       {"+7", 7},          {"007", 7},         {"", std::nullopt},
               {"-", std::nullopt}, {"+", std::nullopt}, {"1 ", std::nullopt}, {" 1", std::nullopt},
               {"1.5", std::nullopt}, {"abc", std::nullopt}, {"2147483647", 2147483647},
               {"2147483648", std::nullopt}, {"+-1", std::nullopt}, {"１０", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(parse_int(c.text), c.v) << c.text;
}

TEST(Rng, SeededStreamAndBounds) {
  Rng a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const int32_t x = a.R(1000);
    EXPECT_EQ(x, b.R(1000));
    differs |= x != c.R(1000);
    EXPECT_GE(x, 0);
    EXPECT_LT(x, 1000);
  }
  EXPECT_TRUE(differs);
  EXPECT_EQ(a.R(0), 0);
  EXPECT_EQ(a.R(1), 0);
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) seen.insert(a.R(7));
  EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6}));
}

// A writer that fills an array with pages committed ahead of it: what it wrote stays, the helper
// never commits more than its lead past the writer, and it stops however far the writer got.
TEST(Prefault, StaysBoundedAheadAndKeepsWhatWasWritten) {
  constexpr std::size_t kRecords = (std::size_t{40} << 20) / sizeof(uint64_t);  // 40 MB
  for (const std::size_t stop_at : {kRecords, kRecords / 3, std::size_t{0}}) {
    SCOPED_TRACE("writer stops at " + std::to_string(stop_at));
    LazyArray<uint64_t> a(kRecords);
    ASSERT_TRUE(a.prefault_ahead());
    EXPECT_FALSE(a.prefault_ahead()) << "one helper at a time";
    std::size_t over = 0;
    for (std::size_t i = 0; i < stop_at; ++i) {
      a[i] = i * 2654435761u + 1;
      a.written(i + 1);
      if (i % 4096 == 0) {
        const std::size_t committed = a.prefault_committed();
        const std::size_t bound = (i + 1) * sizeof(uint64_t) + PrefaultAhead::kDefaultLead + PrefaultAhead::kStep;
        over += committed > bound;
      }
    }
    EXPECT_EQ(over, 0u);
    a.stop_prefault();  // joins, waiting or not
    for (std::size_t i = 0; i < stop_at; ++i) ASSERT_EQ(a[i], i * 2654435761u + 1) << i;
    for (std::size_t i = stop_at; i < kRecords; i += 512) ASSERT_EQ(a[i], 0u) << i;
  }
}

TEST(Slices, EverySliceRunsOnceAndAFailureComesBackAfterAll) {
  std::vector<int> runs(5, 0);
  std::vector<std::thread::id> ids(5);
  run_slices(runs.size(), [&](std::size_t k) {
    ++runs[k];
    ids[k] = std::this_thread::get_id();
  });
  EXPECT_EQ(runs, std::vector<int>(5, 1));
  EXPECT_EQ(ids[0], std::this_thread::get_id());
  EXPECT_EQ(std::set<std::thread::id>(ids.begin(), ids.end()).size(), 5u);

  // Slices 1 and 3 fail: every slice still ends, and the first failure is the one thrown.
  std::atomic<int> ended{0};
  try {
    run_slices(4, [&](std::size_t k) {
      ++ended;
      if (k == 1 || k == 3) throw std::runtime_error("slice " + std::to_string(k));
    });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "slice 1");
  }
  EXPECT_EQ(ended.load(), 4);

  run_slices(0, [&](std::size_t) { ADD_FAILURE() << "a slice of none"; });
}

// A process pinned to some processors runs that many threads at once, not the machine's count.
TEST(Slices, HardwareThreadsAreTheProcessorsThisProcessMayUse) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(hardware_threads(), static_cast<unsigned>(CPU_COUNT(&allowed)));
  int first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  std::thread pinned([first] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(hardware_threads(), 1u);
  });
  pinned.join();
}

// A worker's share holds on its own thread only, nests, ends with it, and never exceeds the
// processors the process may use.
TEST(Slices, AThreadsShareOfTheProcessorsBoundsItsOwnThreadsOnly) {
  const unsigned all = hardware_threads();
  {
    const ProcessorShare share(1);
    EXPECT_EQ(hardware_threads(), 1u);
    {
      const ProcessorShare wider(all + 8);
      EXPECT_EQ(hardware_threads(), all);
    }
    EXPECT_EQ(hardware_threads(), 1u);
    unsigned elsewhere = 0;
    std::thread other([&] { elsewhere = hardware_threads(); });
    other.join();
    EXPECT_EQ(elsewhere, all);
    // With a share of one, slices of work go no further than the calling thread.
    const std::size_t slices = slice_count(1'000'000, 10, hardware_threads());
    EXPECT_EQ(slices, 1u);
    const ProcessorShare none(0);  // counts as 1
    EXPECT_EQ(hardware_threads(), 1u);
  }
  EXPECT_EQ(hardware_threads(), all);
}

// Sorted in slices and merged in rounds, any number of elements comes out as std::sort orders
// them: an odd number of runs, runs of one element, fewer elements than a slice.
TEST(Slices, ParallelSortIsTheOneOrder) {
  Rng rng(7);
  for (const auto& [n, min_slice] : std::vector<std::pair<std::size_t, std::size_t>>{
           {0, 1}, {1, 1}, {5, 1}, {1'000, 1}, {1'000, 7}, {100'003, 1'000}, {100'000, 65'536}, {300'000, 16'384}}) {
    std::vector<std::pair<int32_t, int32_t>> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = {rng.R(50), static_cast<int32_t>(i)};
    std::vector<std::pair<int32_t, int32_t>> expected = v;
    std::sort(expected.begin(), expected.end());
    parallel_sort(v, std::less<>(), min_slice);
    EXPECT_EQ(v, expected) << n << " in slices of " << min_slice;
  }
  EXPECT_EQ(joined(std::vector<std::vector<int>>{{1, 2}, {}, {3}, {4, 5}}), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(Slices, CountsAndRangesSplitTheItemsInOrder) {
  struct CountCase {
    std::size_t n, min_size, most, slices;
  };
  const CountCase counts[] = {
      {0, 100, 4, 1},      // no items: still one slice
      {99, 100, 4, 1},     // fewer than one slice's worth
      {250, 100, 4, 2},    // slices of at least min_size
      {10'000, 100, 4, 4}, // no more than most
      {10'000, 100, 0, 1}, // most 0 counts as 1
  };
  for (const CountCase& c : counts)
    EXPECT_EQ(slice_count(c.n, c.min_size, c.most), c.slices) << c.n << " / " << c.min_size << " ≤ " << c.most;

  // The ranges follow each other from 0 to n in slice order, none more than one item longer than
  // another, each on its own slice.
  for (const auto& [n, count] : std::vector<std::pair<std::size_t, std::size_t>>{{10, 3}, {2, 4}, {1'000'003, 7}, {5, 1}}) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges(count, {~std::size_t{0}, 0});
    std::vector<std::thread::id> ids(count);
    run_ranges(n, count, [&](std::size_t k, std::size_t begin, std::size_t end) {
      ranges[k] = {begin, end};
      ids[k] = std::this_thread::get_id();
    });
    EXPECT_EQ(ranges.front().first, 0u) << n;
    EXPECT_EQ(ranges.back().second, n) << n;
    for (std::size_t k = 1; k < count; ++k) EXPECT_EQ(ranges[k].first, ranges[k - 1].second) << n << " at " << k;
    const auto [shortest, longest] = std::minmax_element(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) {
      return a.second - a.first < b.second - b.first;
    });
    EXPECT_LE((longest->second - longest->first) - (shortest->second - shortest->first), 1u) << n;
    EXPECT_EQ(ids[0], std::this_thread::get_id());
    EXPECT_EQ(std::set<std::thread::id>(ids.begin(), ids.end()).size(), count) << n;
  }
}

TEST(Slices, WeightedRangesCarryAboutEqualWeight) {
  struct WeightCase {
    std::vector<std::size_t> weights;
    std::size_t count;
    std::vector<std::size_t> bounds;
  };
  const WeightCase cases[] = {
      {{1, 1, 1, 1, 1, 1, 1, 1}, 4, {0, 2, 4, 6, 8}},  // equal weights: equal ranges
      {{1, 2, 3, 4, 5, 6}, 3, {0, 4, 5, 6}},           // each range ends once it reaches its share (7, 14)
      {{10, 1, 1, 1, 1}, 4, {0, 1, 1, 1, 5}},          // a heavy first item leaves ranges empty
      {{1, 1, 1, 20}, 2, {0, 4, 4}},                   // a heavy last item: the first range reaches it
      {{0, 0, 0}, 2, {0, 0, 3}},                       // no weight at all: the last range takes every item
      {{}, 3, {0, 0, 0, 0}},                           // no items
      {{5, 5}, 1, {0, 2}},                             // one range takes them all
  };
  for (const WeightCase& c : cases) {
    const std::vector<std::size_t> bounds =
        weighted_bounds(c.weights.size(), c.count, [&](std::size_t i) { return c.weights[i]; });
    EXPECT_EQ(bounds, c.bounds) << c.weights.size() << " items in " << c.count;

    // Each range once, range 0 on the calling thread.
    std::vector<std::pair<std::size_t, std::size_t>> seen(c.count, {~std::size_t{0}, 0});
    std::vector<std::thread::id> ids(c.count);
    run_ranges(bounds, [&](std::size_t k, std::size_t begin, std::size_t end) {
      seen[k] = {begin, end};
      ids[k] = std::this_thread::get_id();
    });
    for (std::size_t k = 0; k < c.count; ++k) EXPECT_EQ(seen[k], std::make_pair(bounds[k], bounds[k + 1])) << k;
    EXPECT_EQ(ids[0], std::this_thread::get_id());
  }
  run_ranges(std::vector<std::size_t>{}, [&](std::size_t, std::size_t, std::size_t) { ADD_FAILURE() << "no ranges"; });
}
