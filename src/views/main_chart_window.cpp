/*
 * Answers the chart link by passing its questions and commands to the house list, the run
 * controller, the status bar and two callbacks given at construction.
 */
#include "views/main_chart_window.h"

#include <QApplication>
#include <QMessageBox>

namespace duz::views {

// One grid row is left out of the count: 5 rows give 4, and a grid with no rows gives 0, not -1.
int32_t MainChartWindow::row_count() const { return std::max(0, list_.rowCount() - 1); }

// When no row counts, the grid's own position is ignored and 0 is returned.
int32_t MainChartWindow::current_row() const { return row_count() > 0 ? list_.row() : 0; }

void MainChartWindow::set_current_row(int32_t row) { list_.setRow(row); }

std::string MainChartWindow::house_text(int32_t row) const { return list_.cell(0, row).toStdString(); }

bool MainChartWindow::run_create_sample() { return createSample_(); }

bool MainChartWindow::run_in_progress() const { return busy_(); }

void MainChartWindow::repaint_list() { list_.viewport()->repaint(); }

void MainChartWindow::set_busy_cursor(bool busy) { run_.cursor().set(busy ? Qt::WaitCursor : Qt::ArrowCursor); }

void MainChartWindow::beep() { QApplication::beep(); }

void MainChartWindow::show_too_large() {
  QMessageBox::information(&parent_, parent_.window()->windowTitle(), QStringLiteral("データ量が多すぎます"),
                           QMessageBox::Yes);
}

void MainChartWindow::show_status(const std::string& text) { status_.showMessage(QString::fromStdString(text)); }

}  // namespace duz::views
