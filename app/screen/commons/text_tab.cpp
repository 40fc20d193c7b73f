/*
 * Builds one segment per label in a row without gaps and paints the shared background behind them.
 * A segment's tap is turned into its index for the callback; the selection moves only through
 * setSelectedIndex, which passes the new state on to the segments.
 */
#include "screen/commons/text_tab.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "commons/widgets/varno_style.h"

TextTab::TextTab(const QStringList& labels, int selectedIndex, std::function<void(int)> onTap,
                 Options options, QWidget* parent)
    : QWidget(parent), _selected(selectedIndex), _options(options) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (int i = 0; i < labels.size(); ++i) {
    auto* item = new TextTabItem(labels[i], i == selectedIndex, options.radius, [onTap, i] {
      if (onTap) onTap(i);
    });
    row->addWidget(item, 1);
    _items << item;
  }
  setFixedHeight(options.height);
  if (options.width) {
    setFixedWidth(*options.width);
  } else {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
}

void TextTab::setSelectedIndex(int index) {
  // An index outside the list, such as -1, leaves all segments unselected, while selectedIndex()
  // still returns it.
  _selected = index;
  for (int i = 0; i < _items.size(); ++i) _items[i]->setSelected(i == index);
}

void TextTab::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(_options.background);
  painter.drawRoundedRect(QRectF(rect()), _options.radius, _options.radius);
}

void TextTab::resizeEvent(QResizeEvent* event) {
  // The segments are clipped to the rounded shape.
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), _options.radius, _options.radius);
  // The mask is built from the current size, so each resize has to replace it.
  setMask(QRegion(shape.toFillPolygon().toPolygon()));
  QWidget::resizeEvent(event);
}
