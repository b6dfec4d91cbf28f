/*
 * Exercises the pass that joins a spouse who came from another house with the record of someone
 * who left home, so that the two become one person. Hand-built stores pin down the rules: who
 * looks for a natal record, who may be taken, the birth window, the order of the scan and the
 * texts rewritten afterwards. Later tests build the same random store twice and compare the pass,
 * on several thread counts, with a reference pass record by record. They also compare the next
 * random draw, because a pass that drew too often or too seldom would shift everything generated
 * after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <map>
#include <set>

#include "gen_fixture.h"
#include "generation/natal.h"
#include "generation/run.h"
#include "population/same_person.h"
#include "population/store.h"
#include "scan_reference.h"

using namespace duz;

namespace {

// The helpers write records straight into a store, with no generation run behind them, so a test
// controls which records qualify and in what order the pass meets them. Records are numbered in
// the order they are added, and that order matters: an earlier spouse chooses first.
class Natal : public ::testing::Test {
 protected:
  // Each call gives a new store with a fixed present day and a freshly seeded generator. Two
  // stores made with the same seed therefore make the same draws, which the scan-order test uses
  // to predict a starting index. HouseCount is 15, so the house numbers used here, up to 13, lie
  // within it.
  duz::test::StorePtr fresh(uint64_t seed = 1) {
    auto st = duz::test::new_store(200, 20);
    st->Today = test::fixed_today();
    st->rng.seed_with(seed);
    st->HouseCount = 15;
    return st;
  }
  // The holder is the index of the person whose given name follows the surname in texts about the
  // house, as in (12)山田太郎. Tests that pass 0 check no text naming that house.
  static void name_house(Store& st, int32_t h, std::string_view surname, int32_t holder) {
    st.Houses[static_cast<std::size_t>(h)].surname = sj(surname);
    st.Houses[static_cast<std::size_t>(h)].name_holder = holder;
  }
  // Appends a record and returns its index. The dates of death and marriage, the ages and the
  // kaimyou are the same stock values for everybody, so a test that wants to see them copied from
  // one record to another must first give one side different values.
  static int32_t add(Store& st, int32_t house, std::string_view name, Sex sex, std::string_view relation,
                     std::string_view remark, TDateTime birth, uint8_t away = 0) {
    const int32_t i = st.PersonCount++;
    TDateRec2& p = st.Persons[i];
    p.house = p.home_house = house;
    p.name = sj(name);
    p.sex = sex;
    p.relation = sj(relation);
    p.remark = sj(remark);
    p.birth = birth;
    p.away = away;
    p.death_age = 70;
    p.death = birth + 70 * 365;
    p.kaimyou = sj("男4597");
    p.married = birth + 20 * 365;
    p.marriage_age = 20;
    return i;
  }
  // A bride from another house, born on the given day, in house 5.
  static int32_t bride(Store& st, TDateTime birth, std::string_view name = "松子") {
    // The remark 他家から is what makes her look for a natal record. Her home_house is 5, so a
    // candidate must come from some other house.
    return add(st, 5, name, Sex::female, "次郎の妻", "他家から", birth);
  }
  // A daughter of house 12 who married out.
  static int32_t daughter(Store& st, TDateTime birth, int32_t house = 12) {
    // The away value of 1 offers her as a candidate; a link sets it back to 0, so she can't be
    // taken twice.
    return add(st, house, "花子", Sex::female, "太郎の長女", "他家へ嫁ぐ", birth, 1);
  }
  // Name and remark are checked along with the two link fields, since a link rewrites both texts
  // as well. A bride who finds nobody keeps the name and remark she was created with.
  static void expect_unlinked(const Store& st, int32_t q, std::string_view name = "松子") {
    EXPECT_EQ(st.Persons[q].name.view(), sj(name));
    EXPECT_EQ(st.Persons[q].remark.view(), sj("他家から"));
    EXPECT_EQ(st.Persons[q].natal_house, 0);
    EXPECT_EQ(st.Persons[q].natal_person, 0);
  }
};

TEST_F(Natal, BrideAndDaughterBecomeOnePerson) {
  auto st = fresh();
  const int32_t jirou = add(*st, 5, "次郎", Sex::male, "初代", "先祖", encode_date(1898, 4, 1));
  const int32_t tarou = add(*st, 12, "太郎", Sex::male, "初代", "先祖", encode_date(1870, 4, 1));
  name_house(*st, 5, "鈴木", jirou);
  name_house(*st, 12, "山田", tarou);
  const int32_t c = daughter(*st, encode_date(1900, 3, 10));
  const int32_t q = bride(*st, encode_date(1900, 7, 1));
  TDateRec2& b = st->Persons[q];
  // These values differ from the stock ones the daughter still has (death at 70, marriage at 20),
  // so finding 61 and 19 on her record afterwards shows that they were copied from the bride. The
  // births, 10 March and 1 July 1900, are less than six months apart, which lets the two match.
  b.death = encode_date(1961, 2, 3);
  b.death_age = 61;
  b.kaimyou = sj("妙貞清静大姉");
  b.married = encode_date(1919, 5, 5);
  b.marriage_age = 19;

  link_natal_houses(*st);

  const TDateRec2& d = st->Persons[c];
  // The data flows both ways. The bride takes the daughter's given name, while the daughter takes
  // the bride's birth, death, kaimyou and marriage. Each keeps her own relation, and each remark
  // names the other's house and relation.
  EXPECT_EQ(b.name.view(), sj("花子"));
  EXPECT_EQ(b.remark.view(), sj("(12)山田太郎家の太郎の長女で嫁に来た"));
  EXPECT_EQ(d.remark.view(), sj("(5)鈴木次郎家の次郎の妻となる"));
  EXPECT_EQ(b.relation.view(), sj("次郎の妻"));
  EXPECT_EQ(d.relation.view(), sj("太郎の長女"));
  EXPECT_EQ(b.natal_house, 12);
  EXPECT_EQ(b.natal_person, c);
  EXPECT_EQ(d.went_to, 5);
  EXPECT_EQ(d.away, 0);
  EXPECT_EQ(d.birth, b.birth);
  EXPECT_EQ(d.death, b.death);
  EXPECT_EQ(d.death_age, 61);
  EXPECT_EQ(d.kaimyou.view(), sj("妙貞清静大姉"));
  EXPECT_EQ(d.married, b.married);
  EXPECT_EQ(d.marriage_age, 19);
  // The two ends of a link use different fields: natal_house and natal_person on the spouse,
  // went_to on the natal record. Code that follows a link must know which end it stands on.
  EXPECT_EQ(d.natal_person, 0);
  EXPECT_EQ(d.went_to, 5);
}

TEST_F(Natal, HusbandWhoNamesHisHouseCarriesHisNewName) {
  auto st = fresh();
  const int32_t tarou = add(*st, 12, "太郎", Sex::male, "初代", "先祖", encode_date(1870, 4, 1));
  name_house(*st, 12, "山田", tarou);
  const int32_t c = add(*st, 12, "一郎", Sex::male, "太郎の次男", "他家へ養子", encode_date(1901, 1, 5), 1);
  const int32_t q = add(*st, 5, "権兵衛", Sex::male, "春子の夫", "他家から", encode_date(1900, 9, 9));
  name_house(*st, 5, "鈴木", q);

  link_natal_houses(*st);

  EXPECT_EQ(st->Persons[q].name.view(), sj("一郎"));
  EXPECT_EQ(st->Persons[q].remark.view(), sj("(12)山田太郎家の太郎の次男で養子に入る"));
  // The husband is himself the name holder of house 5, so the house text depends on the name he
  // has just taken. His name must be replaced before this remark is composed; in the other order
  // it would still read 鈴木権兵衛家.
  EXPECT_EQ(st->Persons[c].remark.view(), sj("(5)鈴木一郎家の春子の夫になる"));
  EXPECT_EQ(natal_house_text(*st, 5), sj("(5)鈴木一郎"));
}

TEST_F(Natal, FollowingRecordsTakeTheNewName) {
  auto st = fresh();
  name_house(*st, 12, "山田", 0);
  add(*st, 12, "五右衛門", Sex::male, "太郎の次男", "他家へ養子", encode_date(1901, 1, 5), 1);
  const int32_t q = add(*st, 5, "権兵衛", Sex::male, "春子の夫", "他家から", encode_date(1900, 9, 9));
  const std::string kanji11 = "長男長女次男次女三男三";  // 11 characters
  const std::string long_remark = "権兵衛の" + kanji11 + kanji11 + kanji11 + "長男長女次男次";  // 40 characters after の
  struct Follow {
    const char* relation;
    const char* remark;
    bool renamed;
  };
  // A text is rewritten when the part before its first の is exactly the spouse's old name. The new
  // text is the new name, an underscore, the old text from の onward and a closing underscore. The
  // remark の長女 has nothing before の, so it stays as it is too.
  const Follow follow[] = {
      {"権兵衛の長男", "権兵衛の長男", true},
      {"権兵衛", "権兵衛様", false},         // no "の"
      {"権兵衛太の長男", "の長女", false},   // another name before "の"
      {"次郎の妻", "他家から", false},
  };
  std::vector<int32_t> rows;
  for (const Follow& f : follow) rows.push_back(add(*st, 5, "x", Sex::male, f.relation, f.remark, encode_date(1930, 1, 1)));
  const int32_t cut_row = add(*st, 5, "x", Sex::male, "権兵衛の" + kanji11, long_remark, encode_date(1930, 1, 1));
  while (st->PersonCount <= q + 22) add(*st, 5, "x", Sex::male, "権兵衛の長男", "家族", encode_date(1930, 1, 1));
  // The loop above fills the store up to index q + 22, the last record the renaming reaches. The
  // record added next, at q + 23, has the same relation and must keep the old name.
  const int32_t last_renamed = st->PersonCount - 1;
  const int32_t beyond = add(*st, 5, "x", Sex::male, "権兵衛の長男", "家族", encode_date(1930, 1, 1));

  link_natal_houses(*st);

  for (std::size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(follow[r].relation);
    const TDateRec2& p = st->Persons[rows[r]];
    EXPECT_EQ(p.relation.view(), follow[r].renamed ? sj("五右衛門_の長男_") : sj(follow[r].relation));
    EXPECT_EQ(p.remark.view(), follow[r].renamed ? sj("五右衛門_の長男_") : sj(follow[r].remark));
  }
  // 8 + 1 + 24 + 1 bytes cut to the 30 of a relation; 8 + 1 + 82 + 1 cut to the 90 of a remark.
  EXPECT_EQ(st->Persons[cut_row].relation.view(), cut(sj("五右衛門_の" + kanji11 + "_"), 30));
  // The substr drops the old name by its length in the source literal, before conversion, leaving
  // the text from の onward. With nine bytes of new name and underscore in front, the limits of 30
  // and 90 both fall in the middle of a two-byte character, so the expected values are made with
  // cut instead of being spelled out.
  EXPECT_EQ(st->Persons[cut_row].remark.view(), cut(sj("五右衛門_" + long_remark.substr(std::string("権兵衛").size()) + "_"), 90));
  EXPECT_EQ(st->Persons[last_renamed].relation.view(), sj("五右衛門_の長男_"));
  EXPECT_EQ(st->Persons[beyond].relation.view(), sj("権兵衛の長男")) << "23 records after the spouse";
}

TEST_F(Natal, TheNoIsFoundCharacterByCharacter) {
  // モ ends in the byte 0x82 and the half-width ﾌ is the byte 0xCC: together the bytes of "の", but
  // no "の" character. The first "の" of モﾌの長男 follows the whole name.
  ASSERT_EQ(sj("モﾌ"), std::string("\x83\x82\xCC"));
  auto st = fresh();
  name_house(*st, 12, "山田", 0);
  add(*st, 12, "五郎", Sex::male, "太郎の五男", "他家へ養子", encode_date(1901, 1, 5), 1);
  add(*st, 5, "モﾌ", Sex::male, "春子の夫", "他家から", encode_date(1900, 9, 9));
  const int32_t child = add(*st, 5, "x", Sex::male, "モﾌの長男", "家族", encode_date(1930, 1, 1));
  link_natal_houses(*st);
  // A search by bytes would find 82 CC at offset 1, inside the name. The part before it would be
  // the single byte 83, which is not the old name, and the child would keep the old relation.
  EXPECT_EQ(st->Persons[child].relation.view(), sj("五郎_の長男_"));
}

TEST_F(Natal, SixMonthBoundsAreExcluded) {
  struct Case {
    Ymd bride;
    Ymd candidate;
    bool linked;
  };
  // The window runs from six calendar months before the spouse's birth to six months after, both
  // ends excluded. The months are counted from the spouse's date, not the candidate's: 31 August
  // 2000 plus six months is 28 February 2001, which is excluded, whereas 28 February minus six
  // months would be 28 August and would let the pair match. A fixed number of days would miss
  // these edges as well.
  const Case cases[] = {
      {{2000, 7, 1}, {2000, 1, 1}, false},  {{2000, 7, 1}, {2000, 1, 2}, true},
      {{2000, 7, 1}, {2000, 12, 31}, true}, {{2000, 7, 1}, {2001, 1, 1}, false},
      // Six months from 31 August end on the last day of February.
      {{2000, 8, 31}, {2000, 2, 29}, false}, {{2000, 8, 31}, {2000, 3, 1}, true},
      {{2000, 8, 31}, {2001, 2, 27}, true},  {{2000, 8, 31}, {2001, 2, 28}, false},
      {{2001, 8, 31}, {2001, 2, 28}, false}, {{2001, 8, 31}, {2001, 3, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(iso_date(encode_date(c.bride.year, c.bride.month, c.bride.day)) + " / " +
                 iso_date(encode_date(c.candidate.year, c.candidate.month, c.candidate.day)));
    auto st = fresh();
    const int32_t d = daughter(*st, encode_date(c.candidate.year, c.candidate.month, c.candidate.day));
    const int32_t q = bride(*st, encode_date(c.bride.year, c.bride.month, c.bride.day));
    // Calling make_jikka directly tests the window alone, without the choice of records that the
    // whole pass makes first.
    make_jikka(*st, q, Sex::female, st->Persons[q].birth);
    if (c.linked) {
      EXPECT_EQ(st->Persons[q].natal_person, d);
      EXPECT_EQ(st->Persons[d].away, 0);
    } else {
      expect_unlinked(*st, q);
      EXPECT_EQ(st->Persons[d].away, 1);
      EXPECT_EQ(st->Persons[d].remark.view(), sj("他家へ嫁ぐ"));
    }
  }
}

TEST_F(Natal, OnlyFreeRecordsOfTheSameSexFromAnotherHouse) {
  const TDateTime born = encode_date(1950, 5, 5);
  // The scan starts at a drawn index, so with one seed it might meet the right record first and
  // never look at the unsuitable ones. Thirty seeds start it in different places, and the answer
  // must be the same from each.
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    auto st = fresh(seed);
    const int32_t own_house = daughter(*st, born, 5);
    add(*st, 12, "一郎", Sex::male, "太郎の長男", "他家へ養子", born, 1);
    add(*st, 12, "花子", Sex::female, "太郎の次女", "家族", born, 0);
    const int32_t q = bride(*st, born);
    for (int i = 0; i < 10; ++i) add(*st, 7, "x", Sex::male, "y", "家族", born);
    const int32_t other = daughter(*st, born, 9);
    link_natal_houses(*st);
    EXPECT_EQ(st->Persons[q].natal_person, other) << "seed " << seed;
    EXPECT_EQ(st->Persons[own_house].away, 1);

    // Without the record of house 9 nothing fits.
    auto alone = fresh(seed);
    daughter(*alone, born, 5);
    add(*alone, 12, "一郎", Sex::male, "太郎の長男", "他家へ養子", born, 1);
    const int32_t q2 = bride(*alone, born);
    link_natal_houses(*alone);
    expect_unlinked(*alone, q2);
  }
}

TEST_F(Natal, WhoIsLinked) {
  const TDateTime born = encode_date(1950, 5, 5);
  auto st = fresh();
  // A founder's wife qualifies through her relation 初代の妻 although her remark is 先祖. The husband
  // qualifies through his remark, and the widow has neither mark.
  const int32_t founder_wife = add(*st, 5, "松子", Sex::female, "初代の妻", "先祖", born);
  const int32_t widow = add(*st, 6, "梅子", Sex::female, "次郎の妻", "死別", born);
  const int32_t husband = add(*st, 7, "権兵衛", Sex::male, "春子の夫", "他家から", born);
  // Three daughters are more than the founder's wife needs, so the widow stays unlinked because
  // she doesn't qualify and not for want of a candidate.
  for (int i = 0; i < 3; ++i) daughter(*st, born, 12);
  add(*st, 12, "一郎", Sex::male, "太郎の長男", "他家へ養子", born, 1);
  link_natal_houses(*st);
  EXPECT_NE(st->Persons[founder_wife].natal_person, 0);
  EXPECT_EQ(st->Persons[widow].natal_person, 0);
  EXPECT_EQ(st->Persons[widow].remark.view(), sj("死別"));
  EXPECT_NE(st->Persons[husband].natal_person, 0);
}

TEST_F(Natal, TwoBridesCompeteForOneDaughter) {
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (bool second_daughter : {false, true}) {
      auto st = fresh(seed);
      // The first bride's window ends before 1 July 1900, so she can take the daughter of May but
      // not the one of December. The second bride's window, 1 March 1900 to 1 March 1901, admits
      // both. Because the first is reached earlier and uses up the shared daughter, the second
      // gets the December one or nobody, whatever the seed.
      const int32_t first = bride(*st, encode_date(1900, 1, 1));
      const int32_t second = add(*st, 6, "梅子", Sex::female, "三郎の妻", "他家から", encode_date(1900, 9, 1));
      const int32_t shared = daughter(*st, encode_date(1900, 5, 1));
      // Fits the second bride only.
      const int32_t late = second_daughter ? daughter(*st, encode_date(1900, 12, 1), 13) : 0;
      link_natal_houses(*st);
      EXPECT_EQ(st->Persons[first].natal_person, shared);
      if (second_daughter) {
        EXPECT_EQ(st->Persons[second].natal_person, late);
      } else {
        expect_unlinked(*st, second, "梅子");
      }
    }
  }
}

TEST_F(Natal, ScanStartsAtTheDrawnIndexAndWrapsRound) {
  // Persons 1 … 60: the bride at 1, the others of the family; candidates placed round the drawn
  // start s show the order s … PersonCount − 1, then 1 … s − 1.
  constexpr int32_t kPersons = 60;
  const TDateTime born = encode_date(1950, 5, 5);
  int checked = 0;
  for (uint64_t seed = 1; checked < 12 && seed < 500; ++seed) {
    // A copy of the generator of an identical store reveals the start the pass will draw. This
    // works because the bride is record 1 and so makes the first draw, and because the store holds
    // 60 persons when she does.
    Rng predict = fresh(seed)->rng;
    const int32_t s = predict.R(kPersons);  // PersonCount − 1 = kPersons
    // The bounds keep 2, s − 1, s, s + 1 and 60 distinct and in rising order. With s = 4 they are
    // 2, 3, 4, 5 and 60; with s = 58 they are 2, 57, 58, 59 and 60.
    if (s < 4 || s > kPersons - 2) continue;
    ++checked;
    SCOPED_TRACE("seed " + std::to_string(seed) + ", s = " + std::to_string(s));
    auto run = [&](std::vector<int32_t> candidates) {
      auto st = fresh(seed);
      bride(*st, born);
      while (st->PersonCount <= kPersons) add(*st, 7, "x", Sex::female, "y", "家族", born);
      for (int32_t c : candidates) {
        // The fillers already share the bride's sex and birth date, so these two fields are enough
        // to turn one into a candidate.
        st->Persons[c].away = 1;
        st->Persons[c].home_house = 12;
      }
      link_natal_houses(*st);
      return st->Persons[1].natal_person;
    };
    EXPECT_EQ(run({s - 1}), s - 1);
    EXPECT_EQ(run({kPersons}), kPersons);
    // Each pair puts one candidate ahead of another in scan order. With s = 10, record 60 is met
    // before record 9, since the scan runs to the end before it wraps, and after wrapping record 2
    // is met before record 9.
    EXPECT_EQ(run({s - 1, kPersons}), kPersons);
    EXPECT_EQ(run({s - 1, s}), s);
    EXPECT_EQ(run({2, s - 1}), 2);
    EXPECT_EQ(run({s + 1, s - 1, 2}), s + 1);
  }
  EXPECT_EQ(checked, 12);
}

TEST_F(Natal, RecordsMatchedAsCandidatesAreNotLinkedThemselves) {
  // The second spouse also left her own house; matched by the first, her remark is no longer
  // "他家から" when the pass reaches her.
  auto st = fresh();
  const int32_t q = bride(*st, encode_date(1900, 1, 1));
  const int32_t x = add(*st, 6, "梅子", Sex::female, "三郎の妻", "他家から", encode_date(1900, 2, 1), 1);
  const int32_t y = daughter(*st, encode_date(1900, 12, 1));  // fits x only
  link_natal_houses(*st);
  EXPECT_EQ(st->Persons[q].natal_person, x);
  EXPECT_EQ(st->Persons[x].natal_person, 0);
  EXPECT_EQ(st->Persons[y].away, 1);
}

// A founder's wife who remarried twice: house 5's first block is the founder and his wife 松子, each
// later block opens with a new husband and her repeat record "々", which keeps her relation
// "初代の妻". Daughters of other houses that fit her (0, 1 or 2), and after them a bride of house 7
// who fits the same daughters.
struct Remarried {
  // The indices let the test address each role without counting records. The wife is the first
  // record of her person, the repeats are her later ones, and repeat_remarks keeps their original
  // remarks in converted form for comparison after the pass.
  duz::test::StorePtr st;
  int32_t wife = 0;
  std::vector<int32_t> repeats;
  std::vector<std::string> repeat_remarks;
  std::vector<int32_t> daughters;
  int32_t later_bride = 0;
};

Remarried remarried(uint64_t seed, int daughters) {
  const TDateTime born = encode_date(1701, 3, 3);
  Remarried r;
  r.st = duz::test::new_store(100, 20);
  Store& st = *r.st;
  st.Today = test::fixed_today();
  st.rng.seed_with(seed);
  st.HouseCount = 15;
  auto add = [&](int32_t house, const char* name, Sex sex, const char* relation, const char* remark, TDateTime birth,
                 uint8_t away = 0) {
    const int32_t i = st.PersonCount++;
    TDateRec2& p = st.Persons[i];
    p.house = p.home_house = house;
    p.name = sj(name);
    p.sex = sex;
    p.relation = sj(relation);
    p.remark = sj(remark);
    p.birth = birth;
    p.death = birth + 60 * 365;
    p.kaimyou = sj("妙貞清静大姉");
    p.married = birth + 20 * 365;
    p.away = away;
    return i;
  };
  TDateRec& house = st.Houses[5];
  house.surname = sj("鈴木");
  house.block_starts.push_back(st.PersonCount);
  house.name_holder = add(5, "次郎", Sex::male, "初代", "先祖", born - 3000);
  r.wife = add(5, "松子", Sex::female, "初代の妻", "先祖", born);
  add(5, "一郎", Sex::male, "次郎の長男", "家族", born + 8000);
  house.block_ends.push_back(st.PersonCount - 1);
  // Each remark opens one more block of three records: new husband, repeat record, child. With the
  // first block at 1 to 3, the others are 4 to 6 and 7 to 9, so the wife is record 2 and her
  // repeats are 5 and 8. Block ends are inclusive.
  const char* remarks[] = {"2番目の夫「権兵衛」を迎える", "離別"};
  for (const char* remark : remarks) {
    house.block_starts.push_back(st.PersonCount);
    add(5, "権兵衛", Sex::male, "松子の2番目の夫", "死別", born - 1000);
    const int32_t repeat = add(5, "々", Sex::female, "初代の妻", remark, born);
    r.repeats.push_back(repeat);
    r.repeat_remarks.push_back(sj(remark));
    add(5, "次男", Sex::male, "権兵衛の長男", "家族", born + 9000);
    house.block_ends.push_back(st.PersonCount - 1);
  }
  for (int d = 0; d < daughters; ++d) {
    const int32_t h = 12 + d;
    st.Houses[static_cast<std::size_t>(h)].surname = sj("山田");
    r.daughters.push_back(add(h, d == 0 ? "花子" : "梅子", Sex::female, "太郎の長女", "他家へ嫁ぐ", born + 30 + d, 1));
  }
  // She is added last, so the pass reaches her after the wife and both repeats. If a repeat record
  // took a daughter of its own, none would be left for her when there are two.
  r.later_bride = add(7, "春子", Sex::female, "三郎の妻", "他家から", born + 10);
  return r;
}

TEST(NatalLinks, ARepeatRecordSharesTheLinkOfTheWifeItRepeats) {
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    for (int daughters = 0; daughters <= 2; ++daughters) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", daughters " + std::to_string(daughters));
      Remarried reference = remarried(seed, daughters);
      test::reference_natal_pass(*reference.st);
      // The draw that follows the reference pass serves as a fingerprint of the generator's state.
      // Its wide range makes it very unlikely that two passes with different numbers of draws
      // would agree by chance.
      const int32_t next_draw = reference.st->R(1 << 30);
      for (unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        Remarried r = remarried(seed, daughters);
        const NatalPassCounts counts = link_natal_houses(*r.st, nullptr, threads);
        const Store& st = *r.st;
        const TDateRec2& wife = st.Persons[r.wife];
        EXPECT_EQ(counts.repeats, 2);
        // She takes a daughter when there is one; her repeat records stay "々" with their own
        // remarks and show her link, whatever it is.
        EXPECT_EQ(wife.natal_person != 0, daughters > 0);
        for (std::size_t k = 0; k < r.repeats.size(); ++k) {
          const TDateRec2& p = st.Persons[r.repeats[k]];
          EXPECT_EQ(p.name.view(), sj("々"));
          EXPECT_EQ(p.remark.view(), r.repeat_remarks[k]);
          EXPECT_EQ(p.relation.view(), sj("初代の妻"));
          EXPECT_EQ(p.natal_house, wife.natal_house);
          EXPECT_EQ(p.natal_person, wife.natal_person);
        }
        // The daughter she did not take stays free for the later bride.
        const TDateRec2& later = st.Persons[r.later_bride];
        if (daughters == 2) {
          const int32_t other = wife.natal_person == r.daughters[0] ? r.daughters[1] : r.daughters[0];
          EXPECT_EQ(later.natal_person, other);
          EXPECT_EQ(st.Persons[other].went_to, 7);
        } else {
          EXPECT_EQ(later.natal_person, 0);
        }
        // One woman, one natal record, one given name.
        const std::vector<int32_t> same = same_person_as(st, 1);
        int natal_records = 0;
        for (int32_t d : r.daughters) natal_records += st.Persons[d].went_to == 5;
        EXPECT_EQ(natal_records, daughters > 0 ? 1 : 0);
        // A person is identified by the index of the first record that belongs to them, here the
        // wife's, and her repeats and her natal record must all lead back to it.
        for (int32_t x : r.repeats) EXPECT_EQ(same[static_cast<std::size_t>(x)], r.wife);
        if (wife.natal_person != 0) {
          EXPECT_EQ(same[static_cast<std::size_t>(wife.natal_person)], r.wife);
        }

        for (int32_t i = 1; i < st.PersonCount; ++i) test::expect_same_person(st.Persons[i], reference.st->Persons[i], i);
        EXPECT_EQ(r.st->R(1 << 30), next_draw) << "a different number of draws";
      }
    }
  }
}

// On a generated sample whose founders' wives remarry, the one-person rule finds every person with
// at most one given name, one natal house and one natal record.
TEST(NatalLinks, NoPersonOfAGeneratedSampleHasTwoNamesOrTwoNatalHouses) {
  auto s = test::make_store();
  BoxTexts boxes = test::boxes_with(*s, {{Box::FounderHouseCount, "10"}, {Box::StartYear, "1700"}});
  FixedClock clock(s->Today, 1);
  RunHost host;
  create_sample(*s, host, boxes, clock);
  const std::vector<int32_t> same = same_person_as(*s);
  struct Person {
    std::set<std::string> names;
    std::set<int32_t> natal_houses, natal_records;
  };
  std::map<int32_t, Person> people;
  int shared = 0;
  for (int32_t i = 1; i < s->PersonCount; ++i) {
    const TDateRec2& p = s->Persons[i];
    Person& person = people[same[static_cast<std::size_t>(i)]];
    // A repeat record carries 々 in place of a given name, so counting it would give every
    // remarried person a second name.
    if (!is_repeat(p)) person.names.insert(p.name.str());
    if (p.natal_house > 0) person.natal_houses.insert(p.natal_house);
    if (p.went_to > 0) person.natal_records.insert(i);
    shared += is_repeat(p) && is_founder_wife(p) && p.natal_person != 0;
  }
  // Without this lower bound, and the one on linked below, the checks for each person would pass
  // just as well on a sample in which nobody had been linked.
  EXPECT_GT(shared, 5) << "founders' wives' repeat records with a link";
  int linked = 0;
  for (const auto& [first, person] : people) {
    SCOPED_TRACE("person " + std::to_string(first));
    EXPECT_LE(person.names.size(), 1u);
    EXPECT_LE(person.natal_houses.size(), 1u);
    EXPECT_LE(person.natal_records.size(), 1u);
    linked += !person.natal_records.empty();
  }
  EXPECT_GT(linked, 500);
}

// A husband whose given name is "初代" renames the "初代の妻" of a record after him when he is
// linked: that record then no longer qualifies when reached, and makes no draw; one further on
// does, and is linked from the start the sequential pass draws for it.
TEST(NatalLinks, ARenamedFounderWifeIsPassedOverOnAnyNumberOfThreads) {
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    test::SampleShape shape;
    shape.persons = 400;
    shape.houses = 30;
    shape.away_percent = 50;
    auto make = [&] {
      auto st = test::random_store(seed, shape);
      const TDateTime born = st->Persons[10].birth;
      // Everyone set here shares one birth date, so the window rules nobody out. The three spouses
      // stay in house 1, while the candidates are moved to houses 2 to 6 and alternate in sex,
      // which leaves fifteen for the husband and fifteen for the wives.
      auto set = [&](int32_t i, const char* name, Sex sex, const char* relation, const char* remark, uint8_t away) {
        TDateRec2& p = st->Persons[i];
        p.name = sj(name);
        p.sex = sex;
        p.relation = sj(relation);
        p.remark = sj(remark);
        p.birth = born;
        p.away = away;
        p.home_house = 1;
      };
      set(10, "初代", Sex::male, "花子の夫", "他家から", 0);
      set(12, "松子", Sex::female, "初代の妻", "先祖", 0);
      set(40, "梅子", Sex::female, "初代の妻", "先祖", 0);
      // Candidates for all three, from other houses.
      for (int32_t i = 300; i < 330; ++i) {
        set(i, "x", i % 2 ? Sex::male : Sex::female, "太郎の長女", "他家へ嫁ぐ", 1);
        st->Persons[i].home_house = 2 + i % 5;
      }
      return st;
    };
    auto reference = make();
    test::reference_natal_pass(*reference);
    // These two conditions make the seed a real test: the husband was linked, and record 12, two
    // places after him, lost the relation 初代の妻. Record 40 lies 30 places after him, beyond the 22
    // that are renamed, and still qualifies. A draw counted in advance for record 12 would give
    // record 40 the wrong start.
    ASSERT_NE(reference->Persons[10].natal_person, 0);
    ASSERT_NE(reference->Persons[12].relation.view(), sj("初代の妻"));
    const int32_t next_draw = reference->R(1 << 30);
    for (unsigned threads : {1u, 2u, 4u}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      auto a = make();
      link_natal_houses(*a, nullptr, threads);
      for (int32_t i = 1; i < a->PersonCount; ++i) test::expect_same_person(a->Persons[i], reference->Persons[i], i);
      EXPECT_EQ(a->R(1 << 30), next_draw) << "a different number of draws";
    }
  }
}

// The pass with an index of the given bucket width.
void indexed_pass(Store& st, double bucket_days) {
  // One index, built before the first link, serves the whole pass. Whether a record qualifies is
  // read only when the loop reaches it, because an earlier link may have changed its remark or
  // relation.
  NatalIndex index(st, bucket_days);
  for (int32_t k = 1; k < st.PersonCount; ++k) {
    const TDateRec2& p = st.Persons[k];
    if (p.remark.view() == sj("他家から") || p.relation.view() == sj("初代の妻")) make_jikka(st, index, k, p.sex, p.birth);
  }
}

TEST(NatalLinks, SameAsTheCyclicScanOnRandomStores) {
  int links = 0, widened = 0, shared = 0;
  int64_t redone = 0, tails = 0, repeats = 0;
  const double widths[] = {NatalIndex::kDefaultBucketDays, 1, 61, 400, 1e6};
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    // The first 200 seeds use the default width; the rest go through the five widths in turn, so
    // 201 gets 1 day, 204 gets a million and 205 the default again. The width may affect speed but
    // must not change a link or a draw.
    const double width = seed <= 200 ? widths[0] : widths[seed % 5];
    SCOPED_TRACE("seed " + std::to_string(seed) + ", bucket days " + std::to_string(width));
    test::SampleShape shape;
    // The remainders vary the settings independently. Seed 7, for example, gives 220 persons in 24
    // houses, births spread over three years, 60 percent away, far dates, 40 percent repeated, and
    // three threads.
    shape.persons = 100 + static_cast<int32_t>(seed % 5) * 60;
    shape.houses = 3 + static_cast<int32_t>(seed % 8) * 3;
    const int32_t spreads[] = {200, 3 * 365, 30 * 365};
    shape.birth_spread_days = spreads[seed % 3];
    shape.away_percent = 15 + static_cast<int>(seed % 4) * 15;
    shape.far_dates = seed % 7 == 0;
    shape.repeated_percent = seed % 3 == 0 ? 0 : 40;
    auto a = test::random_store(seed, shape);
    auto b = test::random_store(seed, shape);
    // Candidates born so far apart that buckets of the asked width would number a hundred
    // thousand or more (for a few hundred candidates) widen the buckets.
    TDateTime first = 1e300, last = -1e300;
    for (int32_t i = 1; i < b->PersonCount; ++i)
      if (b->Persons[i].away == 1) {
        first = std::min(first, b->Persons[i].birth);
        last = std::max(last, b->Persons[i].birth);
      }
    // With no candidate at all, first and last keep their starting values and the difference is
    // negative, so such a store isn't counted as widened.
    if ((last - first) / width > 100'000) {
      ++widened;
      EXPECT_GT(NatalIndex(*b, width).bucket_days(), width);
    }
    // The pass on one thread, and on several (with few lookups per thread, so that helpers run
    // ahead of the links and their answers are often taken before they are used).
    const unsigned threads = seed % 2 == 0 ? 1u : 2u + static_cast<unsigned>(seed % 3);
    if (width == widths[0]) {
      const NatalPassCounts counts = link_natal_houses(*a, nullptr, threads);
      redone += counts.redone;
      tails += counts.sequential_tail;
      repeats += counts.repeats;
    } else {
      indexed_pass(*a, width);
    }
    test::reference_natal_pass(*b);
    for (int32_t i = 1; i < a->PersonCount; ++i) {
      test::expect_same_person(a->Persons[i], b->Persons[i], i);
      links += a->Persons[i].natal_person != 0;
      shared += is_repeat(a->Persons[i]) && a->Persons[i].natal_person != 0;
    }
    EXPECT_EQ(a->R(1 << 30), b->R(1 << 30)) << "a different number of draws";
  }
  // The totals over all seeds show that the random stores really reached the cases being compared;
  // equal results on stores with hardly any links would prove little.
  EXPECT_GT(links, 3000);
  EXPECT_GT(widened, 10);
  // Repeat records reached, and some of them took a link.
  EXPECT_GT(repeats, 100);
  EXPECT_GT(shared, 20);
  // Both ways of falling back were taken.
  EXPECT_GT(redone, 0);
  EXPECT_GT(tails, 0);
}

// Stores large enough for many blocks of lookups, so that helper threads run ahead of the links.
TEST(NatalLinks, SameAsTheCyclicScanOnLargerStoresWithAnyNumberOfThreads) {
  for (uint64_t seed = 301; seed <= 303; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    test::SampleShape shape;
    shape.persons = 12'000;
    shape.houses = 400;
    shape.birth_spread_days = 20 * 365;
    shape.repeated_percent = 30;
    auto reference = test::random_store(seed, shape);
    test::reference_natal_pass(*reference);
    const int32_t next_draw = reference->R(1 << 30);
    for (unsigned threads : {1u, 2u, 4u, 5u, 15u}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      // The pass changes the store, so each thread count starts from a new one. The same seed and
      // shape must rebuild it exactly, or the comparison with the reference, which is run once per
      // seed, would mean nothing.
      auto a = test::random_store(seed, shape);
      const NatalPassCounts counts = link_natal_houses(*a, nullptr, threads);
      EXPECT_GT(counts.linked, 500);
      EXPECT_GT(counts.repeats, 20);
      for (int32_t i = 1; i < a->PersonCount; ++i) test::expect_same_person(a->Persons[i], reference->Persons[i], i);
      EXPECT_EQ(a->R(1 << 30), next_draw) << "a different number of draws";
    }
  }
}

}  // namespace
