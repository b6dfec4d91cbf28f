// Generation settings: the parameter boxes, their reading rule, and the child-count tables.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "population/limits.h"

namespace duz {

struct ChildTable {
  std::array<int32_t, kChildTableSlots> v{};
  int32_t count = 0;
};

inline constexpr int kBoxCount = 17;

struct Settings {
  int32_t FounderHouseCount = 10;
  int32_t StartYear = 1800;
  int32_t AvgChildrenOld = 6;
  int32_t HeirSonPct = 90;
  int32_t HeirDaughterPct = 90;
  int32_t AdoptSonPct = 50;
  int32_t AdoptDaughterPct = 50;
  int32_t ChildSurvivalOldPct = 80;
  int32_t RemarryChance = 2;
  int32_t MaxRemarriages = 5;
  int32_t MaleRemarryPct = 98;
  int32_t FemaleRemarryPct = 10;
  int32_t ChildBlessPct = 95;
  int32_t AvgChildrenModern = 3;
  int32_t ChildSurvivalModernPct = 95;
  int32_t MarriagePct = 95;
  int32_t SurnameLimit = 0;

  ChildTable ChildTableOld;
  ChildTable ChildTableNew;
  int32_t MaxChildren = 0;

  // The number each box was read as, by Box: typed into the box again (or given to the batch tool
  // as --set NAME=VALUE) it gives these settings again, so it is what a sample records of how it
  // was made. It is the value in effect before the child-count tables replace the two averages,
  // and for SurnameLimit one less than the limit, which reading adds.
  std::array<int32_t, kBoxCount> typed{};
};

// The boxes in the order a run reads them: the detail-settings dialog's fifteen, then the main
// window's two.
enum class Box : int {
  AvgChildrenOld, HeirSonPct, HeirDaughterPct, AdoptSonPct, AdoptDaughterPct, ChildSurvivalOldPct,
  RemarryChance, MaxRemarriages, MaleRemarryPct, FemaleRemarryPct, ChildBlessPct, AvgChildrenModern,
  ChildSurvivalModernPct, MarriagePct, SurnameLimit, FounderHouseCount, StartYear,
};

struct BoxSpec {
  const char* setting;   // the setting's name
  const char* box;       // the edit box's control name on its window
  bool on_main_window;   // main window (true) or detail-settings dialog
  const char* caption;   // the caption beside the box (UTF-8)
  const char* initial;   // the text the box starts with (UTF-8); SurnameLimit starts with the surname count
  int32_t lo, hi;        // accepted range; hi of SurnameLimit is set by the surnames loaded, and
                         // StartYear's is lowered to the year of Today
  int32_t fallback;
  int32_t Settings::*field;
};

const std::array<BoxSpec, kBoxCount>& box_specs();
const BoxSpec& spec_of(Box b);
// The box of a setting named as in the settings tables (FounderHouseCount, …); nothing if unknown.
std::optional<Box> box_by_setting(std::string_view name);

// The texts of the boxes (UTF-8), indexed by Box.
using BoxTexts = std::array<std::string, kBoxCount>;

// The texts the boxes show when the windows are created.
BoxTexts initial_box_texts(int32_t surname_available);

// One box's text read by the box's rule: the value in effect, and whether the text gave it (false:
// the text was not accepted and the box's fallback value was taken).
struct BoxReading {
  int32_t value = 0;
  bool accepted = false;
};
// today_year is the year of Today: a line cannot start after the present.
BoxReading read_box(Box b, std::string_view text, int32_t surname_available, int32_t today_year);

// The texts box b accepts, lo … hi: the table's range, SurnameLimit's 0 … surname_available − 1,
// StartYear's up to today_year at most.
std::pair<int32_t, int32_t> accepted_range(Box b, int32_t surname_available, int32_t today_year);

// The number that, typed into box b, gives `value` (a value read_box gave) again: the value itself,
// one less for SurnameLimit, whose value is one more than the number typed.
int32_t typed_value(Box b, int32_t value);

// Reads every box by its rule into the settings, writes the values in effect back into the texts,
// and builds the child-count tables and MaxChildren.
void read_settings(BoxTexts& texts, Settings& s, int32_t surname_available, int32_t today_year);

// Builds a child-count table from the average n and replaces n by the largest value appended.
void build_child_table(int32_t& n, ChildTable& table);

}  // namespace duz
