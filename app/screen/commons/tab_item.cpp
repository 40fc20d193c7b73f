/*
 * Draws a labelled entry whose colours follow its selected flag and decides whether a tap reaches
 * the callback. The flag changes only through setSelected, so a tap alone leaves the look as it is
 * until the owner updates it.
 */
#include "screen/commons/tab_item.h"

#include <QPainter>

#include "commons/widgets/varno_style.h"

TabItem::TabItem(const QString& label, bool selected, Look look, std::function<void()> onTap,
                 QWidget* parent)
    : TappableWidget(parent),
      _label(label),
      _selected(selected),
      _look(std::move(look)),
      _onTap(std::move(onTap)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
}

void TabItem::setSelected(bool selected) {
  if (_selected == selected) return;
  _selected = selected;
  update();
}

void TabItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The accent wins over the look when selected; an empty optional skips the background, and what
  // lies behind shows through.
  const std::optional<QColor> fill =
      _selected ? std::optional<QColor>(QColor::fromRgba(VarnoColors::accent)) : _look.idleFill;
  if (fill) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(*fill);
    painter.drawRoundedRect(QRectF(rect()), _look.radius, _look.radius);
  }
  const VarnoTextStyle style = _selected
                                   ? VarnoTextStyle{Qt::white, 14, true}
                                   : VarnoTextStyle{QColor::fromRgba(VarnoColors::textGrey), 14};
  painter.setFont(style.font());
  painter.setPen(style.color);
  painter.drawText(rect(), Qt::AlignCenter, _label);
}

void TabItem::onTap() {
  // An empty callback is skipped, since calling an empty std::function throws.
  if ((_look.tapWhenSelected || !_selected) && _onTap) _onTap();
}
