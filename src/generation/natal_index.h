// The candidate index behind the natal-house links (generation/natal.h): the search a link makes,
// without the scan of the whole table.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "population/records.h"
#include "population/sample.h"

namespace duz {


// The persons still free to be matched as natal records (away 1), per sex, in buckets of birth
// dates, each bucket holding ascending person indices. It answers exactly what a scan of the table
// from a start index, wrapping round to index 1, would find first, without the scan.
//
// The index describes the table as it was when built. It stays exact during a linking pass
// because a match is the only thing that changes a candidate's birth, sex, away or home house,
// and a match removes the candidate (consume) before its birth is overwritten.
class NatalIndex {
 public:
  // Birth-date buckets of four months: a query's window (six months either side) spans four of
  // them. Each bucket a query visits costs it a cache miss or two, while a bucket's entries outside
  // the window cost only a sequential scan, so a few wide buckets beat many narrow ones.
  static constexpr double kDefaultBucketDays = 122;

  // With incoming given, it also receives, in ascending order, the persons whose remark is
  // "他家から" or whose relation is "初代の妻" as the table stands (is_incoming: the linking pass's
  // callers), so that one sweep of the table serves both. The sweep runs on `threads` threads (0: one per
  // hardware thread).
  explicit NatalIndex(const Sample& sample, double bucket_days = kDefaultBucketDays,
                      std::vector<int32_t>* incoming = nullptr, unsigned threads = 1);

  struct Hit {
    int32_t person = 0;  // 0: no candidate
    int32_t home_house = 0;
    uint8_t sex = 0;
    uint32_t bucket = 0;
    uint32_t slot = 0;  // in the sex's entries
  };

  // The first candidate of the given sex outside own_house whose birth lies strictly between lo
  // and hi, in the order from, from + 1, …, PersonCount − 1, then 1, 2, … (from ≥ 1).
  //
  // Any number of threads may look up while one thread consumes: a lookup then answers from a
  // view in which some of the candidates taken meanwhile still look free, so its answer is the
  // true one whenever taken(answer) is false afterwards.
  Hit find(Sex sex, TDateTime lo, TDateTime hi, int32_t own_house, int32_t from) const;

  // Removes the candidate found by find (one thread at a time).
  void consume(const Hit& hit);
  // Whether the candidate found has been removed since.
  bool taken(const Hit& hit) const;
  // The entry of a person who was a candidate when the index was built (of that sex and birth),
  // as find would give it; person 0 when there is none.
  Hit entry_of(int32_t person, Sex sex, TDateTime birth) const;
  // Fetches what taken and consume read of the candidate into the cache.
  void prefetch(const Hit& hit) const {
    const SexIndex& x = sexes_[hit.sex];
    if (hit.slot < x.entries.size()) __builtin_prefetch(&x.entries[hit.slot], 1);
  }

  std::size_t size() const;

  // The surname and name holder of house h, as a link names the house (copied from the house
  // table when built: a linking pass changes only persons). Null for a house beyond the table.
  struct HouseName {
    SjisText<10> surname;
    int32_t name_holder = 0;
  };
  const HouseName* house(int32_t h) const {
    return h >= 0 && static_cast<std::size_t>(h) < houses_.size() ? &houses_[static_cast<std::size_t>(h)] : nullptr;
  }
  // Days of birth dates per bucket; grows when the dates spread so far that buckets would
  // outnumber candidates by far.
  double bucket_days() const { return width_; }

 private:
  // What a query reads of an entry besides its person, in one 16-byte piece.
  struct Entry {
    TDateTime birth = 0;
    int32_t home_house = 0;
    // Skip link over taken entries: the entry's own slot while it is free, else a slot further on
    // such that every entry in between is taken too (shortened as they are followed). Taking is
    // final, so any thread may shorten a link it has just followed.
    std::atomic<uint32_t> next{0};
  };
  struct Bucket {
    uint32_t begin = 0;
    uint32_t size = 0;          // entries as built, taken ones included
    uint32_t fences = 0;        // first of the bucket's fences
    int32_t low = 0, high = 0;  // first and last person when built
  };
  // Entries in structure-of-arrays form, bucket by bucket, each run ascending by person, with one
  // entry more at the end.
  struct SexIndex {
    int64_t first_key = 0;
    std::vector<Bucket> buckets;  // keys first_key, first_key + 1, …
    std::vector<int32_t> person;
    mutable std::vector<Entry> entries;
    // The person of every kFenceStride-th entry of each bucket: a search reads a few lines of
    // these and then one line of entries.
    std::vector<int32_t> fence;
    std::vector<std::atomic<uint32_t>> live;  // per bucket, entries not yet taken
  };
  static constexpr uint32_t kFenceStride = 16;

  // The first entry at or after slot i that is still free (or the end).
  static uint32_t free_from(const SexIndex& x, uint32_t i);
  // The first slot of bucket b whose person is at least from.
  static uint32_t first_at_or_after(const SexIndex& x, const Bucket& b, int32_t from);

  int64_t key_of(TDateTime t) const;

  double width_;
  // Houses 0 … house capacity, packed: a link reads two of them at random, and the house records
  // themselves are large and spread over many pages.
  std::vector<HouseName> houses_;
  // By the sex byte as stored, so that every record the table can hold is indexed exactly.
  std::array<SexIndex, 256> sexes_;
};

}  // namespace duz
