// A long file of many items written at the speed of the disk: the items' bytes are made on several
// threads at once, chunk by chunk, and written to the file in item order by one writer, so the file
// is the one a single pass would write.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_io.h"
#include "platform/parallel.h"

namespace duz {

// How the items are cut up: chunks of `chunk` items, and how many chunks are formatted at once.
struct OrderedWriting {
  std::size_t chunk = 16384;
  std::size_t formatters = 0;  // 0: one per hardware thread
};

// One chunk's bytes, on cache lines of its own.
struct alignas(kOwnCacheLine) OrderedChunk {
  std::string bytes;
};

// The formatters write_ordered uses for n items: one per chunk at the most, at least 1. A caller
// that keeps state per formatter (a buffer of its own, a table of characters) makes this many,
// each aligned to kOwnCacheLine.
inline std::size_t ordered_formatters(std::size_t n, const OrderedWriting& how = {}) {
  const std::size_t chunk = std::max<std::size_t>(how.chunk, 1);
  const std::size_t wanted = how.formatters != 0 ? how.formatters : hardware_threads();
  return std::clamp<std::size_t>((n + chunk - 1) / chunk, 1, wanted);
}

// Writes the bytes of items 0 … n − 1 to `out` in order. format(formatter, first, last, bytes)
// appends the bytes of items first … last − 1 to `bytes`; formatter (below ordered_formatters) is
// never used by two calls at once, so state indexed by it needs no lock. The work goes in rounds:
// in each, every formatter makes one chunk on a thread of its own while the calling thread writes
// the chunks of the round before, so at most two rounds of chunks are held. A failure of the file
// (a full disk, a pipe whose reader has gone) ends the writing after the round under way; it shows
// in out.ok() and out.failure() as any other write's. An exception thrown by format is thrown
// again here once the round has ended, with nothing more written.
template <class Format>
void write_ordered(OutputFile& out, std::size_t n, Format&& format, const OrderedWriting& how = {}) {
  const std::size_t chunk = std::max<std::size_t>(how.chunk, 1);
  const std::size_t chunks = (n + chunk - 1) / chunk;
  const std::size_t formatters = ordered_formatters(n, how);
  // The chunks of the round before, written while `made` takes the next round's.
  std::vector<OrderedChunk> done(formatters), made(formatters);
  const auto write_done = [&] {
    for (OrderedChunk& chunk_bytes : done) {
      std::string& bytes = chunk_bytes.bytes;
      if (!bytes.empty() && out.ok()) out.write(bytes);
      bytes.clear();
    }
  };
  // One chunk, or one processor to make them on: no thread is worth starting.
  const bool alone = chunks <= 1 || hardware_threads() == 1;
  for (std::size_t first = 0; first < chunks && out.ok(); first += formatters) {
    const std::size_t in_round = std::min(formatters, chunks - first);
    if (alone) {
      write_done();
      for (std::size_t k = 0; k < in_round; ++k) {
        const std::size_t c = first + k;
        format(k, c * chunk, std::min(n, (c + 1) * chunk), made[k].bytes);
      }
      std::swap(done, made);
      continue;
    }
    run_slices(in_round + 1, [&](std::size_t k) {
      if (k == 0) return write_done();
      const std::size_t c = first + k - 1;
      format(k - 1, c * chunk, std::min(n, (c + 1) * chunk), made[k - 1].bytes);
    });
    std::swap(done, made);
  }
  write_done();
}

}  // namespace duz
