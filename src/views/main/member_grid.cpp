/*
 * Turns one house of the sample into the cells of a table. show() lays the house's blocks out as
 * rows of person numbers, and data() has text() build a cell's string only when a view asks for
 * it. Row 0 holds the headings, the block rows follow from row 1, and two closing rows end the
 * table. Person and house numbers start at 1, which leaves 0 free to mean an empty cell or no
 * house.
 */
#include "views/main/member_grid.h"

#include <algorithm>

#include "generation/extinction.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/sample.h"

namespace duz::views {

namespace {

const std::string& repeat_mark() {
  static const std::string mark = sj("々");
  return mark;
}

// The range check comes before the lookup, so show() can ask about s + 1 even when s is the last
// record.
bool is_repeat(const Sample& sample, int32_t i) {
  return i >= 1 && i <= sample.person_capacity() && sample.Persons[i].name == repeat_mark();
}

}  // namespace

std::string person_cell_text(const Sample& sample, int32_t i) {
  if (i < 1 || i > sample.person_capacity()) return {};
  const TDateRec2& p = sample.Persons[i];
  std::string t;
  t.reserve(200);
  t += p.name.view();
  t += ',';
  t += sex_text(p.sex);
  t += ',';
  t += p.relation.view();
  t += ',';
  t += p.remark.view();
  t += ',';
  t += short_date(p.birth);
  t += ',';
  t += std::to_string(p.death_age);
  t += ',';
  t += short_date(p.death);
  t += ',';
  t += p.kaimyou.view();
  return t;
}

QString member_caption(const Sample& sample, int32_t h) {
  if (h < 1 || h > sample.house_capacity()) return {};
  std::string t = sj("---------- ");
  t += sample.Houses[static_cast<std::size_t>(h)].surname.view();
  // The dashes and space take 11 bytes, so the cut at 21 leaves 10 bytes of surname, five
  // double-byte characters. The ending adds 19 bytes, which brings a long surname to exactly 40.
  if (t.size() > 21) t.resize(21);
  t += sj("家の家系 ----------");
  if (t.size() > 40) t.resize(40);
  return QString::fromStdString(utf8(t));
}

MemberGridModel::MemberGridModel(const Sample& sample, QObject* parent)
    : QAbstractTableModel(parent), sample_(sample) {}

int MemberGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int MemberGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant MemberGridModel::data(const QModelIndex& index, int role) const {
  if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid()) return {};
  return text(index.column(), index.row());
}

void MemberGridModel::show(int32_t h) {
  // The row and column counts both change below, so the whole change sits inside a model reset.
  beginResetModel();
  house_ = h;
  columns_ = sample_.settings.MaxChildren + 3;
  blocks_.clear();
  if (h >= 1 && h <= sample_.house_capacity()) {
    const HouseBlocks blocks = sample_.blocks_of(h);
    int32_t generation = 0;
    std::size_t childColumn = 3;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      const int32_t s = blocks[b].first;
      const int32_t e = std::min(blocks[b].last, sample_.person_capacity());
      Row row;
      // Either spouse can be the repeat record, so both are tested. With two children in a first
      // block they take columns 3 and 4; a following remarriage block keeps childColumn at 5,
      // while a new generation puts it back to 3.
      if (!is_repeat(sample_, s) && !is_repeat(sample_, s + 1)) {
        row.label = ++generation;
        childColumn = 3;
      }
      for (int32_t i = s; i <= e; ++i) {
        std::size_t col;
        if (i < s + 2) {
          col = static_cast<std::size_t>(i - s + 1);
        } else {
          col = childColumn++;
        }
        if (row.persons.size() <= col) row.persons.resize(col + 1, 0);
        if (!is_repeat(sample_, i)) row.persons[col] = i;
      }
      blocks_.push_back(std::move(row));
    }
  }
  // The 3 are the heading, the closing row and "END..": 4 blocks give 7 rows, with the closing row
  // at 5 and "END.." at 6.
  rows_ = static_cast<int>(blocks_.size()) + 3;
  endResetModel();
}

// Column 0 also gives 0, because show() fills persons from column 1 on.
int32_t MemberGridModel::personAt(int col, int row) const {
  if (row < 1 || row > static_cast<int>(blocks_.size()) || col < 0) return 0;
  const Row& r = blocks_[static_cast<std::size_t>(row - 1)];
  return static_cast<std::size_t>(col) < r.persons.size() ? r.persons[static_cast<std::size_t>(col)] : 0;
}

QString MemberGridModel::text(int col, int row) const {
  if (house_ == 0) return {};
  const int n = static_cast<int>(blocks_.size());
  if (row == 0) {
    if (col == 1) return QStringLiteral("父親");
    if (col == 2) return QStringLiteral("母親");
    if (col >= 3) return QStringLiteral("第%1子").arg(col - 2);
    return {};
  }
  // Decided when drawn: the natal links made at the end of a run can end a line shown before.
  if (row == n + 1) {
    if (col != 0) return {};
    return house_survives(sample_, house_) ? QStringLiteral(" (現世代)") : QStringLiteral("-断絶-");
  }
  if (row == n + 2) return col == 0 ? QStringLiteral("END..") : QString();
  if (row > n) return {};
  if (col == 0) {
    const int32_t label = blocks_[static_cast<std::size_t>(row - 1)].label;
    return label > 0 ? QString::number(label) + QStringLiteral("代目") : QString();
  }
  const int32_t person = personAt(col, row);
  return person > 0 ? QString::fromStdString(utf8(person_cell_text(sample_, person))) : QString();
}

}  // namespace duz::views
