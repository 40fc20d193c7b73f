/*
 * Draws a tool button as a hint text with an arrow on its right. paintEvent does not call the base
 * class, so the button's usual frame and its hover or pressed look are not drawn. sizeHint and the
 * two rectangles share the same paddings and must change together.
 */
#include "commons/widgets/varno_dropdown_button.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "commons/utils/assets.h"
#include "commons/widgets/varno_dropdown_hint.h"
#include "commons/widgets/varno_style.h"

namespace {

const QString arrowAsset = QStringLiteral("assets/svg/combo_drop_down_arrow.svg");

}  // namespace

VarnoDropdownButton::VarnoDropdownButton(const QString& hint, QWidget* parent)
    : QToolButton(parent) {
  setText(hint);
  setFont(varnoFont(VarnoDropdownHint::fontSize));
  setCursor(Qt::PointingHandCursor);
  // The menu opens at the press itself, with no delay and no action of the button's own.
  setPopupMode(QToolButton::InstantPopup);
}

QSize VarnoDropdownButton::sizeHint() const {
  const QFontMetrics metrics(font());
  // A hint 28 wide gives 8 + 28 + 6 + 12 + 8 = 62.
  const int width = padding + metrics.horizontalAdvance(text()) + gap + arrowSize.width() + padding;
  return {width, std::max(VarnoDropdownHint::minimumSlotHeight, metrics.height())};
}

// Keeps layouts from squeezing the button until the hint is elided.
QSize VarnoDropdownButton::minimumSizeHint() const { return sizeHint(); }

QRect VarnoDropdownButton::arrowRect() const {
  return {QPoint(width() - padding - arrowSize.width(), (height() - arrowSize.height()) / 2),
          arrowSize};
}

QRect VarnoDropdownButton::textRect() const {
  // The hint takes what the arrow and the paddings leave, on the arrow's left.
  const int right = arrowRect().left() - gap;
  return {padding, 0, std::max(0, right - padding), height()};
}

void VarnoDropdownButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(font());
  painter.setPen(QColor::fromRgba(VarnoDropdownHint::color));
  const QRect area = textRect();
  painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
  // The arrow appears once a menu is set; its room is reserved either way.
  if (menu() != nullptr) {
    painter.drawImage(arrowRect(), assets::render(arrowAsset, arrowSize, devicePixelRatioF()));
  }
}
