/*
 * Provides the base of the goods lists: a titled flow of items, its automatic rebuilding, and the
 * chip its choices are drawn with. A subclass constructor calls start(), which subscribes to both
 * notifiers and builds once; each later change runs rebuild(), which passes buildItems() to
 * setItems(). Visibility follows from the items and from wanted().
 */
#include "screen/purchase/widget/goods_section.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "commons/utils/subscription.h"

#include "commons/widgets/flow_layout.h"
#include "commons/widgets/varno_style.h"
#include "provider/device_purchase.h"
#include "provider/device_renew.h"
#include "provider/provider_container.h"

GoodsSection::GoodsSection(const QString& title, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 16);
  column->setSpacing(12);
  _title = new QLabel(title, this);
  _title->setFont(varnoFont(16, QFont::Bold));
  _title->setStyleSheet(QStringLiteral("color: #333333;"));
  _body = new QWidget(this);
  _flow = new FlowLayout(_body);
  column->addWidget(_title);
  column->addWidget(_body);
  // Stays hidden until setItems receives something to show.
  setVisible(false);
}

QString GoodsSection::title() const { return _title->text(); }

void GoodsSection::setItems(const std::vector<QWidget*>& items) {
  _flow->clear();
  _items.clear();
  for (QWidget* item : items) {
    // Items arrive without a parent; from here the body owns them.
    item->setParent(_body);
    _flow->addWidget(item);
    _items.append(item);
  }
  setVisible(!items.empty());
}

QList<QWidget*> GoodsSection::items() const { return _items; }

GoodsList::GoodsList(ProviderContainer& container, const QString& title, QWidget* parent)
    : GoodsSection(title, parent), _container(container) {}

GoodsList::~GoodsList() = default;

void GoodsList::start() {
  // Both states matter: the purchase state holds the active tab, while the renewal state may hold
  // the content.
  _subscriptions.push_back(std::make_unique<Subscription>(
      _container.read<DevicePurchaseNotifier>().listen([this](const auto&) { rebuild(); })));
  _subscriptions.push_back(std::make_unique<Subscription>(
      _container.read<DeviceRenewNotifier>().listen([this](const auto&) { rebuild(); })));
  rebuild();
}

QString GoodsList::activeTab() const {
  return _container.read<DevicePurchaseNotifier>().state().activePageKey().value_or(QString());
}

void GoodsList::rebuild() {
  setItems(buildItems());
  // This must follow setItems, which shows the section whenever there are items.
  if (!wanted()) setVisible(false);
}

ChoiceChip::ChoiceChip(bool selected, std::function<void()> onTap, QWidget* parent)
    : TappableWidget(parent), _selected(selected) {
  // Without an action the chip keeps the normal cursor and ignores taps.
  if (!onTap) return;
  setCursor(Qt::PointingHandCursor);
  connect(this, &TappableWidget::tapped, this, std::move(onTap));
}

void ChoiceChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(_selected ? VarnoColors::accent : VarnoColors::border),
                      _selected ? 1.5 : 1));
  painter.setBrush(QColor::fromRgba(_selected ? goods_look::selectedFill : 0xFFFFFFFF));
  // The inset of 0.75 is half the selected pen's width of 1.5, so the border is not cut off at the
  // widget's edge.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
}

int chipWidth(const QString& text, const QFont& font, int padding, int min, int max) {
  // With padding 24 and limits 80 and 120, a text 40 wide gives 64, raised to 80. min must not
  // exceed max.
  return std::clamp(QFontMetrics(font).horizontalAdvance(text) + padding, min, max);
}
