#include "views/main/surviving_list.h"

#include <algorithm>

#include "generation/extinction.h"
#include "platform/sjis.h"
#include "views/main/house_list.h"

namespace duz::views {

SurvivingHouseModel::SurvivingHouseModel(const Sample& sample, QObject* parent)
    : QAbstractListModel(parent), sample_(sample) {}

int SurvivingHouseModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(houses_.size());
}

QVariant SurvivingHouseModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int32_t h = houses_[static_cast<std::size_t>(index.row())];
  // An editable list reads its items' texts through the edit role.
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    return QString::fromStdString(utf8(surviving_item_text(sample_, h)));
  }
  if (role == kHouseRole) return h;
  return {};
}

void SurvivingHouseModel::setHouses(std::vector<int32_t> houses) {
  beginResetModel();
  houses_ = std::move(houses);
  endResetModel();
}

QSize SurvivingItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // A line of the font and a pixel above and below it.
  size.setHeight(std::max(size.height(), option.fontMetrics.lineSpacing() + 2));
  return size;
}

int32_t house_of_item_text(const QString& text) {
  const qsizetype dash = text.indexOf(QLatin1Char('-'));
  if (dash < 0) return 0;
  const QString key = text.left(dash);
  bool ok = false;
  const int h = key.toInt(&ok);
  // Column 0 holds the plain decimal text: " 12" or "012" name no row.
  if (!ok || h <= 0 || QString::number(h) != key) return 0;
  return h;
}

}  // namespace duz::views
