/*
 * Feeds the house list grid from a vector that holds a house number for each row. The three
 * methods that fill the rows replace that vector inside a model reset, and they must leave full_
 * and rowOfHouse_ matching it, because rowOf answers from those two alone. For a cell, data()
 * takes the row's number, has house_row_text build the Shift-JIS text and converts it for Qt.
 * Column widths are measured with the same name builder that makes the cells, so a measured name
 * has passed the same byte cuts as a shown one.
 */
#include "views/main/house_list.h"

#include <array>

#include "platform/sjis.h"
#include "population/limits.h"
#include "population/sample.h"
#include "views/grid/text_fit.h"

namespace duz::views {

namespace {

// Entry c heads what case c of house_row_text returns, so the two must change together. These
// texts are UTF-8, while the row texts are Shift-JIS.
constexpr std::array<const char*, HouseListModel::kColumns> kHeadings = {
    "檀家ID", " 家 名", "  〒", " 住所1", " 住所2", " ℡番号", " 区分", " 地区",
    " 備考",  "本家",   "知力", "財力",  "腕力",  "分家数", "総合力"};

// Appends piece to text and keeps at most n bytes, as the list's design cuts each step.
void add_cut(std::string& text, std::string_view piece, std::size_t n) {
  // The limit n applies to the whole text so far, in bytes, not to the piece alone.
  text += piece;
  if (text.size() > n) text.resize(n);
}

struct Words {
  std::string open = sj("["), space = sj("　"), close = sj("] "), house = sj("家"), slashes = sj("//");
};
const Words& words() {
  // Converted on the first call and kept, since cells are built over and over.
  static const Words w;
  return w;
}

// Column 1: "[surname　given name] 家", each step cut as designed.
std::string house_name_text(std::string_view surname, std::string_view given) {
  const Words& w = words();
  std::string t = w.open;
  // The limits are running totals, so a short surname leaves more room for the given name. A
  // 12-byte surname makes 13 bytes with the bracket and is cut to 11, keeping 10 of its own; a
  // 4-byte one reaches 7 with the space, which leaves 16 for the given name.
  add_cut(t, surname, 11);
  add_cut(t, w.space, 13);
  add_cut(t, given, 23);
  add_cut(t, w.close, 25);
  add_cut(t, w.house, 27);
  return t;
}

// The widest of the first n entries of a dictionary table, in fm.
template <class Table>
std::string widest_entry(const QFontMetrics& fm, const Table& table, int32_t n) {
  std::string widest;
  int most = -1;
  // Entries from n on are not measured, and the table's own size bounds a count that is too large.
  // With n at 0 the result is empty.
  for (int32_t i = 0; i < n && i < static_cast<int32_t>(table.size()); ++i) {
    const std::string_view entry = table[static_cast<std::size_t>(i)].view();
    const int width = fm.horizontalAdvance(QString::fromStdString(utf8(entry)));
    if (width > most) {
      most = width;
      widest = entry;
    }
  }
  return widest;
}

}  // namespace

std::string house_row_text(const Sample& sample, int32_t h, int col, std::string_view address1) {
  // House numbers start at 1, so 0, the mark of an empty row, gives an empty text here too.
  if (h < 1 || h > sample.house_capacity()) return {};
  const TDateRec& house = sample.Houses[static_cast<std::size_t>(h)];
  const Words& w = words();
  switch (col) {
    case 0:
      return std::to_string(h);
    case 1:
      // A name_holder outside the person table leaves the given name empty, but the brackets and
      // the surname still appear.
      return house_name_text(house.surname.view(),
                             house.name_holder >= 0 && house.name_holder <= sample.person_capacity()
                                 ? sample.Persons[house.name_holder].name.view()
                                 : std::string_view());
    case 2:
      return house.postal_code.str();
    case 3:
      return std::string(address1);
    case 4:
      return house.address2.str();
    case 5:
      return house.phone.str();
    case 6:
      return house.category.str();
    case 7:
      return house.district >= 0 && house.district < static_cast<int32_t>(sample.DistrictNames.size())
                 ? sample.DistrictNames[static_cast<std::size_t>(house.district)].str()
                 : std::string();
    case 8: {
      std::string t = house.remark.str();
      // A 30-byte remark reaches 32 with the slashes and leaves 32 bytes for the occupation. A
      // remark of 52 bytes or more pushes the slashes out altogether.
      add_cut(t, w.slashes, 52);
      if (house.occupation >= 0 && house.occupation < static_cast<int32_t>(sample.OccupationNames.size()))
        add_cut(t, sample.OccupationNames[static_cast<std::size_t>(house.occupation)].view(), 64);
      return t;
    }
    case 9:
      return std::to_string(house.main_house);
    case 10:
      return std::to_string(house.intellect);
    case 11:
      return std::to_string(house.wealth);
    case 12:
      return std::to_string(house.strength);
    case 13:
      return std::to_string(house.branch_count);
    case 14:
      // Widening the first operand makes every addition of the sum run in 64 bits.
      return std::to_string(int64_t{house.branch_count} + house.intellect + house.wealth + house.strength);
    default:
      return {};
  }
}

QString house_list_widest_text(const Dictionaries& dict, int col, const QFontMetrics& fm) {
  const QString heading = col >= 0 && col < HouseListModel::kColumns
                              ? QString::fromUtf8(kHeadings[static_cast<std::size_t>(col)])
                              : QString();
  // Width follows the digits of the largest possible index, not of the current house count, so
  // columns need no refitting as the list grows.
  const qsizetype houseDigits = QString::number(kHouseCapacity).size();
  QString widest;
  switch (col) {
    case 0:
    case 9:  // house indices
      widest = widest_digits(fm, houseDigits);
      break;
    case 1: {
      // The head's given name comes from one of the six given-name tables, at most 8 bytes each.
      const std::string surname = widest_entry(fm, dict.Surnames, dict.DictCount[dict_file::kSurnames]);
      // The order matters: table t is paired below with the count at kMaleYoung + t.
      const std::array tables{&dict.MaleNamesYoung,   &dict.MaleNamesMiddle,   &dict.MaleNamesOld,
                              &dict.FemaleNamesYoung, &dict.FemaleNamesMiddle, &dict.FemaleNamesOld};
      std::vector<SjisText<8>> candidates;
      for (std::size_t t = 0; t < tables.size(); ++t) {
        const int32_t n = dict.DictCount[static_cast<std::size_t>(dict_file::kMaleYoung) + t];
        candidates.push_back(SjisText<8>(widest_entry(fm, *tables[t], n)));
      }
      const std::string given = widest_entry(fm, candidates, static_cast<int32_t>(candidates.size()));
      widest = QString::fromStdString(utf8(house_name_text(surname, given)));
      break;
    }
    case 5:  // make_juusyo's "nnn-nnn-nnnn"
      widest = widest_digits(fm, 3) + u'-' + widest_digits(fm, 3) + u'-' + widest_digits(fm, 4);
      break;
    case 6:  // make_juusyo's "<district>-<houses of the district so far>"
      widest = widest_digits(fm, 1) + u'-' + widest_digits(fm, houseDigits);
      break;
    default:
      return {};
  }
  return widest_text(fm, {heading, widest});
}

HouseListModel::HouseListModel(const Sample& sample, QObject* parent) : QAbstractTableModel(parent), sample_(sample) {
  showEmpty(5);
}

int HouseListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(houses_.size());
}

int HouseListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant HouseListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumns) return {};
  // The heading row is answered before any house lookup. It returns an empty value for kHouseRole
  // as well, which reads as 0 when converted to an integer.
  if (index.row() == 0) {
    return role == Qt::DisplayRole && headings_ ? QVariant(QString::fromUtf8(kHeadings[static_cast<std::size_t>(index.column())]))
                                   : QVariant();
  }
  const int32_t h = houses_[static_cast<std::size_t>(index.row())];
  if (role == kHouseRole) return h;
  // An empty row still reports 0 for kHouseRole above, but has no text.
  if (role != Qt::DisplayRole || h == 0) return {};
  return QString::fromStdString(utf8(house_row_text(sample_, h, index.column(), address1_)));
}

void HouseListModel::showEmpty(int rows) {
  beginResetModel();
  // At least one row is kept, whatever the caller passes, because row 0 must exist for the
  // headings.
  houses_.assign(static_cast<std::size_t>(std::max(1, rows)), 0);
  rowOfHouse_.clear();
  full_ = false;
  endResetModel();
}

void HouseListModel::showAll(const QString& address1, const std::function<void(int32_t, int32_t)>& progress) {
  const int32_t count = sample_.HouseCount;
  beginResetModel();
  address1_ = sj(address1.toStdString());
  rowOfHouse_.clear();
  houses_.resize(static_cast<std::size_t>(count) + 1);
  houses_[0] = 0;
  // A hundred steps of the bar at most: filling the rows costs far less than drawing it.
  const int32_t step = std::max(1, (count + 99) / 100);
  for (int32_t h = 1; h <= count; ++h) {
    houses_[static_cast<std::size_t>(h)] = h;
    // Runs in the middle of the model reset, so the callback should not read rows from this model.
    if (progress && (h % step == 0 || h == count)) progress(h, count);
  }
  full_ = true;
  endResetModel();
}

void HouseListModel::showListing(const std::vector<int32_t>& houses, const QString& address1) {
  beginResetModel();
  address1_ = sj(address1.toStdString());
  houses_.assign(1, 0);
  houses_.insert(houses_.end(), houses.begin(), houses.end());
  rowOfHouse_.clear();
  // try_emplace keeps the first row of a house listed twice: for 7, 3, 7 the map holds 7 at row 1
  // and 3 at row 2.
  for (std::size_t r = 1; r < houses_.size(); ++r) rowOfHouse_.try_emplace(houses_[r], static_cast<int>(r));
  full_ = false;
  endResetModel();
}

void HouseListModel::showHeadings() {
  // The flag survives later resets, so one call is enough; only row 0 has to be redrawn.
  headings_ = true;
  Q_EMIT dataChanged(index(0, 0), index(0, kColumns - 1));
}

int32_t HouseListModel::houseAt(int r) const {
  return r > 0 && r < rowCount() ? houses_[static_cast<std::size_t>(r)] : 0;
}

int HouseListModel::rowOf(int32_t h) const {
  if (h <= 0) return -1;
  // With every house in index order the row equals the house number, and only the upper bound
  // needs checking.
  if (full_) return h < rowCount() ? h : -1;
  const auto it = rowOfHouse_.find(h);
  return it == rowOfHouse_.end() ? -1 : it->second;
}

}  // namespace duz::views
