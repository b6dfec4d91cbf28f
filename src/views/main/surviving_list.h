// The "存続家" list: one item per surviving house, its text made from the house table when the list
// asks for it, so that hundreds of thousands of items cost one integer each.
#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <cstdint>
#include <vector>

#include "population/sample.h"

namespace duz::views {

class SurvivingHouseModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit SurvivingHouseModel(const Sample& sample, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // The houses listed, in the order given (ascending house index, as the extinction check makes it).
  void setHouses(std::vector<int32_t> houses);

 private:
  const Sample sample_;
  std::vector<int32_t> houses_;
};

// Draws the list's items at least one line of their font high, as a plain list would; the combo
// box's own drop-down rows are sized by its menu style, a few pixels short of the text.
class SurvivingItemDelegate final : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The house named by a text of the list (or typed into it): the text before its first "-", when
// that is a house index written as the house list's column 0 writes it; 0 otherwise.
int32_t house_of_item_text(const QString& text);

}  // namespace duz::views
