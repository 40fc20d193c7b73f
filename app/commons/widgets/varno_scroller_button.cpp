/*
 * A button driven by a scroll bar: the bar's valueChanged signal shows or hides it, and a tap
 * animates the bar back to 0. That animation sends the same signal, so the button disappears by
 * itself on the way.
 */
#include "commons/widgets/varno_scroller_button.h"

#include <QFontMetrics>
#include <QPainter>

#include "commons/widgets/varno_style.h"

namespace {

constexpr qreal kVarnoScrollerButtonFontSize = 12;
constexpr int kPaddingX = 8;
constexpr int kPaddingY = 6;
constexpr qreal kRadius = 4;

// The standard ease-in curve: a cubic from (0, 0) to (1, 1) through (0.42, 0) and (1, 1).
QEasingCurve easeIn() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
  return curve;
}

}  // namespace

VarnoScrollerButton::VarnoScrollerButton(QScrollBar* controller, const QString& label,
                                         QWidget* parent)
    : TappableWidget(parent), _controller(controller), _label(label) {
  setFont(varnoFont(kVarnoScrollerButtonFontSize, QFont::Bold));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // An explicit hide keeps the button hidden when its parent is shown. The bar's present value is
  // not read; the button waits for the next change.
  setVisible(false);
  if (controller != nullptr) {
    connect(controller, &QScrollBar::valueChanged, this, &VarnoScrollerButton::onScrolled);
  }
}

void VarnoScrollerButton::onScrolled(int offset) {
  // An offset of exactly 20 changes nothing in either direction: 21 shows the button, 19 hides it.
  if (!_shown && offset > threshold) {
    _shown = true;
    setVisible(true);
  } else if (_shown && offset < threshold) {
    _shown = false;
    setVisible(false);
  }
}

void VarnoScrollerButton::onTap() {
  if (_controller == nullptr) return;
  const int from = _controller->value();
  // The start offset is captured once, so each step is a share of the same distance: from 400, a
  // value of 0.25 sets 300. The bar is checked again because it may be destroyed during the
  // animation.
  _scroll.start(scrollDuration, easeIn(), [this, from](double value) {
    if (_controller != nullptr) _controller->setValue(qRound(from * (1.0 - value)));
  });
}

QSize VarnoScrollerButton::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(_label) + 2 * kPaddingX, metrics.height() + 2 * kPaddingY};
}

void VarnoScrollerButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 102));
  painter.drawRoundedRect(rect(), kRadius, kRadius);
  painter.setFont(font());
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, _label);
}
