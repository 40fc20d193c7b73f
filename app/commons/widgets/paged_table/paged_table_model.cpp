/*
 * Serves one page of rows to a table view and holds the ticked keys in a separate set, so setRows
 * leaves the ticks alone. With a check-box column, model column 0 is that column and the table's
 * own columns follow one place later; tableColumn undoes the shift. Tick changes end in
 * announceChecks, which is called only when the set really changed. The header's box is not stored
 * but worked out from the rows and the set.
 */
#include "commons/widgets/paged_table/paged_table_model.h"

#include "commons/widgets/varno_style.h"

PagedTableModel::PagedTableModel(QList<PagedTableColumn> columns, bool checkboxColumn,
                                 QObject* parent)
    : QAbstractTableModel(parent), _columns(std::move(columns)), _checkboxColumn(checkboxColumn) {}

void PagedTableModel::setRows(QList<PagedTableRow> rows) {
  beginResetModel();
  _rows = std::move(rows);
  endResetModel();
}

// With a check-box column, model column 0 becomes -1 and so gives none, while model column 2 gives
// table column 1. A column past the last gives none too.
std::optional<int> PagedTableModel::tableColumn(int modelColumn) const {
  const int column = modelColumn - (_checkboxColumn ? 1 : 0);
  if (column < 0 || column >= _columns.size()) return std::nullopt;
  return column;
}

namespace {

// Adds or removes `key`; whether the set changed.
bool mark(QSet<QString>& set, const QString& key, bool selected) {
  if (!selected) return set.remove(key);
  if (set.contains(key)) return false;
  set.insert(key);
  return true;
}

}  // namespace

// The key need not belong to a row on the current page, and the row's selectable flag is not
// consulted here.
void PagedTableModel::setSelected(const QString& key, bool selected) {
  if (mark(_selected, key, selected)) announceChecks();
}

void PagedTableModel::clearSelection() {
  if (_selected.isEmpty()) return;
  _selected.clear();
  announceChecks();
}

bool PagedTableModel::pageFullySelected() const {
  // Tells a page with nothing to tick from a full one; otherwise an empty page would show a ticked
  // header box.
  bool any = false;
  for (const PagedTableRow& row : _rows) {
    if (!row.selectable) continue;
    any = true;
    if (!_selected.contains(row.key)) return false;
  }
  return any;
}

void PagedTableModel::selectPage(bool selected) {
  bool changed = false;
  for (const PagedTableRow& row : _rows) {
    if (!row.selectable) continue;
    // mark stands before the || so that it runs for every row; the other way round, the first
    // change would stop the rest from being marked.
    changed = mark(_selected, row.key, selected) || changed;
  }
  if (changed) announceChecks();
}

void PagedTableModel::announceChecks() {
  // An empty page has no valid last index to announce. The selection signal below still goes out,
  // since the keys may belong to other pages.
  if (_checkboxColumn && !_rows.isEmpty()) {
    emit dataChanged(index(0, 0), index(int(_rows.size()) - 1, 0), {Qt::CheckStateRole});
    emit headerDataChanged(Qt::Horizontal, 0, 0);
  }
  emit selectionChanged();
}

int PagedTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(_rows.size());
}

int PagedTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(_columns.size()) + (_checkboxColumn ? 1 : 0);
}

// Null for the check-box column, for an index beyond the rows and for a row with fewer cells than
// there are columns. The pointer leads into _rows, so it must not be kept past the next setRows.
const PagedTableCell* PagedTableModel::cell(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= _rows.size()) return nullptr;
  const std::optional<int> column = tableColumn(index.column());
  if (!column) return nullptr;
  const QList<PagedTableCell>& cells = _rows.at(index.row()).cells;
  return *column < cells.size() ? &cells.at(*column) : nullptr;
}

QVariant PagedTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _rows.size()) return {};
  const PagedTableRow& row = _rows.at(index.row());
  if (_checkboxColumn && index.column() == 0) {
    if (role == Qt::CheckStateRole && row.selectable) {
      return _selected.contains(row.key) ? Qt::Checked : Qt::Unchecked;
    }
    return {};
  }
  const PagedTableCell* found = cell(index);
  if (found == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
      // A cell with its own widget gives no text, or the delegate would paint it beneath that
      // widget.
      return found->widget ? QVariant() : QVariant(found->text);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(found->alignment);
    case Qt::ForegroundRole:
      return found->color.value_or(QColor::fromRgba(VarnoColors::textDark));
    case Qt::FontRole:
      return varnoFont(14, found->bold ? QFont::Bold : QFont::Normal);
    default:
      return {};
  }
}

bool PagedTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!_checkboxColumn || index.column() != 0 || role != Qt::CheckStateRole) return false;
  if (!index.isValid() || index.row() >= _rows.size()) return false;
  const PagedTableRow& row = _rows.at(index.row());
  if (!row.selectable) return false;
  // setSelected announces the whole check column when the tick changes, so no signal is needed
  // here.
  setSelected(row.key, value.value<Qt::CheckState>() == Qt::Checked);
  return true;
}

QVariant PagedTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  const std::optional<int> column = tableColumn(section);
  if (!column) {
    if (role == Qt::CheckStateRole) return pageFullySelected() ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  if (role == Qt::DisplayRole) return _columns.at(*column).header;
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(_columns.at(*column).headerAlignment);
  return {};
}

Qt::ItemFlags PagedTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled;
  if (_checkboxColumn && index.column() == 0 && index.row() < _rows.size() &&
      _rows.at(index.row()).selectable) {
    // The delegate reads this flag to decide whether a click may flip the box.
    flags |= Qt::ItemIsUserCheckable;
  }
  return flags;
}
