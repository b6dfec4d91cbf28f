// The member grid: the house chosen in the house list as a family tree, one row per generation
// block (husband and wife in columns 1 and 2, their children from column 3 on), then the line's
// closing row and "END..". Texts are made from the person table when the grid asks for them.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "population/sample.h"

namespace duz::views {

// The person cell of person i (Shift-JIS): name, sex, relation, remark, birth, age at death, death
// and posthumous name, separated by ",", dates in the short date format.
std::string person_cell_text(const Sample& sample, int32_t i);

// The caption above the member grid for house h, with the byte cuts of the window's design.
QString member_caption(const Sample& sample, int32_t h);

class MemberGridModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit MemberGridModel(const Sample& sample, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Lays out house h: its blocks in use, each block's persons in their columns; a remarriage block
  // (one that opens with a repeat record) has no generation label and its children go on to the
  // right of the earlier marriage's. Repeat records take a column but show nothing.
  void show(int32_t h);
  int32_t house() const { return house_; }
  // The person shown in (col, row), 0 for none.
  int32_t personAt(int col, int row) const;

 private:
  struct Row {
    int32_t label = 0;             // the generation number; 0: none (a remarriage block)
    std::vector<int32_t> persons;  // by column; 0: an empty cell
  };

  QString text(int col, int row) const;

  const Sample sample_;
  int32_t house_ = 0;
  int columns_ = 5;
  int rows_ = 5;  // the grid's counts before the first house
  std::vector<Row> blocks_;  // rows 1 … blocks_.size()
};

}  // namespace duz::views
