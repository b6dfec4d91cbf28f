#include "population/dictionaries.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/intconv.h"

namespace duz {
namespace {

constexpr std::array<std::string_view, kDictFiles + 1> kRelativeNames = {
    "",
    "俗名/苗字",
    "俗名/名前男若年",
    "俗名/名前男中年",
    "俗名/名前男老人",
    "俗名/名前女若年",
    "俗名/名前女中年",
    "俗名/名前女老人",
    "俗名/県名",
    "戒名/院男上",
    "戒名/院男下",
    "戒名/院女上",
    "戒名/院女下",
    "戒名/男子成人",
    "戒名/女子成人",
    "戒名/童子",
    "戒名/童女",
    "戒名/孩子",
    "戒名/孩女",
    "俗名/年号TB",
    "俗名/住所",
};

template <std::size_t Slots, std::size_t N>
int32_t store_lines(const std::vector<std::string>& lines, std::array<SjisText<N>, Slots>& table) {
  const std::size_t n = std::min(lines.size(), Slots);
  for (std::size_t k = 0; k < n; ++k) table[k] = lines[k];
  return static_cast<int32_t>(n);
}

LoadResult failure(const std::filesystem::path& file, int line, std::string message) {
  return {false, file, line, std::move(message)};
}

std::string not_integer(const std::filesystem::path& file, int line, std::string_view text) {
  return "\"" + file.string() + "\" の " + std::to_string(line) + " 行目: '" + utf8(text) +
         "' は有効な整数ではありません。";
}

}  // namespace

std::string_view dict_relative_name(int d) { return kRelativeNames[static_cast<std::size_t>(d)]; }

SjisText<8>* Dictionaries::given_names(int d) {
  switch (d) {
    case dict_file::kMaleYoung: return MaleNamesYoung.data();
    case dict_file::kMaleMiddle: return MaleNamesMiddle.data();
    case dict_file::kMaleOld: return MaleNamesOld.data();
    case dict_file::kFemaleYoung: return FemaleNamesYoung.data();
    case dict_file::kFemaleMiddle: return FemaleNamesMiddle.data();
    case dict_file::kFemaleOld: return FemaleNamesOld.data();
    default: return nullptr;
  }
}

void toridasi(std::string_view s, int n, std::string& r) {
  int commas = 0;
  std::size_t field_start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != ',') continue;
    if (++commas == n) {
      r.assign(s.substr(field_start, i - field_start));
      return;
    }
    field_start = i + 1;
  }
}

std::vector<std::string> split_lines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.emplace_back(bytes.substr(start, i - start));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

void build_numerals(Dictionaries& dict) {
  for (int n = 0; n < kKanjiNumerals; ++n) dict.KanjiNumerals[static_cast<std::size_t>(n)] = kanji_numeral(n);
  static const std::string son = sj("男"), daughter = sj("女");
  dict.SonOrdinals[1] = sj("長男");
  dict.SonOrdinals[2] = sj("次男");
  dict.DaughterOrdinals[1] = sj("長女");
  dict.DaughterOrdinals[2] = sj("次女");
  for (std::size_t n = 3; n <= kOrdinals; ++n) {
    dict.SonOrdinals[n] = dict.KanjiNumerals[n].str() + son;
    dict.DaughterOrdinals[n] = dict.KanjiNumerals[n].str() + daughter;
  }
}

LoadResult load_data(Dictionaries& dict, const std::filesystem::path& dir) {
  for (int d = 1; d <= kDictFiles; ++d) {
    const std::filesystem::path file = dir / (std::string(dict_relative_name(d)) + ".csv");
    std::ifstream in(file, std::ios::binary);
    if (!in) return failure(file, 0, "ファイル \"" + file.string() + "\" を開けません。");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return failure(file, 0, "ファイル \"" + file.string() + "\" を読み込めません。");
    const std::vector<std::string> lines = split_lines(bytes);
    int32_t& count = dict.DictCount[static_cast<std::size_t>(d)];

    using namespace dict_file;
    if (d == kSurnames) {
      count = store_lines(lines, dict.Surnames);
    } else if (d <= kFemaleOld) {
      count = static_cast<int32_t>(std::min<std::size_t>(lines.size(), kGivenNameSlots));
      SjisText<8>* table = dict.given_names(d);
      for (int32_t k = 0; k < count; ++k) table[k] = lines[static_cast<std::size_t>(k)];
    } else if (d == kPrefectures) {
      count = store_lines(lines, dict.Prefectures);
    } else if (d <= kInfantGirl) {
      auto& parts = dict.KaimyouParts[static_cast<std::size_t>(d)];
      const std::size_t n = std::min<std::size_t>(lines.size(), kKaimyouScratchLines);
      int32_t j = 1;
      for (std::size_t k = 0; k < n; ++k) {
        // A blank line holds no entry; a character without a weight is refused like a bad weight.
        if (lines[k].empty()) continue;
        const std::string s = lines[k] + ",";
        std::string character, weight_text;
        toridasi(s, 1, character);
        const bool has_weight = std::count(s.begin(), s.end(), ',') >= 2;
        if (has_weight) toridasi(s, 2, weight_text);
        const std::optional<int32_t> w = has_weight ? parse_int(weight_text) : std::nullopt;
        if (!w) return failure(file, static_cast<int>(k + 1), not_integer(file, static_cast<int>(k + 1), weight_text));
        for (int32_t i = 0; i < *w && j <= kKaimyouSlots; ++i) parts[static_cast<std::size_t>(j++)] = character;
      }
      count = j - 1;
    } else if (d == kEras) {
      count = static_cast<int32_t>(std::min<std::size_t>(lines.size(), kEraSlots));
      for (int32_t k = 1; k <= kEraSlots; ++k) {
        dict.EraNames[static_cast<std::size_t>(k)] = k <= count ? lines[static_cast<std::size_t>(k - 1)] : std::string();
      }
    } else {
      count = store_lines(lines, dict.TownNames);
    }
  }

  const std::filesystem::path era_file = dir / (std::string(dict_relative_name(dict_file::kEras)) + ".csv");
  for (std::size_t k = 1; k <= kEraSlots; ++k) {
    std::string& slot = dict.EraNames[k];
    if (slot.empty()) continue;
    const std::string s = slot + ",";
    std::string name, year_text;
    toridasi(s, 2, name);
    toridasi(s, 3, year_text);
    const std::optional<int32_t> year = parse_int(year_text);
    if (!year) return failure(era_file, static_cast<int>(k), not_integer(era_file, static_cast<int>(k), year_text));
    dict.EraStartYears[k] = *year;
    slot = name;
  }

  build_numerals(dict);
  dict.SurnameAvailable = dict.DictCount[dict_file::kSurnames];
  return {};
}

}  // namespace duz
