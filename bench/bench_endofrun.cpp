// The three end-of-run steps on a full person table: posthumous names (kai_saku), the natal-link
// pass and the survival check (ck_dannzetu), reported as persons per second.
//
// The store is synthetic but shaped like a generated one: houses of about thirteen persons in
// generation blocks (a couple and its children; the heir heads the next block with a spouse from
// another house), births from 1500 to the present, denser towards the present; about one person
// in five married in (1.05 million), one in seven left the house (0.76 million candidates).
#include <benchmark/benchmark.h>

#include "bench_store.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "generation/extinction.h"
#include "generation/kaimyou.h"
#include "generation/natal.h"
#include "population/dictionaries.h"
#include "population/store.h"

using namespace duz;

namespace {

// Times the steps that run over a finished person table, on one large synthetic store shared by
// its benchmarks. Builder fills the store house by house and generation by generation, and texts()
// supplies the strings that both the records and the later comparisons use. full_store() does this
// once, on the first call, which each benchmark makes ahead of its timed loop. What one benchmark
// changes in the store is seen by the next, except that natal_pass saves the person records and
// the random state and puts them back.
struct Texts {
  std::vector<std::string> male, female, sons, daughters;
  std::string first, first_wife, ancestor, from_other, heir, married_out, adopted_out, service, family, died_young;
};

// Built once and kept until the program ends, so build() may hold pointers into it, and full_store
// and natal_pass compare against the very texts the records were given.
const Texts& texts() {
  static const Texts t = [] {
    Texts x;
    for (const char* n : {"太郎", "次郎", "一郎", "権兵衛", "五右衛門", "清", "勇", "茂"}) x.male.push_back(sj(n));
    for (const char* n : {"花子", "春子", "松", "梅", "とめ", "ふく", "幸子", "和子"}) x.female.push_back(sj(n));
    for (const char* n : {"長男", "次男", "三男", "四男", "五男", "六男", "七男"}) x.sons.push_back(sj(n));
    for (const char* n : {"長女", "次女", "三女", "四女", "五女", "六女", "七女"}) x.daughters.push_back(sj(n));
    x.first = sj("初代");
    x.first_wife = sj("初代の妻");
    x.ancestor = sj("先祖");
    x.from_other = sj("他家から");
    x.heir = sj("跡取り");
    x.married_out = sj("他家へ嫁ぐ");
    x.adopted_out = sj("他家へ養子");
    x.service = sj("奉公に出る");
    x.family = sj("家族");
    x.died_young = sj("早世");
    return x;
  }();
  return t;
}

// Appends houses, blocks and persons straight to the store's tables. The generator has a fixed
// seed of its own, so the same capacity and the same Today give the same table on each run.
class Builder {
 public:
  explicit Builder(Store& s) : s_(s), g_(20261230) {}

