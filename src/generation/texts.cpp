/*
 * Defines the Shift-JIS words and builds ordinals and generation labels from them. Numbers covered
 * by the dictionary tables are looked up there; others are composed from a kanji numeral and a
 * suffix. The words are built during static initialisation, so initialisers of statics in other
 * source files must not rely on them.
 */
#include "generation/texts.h"

#include <array>

#include "platform/sjis.h"
#include "population/dictionaries.h"
#include "population/records.h"

namespace duz::words {

// sj converts each literal, so text in the records has to be compared with these constants; a
// plain literal would hold other bytes.
const std::string kAncestor = sj("先祖");
const std::string kFromOtherHouse = sj("他家から");
const std::string kFounder = sj("初代");
const std::string kFounderWife = sj("初代の妻");
const std::string kMainHouseRemark = sj("大本家");
const std::string kBranchHouseRemark = sj("本家");
const std::string kRepeatName = sj("々");
const std::string kNo = sj("の");
const std::string kWifeSuffix = sj("の妻");
const std::string kHusbandSuffix = sj("の夫");
const std::string kGeneration = sj("代目");
const std::string kSameName = sj("(同)");

const std::string kHeir = sj("跡取り");
const std::string kNextHead = sj("次期当主");
const std::string kDiedYoung = sj("早世");
const std::string kFamily = sj("家族");
const std::string kBranch = sj("分家");
const std::string kIndependent = sj("独立");
const std::string kAdoptedOut = sj("他家へ養子");
const std::string kDependant = sj("居候");
const std::string kService = sj("奉公に出る");
const std::string kMarriedOut = sj("他家へ嫁ぐ");
const std::string kUnmarried = sj("行かず後家");

const std::string kWidowed = sj("死別");
const std::string kDivorced = sj("離別");
const std::string kNthWife = sj("番目の妻");
const std::string kNthHusband = sj("番目の夫");
const std::string kTakesWifeOpen = sj("番目の妻「");
const std::string kTakesWifeClose = sj("」を娶る");
const std::string kTakesHusbandOpen = sj("番目の夫「");
const std::string kTakesHusbandClose = sj("」を迎える");

const std::string kFatherSeed = sj("男親");
const std::string kMotherSeed = sj("女親");

const std::string kTown = sj("町");
const std::string kTownAza = sj("町 字");
const std::string kChoume = sj("丁目");
const std::string kBanchi = sj("番地");

namespace {

const std::string kSon(sex_text(Sex::male)), kDaughter(sex_text(Sex::female));

// The view points into the table or into scratch, so it must not outlive either, and a second call
// with the same scratch can overwrite the first result. Slot 0 of the table is never read: n below
// 1 takes the composed path, as does n above kOrdinals.
std::string_view ordinal(const std::array<SjisText<20>, kOrdinals + 1>& table, const std::string& sex_word,
                         int32_t n, std::string& scratch) {
  if (n >= 1 && n <= kOrdinals) return table[static_cast<std::size_t>(n)].view();
  scratch = kanji_numeral(n) + sex_word;
  return scratch;
}

}  // namespace

std::string_view son_ordinal(const Dictionaries& d, int32_t n, std::string& scratch) {
  return ordinal(d.SonOrdinals, kSon, n, scratch);
}

std::string_view daughter_ordinal(const Dictionaries& d, int32_t n, std::string& scratch) {
  return ordinal(d.DaughterOrdinals, kDaughter, n, scratch);
}

// Unlike the ordinals, 0 is a valid table index here, and the caller gets its own string, so no
// scratch is needed.
std::string generation_label(const Dictionaries& d, int32_t g) {
  if (g >= 0 && g < kKanjiNumerals) return d.KanjiNumerals[static_cast<std::size_t>(g)].str() + kGeneration;
  return kanji_numeral(g) + kGeneration;
}

}  // namespace duz::words
