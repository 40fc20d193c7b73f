/*
 * Paints two small fixed-size toolbar controls by hand on top of their tappable base class. The
 * select-all box keeps a three-state check value that its owner sets, while the arrow keeps only
 * the direction given at construction. Neither changes its state by itself here: setState stores a
 * new value and asks for a repaint, and each paintEvent draws purely from the stored field.
 */
#include "screen/device/devices_control_parts.h"

#include <QPainter>

#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_style.h"

SelectAllBox::SelectAllBox(QWidget* parent) : TappableWidget(parent) {
  setObjectName(QStringLiteral("SelectAllBox"));
  setFixedSize(64, 32);
  setCursor(Qt::PointingHandCursor);
}

void SelectAllBox::setState(Qt::CheckState state) {
  // An unchanged state returns early, so an owner may call this on each refresh without causing
  // repaints.
  if (state == _state) return;
  _state = state;
  update();
}

void SelectAllBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // At the fixed height of 32 the box spans y 8 to 24 and x 4 to 20, so the text below starts at x
  // 26 and has 38 pixels left.
  const QRectF box(4, height() / 2.0 - 8, 16, 16);
  if (_state == Qt::PartiallyChecked) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(VarnoColors::accent));
    painter.drawRoundedRect(box, 3, 3);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(QPointF(box.left() + 4, box.center().y()),
                     QPointF(box.right() - 4, box.center().y()));
  } else {
    VarnoCheckbox::paintBox(painter, box, _state == Qt::Checked);
  }
  QFont font = painter.font();
  font.setPixelSize(14);
  painter.setFont(font);
  painter.setPen(QColor(VarnoColors::textDark));
  painter.drawText(QRectF(box.right() + 6, 0, width() - box.right() - 6, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("全选"));
}

WidthArrow::WidthArrow(bool pointsRight, QWidget* parent)
    : TappableWidget(parent), _right(pointsRight) {
  setObjectName(pointsRight ? QStringLiteral("ExpandArrow") : QStringLiteral("CollapseArrow"));
  setFixedSize(12, 32);
  setCursor(Qt::PointingHandCursor);
}

void WidthArrow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(VarnoColors::border));
  painter.drawRoundedRect(QRectF(rect()), 4, 4);
  painter.setPen(QPen(QColor(VarnoColors::textGrey), 1.5));
  const double cx = width() / 2.0;
  const double cy = height() / 2.0;
  // The sign of d mirrors the arrow: with cx at 6 the tip lies at x 8 when pointing right and at x
  // 4 when pointing left.
  const double d = _right ? 2.0 : -2.0;
  painter.drawLine(QPointF(cx - d, cy - 4), QPointF(cx + d, cy));
  painter.drawLine(QPointF(cx + d, cy), QPointF(cx - d, cy + 4));
}
