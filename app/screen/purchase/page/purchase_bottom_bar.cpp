/*
 * Lays out a caption, three widgets handed in by the caller and a fixed amount caption in one row,
 * over a white pill that it paints itself.
 */
#include "screen/purchase/page/purchase_bottom_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "commons/widgets/varno_style.h"
#include "screen/purchase/widget/amount_text.h"

namespace {

QLabel* caption(const QString& text, const QString& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(varnoFont(14));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(color));
  return label;
}

}  // namespace

// Takes over value, amount and button by making itself their parent, so the caller must not delete
// them. None of the three may be null, since each is used without a test.
PurchaseBottomBar::PurchaseBottomBar(const QString& label, QWidget* value, AmountText* amount,
                                     QWidget* button, QWidget* parent)
    : QWidget(parent) {
  setFixedHeight(68);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(24, 0, 16, 0);
  row->setSpacing(0);
  row->addWidget(caption(label, QStringLiteral("#333333"), this));
  value->setParent(this);
  row->addWidget(value);
  row->addStretch(1);
  row->addWidget(caption(QStringLiteral("应付金额："), QStringLiteral("#999999"), this));
  amount->setParent(this);
  row->addWidget(amount);
  row->addSpacing(36);
  button->setParent(this);
  row->addWidget(button);
}

void PurchaseBottomBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  // Half the height rounds the ends fully: 34 at the fixed height of 68.
  const qreal radius = height() / 2.0;
  painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
