// The main window as the chart link sees it: the house list's rows and their house numbers, the
// create-sample operation, and where the link's messages go.
#pragma once

#include <QStatusBar>
#include <QWidget>

#include <functional>
#include <string>

#include "chartlink/chart_link.h"
#include "views/runcontroller.h"
#include "views/stringgrid.h"

namespace duz::views {

class MainChartWindow final : public duz::ChartWindow {
 public:
  // `createSample` runs the create-sample operation as its button does; false when it cannot.
  // `busy`: the sample is being made or read elsewhere (a run, a save), so a request must not
  // touch it.
  MainChartWindow(StringGrid& houseList, RunController& run, QStatusBar& status, QWidget& dialogParent,
                  std::function<bool()> createSample, std::function<bool()> busy)
      : list_(houseList),
        run_(run),
        status_(status),
        parent_(dialogParent),
        createSample_(std::move(createSample)),
        busy_(std::move(busy)) {}

  int32_t row_count() const override;
  int32_t current_row() const override;
  void set_current_row(int32_t row) override;
  std::string house_text(int32_t row) const override;
  bool run_create_sample() override;
  bool run_in_progress() const override;
  void repaint_list() override;
  void set_busy_cursor(bool busy) override;
  void beep() override;
  void show_too_large() override;
  void show_status(const std::string& text) override;

 private:
  StringGrid& list_;
  RunController& run_;
  QStatusBar& status_;
  QWidget& parent_;
  std::function<bool()> createSample_;
  std::function<bool()> busy_;
};

}  // namespace duz::views
