// The linking pass of a run (link_natal_houses) on several threads. Its result is that of
// make_jikka called for every incoming person in order: the starts are drawn a window at a time,
// the lookups made ahead on helper threads and the links behind on a thread of their own, and a
// lookup that an earlier link has made stale is made again. A repeat record's share of its
// original's link is made by the linking thread in its place in that order.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "generation/natal.h"
#include "generation/run_host.h"
#include "platform/parallel.h"
#include "population/store.h"

namespace duz {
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
  bool repeat = false;  // a repeat record ("々"): shares a link, looks up nothing
  TDateTime birth = 0;
  NatalIndex::Hit self;  // the person's own entry, when it is a candidate too
  NatalIndex::Hit hit;
};

bool same_date(TDateTime a, TDateTime b) { return std::memcmp(&a, &b, sizeof a) == 0; }

NatalIndex::Hit look_up(const NatalIndex& index, const Query& k) {
  return find_natal_candidate(index, k.sex, k.birth, k.home_house, k.from);
}

// Queries are looked up in blocks; a thread that runs out of blocks within this many of the last
// one linked waits, so that lookups see most of the earlier links and are rarely redone.
constexpr std::size_t kBlock = 256;
constexpr std::size_t kLeadBlocks = 8;
// Waiting helpers are woken once per this many blocks decided, not for every block.
constexpr std::size_t kWakeBlocks = 2;
// Links ahead whose records are fetched while a link is made.
constexpr std::size_t kPrefetch = 8;

void prefetch_record(const TDateRec2& p) {
  const char* c = reinterpret_cast<const char*>(&p);
  for (std::size_t at = 0; at < sizeof(TDateRec2); at += 64) __builtin_prefetch(c + at, 1);
}

// The lookups of a pass, shared by the threads that make them.
class Lookups {
 public:
  // With helpers, the deciding thread only waits for their lookups; without, it makes them.
  Lookups(const NatalIndex& index, std::vector<Query>& queries, bool helped)
      : index_(index),
        queries_(queries),
        blocks_((queries.size() + kBlock - 1) / kBlock),
        ready_(blocks_),
        helped_(helped) {}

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

  // The deciding thread: block b's lookups, made here if no helper has taken them yet.
  void await(std::size_t b) {
    if (helped_) {
      ready_[b].wait(0, std::memory_order_acquire);
      return;
    }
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
    if ((b + 1) % kWakeBlocks == 0) linked_.notify_all();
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
    for (std::size_t i = b * kBlock; i < end; ++i)
      if (!queries_[i].repeat) queries_[i].hit = look_up(index_, queries_[i]);
    ready_[b].store(1, std::memory_order_release);
    ready_[b].notify_all();
  }

  const NatalIndex& index_;
  std::vector<Query>& queries_;
  const std::size_t blocks_;
  std::vector<std::atomic<uint8_t>> ready_;
  const bool helped_;
  std::atomic<std::size_t> claimed_{0};
  std::atomic<std::size_t> linked_{0};
  std::atomic<bool> stop_{false};
};

// Queries drawn, looked up and linked at a time: the pass holds this many, not all of them.
constexpr std::size_t kWindow = std::size_t{1} << 16;
// A window's queries are filled in from the table in slices of at least this many, one thread each.
constexpr std::size_t kFillSlice = 4096;

// A link of q to the natal record c, or (share) repeat record q's share of its original's link.
struct Link {
  int32_t q, c;
  int32_t q_home, c_home;
  Sex sex;
  bool share;
};

// Makes the links of a pass in the order decided, behind the thread that decides them: on a thread
// of its own (behind: another thread runs run() until close), or (inline) on the deciding thread
// whenever links are published.
class Linker {
 public:
  Linker(Store& store, const NatalIndex& index, std::size_t capacity, bool behind)
      : store_(store), index_(index), links_(capacity), behind_(behind) {}

  void push(const Link& l) { links_[pushed_++] = l; }
  // The links pushed so far may be made.
  void publish() {
    if (!behind_) {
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
  // Every link pushed is made, and run returns.
  void close() {
    drain();
    published_.store(kEnd, std::memory_order_release);
    published_.notify_one();
  }

  // The linking thread's work, from the first link published to close.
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

 private:
  static constexpr std::size_t kEnd = std::numeric_limits<std::size_t>::max();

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
      if (l.share) share_natal_link(store_, l.q);
      else link_natal_pair(store_, index_, l.q, l.c, l.sex);
    }
  }

