/*
 * Shows the features and the games that go with the active tab's goods. Both lists fetch their
 * data through ofActiveTab, which picks the purchase or the renewal state, and turn each entry
 * into a display-only item. GoodsList calls buildItems again on every change of either state, so
 * the items hold no link back to the data.
 */
#include "screen/purchase/widget/feature_list.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "commons/widgets/elided_label.h"
#include "commons/widgets/network_image.h"
#include "provider/device_purchase.h"
#include "provider/device_renew.h"
#include "provider/provider_container.h"

namespace {

QString featureListTextOf(const Json& value) {
  // A value that is not a JSON string counts as no picture address, because get<std::string>()
  // would throw on it.
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The features or games of the active tab's state; none for another tab.
template <class T>
std::vector<T> ofActiveTab(ProviderContainer& container, const QString& tab,
                           const std::vector<T>& (DevicePurchaseState::*purchase)() const,
                           const std::vector<T>& (DeviceRenewState::*renew)() const) {
  // The two member pointers name the same kind of getter on each state class, so one template
  // serves features and games alike. The result is a copy, independent of later state changes.
  if (tab == QStringLiteral("purchase")) {
    return (container.read<DevicePurchaseNotifier>().state().*purchase)();
  }
  if (tab == QStringLiteral("renew"))
    return (container.read<DeviceRenewNotifier>().state().*renew)();
  return {};
}

}  // namespace

FeatureItem::FeatureItem(const Param& feature, QWidget* parent) : QWidget(parent) {
  const QString description = feature.description.value_or(QString());
  const VarnoTextStyle style{QColor::fromRgba(VarnoColors::textDark), 13, false};
  // The picture takes 30; the other 28 cover the margins of 8 and 10 and the gap of 4, with 6 to
  // spare. A description 50 wide gives a chip of 108.
  setFixedSize(chipWidth(description, style.font(), 30 + 28, 80, 120), 32);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 10, 0);
  row->setSpacing(4);
  _picture = new NetworkImage(QString(), QSize(30, 24), this);
  _picture->setUrl(featureListTextOf(feature.imgUrl));
  _label = new ElidedLabel(description, style, Qt::AlignLeft | Qt::AlignVCenter, this);
  row->addWidget(_picture);
  row->addWidget(_label, 1);
}

void FeatureItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(goods_look::chipFill));
  // The radius is half the height of 32, which makes the ends full half circles.
  painter.drawRoundedRect(QRectF(rect()), 16, 16);
}

GameItem::GameItem(const Games& game, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  _cover = new NetworkImage(QString(), QSize(48, 48), this);
  _cover->setCornerRadius(8);
  _cover->setUrl(game.coverUrl.value_or(QString()));
  _label =
      new ElidedLabel(game.name.value_or(QString()),
                      {QColor::fromRgba(VarnoColors::textDark), 10, false}, Qt::AlignCenter, this);
  column->addWidget(_cover);
  column->addWidget(_label);
  // The item is as wide as its cover, so a long name is elided instead of widening the column.
  setFixedWidth(48);
}

FeatureList::FeatureList(ProviderContainer& container, QWidget* parent)
    : GoodsList(container, QStringLiteral("支持功能"), parent) {
  // The first build runs from here because buildItems is virtual and cannot be reached from the
  // base constructor.
  start();
}

std::vector<QWidget*> FeatureList::buildItems() {
  std::vector<QWidget*> items;
  // The returned temporary vector lives until the loop ends, so the references into it stay valid.
  for (const Param& feature : ofActiveTab(container(), activeTab(), &DevicePurchaseState::features,
                                          &DeviceRenewState::features)) {
    items.push_back(new FeatureItem(feature));
  }
  return items;
}

GameList::GameList(ProviderContainer& container, QWidget* parent)
    : GoodsList(container, QStringLiteral("适配游戏"), parent) {
  start();
}

std::vector<QWidget*> GameList::buildItems() {
  std::vector<QWidget*> items;
  for (const Games& game : ofActiveTab(container(), activeTab(), &DevicePurchaseState::games,
                                       &DeviceRenewState::games)) {
    items.push_back(new GameItem(game));
  }
  return items;
}
