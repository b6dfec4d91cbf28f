/*
 * Maps and unmaps the anonymous memory that LazyArray holds.
 */
#include "platform/lazy_array.h"

#include <sys/mman.h>

#include <new>

namespace duz {

void* map_lazily(std::size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  // Only a hint: where it is refused, ordinary pages serve.
  madvise(p, bytes, MADV_HUGEPAGE);
  return p;
}

void unmap_lazily(void* p, std::size_t bytes) { munmap(p, bytes); }

}  // namespace duz
