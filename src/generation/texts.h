// The fixed words the simulation writes into the records (Shift-JIS, converted once at start), the
// kanji numerals beyond the dictionaries' table, and a small text builder for the hot paths.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "population/store.h"

namespace duz::words {

// Remarks and relations that later steps test by their exact text.
extern const std::string kAncestor;         // 先祖
extern const std::string kFromOtherHouse;   // 他家から
extern const std::string kFounder;          // 初代
extern const std::string kFounderWife;      // 初代の妻
extern const std::string kMainHouseRemark;  // 大本家
extern const std::string kRepeatName;       // 々
extern const std::string kNo;               // の
extern const std::string kWifeSuffix;       // の妻
extern const std::string kHusbandSuffix;    // の夫
extern const std::string kGeneration;       // 代目
extern const std::string kSameName;         // (同)

// Fates of a child.
extern const std::string kHeir;             // 跡取り
extern const std::string kNextHead;         // 次期当主
extern const std::string kDiedYoung;        // 早世
extern const std::string kFamily;           // 家族
extern const std::string kBranch;           // 分家
extern const std::string kIndependent;      // 独立
extern const std::string kAdoptedOut;       // 他家へ養子
extern const std::string kDependant;        // 居候
extern const std::string kService;          // 奉公に出る
extern const std::string kMarriedOut;       // 他家へ嫁ぐ
extern const std::string kUnmarried;        // 行かず後家

// Partners who leave a marriage, and the remarks of the partner who stays.
extern const std::string kWidowed;          // 死別
extern const std::string kDivorced;         // 離別
extern const std::string kNthWife;          // 番目の妻
extern const std::string kNthHusband;       // 番目の夫
extern const std::string kTakesWifeOpen;    // 番目の妻「
extern const std::string kTakesWifeClose;   // 」を娶る
extern const std::string kTakesHusbandOpen;   // 番目の夫「
extern const std::string kTakesHusbandClose;  // 」を迎える

// Seeds of the posthumous names of persons who come from outside the line.
extern const std::string kFatherSeed;  // 男親
extern const std::string kMotherSeed;  // 女親

// Address words.
extern const std::string kTown;        // 町
extern const std::string kTownAza;     // 町 字
extern const std::string kChoume;      // 丁目
extern const std::string kBanchi;      // 番地

// n in kanji numerals as the dictionaries' table writes 0 … 120 ("百二十"), continued the same
// way beyond it: "百二十一", "二百", "千五", "一万二千".
std::string kanji_numeral(int64_t n);

// The ordinal of the n-th son or daughter: the dictionaries' 長男, 次男, 三男 … 二十七男, then
// the same pattern continued (二十八男, …).
std::string_view son_ordinal(const Store& s, int32_t n, std::string& scratch);
std::string_view daughter_ordinal(const Store& s, int32_t n, std::string& scratch);

// The relation of the head of generation g: 二代目, 十一代目, … 百二十代目, 百二十一代目.
std::string generation_label(const Store& s, int32_t g);

}  // namespace duz::words

namespace duz {

// A text put together from pieces without touching the heap. Pieces beyond the buffer are
// dropped, which the record fields (at most 90 bytes) never notice.
class TextBuilder {
 public:
  static constexpr std::size_t kCapacity = 160;

  TextBuilder& operator<<(std::string_view s) {
    const std::size_t n = s.size() < kCapacity - len_ ? s.size() : kCapacity - len_;
    if (n == 0) return *this;  // an empty view may hold no pointer at all
    std::memcpy(buf_ + len_, s.data(), n);
    len_ += n;
    return *this;
  }
  // The decimal text of v.
  TextBuilder& operator<<(int64_t v) {
    char tmp[24];
    std::size_t n = 0;
    const bool negative = v < 0;
    uint64_t u = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
      tmp[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (negative) tmp[n++] = '-';
    while (n > 0 && len_ < kCapacity) buf_[len_++] = tmp[--n];
    return *this;
  }
  TextBuilder& operator<<(int32_t v) { return *this << static_cast<int64_t>(v); }

  std::string_view view() const { return {buf_, len_}; }
  void clear() { len_ = 0; }

 private:
  char buf_[kCapacity];
  std::size_t len_ = 0;
};

}  // namespace duz