  void build(int32_t persons) {
    const TDateTime today = s_.Today;
    const TDateTime earliest = encode_date(1500, 1, 1);
    // A house is begun only with room for 12 more records and a block only with room for 10. A
    // block adds at most 9, a couple and seven children, so PersonCount stays below the limit.
    while (s_.PersonCount + 12 <= persons && s_.HouseCount < s_.house_capacity()) {
      const int32_t h = ++s_.HouseCount;
      TDateRec& house = s_.Houses[static_cast<std::size_t>(h)];
      house.surname = sj("山田");
      house.intellect = pick(20, 139);
      house.wealth = pick(20, 139);
      house.strength = pick(20, 139);
      // Houses founded later are more numerous, as the branch houses of a growing line are.
      const double u = std::uniform_real_distribution<double>(0, 1)(g_);
      // The fourth root pushes births towards the present: u = 1/16 gives 0.5, the middle of the
      // span, so only one house in sixteen starts earlier than that. The 40 years taken off leave
      // room for a first child, who comes at most 10030 days after the head, against 14600.
      TDateTime born = today - (today - earliest) * (1 - std::pow(u, 0.25)) - 40 * 365;
      int32_t budget = 14 + pick(0, 4);
      bool first = true;
      std::string husband = texts().male[static_cast<std::size_t>(pick(0, 7))];
      while (budget > 0 && s_.PersonCount + 10 <= persons) {
        house.block_starts.push_back(s_.PersonCount);
        const int32_t head = add(h, husband, Sex::male, first ? texts().first : texts().sons[0], texts().ancestor, born, 0);
        if (first) house.name_holder = head;
        add(h, texts().female[static_cast<std::size_t>(pick(0, 7))], Sex::female, first ? texts().first_wife : texts().from_other,
            first ? texts().ancestor : texts().from_other, born + pick(-700, 3000), 0);
        budget -= 2;
        // With a budget of 2 or less the couple uses it up, so there are no children, hence no
        // heir, and the house ends with this block.
        const int32_t children = std::min(budget, pick(1, 7));
        TDateTime child_born = born + 365 * 22 + pick(0, 2000);
        int32_t sons = 0, daughters = 0;
        int32_t heir = 0;
        for (int32_t c = 0; c < children && child_born < today; ++c) {
          const bool male = pick(0, 1) == 0;
          // Sons and daughters are numbered separately in order of birth, and the number is put
          // after the father's name; the cap at 6 keeps the index inside the seven texts.
          const std::string relation = husband + sj("の") + (male ? texts().sons[static_cast<std::size_t>(std::min(sons++, 6))]
                                                             : texts().daughters[static_cast<std::size_t>(std::min(daughters++, 6))]);
          const std::string& name = (male ? texts().male : texts().female)[static_cast<std::size_t>(pick(0, 7))];
          // One draw out of 100 settles the child's fate. Values 68 to 89 send the child away
          // whether or not there is an heir yet: sons are adopted out up to 74 and go into service
          // from 75, daughters marry out.
          const int fate = pick(0, 99);
          const std::string* remark = &texts().family;
          uint8_t away = 0;
          if (heir == 0 && fate < 60 && child_born < today - 20 * 365) {
            remark = &texts().heir;
            // PersonCount is read before add() raises it, so this is the index the child is about
            // to get.
            heir = s_.PersonCount;
          } else if (fate < 68) {
            remark = &texts().died_young;
          } else if (fate < 90) {
            remark = male ? (fate < 75 ? &texts().adopted_out : &texts().service) : &texts().married_out;
            away = 1;
          }
          add(h, name, male ? Sex::male : Sex::female, relation, *remark, child_born, away);
          child_born += 455 + pick(0, 900);
          --budget;
        }
        // The end is inclusive: PersonCount already points one past the last child.
        house.block_ends.push_back(s_.PersonCount - 1);
        if (heir == 0) break;
        // The heir gets a second record as head of the next block, with the name and birth date of
        // the child record; the two are not linked by index.
        husband = s_.Persons[heir].name.str();
        born = s_.Persons[heir].birth;
        first = false;
      }
    }
  }

 private:
  int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(g_); }

  // Takes the next free record and returns its index, which build() keeps for the name holder.
  int32_t add(int32_t h, std::string_view name, Sex sex, std::string_view relation, std::string_view remark, TDateTime birth,
              uint8_t away) {
    const int32_t i = s_.PersonCount++;
    TDateRec2& p = s_.Persons[i];
    p.house = p.home_house = h;
    p.name = name;
    p.sex = sex;
    p.relation = relation;
    p.remark = remark;
    // Dates count days, so the floor drops the time of day that the fractional founding date
    // brings in.
    p.birth = std::floor(birth);
    p.death_age = pick(0, 85);
    // The extra 0 to 364 days keep the death within the stated age in years of 365 days: age 70
    // gives 25550 to 25914 days after birth.
    p.death = p.birth + p.death_age * 365 + pick(0, 364);
    p.kaimyou = sj("男4597");
    p.married = p.birth + 20 * 365;
    p.marriage_age = 20;
    p.away = away;
    return i;
  }

  Store& s_;
  std::mt19937_64 g_;
};

Store& full_store() {
  static std::unique_ptr<Store> store = [] {
    auto s = bench::loaded_store();
    s->rng.seed_with(1);
    Builder(*s).build(s->person_capacity());
    int64_t incoming = 0, away = 0;
    for (int32_t i = 1; i < s->PersonCount; ++i) {
      // The same test that natal_pass uses to pick persons; the two sides of the "or" mark wives
      // of later blocks and of the first block.
      incoming += s->Persons[i].remark.view() == texts().from_other || s->Persons[i].relation.view() == texts().first_wife;
      away += s->Persons[i].away;
    }
    std::cerr << "synthetic store: " << s->PersonCount - 1 << " persons, " << s->HouseCount << " houses, " << incoming
              << " incoming, " << away << " away\n";
    return s;
  }();
  return *store;
}

