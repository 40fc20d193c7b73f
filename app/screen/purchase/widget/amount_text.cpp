/*
 * Turns amounts into text and shows them as four labels in a row, so that each part can have its
 * own size. The widget takes its integer and decimal parts from money_text::split, while
 * money_text::plain is a separate formatter that keeps the integer or real nature of a number
 * visible. The constructor creates empty labels and fills them through setAmount, the same path
 * that later updates take.
 */
#include "screen/purchase/widget/amount_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <cmath>

#include "commons/widgets/varno_style.h"

namespace money_text {

Split split(double amount) {
  // Rounding comes before the split, so a carry reaches the integer part: 9.999 becomes "10.00"
  // and then {"10", ".00"}.
  const QString text = QString::number(amount, 'f', 2);
  const qsizetype point = text.indexOf('.');
  // Only infinities and NaN are written without a point.
  if (point < 0) return {text, QStringLiteral(".00")};
  return {text.left(point), text.mid(point)};
}

QString plain(const std::optional<JsonNumber>& number) {
  if (!number) return QStringLiteral("0.0");
  if (number->isInteger()) return QString::number(*number->toInt());
  const double value = number->toDouble();
  // Whole reals below 1e21 keep one decimal; from there on the shortest form takes over, so 1e21
  // reads "1e+21".
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e21) {
    return QString::number(value, 'f', 1);
  }
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

}  // namespace money_text

namespace {

QLabel* part(const QString& text, int size, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(varnoFont(size, QFont::Bold));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  return label;
}

}  // namespace

AmountText::AmountText(QString prefix, double amount, QString suffix, Sizes sizes, QColor color,
                       QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  _prefix = part(QString(), sizes.prefix, color, this);
  _integer = part(QString(), sizes.integer, color, this);
  _decimals = part(QString(), sizes.decimals, color, this);
  _suffix = part(suffix, sizes.suffix, color, this);
  for (QLabel* label : {_prefix, _integer, _decimals, _suffix}) {
    row->addWidget(label, 0, Qt::AlignBottom);
  }
  // The suffix is fixed here; setAmount changes only the other three labels.
  _suffix->setVisible(!suffix.isEmpty());
  setAmount(std::move(prefix), amount);
}

void AmountText::setAmount(QString prefix, double amount) {
  const money_text::Split parts = money_text::split(amount);
  _prefix->setText(prefix);
  _prefix->setVisible(!prefix.isEmpty());
  _integer->setText(parts.integer);
  _decimals->setText(parts.decimals);
}

QString AmountText::text() const {
  return _prefix->text() + _integer->text() + _decimals->text() + _suffix->text();
}

QString AmountText::integerPart() const { return _integer->text(); }

QString AmountText::decimalPart() const { return _decimals->text(); }

QString AmountText::prefix() const { return _prefix->text(); }
