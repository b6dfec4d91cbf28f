// Owning a store without its layout: what a program or tool needs that makes the store only to hand
// it on to the windows, the run and the readers.
#pragma once

#include <cstdint>
#include <memory>

namespace duz {

class Store;

struct StoreDelete {
  void operator()(Store* s) const;
};
using StorePtr = std::unique_ptr<Store, StoreDelete>;

// A store of the shipped capacities.
StorePtr new_store();
// Smaller tables, for tests of the table-full paths.
StorePtr new_store(int32_t person_capacity, int32_t house_capacity);

}  // namespace duz
