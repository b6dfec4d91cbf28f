// The fixed words the simulation writes into the records (Shift-JIS, converted once at start) and
// the ordinals and generation labels made from them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>


namespace duz {
struct Dictionaries;
}

namespace duz::words {

// Remarks and relations that later steps test by their exact text.
extern const std::string kAncestor;         // 先祖
extern const std::string kFromOtherHouse;   // 他家から
extern const std::string kFounder;          // 初代
extern const std::string kFounderWife;      // 初代の妻
extern const std::string kMainHouseRemark;  // 大本家
extern const std::string kBranchHouseRemark;  // 本家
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

// The ordinal of the n-th son or daughter: the dictionaries' 長男, 次男, 三男 … 二十七男, then
// the same pattern continued (二十八男, …).
std::string_view son_ordinal(const Dictionaries& d, int32_t n, std::string& scratch);
std::string_view daughter_ordinal(const Dictionaries& d, int32_t n, std::string& scratch);

// The relation of the head of generation g: 二代目, 十一代目, … 百二十代目, 百二十一代目.
std::string generation_label(const Dictionaries& d, int32_t g);

}  // namespace duz::words
