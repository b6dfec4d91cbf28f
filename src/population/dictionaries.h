// The name dictionaries: twenty Shift-JIS files read once at start into fixed-capacity tables.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sjis.h"
#include "population/limits.h"

namespace duz {

inline constexpr int kDictFiles = 20;

// The dictionary files by number d, in the order they are read (see dict_relative_name).
namespace dict_file {
inline constexpr int kSurnames = 1;
inline constexpr int kMaleYoung = 2, kMaleMiddle = 3, kMaleOld = 4;
inline constexpr int kFemaleYoung = 5, kFemaleMiddle = 6, kFemaleOld = 7;
inline constexpr int kPrefectures = 8;
// Posthumous-name characters: the two of a rank prefix ("…院"), the bodies by sex and age group.
inline constexpr int kRankMaleFirst = 9, kRankMaleSecond = 10, kRankFemaleFirst = 11, kRankFemaleSecond = 12;
inline constexpr int kAdultMale = 13, kAdultFemale = 14, kBoy = 15, kGirl = 16, kInfantBoy = 17, kInfantGirl = 18;
inline constexpr int kEras = 19;
inline constexpr int kTowns = 20;
}  // namespace dict_file

// File d's name relative to the program's folder, without ".csv" (UTF-8), for d = 1 … 20.
std::string_view dict_relative_name(int d);

struct Dictionaries {
  // DictCount[d], d = 1 … 20: lines of file d; for files 9 … 18 the entries stored.
  std::array<int32_t, kDictFiles + 1> DictCount{};

  std::array<SjisText<20>, kSurnameSlots> Surnames{};  // from 0
  // Given names, from 0: tables for files 2 … 7.
  std::array<SjisText<8>, kGivenNameSlots> MaleNamesYoung{}, MaleNamesMiddle{}, MaleNamesOld{};
  std::array<SjisText<8>, kGivenNameSlots> FemaleNamesYoung{}, FemaleNamesMiddle{}, FemaleNamesOld{};
  std::array<SjisText<8>, kPrefectureSlots> Prefectures{};  // from 0
  // Posthumous-name characters of files 9 … 18, entries 1 … kKaimyouSlots (slot 0 unused).
  std::array<std::array<SjisText<2>, kKaimyouSlots + 1>, kDictFiles + 1> KaimyouParts{};
  // Era names and first years, slots 1 … kEraSlots.
  std::array<std::string, kEraSlots + 1> EraNames{};
  std::array<int32_t, kEraSlots + 1> EraStartYears{};
  std::array<SjisText<10>, kTownNameSlots> TownNames{};  // from 0

  std::array<SjisText<6>, kKanjiNumerals> KanjiNumerals{};  // 0 … 120
  std::array<SjisText<20>, kOrdinals + 1> SonOrdinals{};     // 1 … 27
  std::array<SjisText<20>, kOrdinals + 1> DaughterOrdinals{};

  int32_t SurnameAvailable = 0;

  // The given-name table of file d (2 … 7).
  SjisText<8>* given_names(int d);
};

struct LoadResult {
  bool ok = true;
  std::filesystem::path file;  // the file that failed
  int line = 0;                // its line (1-based) when a line was at fault, else 0
  std::string message;         // what the user is told (UTF-8)
};

// Reads the twenty files from folder dir (which holds "俗名" and "戒名"), in their order, then builds
// the kanji numerals and ordinals and sets SurnameAvailable. Stops at the first file that fails:
// one that cannot be read, is not a regular file of at most kMaxDictFileBytes, holds a line that is
// not Shift-JIS or holds a control character, holds no entry, holds a weight or year that is
// not a decimal integer, or begins an era outside the years 1 … kLastYear; the tables then hold
// what was read. Lines beyond a table's capacity are
// ignored and not counted.
LoadResult load_data(Dictionaries& dict, const std::filesystem::path& dir);

// The steps of load_data, for callers that have a file's bytes already.
// A regular file's bytes; `error` says why there are none.
std::optional<std::string> read_dictionary_file(const std::filesystem::path& file, LoadResult& error);
// Why the lines of a file (and its bytes, split into them) cannot be taken, if they cannot.
std::optional<LoadResult> check_dictionary_lines(const std::filesystem::path& file,
                                                 const std::vector<std::string>& lines, std::string_view bytes);
// File d's bytes into its table (`file` names it in a failure).
LoadResult load_dictionary_file(Dictionaries& dict, int d, std::string_view bytes, const std::filesystem::path& file);
// After the twenty files: splits the era lines into names and first years (era_file names the era
// file in a failure), builds the numerals and sets SurnameAvailable.
LoadResult finish_loading(Dictionaries& dict, const std::filesystem::path& era_file);

// Sets r to field n (n ≥ 1) of s, a field being the bytes before a ","; r keeps its value when s
// has fewer than n commas.
void toridasi(std::string_view s, int n, std::string& r);

// Splits a file's bytes into lines at CR LF, LF or CR; a final line break adds no empty line.
std::vector<std::string> split_lines(std::string_view bytes);

// The fixed tables that need no file.
void build_numerals(Dictionaries& dict);

}  // namespace duz
