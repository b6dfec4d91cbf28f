#include "population/startup.h"

namespace duz {

LoadResult start_up(Store& s, const std::filesystem::path& dict_dir, Clock& clock) {
  LoadResult loaded = load_data(s.dict, dict_dir);
  if (!loaded.ok) return loaded;
  s.fill_word_tables();
  s.rng.seed_with(clock.seed());
  s.HouseCount = 0;
  for (std::size_t h = 1; h < s.Houses.size(); ++h) s.Houses[h].branch_count = -1;
  s.Today = round_to_day(clock.now());
  return loaded;
}

}  // namespace duz
