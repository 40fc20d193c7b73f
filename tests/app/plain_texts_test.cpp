// Texts that come from a phone, the service or another account are shown as the characters they
// are wherever they appear: a clipboard row and its tooltip, an order's name, the phone names of
// the restart and transfer records, the nickname in the title bar, phone and group names in
// tooltips. Markup in them is never laid out as rich text.
#include <QLabel>
#include <QTextDocumentFragment>
#include <functional>

#include "commons/network/model/user_info_response.h"
#include "commons/network/model/user_order_response.h"
#include "commons/widgets/network_image.h"
#include "commons/widgets/paged_table/varno_paged_table.h"
#include "device_tools_fixture.h"
#include "provider/app_session_services.h"
#include "provider/user_data.h"
#include "screen/app_title_bar.h"
#include "screen/device/clipboard/clipboard_dialog.h"
#include "screen/device/fitted_name_label.h"
#include "screen/device/schedule/devices_restart_clock_detail_dialog.h"
#include "screen/device/transfer/devices_transfer_detail_dialog.h"
#include "screen/device/tree/group_title.h"
#include "screen/user/widget/order_item.h"

namespace device_tools_test {
namespace {

const QString kMarkup = QStringLiteral("<b>x</b><img src=\"a.png\">");

// What a reader sees of a text that Qt shows with automatic detection, as it does for tooltips.
QString seenAuto(const QString& text) {
  return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// What a reader sees of a label.
QString seen(const QLabel* label) {
  switch (label->textFormat()) {
    case Qt::PlainText:
      return label->text();
    case Qt::AutoText:
      return seenAuto(label->text());
    default:
      return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
  }
}

// Every text a reader sees in the widget and its children: labels and tooltips.
QStringList seenIn(const QWidget* root) {
  QStringList texts;
  QList<const QWidget*> widgets{root};
  for (const QWidget* child : root->findChildren<QWidget*>()) widgets << child;
  for (const QWidget* widget : widgets) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) texts << seen(label);
    if (!widget->toolTip().isEmpty()) texts << seenAuto(widget->toolTip());
  }
  return texts;
}

using PlainTexts = DeviceTools;

TEST_F(PlainTexts, TextsFromOutsideShowAsTheirCharactersEverywhere) {
  // A login as the application makes it, for the nickname.
  providers.container.overrideWith<UserSessionServices>(
      [](ProviderContainer& c) { return std::make_unique<AppSessionServices>(c); });
  const std::string markup = kMarkup.toStdString();
  const std::string icon = service.baseUrl() + "/icon.png";
  service.reply("GET", "/api/phone/cloud/paste",
                Reply::envelope(200, Json::array({{{"fileType", 0},
                                                   {"content", markup},
                                                   {"createTime", "2024-03-01 08:00:00"}}})));
  const Json phones = Json::array({{{"id", "p1"}, {"upName", markup}, {"upIcon", icon}}});
  service.reply("GET", "/api/userProduct/custom/restart/userProductList",
                Reply::json({{"code", 200}, {"msg", "ok"}, {"total", 1}, {"data", phones}}));
  service.reply("GET", "/api/userProduct/shift/detail/page",
                Reply::json({{"code", 200}, {"msg", "ok"}, {"total", 1}, {"data", phones}}));

  // A record table has drawn its row once the row's icon is there.
  const auto rowShown = [](QWidget* view) {
    return view->findChild<NetworkImage*>(QStringLiteral("upIcon")) != nullptr;
  };
  // Each place, opened with the outside text in it; ready when its texts have arrived.
  const struct {
    const char* name;
    std::function<QWidget*()> open;
    std::function<bool(QWidget*)> ready;
    int expected;  // how many texts show the outside text (a label, its tooltip)
  } places[] = {
      {"clipboard row and its tooltip",
       [this] { return open(new ClipboardDialog("D1"), ClipboardDialog::tag); },
       [](QWidget* view) { return !static_cast<ClipboardDialog*>(view)->isLoading(); }, 2},
      {"order name",
       [] {
         UserOrderData order;
         order.name = kMarkup;
         return new OrderItem(order);
       },
       [](QWidget*) { return true; }, 1},
      {"phone name in a scheduled restart",
       [this] {
         return open(new DevicesRestartClockDetailDialog("T9"),
                     DevicesRestartClockDetailDialog::tag);
       },
       rowShown, 1},
      {"phone name in a transfer",
       [this] {
         return open(new DevicesTransferDetailDialog("t1"), DevicesTransferDetailDialog::tag);
       },
       rowShown, 1},
      {"nickname in the title bar",
       [this] {
         providers.container.read<UserDataNotifier>().login(
             {.token = QStringLiteral("tok"),
              .data = UserInfoData{.mobile = QStringLiteral("13800000001"), .userNick = kMarkup}});
         return new TitleBarUserArea(providers.container);
       },
       [](QWidget*) { return true; }, 1},
      {"phone name's tooltip", [] { return new FittedNameLabel(kMarkup); },
       [](QWidget*) { return true; }, 1},
      {"group name's tooltip",
       [] {
         auto* title = new GroupTitle;
         title->set(kMarkup, 3, true);
         return title;
       },
       [](QWidget*) { return true; }, 1},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    QWidget* view = place.open();
    const std::unique_ptr<QWidget> owned(view->parent() ? nullptr : view);
    ASSERT_TRUE(bridge_test::eventually([&] { return place.ready(view); }));
    const QStringList texts = seenIn(view);
    EXPECT_EQ(texts.count(kMarkup), place.expected) << texts.join(" | ").toStdString();
  }
}

}  // namespace
}  // namespace device_tools_test
