/*
 * Paints a tab as a rounded box with a shadow inside a slightly larger transparent widget and
 * forwards taps to the callback. A tap does not change the selected flag; the owner has to call
 * setSelected for the colours to follow.
 */
#include "screen/commons/page_left_tab.h"

#include <QPainter>

#include "commons/widgets/varno_style.h"

namespace {
constexpr int kShadow = 4;  // room around the tab for its shadow
constexpr qreal kPageLeftTabRadius = 6;
}  // namespace

PageLeftTab::PageLeftTab(std::function<void()> onTap, const QString& text, bool selected,
                         QWidget* parent)
    : TappableWidget(parent), _onTap(std::move(onTap)), _text(text), _selected(selected) {
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  // The widget is larger than the visible box by the shadow room on each side: 120 + 2 * 4 = 128
  // wide and 40 + 2 * 4 = 48 high.
  setFixedSize(tabWidth + 2 * kShadow, tabHeight + 2 * kShadow);
}

void PageLeftTab::setSelected(bool selected) {
  if (_selected == selected) return;
  _selected = selected;
  update();
}

void PageLeftTab::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(kShadow, kShadow, tabWidth, tabHeight);
  paintSoftShadow(painter, box, kPageLeftTabRadius, QColor(0, 0, 0, 20), kShadow, QPointF(0, 1));
  painter.setPen(Qt::NoPen);
  painter.setBrush(_selected ? QColor::fromRgba(VarnoColors::accent)
                             : QColor::fromRgba(0xFFF4F4F8));
  painter.drawRoundedRect(box, kPageLeftTabRadius, kPageLeftTabRadius);
  painter.setFont(varnoFont(14));
  painter.setPen(_selected ? QColor(Qt::white) : QColor(Qt::black));
  painter.drawText(box, Qt::AlignCenter, _text);
}

void PageLeftTab::onTap() {
  if (_onTap) _onTap();
}
