// The dictionary loader on any bytes in the place of one file of an otherwise sound set: the first
// byte picks the file, the rest is its content. Whatever the bytes, the loader either refuses them
// with a message naming the file or fills the tables within their capacities; the era table it
// fills then gives every year the program writes an era year without overflow.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/dictionaries.h"
#include "population/era.h"
#include "population/limits.h"

namespace {

// One sound file per dictionary, Shift-JIS with CR LF.
const std::array<std::string, duz::kDictFiles + 1>& sound_files() {
  static const std::array<std::string, duz::kDictFiles + 1> files = [] {
    std::array<std::string, duz::kDictFiles + 1> f;
    auto lines = [](std::initializer_list<const char*> l) {
      std::string s;
      for (const char* x : l) s += duz::sj(x) + "\r\n";
      return s;
    };
    f[1] = lines({"佐藤", "鈴木", "高橋"});
    for (int d = 2; d <= 7; ++d) f[static_cast<std::size_t>(d)] = lines({"一郎", "花子", "三郎"});
    f[8] = lines({"北海道", "青森県"});
    for (int d = 9; d <= 18; ++d) f[static_cast<std::size_t>(d)] = lines({"光,2", "徳,1", "清,3"});
    f[19] = lines({"1,明治,1868", "2,大正,1912"});
    f[20] = lines({"中野", "本"});
    return f;
  }();
  return files;
}

// The era of year y, as the register, the memorial window and the chart text ask for it.
void check_era_of(const duz::Dictionaries& dict, int32_t y) {
  if (y < 1 || y > duz::kLastYear) return;
  const duz::EraYear e = duz::era_of_year(dict, y);
  // Found: counted from a first year of at least 0 (an empty slot); else from year 0.
  if (e.found ? e.year < 1 || e.year > y + 1 : e.year != y + 1) std::abort();
  if (duz::wareki_date(dict, duz::encode_date(y, 12, 31)).empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int target = data[0] % duz::kDictFiles + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  static auto dict = std::make_unique<duz::Dictionaries>();
  *dict = duz::Dictionaries{};
  const std::filesystem::path dir = "/dict";
  duz::LoadResult r;
  for (int d = 1; d <= duz::kDictFiles && r.ok; ++d) {
    const std::filesystem::path file = dir / (std::string(duz::dict_relative_name(d)) + ".csv");
    const std::string_view content = d == target ? bytes : std::string_view(sound_files()[static_cast<std::size_t>(d)]);
    r = duz::load_dictionary_file(*dict, d, content, file);
    if (!r.ok && (d != target || r.file != file)) std::abort();  // only the fuzzed file can fail
  }
  const std::filesystem::path era_file = dir / (std::string(duz::dict_relative_name(duz::dict_file::kEras)) + ".csv");
  if (r.ok) {
    r = duz::finish_loading(*dict, era_file);
    if (!r.ok && (target != duz::dict_file::kEras || r.file != era_file)) std::abort();
  }
  if (!r.ok) {
    if (r.message.empty()) std::abort();
    for (char c : r.message)
      if (static_cast<unsigned char>(c) < 0x20) std::abort();  // one line, nothing for a terminal to act on
    if (r.message.size() > 600) std::abort();  // an offending field is shown as a short cut
    return 0;
  }
  const std::array<int32_t, duz::kDictFiles + 1> caps = {0,    1000, 1000, 1000, 1000, 1000, 1000, 1000,
                                                         47,   8000, 8000, 8000, 8000, 8000, 8000, 8000,
                                                         8000, 8000, 8000, 290,  1000};
  for (int d = 1; d <= duz::kDictFiles; ++d) {
    const int32_t n = dict->DictCount[static_cast<std::size_t>(d)];
    if (n < 1 || n > caps[static_cast<std::size_t>(d)]) std::abort();  // every file holds an entry
  }
  if (dict->SurnameAvailable != dict->DictCount[1]) std::abort();
  for (std::size_t k = 1; k <= duz::kEraSlots; ++k) {
    if (dict->EraStartYears[k] < 0 || dict->EraStartYears[k] > duz::kLastYear) std::abort();
  }
  check_era_of(*dict, 1);
  check_era_of(*dict, duz::kLastYear);
  for (std::size_t k = 1; k <= static_cast<std::size_t>(duz::kEraSearched); ++k) {
    for (int32_t d : {-1, 0, 1}) check_era_of(*dict, dict->EraStartYears[k] + d);
  }
  return 0;
}
