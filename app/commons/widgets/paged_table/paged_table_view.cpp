/*
 * Paints the heading row and the cells of a paged table, and turns clicks in the check-box column
 * into ticks. Both classes ask the model's tableColumn what they are drawing; none stands for the
 * check-box column. The header reads the column specs and the page's tick state from the model
 * itself, while the delegate takes texts, fonts, colours and ticks through item roles. Neither
 * keeps ticks of its own, so a repaint is enough to show a change.
 */
#include "commons/widgets/paged_table/paged_table_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "commons/utils/assets.h"
#include "commons/widgets/paged_table/paged_table_model.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_style.h"

namespace {

QRectF centredBox(const QRect& rect) {
  // QRect::center() rounds down from the last pixel inside: a cell from 0 that is 48 wide has its
  // centre at 23, and the added 1 gives the true middle, 24.
  const qreal size = VarnoCheckbox::boxSize;
  return {rect.center().x() + 1 - size / 2, rect.center().y() + 1 - size / 2, size, size};
}

}  // namespace

PagedTableHeader::PagedTableHeader(PagedTableModel* model, IconOf iconOf, int fontSize,
                                   QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent),
      _model(model),
      _iconOf(std::move(iconOf)),
      _fontSize(fontSize) {
  // Without clickable sections the header would not send sectionClicked, on which sorting and
  // select-all rest. The fixed mode stops the user from dragging widths but still lets code set
  // them.
  setSectionsClickable(true);
  setHighlightSections(false);
  setSectionResizeMode(QHeaderView::Fixed);
  setStretchLastSection(false);
}

void PagedTableHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillRect(rect, QColor::fromRgba(background));
  const std::optional<int> column = _model->tableColumn(logicalIndex);
  if (!column) {
    if (_model->hasCheckboxColumn()) {
      VarnoCheckbox::paintBox(*painter, centredBox(rect), _model->pageFullySelected());
    }
    painter->restore();
    return;
  }
  const PagedTableColumn& spec = _model->columns().at(*column);
  const QFont font = varnoFont(_fontSize, QFont::Medium);
  const QFontMetrics metrics(font);
  const std::optional<QString> icon = _iconOf ? _iconOf(spec.key) : std::nullopt;
  const QRect inner =
      rect.adjusted(PagedTableDelegate::cellPadding, 0, -PagedTableDelegate::cellPadding, 0);
  // In a section 120 wide the padding leaves 104, and an icon takes 18 of it, so the text gets at
  // most 86. A centred text 40 wide makes a content of 58 starting at 31, with the icon at 75, 4
  // past the text's end.
  const int iconRoom = icon ? iconGap + iconSize : 0;
  const QString text =
      metrics.elidedText(spec.header, Qt::ElideRight, std::max(0, inner.width() - iconRoom));
  const int contentWidth = metrics.horizontalAdvance(text) + iconRoom;
  int left = inner.left();
  if (spec.headerAlignment & Qt::AlignHCenter) {
    left = inner.left() + (inner.width() - contentWidth) / 2;
  } else if (spec.headerAlignment & Qt::AlignRight) {
    // right() is the last pixel inside the rectangle, so the edge lies one further.
    left = inner.right() + 1 - contentWidth;
  }
  painter->setFont(font);
  painter->setPen(QColor::fromRgba(VarnoColors::textDark));
  painter->drawText(QRect(left, rect.top(), contentWidth - iconRoom, rect.height()),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  if (icon) {
    const QPointF at(left + contentWidth - iconSize, rect.top() + (rect.height() - iconSize) / 2.0);
    painter->drawImage(at, assets::render(*icon, QSize(iconSize, iconSize),
                                          painter->device()->devicePixelRatioF()));
  }
  painter->restore();
}

PagedTableDelegate::PagedTableDelegate(PagedTableModel* model, QObject* parent)
    : QStyledItemDelegate(parent), _model(model) {}

void PagedTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRect rect = option.rect;
  painter->fillRect(rect, Qt::white);
  // bottom() is the last pixel row inside the cell, so the line belongs to this row and the next
  // row does not paint over it.
  painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), QColor::fromRgba(rowLine));
  const QVariant check = index.data(Qt::CheckStateRole);
  if (!_model->tableColumn(index.column())) {
    if (check.isValid()) {
      VarnoCheckbox::paintBox(*painter, centredBox(rect),
                              check.value<Qt::CheckState>() == Qt::Checked);
    }
    painter->restore();
    return;
  }
  const QString text = index.data(Qt::DisplayRole).toString();
  // Also skips the cells that have a widget, for which the model gives no text; they get just the
  // background and the line.
  if (!text.isEmpty()) {
    const QFont font = index.data(Qt::FontRole).value<QFont>();
    const QRect inner = rect.adjusted(cellPadding, 0, -cellPadding, -1);
    painter->setFont(font);
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    const auto alignment = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    painter->drawText(inner, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine,
                      QFontMetrics(font).elidedText(text, Qt::ElideRight, inner.width()));
  }
  painter->restore();
}

// Flips the tick when the left button is released anywhere in the check-box cell, not just on the
// box. Other columns and other events go to the base class. The new state goes through setData, so
// the model announces it and the view repaints.
bool PagedTableDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (_model->tableColumn(index.column()) || event->type() != QEvent::MouseButtonRelease) {
    return QStyledItemDelegate::editorEvent(event, model, option, index);
  }
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton || !(index.flags() & Qt::ItemIsUserCheckable)) return false;
  const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
  return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}
