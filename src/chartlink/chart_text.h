// The house chart text: the document that describes the line of houses a house belongs to, as it
// is sent to the chart program and written by the batch tool. A pure function of the store, apart
// from the two export fields of the houses (branch_depth, chart_mark) and the branch counts it
// may fill.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <cstdint>
#include <string>


namespace duz {

class Store;

// Documents of this many elements or more are refused ("データ量が多すぎます").
inline constexpr int32_t kChartElementLimit = 29'990;

struct ChartText {
  enum class Status {
    ready,          // the document may be sent
    too_large,      // the element count reached kChartElementLimit: it must not be sent
    no_such_house,  // the house is not in use: nothing was built
  };
  Status status = Status::no_such_house;
  // Shift-JIS lines, each followed by CR LF; built whole also when it is too large.
  std::string document;
  int32_t element_count = 0;
  int32_t max_depth = 0;  // the deepest branch level met
};

// send_bunnke's document for house `export_house` (the house of the selected row): the line from
// its founding house down, then the selected house's natal houses, went-to houses and life spans.
// Resets chart_mark of every house in use, sets it and branch_depth on the houses written, and
// counts the branch houses of the root when they are uncounted.
ChartText build_chart_text(Store& s, int32_t export_house);

}  // namespace duz
