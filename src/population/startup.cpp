/*
 * Brings a store to the state a first run expects, whether its dictionaries are read from a
 * folder, copied from memory or searched for in several places. All three ways end in the same
 * helper, which runs only once the dictionaries are in the store.
 */
#include "population/startup.h"
#include "population/store.h"

namespace duz {
namespace {

// Everything after the dictionaries.
void start_after_dictionaries(Store& s, Clock& clock) {
  s.fill_word_tables();
  s.rng.seed_with(clock.seed());
  s.HouseCount = 0;
  // Records not yet made are fresh ones, whose count is −1 already.
  for (std::size_t h = 1; h < s.Houses.made(); ++h) s.Houses[h].branch_count = -1;
  s.Today = round_to_day(clock.now());
}

}  // namespace

LoadResult start_up(Store& s, const std::filesystem::path& dict_dir, Clock& clock) {
  LoadResult loaded = load_data(s.dict, dict_dir);
  if (!loaded.ok) return loaded;
  start_after_dictionaries(s, clock);
  return loaded;
}

void start_up(Store& s, const Dictionaries& dict, Clock& clock) {
  s.dict = dict;
  start_after_dictionaries(s, clock);
}

// The ".." is folded by text alone, without asking the disk: /usr/bin gives /usr/share/duzavuru.
std::vector<std::filesystem::path> dictionary_places(const std::filesystem::path& exe_dir) {
  return {exe_dir, (exe_dir / ".." / "share" / "duzavuru").lexically_normal()};
}

LoadResult start_up(Store& s, const std::vector<std::filesystem::path>& places, Clock& clock) {
  const std::string_view folders[] = {dict_relative_name(dict_file::kSurnames), dict_relative_name(dict_file::kRankMaleFirst)};
  for (const std::filesystem::path& place : places) {
    bool both = true;
    for (std::string_view f : folders) {
      std::error_code ec;
      // With ec passed, a missing or unreadable folder counts as absent instead of throwing.
      both = both && std::filesystem::is_directory(place / std::filesystem::path(f).parent_path(), ec);
    }
    // The first place with both folders settles the search: if loading fails there, that failure
    // is returned and later places are not tried.
    if (both) return start_up(s, place, clock);
  }
  LoadResult missing;
  missing.ok = false;
  missing.message = "辞書のフォルダ「俗名」「戒名」が見つかりません。探した場所:";
  for (const std::filesystem::path& place : places) missing.message += " " + shown(place.string());
  if (!places.empty()) missing.file = places.front();
  return missing;
}

}  // namespace duz
