/*
 * Builds a small, fixed family sample in a fresh store, so that tests can compare results with
 * figures worked out by hand. The records and houses stand in literal tables; make_line_store
 * passes each person row through put_record, which converts the texts to Shift-JIS and derives the
 * ages, then fills the houses and sets the counts. The tables refer to one another by index, so
 * moving a record means changing the blocks, name holders and natal links too.
 */
#include "line_fixture.h"

#include <vector>

#include "platform/sjis.h"
#include "population/store.h"

namespace duz::test {

void put_record(Store& s, const LineRecord& r) {
  TDateRec2& p = s.Persons[r.index];
  p.house = r.house;
  p.home_house = r.home_house;
  p.name = sj(r.name);
  p.sex = r.sex;
  p.relation = sj(r.relation);
  p.remark = sj(r.remark);
  p.birth = r.birth;
  p.death = r.death;
  // A plain difference of years that ignores the birthday: さく, born 1838-09-09 and dead
  // 1920-01-01, gets 82.
  p.death_age = decode_date(r.death).year - decode_date(r.birth).year;
  p.married = r.married;
  // A married value of 0 means no marriage, so it must not be decoded as a date.
  p.marriage_age = r.married == 0 ? 0 : decode_date(r.married).year - decode_date(r.birth).year;
  p.kaimyou = sj(r.kaimyou);
  p.natal_house = r.natal_house;
  p.natal_person = r.natal_person;
  p.went_to = r.went_to;
}

StorePtr make_line_store() {
  StorePtr s = new_store(64, 8);
  s->Today = encode_date(2026, 12, 30);
  const auto d = encode_date;
  const Sex M = Sex::male, F = Sex::female;
  // Rows follow the field order of LineRecord. Copies of one person share the birth date but may
  // differ in death: 一郎 has 1880 in record 3 and 1885 in record 8. The last death is in 1950, so
  // nobody is alive on Today unless a test changes a record.
  const LineRecord records[] = {
      {1, 1, 1, "太郎", M, "初代", "先祖", d(1800, 1, 10), d(1850, 3, 1), d(1825, 4, 1), "太岳院居士", 0, 0, 0},
      {2, 1, 1, "花", F, "初代の妻", "死別", d(1805, 2, 2), d(1830, 5, 5), d(1825, 4, 1), "花月信女", 0, 0, 0},
      {3, 1, 1, "一郎", M, "太郎の長男", "跡取り", d(1826, 6, 6), d(1880, 7, 7), 0, "一山信士", 0, 0, 0},
      {4, 1, 1, "梅", F, "太郎の長女", "他家へ嫁ぐ", d(1828, 8, 8), d(1890, 9, 9), 0, "梅香信女", 0, 0, 0},
      {5, 1, 1, "々", M, "初代", "2番目の妻「竹」を娶る", d(1800, 1, 10), d(1850, 3, 1), d(1832, 1, 1), "太岳院居士", 0, 0, 0},
      {6, 1, 1, "竹", F, "太郎の2番目の妻", "他家から", d(1810, 3, 3), d(1860, 4, 4), d(1832, 1, 1), "竹林信女", 0, 0, 0},
      {7, 2, 1, "二郎", M, "太郎の次男", "分家", d(1834, 4, 4), d(1900, 10, 10), 0, "二峰信士", 0, 0, 0},
      {8, 1, 1, "一郎", M, "二代目", "太郎の長男", d(1826, 6, 6), d(1885, 1, 1), d(1850, 2, 2), "一道居士", 0, 0, 0},
      {9, 1, 1, "よね", F, "一郎の妻", "(3)鈴木次郎家の次郎の長女で嫁に来た", d(1830, 5, 5), d(1899, 12, 1), d(1850, 2, 2), "米寿信女", 3, 18, 0},
      {10, 1, 1, "三郎", M, "一郎の長男", "早世", d(1852, 7, 7), d(1860, 8, 8), 0, "三童子", 0, 0, 0},
      {11, 2, 1, "二郎", M, "初代", "離別", d(1834, 4, 4), d(1871, 1, 1), d(1860, 6, 6), "二峰信士", 0, 0, 0},
      {12, 2, 2, "さく", F, "初代の妻", "他家から", d(1838, 9, 9), d(1920, 1, 1), d(1860, 6, 6), "桜信女", 0, 0, 0},
      {13, 2, 2, "新吉", M, "さくの2番目の夫", "他家から", d(1836, 2, 2), d(1910, 3, 3), d(1872, 4, 4), "新光信士", 0, 0, 0},
      {14, 2, 2, "々", F, "初代の妻", "2番目の夫「新吉」を迎える", d(1838, 9, 9), d(1920, 1, 1), d(1872, 4, 4), "桜信女", 0, 0, 0},
      {15, 2, 2, "正太", M, "新吉の長男", "家族", d(1874, 5, 5), d(1950, 6, 6), 0, "正覚信士", 0, 0, 0},
      {16, 3, 3, "次郎", M, "初代", "先祖", d(1800, 1, 1), d(1870, 1, 1), d(1826, 3, 3), "次山信士", 0, 0, 0},
      {17, 3, 3, "つる", F, "初代の妻", "先祖", d(1804, 4, 4), d(1875, 5, 5), d(1826, 3, 3), "鶴信女", 0, 0, 0},
      {18, 3, 3, "よね", F, "次郎の長女", "(1)山田一郎家の一郎の妻となる", d(1830, 5, 5), d(1899, 12, 1), d(1850, 2, 2), "米寿信女", 0, 0, 1},
  };
  for (const LineRecord& r : records) put_record(*s, r);
  // One past the last record, 18.
  s->PersonCount = 19;
  const struct {
    const char* surname;
    const char* address2;
    const char* postal;
    const char* phone;
    const char* remark;
    int32_t name_holder, main_house;
    std::vector<int32_t> starts, ends;
  } houses[] = {
      {"山田", "本町1番地", "100-0001", "03-111-2222", "大本家", 8, 0, {1, 5, 8}, {4, 7, 10}},
      {"山田", "新町2番地", "100-0002", "03-333-4444", "本家", 13, 1, {11, 13}, {12, 15}},
      {"鈴木", "北町3番地", "100-0003", "03-555-6666", "大本家", 16, 0, {16}, {18}},
  };
  for (int32_t h = 1; h <= 3; ++h) {
    const auto& src = houses[h - 1];
    TDateRec& t = s->Houses[static_cast<std::size_t>(h)];
    t.surname = sj(src.surname);
    t.address2 = sj(src.address2);
    t.postal_code = src.postal;
    t.phone = src.phone;
    t.remark = sj(src.remark);
    t.name_holder = src.name_holder;
    t.main_house = src.main_house;
    // Starts and ends pair up by position, both inclusive: house 1 holds 1–4, 5–7 and 8–10. Record
    // 7 lies in its second block although its house field is already 2.
    t.block_starts = src.starts;
    t.block_ends = src.ends;
    t.occupation = h;
    t.district = 1;
    t.intellect = 50;
    t.wealth = 50;
    t.strength = 50;
  }
  // Unlike PersonCount, this is the last index in use.
  s->HouseCount = 3;
  return s;
}

}  // namespace duz::test
