/*
 * Reads the twenty name dictionaries from disk, checks their encoding and fills the tables of a
 * Dictionaries object. For each file, load_data fetches the bytes and hands them to
 * load_dictionary_file, which splits them into lines, checks them and stores them in the table its
 * number selects. Era lines are stored raw at first; finish_loading, which must come after the
 * files, splits them into names and first years and builds the tables that need no file. A failure
 * travels back as a LoadResult with a message for the user, and the first one ends the load.
 */
#include "population/dictionaries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/intconv.h"
#include "population/records.h"

namespace duz {
namespace {

// Indexed by file number, so the order must match the constants in dict_file. Numbers start at 1,
// which is why entry 0 is empty.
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

// Fills the table from slot 0 and returns how many lines were stored. Lines beyond the capacity
// are dropped, and slots beyond the last line keep what they held.
template <std::size_t Slots, std::size_t N>
int32_t store_lines(const std::vector<std::string>& lines, std::array<SjisText<N>, Slots>& table) {
  const std::size_t n = std::min(lines.size(), Slots);
  for (std::size_t k = 0; k < n; ++k) table[k] = lines[k];
  return static_cast<int32_t>(n);
}

LoadResult failure(const std::filesystem::path& file, int line, std::string message) {
  return {false, file, line, std::move(message)};
}

std::string quoted(const std::filesystem::path& file) { return std::string("\"").append(shown(file.string())).append("\""); }

LoadResult file_failure(const std::filesystem::path& file, std::string_view what, std::string_view why) {
  return failure(file, 0, "ファイル " + quoted(file) + " を" + std::string(what) + ": " + std::string(why));
}

// The shift by 20 turns the limit from bytes into MiB.
LoadResult too_large(const std::filesystem::path& file) {
  return file_failure(file, "開けません", "大きすぎます (" + std::to_string(kMaxDictFileBytes >> 20) + " MiB まで)");
}

LoadResult line_failure(const std::filesystem::path& file, int line, std::string_view why) {
  return failure(file, line, quoted(file) + " の " + std::to_string(line) + " 行目: " + std::string(why));
}

// The text comes from a dictionary and so is Shift-JIS, while messages are UTF-8; it has to be
// converted before it is joined in.
LoadResult not_integer(const std::filesystem::path& file, int line, std::string_view text) {
  return line_failure(file, line, std::string("'").append(shown(utf8(text), 24)).append("' は有効な整数ではありません。"));
}

// Said when a dictionary is in the encoding of the sources kept with the program, which the build
// converts: the folder given is most likely the sources' own.
constexpr std::string_view kUtf8Hint =
    " (UTF-8 のテキストです。このフォルダは辞書のソースのようです: プログラムが読むのは、ビルドがそれを"
    "変換して実行ファイルの隣の \"俗名\" と \"戒名\" に書いたファイルです)";

}  // namespace

std::optional<std::string> read_dictionary_file(const std::filesystem::path& file, LoadResult& error) {
  // Opened without waiting, so that a FIFO in a dictionary's place is refused instead of read.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = file_failure(file, "開けません", std::strerror(errno));
    return std::nullopt;
  }
  // Closes the descriptor on every way out of the function, the early error returns included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Asks about the open descriptor, not the path, so the file examined is the one read below even
  // if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    error = file_failure(file, "開けません", std::strerror(errno));
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    error = file_failure(file, "開けません", S_ISDIR(st.st_mode) ? "フォルダです" : "通常のファイルではありません");
    return std::nullopt;
  }
  // Refuses a large file before any of it is read; the loop tests again because this size is just
  // a snapshot.
  if (st.st_size > kMaxDictFileBytes) {
    error = too_large(file);
    return std::nullopt;
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal interrupted the call before any data arrived, so the read is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = file_failure(file, "読み込めません", std::strerror(errno));
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    if (static_cast<std::int64_t>(bytes.size()) > kMaxDictFileBytes) {  // it grew while read
      error = too_large(file);
      return std::nullopt;
    }
  }
  return bytes;
}

