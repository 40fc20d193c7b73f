/*
 * Lists the remembered accounts and switches the session to the one tapped. The rows are rebuilt
 * from the global settings at each notification, so a change made by a switch reaches the list
 * through the same listener. A tap starts _getUserInfo(), which clears the old session, logs in
 * with the stored token, fetches the user record and syncs the devices. Success closes the dialog;
 * a refusal or an ended session makes the account's token forgotten. The coroutine may outlive the
 * dialog, so after its first wait it works through the container and its own copies.
 */
#include "screen/dialog/switch_user_dialog.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/network/http/call_session.h"
#include "commons/utils/assets.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/widgets/scroll_style.h"
#include "commons/widgets/varno_style.h"
#include "provider/device_data_sync.h"
#include "provider/global_data.h"
#include "provider/login_dialog.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/device/device_expire_confirmation_dialog.h"
#include "screen/user/account/account_flow.h"

namespace {

const QString kSwitchUserDialogTag = QString::fromLatin1(SwitchUserDialog::tag);

// A row of 56 leaves 10 above and below the badge of 36.
constexpr int kRowHeight = 56;
constexpr int kBadgeSize = 36;
constexpr QRgb kDivider = 0xFFEEEEEE;
constexpr QRgb kBadgeBackground = 0xFFF4F3F8;

}  // namespace

SwitchUserDialog::SwitchUserDialog(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  // Comes before setGeometry() below, which copies this size; no layout would correct the scroll
  // area later.
  setFixedSize(380, 200);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* scroll = new QScrollArea(this);
  scroll->setGeometry(rect());
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the list take the viewport's width, so the rows span the dialog.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  styleThinScrollArea(scroll);
  auto* list = new QWidget;
  list->setAttribute(Qt::WA_TranslucentBackground);
  _rows = new QVBoxLayout(list);
  _rows->setContentsMargins(16, 8, 16, 8);
  _rows->setSpacing(0);
  scroll->setWidget(list);
  // The scroll area turns on the list's background filling, which makes Qt take the list for
  // opaque and draw nothing under it (the dialog's white box, the mask); the translucent list
  // draws no background of its own, so the page would show through the dialog.
  list->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);

  // rebuild() is called from nowhere else, so the rows come entirely from this listener.
  _settings = container.read<GlobalDataNotifier>().listen(
      [this](const GlobalDataState&) { rebuild(); }, true);
}

void SwitchUserDialog::rebuild() {
  // takeAt() hands over the layout item but not its widget, so the two are released separately.
  // The row is hidden at once and deleted later, because the rebuild may have been set off by a
  // tap on that very row. The stretch at the end has no widget and just loses its item.
  while (QLayoutItem* item = _rows->takeAt(0)) {
    if (QWidget* row = item->widget()) {
      row->hide();
      row->deleteLater();
    }
    delete item;
  }
  const QStringList accounts = _container.read<GlobalDataNotifier>().state().userList();
  // Leaves out the first entry, which counts as the current account: {a, b, c} offers b and c. A
  // list of one or none offers nothing, and just the add row remains.
  _offered = accounts.mid(1);

  auto* add = new AddUserItem;
  connect(add, &TappableWidget::tapped, this, [] {
    account_flow::dismiss(kSwitchUserDialogTag);
    login_dialog::show();
  });
  _rows->addWidget(add);
  for (const QString& account : std::as_const(_offered)) {
    auto* item = new SwitchUserItem(account);
    // The lambda keeps its own copy of the account, since _offered is replaced at the next
    // rebuild.
    connect(item, &TappableWidget::tapped, this,
            [this, account] { startDetached(_getUserInfo(account)); });
    _rows->addWidget(item);
  }
  // Holds the rows at the top when they do not fill the view. With margins of 8, the add row and
  // two accounts take 184 of the 200; a third account makes 240 and the list scrolls.
  _rows->addStretch();
}

void SwitchUserDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  // The area outside the rounded corners stays unpainted, and the translucent background lets what
  // lies beneath show there.
  painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

