#pragma once

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

class PagedTableModel;

// The heading row of a paged table: each header's text with its alignment and, when the table
// gives one, an icon after it (the sort state); the check-box column shows a select-all box.
class PagedTableHeader : public QHeaderView {
  Q_OBJECT

 public:
  using IconOf = std::function<std::optional<QString>(const QString& columnKey)>;

  PagedTableHeader(PagedTableModel* model, IconOf iconOf, int fontSize, QWidget* parent = nullptr);

  static constexpr int iconSize = 14;
  static constexpr int iconGap = 4;
  static constexpr QRgb background = 0xFFF4F3F8;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  PagedTableModel* _model;
  IconOf _iconOf;
  int _fontSize;
};

// Draws the cells: texts in their colour, weight and alignment, cut with an ellipsis, a line
// under each row, and the kit's check box in the check-box column, which a click flips.
class PagedTableDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit PagedTableDelegate(PagedTableModel* model, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  static constexpr QRgb rowLine = 0xFFEEEEEE;
  static constexpr int cellPadding = 8;

 private:
  PagedTableModel* _model;
};