// The lines must be split_lines of the same bytes, since index k is reported as line k + 1. The
// UTF-8 tests come first so that such a file gets the hint about the folder instead of a plain
// encoding error.
std::optional<LoadResult> check_dictionary_lines(const std::filesystem::path& file,
                                                 const std::vector<std::string>& lines, std::string_view bytes) {
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (bytes.substr(0, kBom.size()) == kBom)
    return line_failure(file, 1, "先頭に UTF-8 のバイト順マークがあります" + std::string(kUtf8Hint));
  // Japanese in UTF-8 can happen to read as Shift-JIS line by line (as different characters);
  // Japanese in Shift-JIS is next to never well-formed UTF-8, so a file that is is refused whole.
  const bool utf8_file = looks_like_utf8(bytes);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const int line = static_cast<int>(k + 1);
    // The whole file decides whether it is refused as UTF-8; the test of the single line picks the
    // line number to report.
    if (utf8_file && looks_like_utf8(lines[k]))
      return line_failure(file, line, "Shift-JIS のテキストではありません" + std::string(kUtf8Hint));
  }
  // The file at once, and line by line only to find the line at fault: a double-byte character
  // never holds a line end, so the file passes exactly when every line does.
  if (check_sjis(bytes, true) == SjisCheck::ok) return std::nullopt;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const int line = static_cast<int>(k + 1);
    switch (check_sjis(lines[k])) {
      case SjisCheck::ok: break;
      case SjisCheck::control: return line_failure(file, line, "制御文字があります");
      case SjisCheck::not_sjis: return line_failure(file, line, "Shift-JIS のテキストではありません");
    }
  }
  return std::nullopt;
}

std::string_view dict_relative_name(int d) { return kRelativeNames[static_cast<std::size_t>(d)]; }

// Points at the first of kGivenNameSlots entries. Numbers outside 2 to 7 give null, so a caller
// must know its file number before indexing.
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

// Only a comma ends a field: field 2 of "a,b," is "b", but in "a,b" it is not found and r stays as
// it was. Callers that want the last field therefore append a comma first.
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

// Blank lines inside the text are kept as empty strings, so that an index plus 1 remains the line
// number in the file: "a\n\nb" gives "a", "" and "b".
std::vector<std::string> split_lines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.emplace_back(bytes.substr(start, i - start));
    // Takes CR LF as one break; otherwise the LF would end an extra empty line after each real
    // one.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Keeps a last line that has no line break after it.
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

void build_numerals(Dictionaries& dict) {
  // The numerals come first because the ordinals below are composed from them.
  for (int n = 0; n < kKanjiNumerals; ++n) dict.KanjiNumerals[static_cast<std::size_t>(n)] = kanji_numeral(n);
  static const std::string son(sex_text(Sex::male)), daughter(sex_text(Sex::female));
  // The first two ordinals have words of their own; from the third on they are the numeral
  // followed by the text for the sex.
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
    LoadResult error;
    const std::optional<std::string> bytes = read_dictionary_file(file, error);
    if (!bytes) return error;
    const LoadResult parsed = load_dictionary_file(dict, d, *bytes, file);
    if (!parsed.ok) return parsed;
  }
  // The path of the era file is built again because its years are parsed only now, and a bad one
  // must be reported against that file.
  return finish_loading(dict, dir / (std::string(dict_relative_name(dict_file::kEras)) + ".csv"));
}

