/*
 * Shows a strip of product lines that follows the purchase state and scrolls only when the code
 * moves it. A state change leads to rebuild, which replaces the items; layoutItems then fits them
 * to the strip, and updateArrows shows an arrow on each side that has more to see. A tap on an
 * item only writes its index to the notifier, and the new selection comes back through the
 * subscription. A tap on an arrow runs scrollBy, which animates the hidden scroll bar, whose
 * signals update the arrows again.
 */
#include "screen/purchase/widget/spu_list.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "commons/widgets/elided_label.h"
#include "commons/widgets/network_image.h"
#include "provider/device_purchase.h"
#include "provider/provider_container.h"
#include "screen/purchase/widget/goods_section.h"

namespace {

constexpr QRgb stripBackground = 0xFF1E1B33;
constexpr int arrowSize = 28;

QString iconUrl(const Spus& spu) {
  // The address is loosely typed JSON: null or a number gives an empty string, and the item then
  // goes without an icon.
  return spu.iconImgUrl.is_string() ? QString::fromStdString(spu.iconImgUrl.get<std::string>())
                                    : QString();
}

// A white chevron in a half-transparent black circle.
class SpuArrow : public TappableWidget {
 public:
  SpuArrow(bool left, QWidget* parent) : TappableWidget(parent), _left(left) {
    setFixedSize(arrowSize, arrowSize);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 128));
    painter.drawEllipse(QRectF(rect()));
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal c = arrowSize / 2.0;
    // The sign of d turns the chevron. With c = 14 the left one runs (17, 8), (11, 14), (17, 20),
    // its tip at the left; d = -3 mirrors it.
    const qreal d = _left ? 3 : -3;
    painter.drawPolyline(QPolygonF{{c + d, c - 6}, {c - d, c}, {c + d, c + 6}});
  }

 private:
  bool _left;
};

}  // namespace

// The text colours are fixed here from `selected`, so a change of selection needs a new item,
// which SpuList::rebuild supplies.
SpuItem::SpuItem(const Spus& spu, bool selected, std::function<void()> onTap, QWidget* parent)
    : TappableWidget(parent), _selected(selected) {
  setCursor(Qt::PointingHandCursor);
  if (onTap) connect(this, &TappableWidget::tapped, this, std::move(onTap));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(8);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  const QColor nameColor = selected ? QColor::fromRgba(VarnoColors::accent) : QColor(Qt::white);
  _name = new ElidedLabel(spu.name.value_or(QString()), {nameColor, 20, true});
  // QColor built from a QRgb ignores the alpha bits and is opaque, so 0xCCCCCC needs no leading
  // FF.
  _title = new ElidedLabel(
      spu.title.value_or(QString()),
      {selected ? QColor::fromRgba(VarnoColors::textDark) : QColor(0xCCCCCC), 12, false});
  texts->addStretch(1);
  texts->addWidget(_name);
  texts->addWidget(_title);
  texts->addStretch(1);
  row->addLayout(texts, 1);
  const QString icon = iconUrl(spu);
  // Without an address _icon stays null, so users of icon() must check it.
  if (!icon.isEmpty()) {
    _icon = new NetworkImage(QString(), QSize(50, 50), this);
    _icon->setUrl(icon);
    row->addWidget(_icon);
  }
}

void SpuItem::paintEvent(QPaintEvent*) {
  // An unselected item paints no background, and the dark band painted by SpuList shows through.
  if (!_selected) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient light(0, 0, 0, height());
  light.setColorAt(0, QColor(0xFFF1ECFF));
  light.setColorAt(1, Qt::white);
  painter.setPen(Qt::NoPen);
  painter.setBrush(light);
  painter.drawPath(roundedPath(QRectF(rect()), {10, 10, 0, 0}));
  painter.setBrush(QColor::fromRgba(VarnoColors::accent));
  painter.drawRect(QRectF(0, height() - 4, width(), 4));
}

