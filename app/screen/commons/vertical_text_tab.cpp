#include "screen/commons/vertical_text_tab.h"

#include <QPainter>
#include <QVBoxLayout>

#include "commons/widgets/varno_style.h"

VerticalTextTabItem::VerticalTextTabItem(const QString& label, bool selected, int height,
                                         qreal radius, std::function<void()> onTap, QWidget* parent)
    : TappableWidget(parent),
      _label(label),
      _selected(selected),
      _radius(radius),
      _onTap(std::move(onTap)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(height);
}

void VerticalTextTabItem::setSelected(bool selected) {
  if (_selected == selected) return;
  _selected = selected;
  update();
}

void VerticalTextTabItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(_selected ? QColor::fromRgba(VarnoColors::accent)
                             : QColor::fromRgba(VarnoColors::hoverBackground));
  painter.drawRoundedRect(QRectF(rect()), _radius, _radius);
  const VarnoTextStyle style = _selected
                                   ? VarnoTextStyle{Qt::white, 14, true}
                                   : VarnoTextStyle{QColor::fromRgba(VarnoColors::textGrey), 14};
  painter.setFont(style.font());
  painter.setPen(style.color);
  painter.drawText(rect(), Qt::AlignCenter, _label);
}

void VerticalTextTabItem::onTap() {
  if (!_selected && _onTap) _onTap();
}

VerticalTextTab::VerticalTextTab(const QStringList& labels, int selectedIndex,
                                 std::function<void(int)> onTap, int itemHeight, qreal radius,
                                 QWidget* parent)
    : QWidget(parent), _selected(selectedIndex) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  for (int i = 0; i < labels.size(); ++i) {
    auto* item =
        new VerticalTextTabItem(labels[i], i == selectedIndex, itemHeight, radius, [onTap, i] {
          if (onTap) onTap(i);
        });
    column->addWidget(item);
    _items << item;
  }
  column->addStretch(1);
}

void VerticalTextTab::setSelectedIndex(int index) {
  _selected = index;
  for (int i = 0; i < _items.size(); ++i) _items[i]->setSelected(i == index);
}