// `account` is taken by value so that it lives in the coroutine's frame, whatever happens to the
// row that was tapped.
QCoro::Task<void> SwitchUserDialog::_getUserInfo(QString account) {
  // Both are taken before the first wait: `container` replaces access through `this`, and `self`
  // turns null if the dialog is destroyed meanwhile.
  ProviderContainer* container = &_container;
  const QPointer<SwitchUserDialog> self(this);
  DialogService::instance().showLoading(QStringLiteral("正在切换用户..."));
  try {
    // The dialog is the switch's: the session it clears does not take it along, and it stays
    // open when the switch fails.
    OverlayHost::instance().takeOutOfSession(this);
    auto clearing = container->read<UserDataNotifier>().switchUser();
    co_await std::move(clearing);
    const SettingValue stored = Global::getPersistentData(QStringLiteral("userToken"), account);
    // get() yields a pointer that is null when no string is stored; the token is then absent
    // rather than empty.
    const std::optional<QString> token = stored.get<QString>() != nullptr
                                             ? std::optional<QString>(*stored.get<QString>())
                                             : std::nullopt;
    // The token goes in after the old session is cleared and before the user record is requested;
    // the record follows in a second login() once the answer is there.
    container->read<UserDataNotifier>().login({.token = token});
    DialogService::instance().showLoading(QStringLiteral("更新用户数据..."));
    // A refusal that ended the session is told after the notice of its end.
    auto request = account_flow::requestOwnUserRecord();
    UserInfoResponse answer = (co_await std::move(request)).answer;
    if (answer.code == 200) {
      container->read<UserDataNotifier>().login({.data = std::move(answer.data)});
      auto sync = container->read<DeviceDataSync>().syncDevicesData();
      co_await std::move(sync);
      device_expire_confirmation_dialog::dealDeviceExpireConfirmation(self.data());
      // Reached just when the record and the device sync both succeeded. An exception from the
      // sync skips this and the dismissal, and ends in the handler below.
      account_flow::rememberToken(*container, account, token);
      account_flow::showToast(QStringLiteral("更新用户数据成功"), true);
      account_flow::dismiss(kSwitchUserDialogTag);
    } else {
      // The service refused the remembered token: the account leaves the list at once.
      account_flow::forgetToken(*container, account);
      const QString msg = answer.msg.value_or(QString());
      // The service's message is appended after a colon when there is one; otherwise the toast
      // ends with the fixed text.
      account_flow::showToast(QStringLiteral("获取用户信息失败") +
                                  (msg.isEmpty() ? QString() : QStringLiteral(": ") + msg),
                              false);
    }
  } catch (...) {
    // The service ended the remembered session: its token opens nothing any more.
    if (isCallOfEndedSession(std::current_exception())) {
      account_flow::forgetToken(*container, account);
    }
    account_flow::showFailure(std::current_exception());
  }
  // No branch above returns early, so success, refusal and exception all arrive here and the
  // overlay is taken down.
  DialogService::instance().closeLoading();
}

AddUserItem::AddUserItem(QWidget* parent) : TappableWidget(parent) {
  setObjectName(QStringLiteral("addUser"));
  setFixedHeight(kRowHeight);
  setCursor(Qt::PointingHandCursor);
}

void AddUserItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Centred both ways: in a row 56 high the circle starts at 10 and ends at 46.
  const QRectF circle(QPointF(width() / 2.0 - kBadgeSize / 2.0, (height() - kBadgeSize) / 2.0),
                      QSizeF(kBadgeSize, kBadgeSize));
  const QColor accent = QColor::fromRgba(VarnoColors::accent);
  painter.setPen(QPen(accent, 1.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(circle);
  painter.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap));
  const QPointF centre = circle.center();
  // Each stroke reaches 8 to either side of the centre, 16 in all, well inside the circle of 36.
  painter.drawLine(centre - QPointF(8, 0), centre + QPointF(8, 0));
  painter.drawLine(centre - QPointF(0, 8), centre + QPointF(0, 8));
}

SwitchUserItem::SwitchUserItem(QString account, QWidget* parent)
    : TappableWidget(parent), _account(std::move(account)) {
  setObjectName(_account);
  setFixedHeight(kRowHeight);
  setCursor(Qt::PointingHandCursor);
}

void SwitchUserItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The badge spans 8 to 44 across, so the account's text below starts at 56, after a gap of 12.
  const QRectF badge(QPointF(8, (height() - kBadgeSize) / 2.0), QSizeF(kBadgeSize, kBadgeSize));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(kBadgeBackground));
  painter.drawEllipse(badge);
  const QSize icon(24, 24);
  painter.drawImage(
      badge.center() - QPointF(icon.width() / 2.0, icon.height() / 2.0),
      assets::render(QStringLiteral("assets/svg/ic_app_icon.svg"), icon, devicePixelRatioF()));
  painter.setFont(varnoFont(15, QFont::Bold));
  painter.setPen(QColor::fromRgba(VarnoColors::textDark));
  painter.drawText(QRectF(badge.right() + 12, 0, width() - badge.right() - 12, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, _account);
  painter.setPen(QPen(QColor::fromRgba(kDivider), 1));
  // Half a pixel up from the bottom edge puts the line of width 1 on the last pixel row, where
  // antialiasing does not smear it over two.
  painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}
