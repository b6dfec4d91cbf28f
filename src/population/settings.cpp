/*
 * Turns the texts of the parameter boxes into the numbers a run works with, driven by one table
 * that gives a box its range, fallback and target field. read_settings takes the boxes in turn
 * through read_box, which parses the text, tests it against accepted_range and falls back if that
 * fails. Only then are the two child averages expanded into tables, which changes the averages
 * themselves. The surname limit needs its own branches because its bounds come from the surnames
 * loaded.
 */
#include "population/settings.h"

#include <algorithm>

#include "platform/intconv.h"

namespace duz {

// Rows must stand in the order of Box, because spec_of uses the enum value as the index. Initial
// text and fallback may differ: HeirSonPct starts at 98, but a text that is not accepted gives 90.
// SurnameLimit's text, range and fallback are supplied by the functions below, not by its row.
const std::array<BoxSpec, kBoxCount>& box_specs() {
  static const std::array<BoxSpec, kBoxCount> specs = {{
      {"AvgChildrenOld", "Edit3", false, "１世代平均子供数", "6", 0, 20, 6, &Settings::AvgChildrenOld},
      {"HeirSonPct", "Edit4", false, "第１子男子が跡取りになる確率", "98", 0, 100, 90, &Settings::HeirSonPct},
      {"HeirDaughterPct", "Edit5", false, "第１子女子が跡取りになる確率", "5", 0, 100, 90, &Settings::HeirDaughterPct},
      {"AdoptSonPct", "Edit6", false, "男子の養子をもらえる確立", "50", 0, 100, 50, &Settings::AdoptSonPct},
      {"AdoptDaughterPct", "Edit7", false, "女子の養女をもらえる確立", "50", 0, 100, 50, &Settings::AdoptDaughterPct},
      {"ChildSurvivalOldPct", "Edit8", false, "子供生存率", "80", 0, 100, 80, &Settings::ChildSurvivalOldPct},
      {"RemarryChance", "Edit9", false, "再婚可能性", "2", 0, 100, 2, &Settings::RemarryChance},
      {"MaxRemarriages", "Edit10", false, "最大再婚回数", "5", 0, 10, 5, &Settings::MaxRemarriages},
      {"MaleRemarryPct", "Edit11", false, "男性再婚可能性", "98", 0, 100, 98, &Settings::MaleRemarryPct},
      {"FemaleRemarryPct", "Edit12", false, "女性再婚可能性", "10", 0, 100, 10, &Settings::FemaleRemarryPct},
      {"ChildBlessPct", "Edit13", false, "子供が授かる可能性", "95", 0, 100, 95, &Settings::ChildBlessPct},
      {"AvgChildrenModern", "Edit14", false, "平均子供数", "3", 0, 20, 3, &Settings::AvgChildrenModern},
      {"ChildSurvivalModernPct", "Edit15", false, "子供生存率", "95", 0, 100, 95, &Settings::ChildSurvivalModernPct},
      {"MarriagePct", "Edit16", false, "結婚率", "95", 0, 100, 95, &Settings::MarriagePct},
      {"SurnameLimit", "Edit1", false, "苗字の最大数", "", 0, 0, 0, &Settings::SurnameLimit},
      {"FounderHouseCount", "Edit1", true, "初期本家数(最大100)", "10", 1, kMaxFounderHouses, 10, &Settings::FounderHouseCount},
      {"StartYear", "Edit2", true, "先祖始まり西暦年", "1800", 1, kMaxStartYear, 1800, &Settings::StartYear},
  }};
  return specs;
}

const BoxSpec& spec_of(Box b) { return box_specs()[static_cast<std::size_t>(b)]; }

// Matches on the setting name because control names repeat: "Edit1" belongs to both SurnameLimit
// and FounderHouseCount.
std::optional<Box> box_by_setting(std::string_view name) {
  for (int i = 0; i < kBoxCount; ++i) {
    if (name == box_specs()[static_cast<std::size_t>(i)].setting) return static_cast<Box>(i);
  }
  return std::nullopt;
}

BoxTexts initial_box_texts(int32_t surname_available) {
  BoxTexts t;
  for (int i = 0; i < kBoxCount; ++i) t[static_cast<std::size_t>(i)] = box_specs()[static_cast<std::size_t>(i)].initial;
  t[static_cast<std::size_t>(Box::SurnameLimit)] = std::to_string(surname_available);
  return t;
}

void build_child_table(int32_t& n, ChildTable& table) {
  table.count = 0;
  auto append = [&](int32_t value) {
    // The accepted averages (0 … 20) fit exactly; the guard keeps a wider caller inside the table.
    if (table.count < kChildTableSlots) table.v[static_cast<std::size_t>(table.count++)] = value;
  };
  // Each count c goes in c times, so a uniform pick from the table favours counts near n. For n =
  // 6 this gives 21 entries: one 1, two 2s, up to six 6s.
  for (int32_t c = 1; c <= n; ++c) {
    for (int32_t k = 0; k < c; ++k) append(c);
  }
  // Counts above n follow in shrinking numbers: for n = 6, three 7s, two 8s and one 9, making 27
  // entries and leaving n at 9. For n = 0 both loops are skipped and the table stays empty.
  int32_t v = n + 1;
  for (int32_t m = n - 1; m >= 1; m -= 2, ++v) {
    for (int32_t k = 0; k < (m + 1) / 2; ++k) append(v);
  }
  n = v - 1;  // the largest value appended; n itself when n ≤ 1
}

std::pair<int32_t, int32_t> accepted_range(Box b, int32_t surname_available, int32_t today_year) {
  if (b == Box::SurnameLimit) return {0, surname_available - 1};
  // Founders born after the present would live in no year the sample shows; their first dates
  // would be written before the dates they are computed from exist.
  if (b == Box::StartYear) return {spec_of(b).lo, std::min(spec_of(b).hi, today_year)};
  return {spec_of(b).lo, spec_of(b).hi};
}

BoxReading read_box(Box b, std::string_view text, int32_t surname_available, int32_t today_year) {
  const std::optional<int32_t> v = parse_int(text);
  const auto [lo, hi] = accepted_range(b, surname_available, today_year);
  const bool accepted = v && *v >= lo && *v <= hi;
  if (b == Box::SurnameLimit) {
    // A value v accepted gives v + 1, so the draw over 0 … limit − 2 takes the first v surnames.
    return {accepted ? *v + 1 : surname_available, accepted};
  }
  // Text that is no number and a number out of range end the same way, with the fallback.
  return {accepted ? *v : spec_of(b).fallback, accepted};
}

int32_t typed_value(Box b, int32_t value) { return b == Box::SurnameLimit ? value - 1 : value; }

void read_settings(BoxTexts& texts, Settings& s, int32_t surname_available, int32_t today_year) {
  for (int i = 0; i < kBoxCount; ++i) {
    const Box b = static_cast<Box>(i);
    std::string& text = texts[static_cast<std::size_t>(i)];
    const int32_t value = read_box(b, text, surname_available, today_year).value;
    s.*spec_of(b).field = value;
    s.typed[static_cast<std::size_t>(i)] = b == Box::SurnameLimit ? value - 1 : value;
    text = std::to_string(value);
  }
  // Must follow the loop: typed already holds the averages as read, while these calls overwrite
  // them. With 6 and 3 they become 9 and 4, so MaxChildren is 9.
  build_child_table(s.AvgChildrenOld, s.ChildTableOld);
  build_child_table(s.AvgChildrenModern, s.ChildTableNew);
  s.MaxChildren = s.AvgChildrenOld > s.AvgChildrenModern ? s.AvgChildrenOld : s.AvgChildrenModern;
}

}  // namespace duz
