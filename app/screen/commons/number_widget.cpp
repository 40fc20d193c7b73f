#include "screen/commons/number_widget.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

#include "commons/widgets/varno_style.h"

namespace {

QToolButton* stepButton(const QString& sign, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(sign);
  button->setFixedSize(36, 36);
  button->setAutoRaise(true);
  button->setFont(varnoFont(18, QFont::Bold));
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; color: #333333; }"));
  return button;
}

}  // namespace

NumberWidget::NumberWidget(int value, std::function<void(int)> onChange, int min, int max,
                           int width, int height, QWidget* parent)
    : QWidget(parent), _value(value), _onChange(std::move(onChange)), _min(min), _max(max) {
  setFixedSize(width, height);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  _minus = stepButton(QStringLiteral("−"), this);
  _plus = stepButton(QStringLiteral("+"), this);
  _field = new QLineEdit(QString::number(value), this);
  _field->setAlignment(Qt::AlignCenter);
  _field->setFrame(false);
  _field->setFont(varnoFont(14));
  _field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
  row->addWidget(_minus);
  row->addWidget(_field, 1);
  row->addWidget(_plus);
  connect(_minus, &QToolButton::clicked, this, [this] { _updateValue(qint64(_value) - 1); });
  connect(_plus, &QToolButton::clicked, this, [this] { _updateValue(qint64(_value) + 1); });
  connect(_field, &QLineEdit::textEdited, this, &NumberWidget::_onTextChanged);
}

void NumberWidget::setValue(int value) {
  if (value == _value) return;
  _value = value;
  _field->setText(QString::number(value));
}

void NumberWidget::_updateValue(long long value) {
  const int clamped = int(std::clamp<long long>(value, _min, _max));
  _value = clamped;
  _field->setText(QString::number(clamped));
  if (_onChange) _onChange(clamped);
}

void NumberWidget::_onTextChanged(const QString& text) {
  if (text.isEmpty()) {
    _updateValue(0);
    return;
  }
  bool ok = false;
  const long long typed = text.toLongLong(&ok);
  if (ok) {
    _updateValue(typed);
  } else {
    _field->setText(QString::number(_value));
  }
}

void NumberWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(VarnoColors::border), 1));
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}
