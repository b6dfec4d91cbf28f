// The house list: one house per row, fifteen columns, texts made from the house table whenever the
// grid asks for them. Row 0 holds the headings; each later row knows the house it shows, so finding
// a house's row is a lookup and the full list of every house costs one integer per row.
#pragma once

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "population/sample.h"

namespace duz {
struct Dictionaries;
}  // namespace duz

namespace duz::views {

// The house index that a row of the house list shows (0: none), as an extra role of every cell.
inline constexpr int kHouseRole = Qt::UserRole + 1;

// Column c of the house row of house h (Shift-JIS), with the byte cuts of the list's design.
// address1 is the first-address text that stands in column 3 of every row.
std::string house_row_text(const Sample& sample, int32_t h, int col, std::string_view address1);

// The widest text the list can show in column col, its heading included, as drawn with fm: the
// widest house index, "[surname　given name] 家" of the dictionaries' widest names, the longest phone
// number and category texts. Empty for a column that keeps its designed width alone.
QString house_list_widest_text(const Dictionaries& dict, int col, const QFontMetrics& fm);

class HouseListModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kColumns = 15;

  explicit HouseListModel(const Sample& sample, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // The rows before any house is listed: row 0 and rows - 1 empty rows. Row 0 holds the headings
  // once they are shown; the list is created without them.
  void showEmpty(int rows);
  void showHeadings();
  // Every house 1 … HouseCount in index order: row r shows house r. progress(done, total) is
  // called now and then while the rows are made.
  void showAll(const QString& address1, const std::function<void(int32_t, int32_t)>& progress = {});
  // A listing of the given houses in the given order, row 1 onwards.
  void showListing(const std::vector<int32_t>& houses, const QString& address1);

  // The house of row r (0 for the heading, an empty row or a row out of range).
  int32_t houseAt(int r) const;
  // The first row that shows house h, or -1 when no row does.
  int rowOf(int32_t h) const;
  // Whether the rows show every house in index order (row r is house r).
  bool fullList() const { return full_; }

 private:
  const Sample sample_;
  std::vector<int32_t> houses_;  // by row; houses_[0] is the heading row
  std::unordered_map<int32_t, int> rowOfHouse_;  // a listing's rows; the full list needs none
  bool full_ = false;
  bool headings_ = false;
  std::string address1_;  // Shift-JIS
};

}  // namespace duz::views
