/*
 * Paints a group's title piece by piece, which lets the count have its own colour inside the line
 * and lets only the name be shortened. set() stores the values and schedules a repaint, and
 * paintEvent() does all the measuring from the current width.
 */
#include "screen/device/tree/group_title.h"

#include <QPainter>

#include "commons/utils/assets.h"
#include "commons/widgets/plain_text.h"

GroupTitle::GroupTitle(QWidget* parent) : TappableWidget(parent) {
  setCursor(Qt::PointingHandCursor);
}

void GroupTitle::set(const QString& name, qint64 count, bool expanded) {
  _name = name;
  _count = count;
  _expanded = expanded;
  setToolTip(plain_text::toolTip(name));
  update();
}

QColor GroupTitle::countColor() const {
  return _count == 0 ? QColor::fromRgba(0xFFC5C5C5) : QColor::fromRgba(0xFF202020);
}

void GroupTitle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QFont font = painter.font();
  font.setPixelSize(14);
  painter.setFont(font);
  constexpr int arrow = 16;
  const QFontMetrics metrics(font);
  const QString count = QString::number(_count);
  // The count and its brackets stay whole; the name gives way.
  const int countWidth = metrics.horizontalAdvance(" (" + count + ")");
  // Arrow, an 8-pixel gap and count are taken off first: a width of 200 with a 30-pixel count
  // leaves 146 for the name. In a very narrow header the result is held at 0.
  const int nameWidth = qMax(0, width() - arrow - 8 - countWidth);
  const QString name = metrics.elidedText(_name, Qt::ElideRight, nameWidth);
  const QRect line(0, 0, width(), height());
  const QColor black = QColor::fromRgba(0xFF202020);
  const Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
  painter.setPen(black);
  painter.drawText(line, align, name + " (");
  // Measured with the shortened name, the one just drawn, so the count follows it directly.
  const int countLeft = metrics.horizontalAdvance(name + " (");
  painter.setPen(countColor());
  painter.drawText(line.adjusted(countLeft, 0, 0, 0), align, count);
  painter.setPen(black);
  painter.drawText(line.adjusted(countLeft + metrics.horizontalAdvance(count), 0, 0, 0), align,
                   ")");
  const QImage icon =
      assets::render(_expanded ? QStringLiteral("assets/svg/combo_drop_up_arrow.svg")
                               : QStringLiteral("assets/svg/combo_drop_down_arrow.svg"),
                     QSize(arrow, arrow), devicePixelRatioF());
  // The target rectangle keeps the arrow at 16 by 16 logical pixels, whatever the image's own
  // resolution.
  painter.drawImage(QRect(width() - arrow, (height() - arrow) / 2, arrow, arrow), icon);
}