// The rate takes the persons as handled once per iteration: 3 iterations over 1 million persons in
// 1.5 s give 2 million per second.
void report(benchmark::State& state, const Store& s) {
  const auto persons = static_cast<double>(s.PersonCount - 1);
  state.counters["persons"] = persons;
  state.counters["persons_per_second"] = benchmark::Counter(persons, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_KaiSaku(benchmark::State& state) {
  Store& s = full_store();
  for (auto _ : state) kai_saku(s);
  report(state, s);
}
BENCHMARK(BM_KaiSaku)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CkDannzetu(benchmark::State& state) {
  Store& s = full_store();
  int32_t surviving = 0;
  for (auto _ : state) {
    const SurvivalCount r = ck_dannzetu(s);
    surviving = r.surviving;
    benchmark::DoNotOptimize(r.surviving_houses.data());
  }
  report(state, s);
  state.counters["surviving"] = surviving;
  state.counters["houses"] = s.HouseCount;
}
BENCHMARK(BM_CkDannzetu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_NatalIndexBuild(benchmark::State& state) {
  Store& s = full_store();
  std::size_t candidates = 0;
  // The index is also destroyed inside the loop, so its release is part of the measured time.
  for (auto _ : state) {
    NatalIndex index(s);
    candidates = index.size();
    benchmark::DoNotOptimize(candidates);
  }
  report(state, s);
  state.counters["candidates"] = static_cast<double>(candidates);
  // Per candidate a 16-byte entry, its 4-byte person and a fence every 16; the bucket heads add
  // little.
  state.counters["index_MiB"] = static_cast<double>(candidates) * (16 + 4 + 4.0 / 16) / (1 << 20);
}
BENCHMARK(BM_NatalIndexBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The queries of the pass alone, against the full index (nothing consumed, nothing linked).
void BM_NatalQueries(benchmark::State& state) {
  Store& s = full_store();
  std::vector<int32_t> incoming;
  // Building the index also fills the incoming list, which therefore has to be declared first;
  // both happen outside the timing.
  NatalIndex index(s, state.range(0) > 0 ? static_cast<double>(state.range(0)) : NatalIndex::kDefaultBucketDays, &incoming);
  Rng rng(7);
  int64_t found = 0;
  for (auto _ : state) {
    for (int32_t k : incoming) {
      const TDateRec2& p = s.Persons[k];
      // The lower bound of 1 keeps the starting person off record 0, which the loops over persons
      // leave out.
      const int32_t from = std::max(rng.R(s.PersonCount - 1), 1);
      found += index.find(p.sex, months_later(p.birth, -6), months_later(p.birth, 6), p.home_house, from).person != 0;
    }
  }
  state.counters["queries_per_second"] =
      benchmark::Counter(static_cast<double>(incoming.size()), benchmark::Counter::kIsIterationInvariantRate);
  // The generator runs on from one iteration to the next, so the starting persons differ and the
  // hits are averaged.
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
// Argument: bucket days (0: the default).
BENCHMARK(BM_NatalQueries)->Arg(0)->Arg(32)->Arg(61)->Arg(183)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The whole pass from the same starting table each time: the table is restored between runs
// (outside the timing).
void natal_pass(benchmark::State& state, double bucket_days) {
  Store& s = full_store();
  const auto records = static_cast<std::size_t>(s.PersonCount);
  std::vector<TDateRec2> saved(records);
  // A bytewise copy, which requires that TDateRec2 owns no memory through pointers. It covers
  // record 0 and the records in use, not the houses.
  std::memcpy(static_cast<void*>(saved.data()), &s.Persons[0], records * sizeof(TDateRec2));
  const Rng rng = s.rng;
  int64_t linked = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(static_cast<void*>(&s.Persons[0]), saved.data(), records * sizeof(TDateRec2));
    // With the random state put back as well, each run makes the same draws and does the same
    // work.
    s.rng = rng;
    state.ResumeTiming();
    // Exact comparison works because BM_NatalPass hands over this very constant; other widths need
    // the loop below, which builds its own index.
    if (bucket_days == NatalIndex::kDefaultBucketDays) {
      link_natal_houses(s);
    } else {
      std::vector<int32_t> incoming;
      NatalIndex index(s, bucket_days, &incoming);
      const std::string& from_other = texts().from_other;
      const std::string& first_wife = texts().first_wife;
      for (int32_t k : incoming) {
        const TDateRec2& p = s.Persons[k];
        // The record is read when its turn comes, so the test sees any change the earlier calls
        // made to it.
        if (p.remark.view() == from_other || p.relation.view() == first_wife) make_jikka(s, index, k, p.sex, p.birth);
      }
    }
  }
  // Counted before the table is restored, so it shows the links of the last iteration.
  for (int32_t i = 1; i < s.PersonCount; ++i) linked += s.Persons[i].natal_person != 0;
  // Leaves the persons and the random state as they were found, for the benchmarks that follow.
  std::memcpy(static_cast<void*>(&s.Persons[0]), saved.data(), records * sizeof(TDateRec2));
  s.rng = rng;
  report(state, s);
  state.counters["linked"] = static_cast<double>(linked);
}

void BM_NatalPass(benchmark::State& state) { natal_pass(state, NatalIndex::kDefaultBucketDays); }
BENCHMARK(BM_NatalPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_NatalPassBucketDays(benchmark::State& state) { natal_pass(state, static_cast<double>(state.range(0))); }
BENCHMARK(BM_NatalPassBucketDays)->Arg(32)->Arg(61)->Arg(183)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