  Store& store_;
  const NatalIndex& index_;
  std::vector<Link> links_;
  const bool behind_;
  std::size_t pushed_ = 0;  // the deciding thread's
  int32_t fetched_upto_ = 0;  // the linking thread's
  std::atomic<std::size_t> published_{0};
  std::atomic<std::size_t> applied_{0};
};

// Decides the links of the queries in order, with their lookups made ahead by lookups and the
// links made behind by linker. Gives the number of queries done: all of them, or the first whose
// person no longer qualifies.
std::size_t decide_links(const Store& store, NatalIndex& index, std::vector<Query>& queries, Linker& linker,
                         Lookups& lookups, NatalPassCounts& counts) {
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
      // the links before it are made. Only its own link renames a person, so a repeat record
      // stays one.
      const bool reread = index.taken(k.self) || (k.founder_wife && founder_named >= k.q - 22);
      if (reread) {
        linker.drain();
        if (!is_incoming(store.Persons[k.q])) return i;
      }
      ++counts.queries;
      if (k.repeat) {
        linker.push(Link{k.q, 0, -1, -1, k.sex, true});
        ++counts.repeats;
        continue;
      }
      Sex sex = k.sex;
      NatalIndex::Hit hit = k.hit;
      if (reread) {
        const TDateRec2& p = store.Persons[k.q];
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
        if (!std::isfinite(k.birth)) continue;
        if (index.taken(hit)) {
          ++counts.redone;
          hit = look_up(index, k);
        }
      }
      if (hit.person == 0) continue;
      index.consume(hit);
      linker.push(Link{k.q, hit.person, k.home_house, hit.home_house, sex, false});
      ++counts.linked;
      if (k.named_founder) founder_named = k.q;
    }
    linker.publish();
    lookups.linked(b);
  }
  return queries.size();
}

// The links of a window of queries: decided on the calling thread, the lookups on helper threads
// ahead of it and the links made behind it (on a thread of their own when there are two threads
// or more). Gives what decide_links gives.
std::size_t link_window(Store& store, NatalIndex& index, std::vector<Query>& queries, unsigned threads,
                        NatalPassCounts& counts) {
  const bool linker_behind = threads >= 2;
  Linker linker(store, index, queries.size(), linker_behind);
  const std::size_t blocks = (queries.size() + kBlock - 1) / kBlock;
  const std::size_t helpers = std::min<std::size_t>(threads - (linker_behind ? 2 : 1), blocks);
  Lookups lookups(index, queries, helpers > 0);
  std::size_t reached = 0;
  // Slice 0 decides, slice 1 links when it runs behind, the others look up.
  run_slices(1 + std::size_t{linker_behind} + helpers, [&](std::size_t k) {
    if (k == 0) {
      // However the deciding ends, the other slices are told to end too: they are joined after it.
      struct Finish {
        Lookups& lookups;
        Linker& linker;
        ~Finish() {
          lookups.stop();
          linker.close();
        }
      } finish{lookups, linker};
      reached = decide_links(store, index, queries, linker, lookups, counts);
    } else if (linker_behind && k == 1) {
      linker.run();
    } else {
      lookups.help();
    }
  });
  return reached;
}

}  // namespace

NatalPassCounts link_natal_houses(Store& store, RunHost* host, unsigned threads) {
  threads = threads != 0 ? threads : hardware_threads();
  NatalPassStart start(store, threads);
  return link_natal_houses(store, start, host, threads);
}

NatalPassCounts link_natal_houses(Store& store, NatalPassStart& start, RunHost* host, unsigned threads) {
  // A link rewrites remarks and relations, but never into "他家から" or "初代の妻" (its texts begin
  // with "(" or end in "_", or are cut to 30 or 90 bytes), so the persons that qualify when reached
  // are among those that qualified at the start; each is tested again when reached.
  NatalPassCounts counts;
  threads = threads != 0 ? threads : hardware_threads();
  const std::vector<int32_t>& incoming = start.incoming;
  NatalIndex& index = start.index;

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
    // The persons as they stand, read on all the threads (nothing is linked meanwhile).
    run_ranges(n, slice_count(n, kFillSlice, threads), [&](std::size_t, std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        const int32_t q = incoming[done + i];
        const TDateRec2& p = store.Persons[q];
        Query& k = queries[i];
        k.q = q;
        k.home_house = p.home_house;
        k.sex = p.sex;
        k.founder_wife = is_founder_wife(p);
        k.named_founder = p.name.view() == words::kFounder;
        k.repeat = is_repeat(p);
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
      counts.repeats += is_repeat(p);
      counts.linked += make_jikka(store, index, q, p.sex, p.birth);
    }
    break;
  }
  return counts;
}

}  // namespace duz
