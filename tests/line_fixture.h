// A tiny hand-made sample of three houses whose records show every way the generation writes one
// person more than once: a founder who remarries after his wife's death (a repeat record), an heir
// copied to the head of the next generation, a branch founder copied into his new house, who is
// divorced there and whose wife remarries (a repeat record of the wife), and a bride linked to the
// daughter who left house 3.
//
//   house 1 山田 (founding): [1 太郎, 2 花 | 3 一郎 跡取り, 4 梅]  [5 々=太郎, 6 竹 | 7 二郎 分家]
//                            [8 一郎 二代目, 9 よね ← 18 | 10 三郎]
//   house 2 山田 (branch of 1): [11 二郎 初代 離別, 12 さく]  [13 新吉, 14 々=さく | 15 正太]
//   house 3 鈴木 (founding): [16 次郎, 17 つる | 18 よね → 1]
#pragma once

#include <cstdint>

#include "platform/tdatetime.h"
#include "population/records.h"
#include "store_fixture.h"

namespace duz::test {

// One person record of a hand-made sample, UTF-8 texts; married is 0 for no marriage.
struct LineRecord {
  int32_t index;
  int32_t house;
  int32_t home_house;
  const char* name;
  Sex sex;
  const char* relation;
  const char* remark;
  TDateTime birth;
  TDateTime death;
  TDateTime married;
  const char* kaimyou;
  int32_t natal_house;
  int32_t natal_person;
  int32_t went_to;
};

// Writes r as person r.index, in Shift-JIS; the ages at death and at marriage are counted in years
// from the dates.
void put_record(Store& s, const LineRecord& r);

// The sample drawn above, in a store of 64 persons and 8 houses, Today 2026-12-30.
StorePtr make_line_store();

}  // namespace duz::test
