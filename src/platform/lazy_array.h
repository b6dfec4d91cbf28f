// Large arrays of plain records in anonymous memory that the kernel commits page by page as it is
// written (zero-filled until then), asking for huge pages: fewer page faults while a table fills
// and fewer TLB misses when it is read at random.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/prefault.h"

namespace duz {

// Maps `bytes` of zeroed memory; throws std::bad_alloc when the address space is refused.
void* map_lazily(std::size_t bytes);
void unmap_lazily(void* p, std::size_t bytes);

template <class T>
class LazyArray {
  static_assert(std::is_trivially_copyable_v<T>, "an all-zero T must be a valid record");

 public:
  LazyArray() = default;
  explicit LazyArray(std::size_t n) { resize(n); }
  ~LazyArray() { release(); }
  LazyArray(const LazyArray&) = delete;
  LazyArray& operator=(const LazyArray&) = delete;
  LazyArray(LazyArray&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)), ahead_(std::move(o.ahead_)) {}
  LazyArray& operator=(LazyArray&& o) noexcept {
    if (this != &o) {
      release();
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
      ahead_ = std::move(o.ahead_);
    }
    return *this;
  }

  // A fresh array of n zeroed records; what the array held before is gone.
  void resize(std::size_t n) {
    release();
    if (n == 0) return;
    data_ = static_cast<T*>(map_lazily(n * sizeof(T)));
    size_ = n;
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

  // While a writer fills the array from the front: a helper thread commits the pages a bounded
  // distance ahead of it (reported through written). False when one runs already.
  bool prefault_ahead() {
    if (ahead_ || !data_) return false;
    ahead_ = std::make_unique<PrefaultAhead>(data_, size_ * sizeof(T));
    return true;
  }
  void stop_prefault() { ahead_.reset(); }
  // Bytes the helper has committed from the start (0 without one).
  std::size_t prefault_committed() const { return ahead_ ? ahead_->committed() : 0; }
  // Records 0 … n − 1 are written.
  void written(std::size_t n) {
    if (ahead_) ahead_->reached(n * sizeof(T));
  }

 private:
  void release() {
    ahead_.reset();
    if (data_) unmap_lazily(data_, size_ * sizeof(T));
    data_ = nullptr;
    size_ = 0;
  }
  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::unique_ptr<PrefaultAhead> ahead_;
};

}  // namespace duz
