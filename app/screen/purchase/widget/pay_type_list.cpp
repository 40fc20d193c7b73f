/*
 * Offers the choice of pay type in two forms. PayTypeList is a goods section whose chips read and
 * write the pay type code of the active tab's state, so a tap shows up through the notifier's
 * change and a rebuild. PayTypeTab stands alone: it keeps its own selected flag, which its owner
 * changes through setSelected, and paints itself from two pictures.
 */
#include "screen/purchase/widget/pay_type_list.h"

#include <QHBoxLayout>
#include <QPainter>

#include "commons/utils/assets.h"
#include "commons/widgets/asset_image.h"
#include "commons/widgets/elided_label.h"
#include "provider/device_renew.h"
#include "provider/provider_container.h"

PayTypeItem::PayTypeItem(const PayType& payType, bool selected, std::function<void()> onTap,
                         QWidget* parent)
    : ChoiceChip(selected, std::move(onTap), parent), _payType(payType) {
  const VarnoTextStyle style{
      QColor::fromRgba(selected ? VarnoColors::accent : VarnoColors::textDark), 14, false};
  // The margins take 24, and the icon with its gap takes 24 + 8 = 32, so a name 60 wide gives a
  // chip of 116.
  setFixedSize(chipWidth(payType.name, style.font(), 24 + 32, 80, 160), 40);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(8);
  row->addWidget(new AssetImage(payType.icon, QSize(24, 24), this));
  row->addWidget(new ElidedLabel(payType.name, style, Qt::AlignLeft | Qt::AlignVCenter, this), 1);
}

PayTypeList::PayTypeList(ProviderContainer& container, std::function<bool()> shownWhen,
                         QWidget* parent)
    : GoodsList(container, QStringLiteral("请选择支付方式"), parent),
      _shownWhen(std::move(shownWhen)) {
  // _shownWhen must be set before this call, because the first rebuild already asks wanted().
  start();
}

std::vector<QWidget*> PayTypeList::buildItems() {
  const QString tab = activeTab();
  // Code 1 is marked as chosen when neither tab below is active.
  int chosen = 1;
  if (tab == QStringLiteral("purchase")) {
    chosen = container().read<DevicePurchaseNotifier>().state().payTypeCode;
  } else if (tab == QStringLiteral("renew")) {
    chosen = container().read<DeviceRenewNotifier>().state().payTypeCode;
  }
  std::vector<QWidget*> items;
  ProviderContainer* holder = &container();
  for (const PayType& payType : PayType::values()) {
    const int code = payType.code;
    // The tab is captured by value, so a tap writes to the state this chip was built from.
    items.push_back(new PayTypeItem(payType, payType.code == chosen, [holder, tab, code] {
      if (tab == QStringLiteral("purchase")) {
        holder->read<DevicePurchaseNotifier>().setPayTypeCode(code);
      } else if (tab == QStringLiteral("renew")) {
        holder->read<DeviceRenewNotifier>().setPayTypeCode(code);
      }
    }));
  }
  return items;
}

PayTypeTab::PayTypeTab(std::function<void()> onTap, bool selected, const QString& icon,
                       QWidget* parent)
    : TappableWidget(parent), _selected(selected), _icon(icon) {
  setFixedSize(tabWidth, tabHeight);
  setCursor(Qt::PointingHandCursor);
  if (onTap) connect(this, &TappableWidget::tapped, this, std::move(onTap));
}

void PayTypeTab::setSelected(bool selected) {
  // An unchanged value needs no repaint.
  if (_selected == selected) return;
  _selected = selected;
  update();
}

QString PayTypeTab::backgroundAsset() const {
  return _selected ? QStringLiteral("assets/svg/selected_param_bg_line.svg")
                   : QStringLiteral("assets/svg/bg_payment_unselect.svg");
}

void PayTypeTab::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Pictures are rendered for the screen's pixel ratio, so they stay sharp on scaled displays.
  const qreal ratio = devicePixelRatioF();
  painter.drawImage(QPointF(0, 0), assets::render(backgroundAsset(), size(), ratio));
  const QSize iconSize(80, 20);
  painter.drawImage(
      QPointF((width() - iconSize.width()) / 2.0, (height() - iconSize.height()) / 2.0),
      assets::render(_icon, iconSize, ratio));
}