LoadResult load_dictionary_file(Dictionaries& dict, int d, std::string_view bytes, const std::filesystem::path& file) {
  {
    const std::vector<std::string> lines = split_lines(bytes);
    if (std::optional<LoadResult> bad = check_dictionary_lines(file, lines, bytes)) return *bad;
    // A reference into DictCount, so assigning it in a branch below records the count for file d.
    int32_t& count = dict.DictCount[static_cast<std::size_t>(d)];

    using namespace dict_file;
    // The tests go up by file number, so each upper bound is enough: d <= kFemaleOld means 2 to 7
    // because 1 is already taken, and d <= kInfantGirl means 9 to 18.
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
      // The next free slot, starting at 1 because slot 0 is unused.
      int32_t j = 1;
      for (std::size_t k = 0; k < n; ++k) {
        // A blank line holds no entry; a character without a weight is refused like a bad weight.
        if (lines[k].empty()) continue;
        // The added comma closes the last field. A line "光,3" becomes "光,3," with two commas and
        // so has a weight; "光" becomes "光," with one and is refused.
        const std::string s = lines[k] + ",";
        std::string character, weight_text;
        toridasi(s, 1, character);
        const bool has_weight = std::count(s.begin(), s.end(), ',') >= 2;
        if (has_weight) toridasi(s, 2, weight_text);
        const std::optional<int32_t> w = has_weight ? parse_int(weight_text) : std::nullopt;
        if (!w) return not_integer(file, static_cast<int>(k + 1), weight_text);
        // The weight is stored as repetition: with weight 3 a character fills three slots in a
        // row, so an even draw over the entries meets it three times as often as one of weight 1.
        // A weight of 0 or less adds nothing. Once the table is full nothing more is stored, but
        // the weights of later lines are still checked.
        for (int32_t i = 0; i < *w && j <= kKaimyouSlots; ++i) parts[static_cast<std::size_t>(j++)] = character;
      }
      count = j - 1;
    } else if (d == kEras) {
      count = static_cast<int32_t>(std::min<std::size_t>(lines.size(), kEraSlots));
      // Runs over all slots, not just the lines present, so that names left from an earlier load
      // are cleared. Slot k takes line k, whole for now.
      for (int32_t k = 1; k <= kEraSlots; ++k) {
        dict.EraNames[static_cast<std::size_t>(k)] = k <= count ? lines[static_cast<std::size_t>(k - 1)] : std::string();
      }
    } else {
      count = store_lines(lines, dict.TownNames);
    }
    // A run draws from every table: one that holds nothing (no lines, only blank ones, or no
    // positive weight) would give houses without surnames or names such as "院居士".
    const bool weighted = d >= kRankMaleFirst && d <= kInfantGirl;
    const auto blank = [](const std::string& l) { return l.empty(); };
    // Only the lines that were stored are examined, so text beyond the table's capacity cannot
    // save a table of blanks. Weighted files skip this test because their count is of entries, not
    // lines, and blank lines never reach it.
    const auto stored = lines.begin() + std::min<std::ptrdiff_t>(weighted ? 0 : count, static_cast<std::ptrdiff_t>(lines.size()));
    if (count == 0 || (!weighted && std::all_of(lines.begin(), stored, blank)))
      return failure(file, 0, "ファイル " + quoted(file) + " に項目がありません");
  }
  return {};
}

// Must run once per load: each slot is overwritten with the bare name, so a second pass would find
// no year in it.
LoadResult finish_loading(Dictionaries& dict, const std::filesystem::path& era_file) {
  for (std::size_t k = 1; k <= kEraSlots; ++k) {
    std::string& slot = dict.EraNames[k];
    // A blank line is passed over and its first year stays as it was, 0 in fresh tables.
    if (slot.empty()) continue;
    // Works on a copy, closed with a comma so that the third field can be found even at the end of
    // the line. The first field is not used.
    const std::string s = slot + ",";
    std::string name, year_text;
    toridasi(s, 2, name);
    toridasi(s, 3, year_text);
    const std::optional<int32_t> year = parse_int(year_text);
    if (!year) return not_integer(era_file, static_cast<int>(k), year_text);
    // An era begins in a year the program can write: the era year of any written date then stays
    // a small number, and the first year is counted back from it without overflow.
    if (*year < 1 || *year > kLastYear) {
      // Era slot k came from line k, so the slot number serves as the line number.
      return line_failure(era_file, static_cast<int>(k),
                          std::to_string(*year) + " は 1 から " + std::to_string(kLastYear) + " までの西暦年ではありません。");
    }
    dict.EraStartYears[k] = *year;
    slot = name;
  }

  build_numerals(dict);
  dict.SurnameAvailable = dict.DictCount[dict_file::kSurnames];
  return {};
}

}  // namespace duz
