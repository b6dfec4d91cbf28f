// The program's one pseudo-random generator: xoshiro256** with an unbiased bounded draw.
#pragma once

#include <cstdint>

namespace duz {

__extension__ typedef unsigned __int128 uint128_t;

class Rng {
 public:
  explicit Rng(uint64_t seed = 0) { seed_with(seed); }

  // Expands one 64-bit seed into the generator state with splitmix64.
  void seed_with(uint64_t seed) {
    for (auto& w : s_) w = splitmix64(seed);
  }

  // One step of splitmix64: advances `state` by the golden-ratio increment and returns the mixed
  // value (the n-th output of a generator seeded with x is mix(x + n · 0x9E3779B97F4A7C15)).
  static uint64_t splitmix64(uint64_t& state) {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  uint64_t next() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

  // A uniform integer 0 … n − 1; 0 when n ≤ 0 (no draw is consumed then).
  int32_t R(int32_t n) {
    if (n <= 0) return 0;
    // Lemire's multiply-and-reject: exact uniformity, almost never a second draw.
    const uint64_t bound = static_cast<uint64_t>(n);
    uint128_t m = static_cast<uint128_t>(next()) * bound;
    uint64_t low = static_cast<uint64_t>(m);
    if (low < bound) {
      const uint64_t threshold = (0 - bound) % bound;
      while (low < threshold) {
        m = static_cast<uint128_t>(next()) * bound;
        low = static_cast<uint64_t>(m);
      }
    }
    return static_cast<int32_t>(m >> 64);
  }

 private:
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t s_[4];
};

}  // namespace duz
