/*
 * A number field between a minus and a plus button. Steps and typed numbers both go through
 * _updateValue, which limits the number, stores it, rewrites the text and reports it.
 * setStartValue is the owner's way in and neither limits nor reports.
 */
#include "screen/commons/number_widget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>

#include "commons/widgets/varno_style.h"

NumberStepButton::NumberStepButton(Sign sign, QWidget* parent)
    : TappableWidget(parent), _sign(sign) {
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(size, size);
}

void NumberStepButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(VarnoColors::textDark), 1.6, Qt::SolidLine, Qt::RoundCap));
  const QPointF centre = QRectF(rect()).center();
  constexpr qreal half = 6;
  // Both signs share the horizontal stroke, 12 pixels long; the plus adds the vertical one.
  painter.drawLine(centre - QPointF(half, 0), centre + QPointF(half, 0));
  if (_sign == Sign::plus) painter.drawLine(centre - QPointF(0, half), centre + QPointF(0, half));
}

NumberWidget::NumberWidget(int value, std::function<void(int)> onChanged, int minimum, int maximum,
                           int width, int height, QWidget* parent)
    : QWidget(parent),
      _startValue(value),
      _value(value),
      _onChanged(std::move(onChanged)),
      _minimum(minimum),
      _maximum(maximum) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(width, height);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  _minus = new NumberStepButton(NumberStepButton::Sign::minus, this);
  _controller = new QLineEdit(QString::number(value), this);
  _controller->setFrame(false);
  _controller->setAlignment(Qt::AlignCenter);
  _controller->setFont(varnoFont(14));
  _controller->setInputMethodHints(Qt::ImhDigitsOnly);
  _controller->setStyleSheet(QStringLiteral("background: transparent;"));
  _plus = new NumberStepButton(NumberStepButton::Sign::plus, this);
  row->addWidget(_minus, 0, Qt::AlignVCenter);
  row->addWidget(_controller, 1);
  row->addWidget(_plus, 0, Qt::AlignVCenter);

  // Widened before the step, so that going past the smallest or largest int cannot overflow; the
  // limits then bring it back.
  connect(_minus, &TappableWidget::tapped, this, [this] { _updateValue(qint64(_value) - 1); });
  connect(_plus, &TappableWidget::tapped, this, [this] { _updateValue(qint64(_value) + 1); });
  // Only the user's own edits: the texts this widget sets are not changes to act on.
  connect(_controller, &QLineEdit::textEdited, this, &NumberWidget::_onTextChanged);
}

void NumberWidget::setStartValue(int value) {
  // Compared with the last start value, not the current one, so an owner that passes the same
  // start again does not undo the user's input: start 5, stepped to 8, then 5 again leaves 8.
  if (value == _startValue) return;
  _startValue = value;
  _value = value;
  _controller->setText(QString::number(value));
}

void NumberWidget::_updateValue(qint64 value) {
  // Below the minimum to it, then above the maximum to it: no std::clamp, whose bounds must be
  // in order, so a minimum above the maximum gives the maximum instead of undefined behaviour.
  if (value < _minimum) value = _minimum;
  if (value > _maximum) value = _maximum;
  // Fits an int, since the value now is one of the int bounds or lies between them. With bounds 1
  // and 99, 250 becomes 99 and 0 becomes 1.
  const int clamped = static_cast<int>(value);
  _value = clamped;
  _controller->setText(QString::number(clamped));
  // Reports even when the number stayed the same, for example on a plus at the maximum.
  if (_onChanged) _onChanged(clamped);
}

void NumberWidget::_onTextChanged(const QString& text) {
  // A cleared field counts as 0 and is limited like any number, so with a minimum of 1 it shows 1
  // at once.
  if (text.isEmpty()) {
    _updateValue(0);
    return;
  }
  bool ok = false;
  const qint64 typed = text.toLongLong(&ok, 10);
  if (ok) {
    _updateValue(typed);
  } else {
    // Letters, a lone minus sign or a number beyond 64 bits do not parse; the last value is put
    // back and nothing is reported.
    _controller->setText(QString::number(_value));
  }
}

void NumberWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(VarnoColors::border), 1));
  painter.setBrush(Qt::white);
  // The half-pixel inset centres the one-pixel border on the pixels, which keeps its straight
  // edges sharp.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}