SpuList::SpuList(ProviderContainer& container, int height, QWidget* parent)
    : QWidget(parent), _container(container) {
  setFixedHeight(height);
  _scroll = new QScrollArea(this);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setWidgetResizable(false);
  _scroll->setStyleSheet(QStringLiteral("background: transparent;"));
  // Wheel events arrive at the viewport, not at the scroll area itself, so the filter has to sit
  // there.
  _scroll->viewport()->installEventFilter(this);
  _content = new QWidget();
  _row = new QHBoxLayout(_content);
  _row->setContentsMargins(0, 0, 0, 0);
  _row->setSpacing(0);
  _scroll->setWidget(_content);
  _leftArrow = new SpuArrow(true, this);
  _rightArrow = new SpuArrow(false, this);
  _leftArrow->hide();
  _rightArrow->hide();
  connect(_leftArrow, &TappableWidget::tapped, this, [this] { scrollBy(-_scroll->width() / 2); });
  connect(_rightArrow, &TappableWidget::tapped, this, [this] { scrollBy(_scroll->width() / 2); });
  QScrollBar* bar = _scroll->horizontalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this, &SpuList::updateArrows);
  // The range can change while the value stays at 0, for example when the strip gets narrower;
  // without this signal the right arrow would not appear.
  connect(bar, &QScrollBar::rangeChanged, this, &SpuList::updateArrows);
  _subscription = container.read<DevicePurchaseNotifier>().listen(
      [this](const DevicePurchaseState&) { rebuild(); });
  rebuild();
}

int SpuList::itemWidth() const {
  const int count = int(_items.size());
  if (count == 0) return minItemWidth;
  // A strip 1200 wide gives 3 items 400 each. 5 items would get 240, so they take 260, and the
  // content of 1300 leaves 100 to scroll.
  return std::max(minItemWidth, width() / count);
}

int SpuList::offset() const { return _scroll->horizontalScrollBar()->value(); }

void SpuList::rebuild() {
  for (SpuItem* item : _items) {
    item->hide();
    // A tap on an item can lead here while that item is still handling its event, so it must not
    // be deleted at once. Hiding it takes it out of view and out of the layout until then.
    item->deleteLater();
  }
  _items.clear();
  const DevicePurchaseState& state = _container.read<DevicePurchaseNotifier>().state();
  const std::vector<Spus>& spus = state.spus();
  for (int i = 0; i < int(spus.size()); ++i) {
    ProviderContainer* container = &_container;
    auto* item = new SpuItem(spus[std::size_t(i)], i == state.spuIndex, [container, i] {
      container->read<DevicePurchaseNotifier>().setSpuIndex(i);
    });
    _row->addWidget(item);
    _items.append(item);
  }
  layoutItems();
}

void SpuList::layoutItems() {
  _scroll->setGeometry(rect());
  const int itemW = itemWidth();
  for (SpuItem* item : _items) item->setFixedSize(itemW, height());
  // With no items the width is 0, so there is nothing to scroll and both arrows stay hidden.
  _content->setFixedSize(itemW * int(_items.size()), height());
  _leftArrow->move(8, (height() - arrowSize) / 2);
  _rightArrow->move(width() - 8 - arrowSize, (height() - arrowSize) / 2);
  updateArrows();
}

void SpuList::updateArrows() {
  const QScrollBar* bar = _scroll->horizontalScrollBar();
  // The flags are kept apart from the widgets because isVisible() is false whenever the strip
  // itself is hidden. With a maximum of 100, value 0 shows only the right arrow, 100 only the
  // left, and anything between shows both.
  _showLeft = bar->value() > 0;
  _showRight = bar->value() < bar->maximum();
  _leftArrow->setVisible(_showLeft);
  _rightArrow->setVisible(_showRight);
  _leftArrow->raise();
  _rightArrow->raise();
}

void SpuList::scrollBy(int delta) {
  QScrollBar* bar = _scroll->horizontalScrollBar();
  const int from = bar->value();
  // From 80 with a delta of 600 and a maximum of 100 the target is 100, so the easing ends at the
  // edge and does not run into it early. A tap during a move starts from the position reached so
  // far.
  const int to = std::clamp(from + delta, 0, bar->maximum());
  _animation.start(scrollDuration, QEasingCurve::InOutCubic, [this, from, to](double value) {
    _scroll->horizontalScrollBar()->setValue(from + int(std::lround((to - from) * value)));
  });
}

void SpuList::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(stripBackground));
  painter.drawPath(roundedPath(QRectF(rect()), {10, 10, 0, 0}));
}

void SpuList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutItems();
}

void SpuList::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  layoutItems();
}

// Returning true consumes the wheel event before the scroll area can act on it; other events pass
// through unchanged.
bool SpuList::eventFilter(QObject* watched, QEvent* event) {
  // The strip moves only through its arrows.
  if (watched == _scroll->viewport() && event->type() == QEvent::Wheel) return true;
  return QWidget::eventFilter(watched, event);
}
