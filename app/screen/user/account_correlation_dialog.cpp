/*
 * Puts one account form on the right half of a fixed-size dialog and paints the picture on the
 * left. The constructor picks the form once, from a prepared target or from the type, and it is
 * not exchanged later. When the second verification is for the session's account, a subscription
 * to UserDataNotifier passes each change of the record on to the form.
 */
#include "screen/user/account_correlation_dialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "commons/utils/assets.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/user/account/account_login.h"
#include "screen/user/account/account_register.h"
#include "screen/user/account/account_update_password.h"

AccountCorrelationDialog::AccountCorrelationDialog(ProviderContainer& container,
                                                   AccountFunctionType type,
                                                   std::optional<SecondVerifyTarget> prepared,
                                                   QWidget* parent)
    : QWidget(parent), _type(type) {
  setFixedSize(width, height);
  // Leaves the area outside the rounded outline see-through; paintEvent() does not fill it.
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  // 880 / 2 = 440 stays free for the picture, and the remaining 440 × 500 is the size of
  // accountFormFrame.
  row->setContentsMargins(width / 2, 0, 0, 0);
  row->setSpacing(0);

  // A prepared target stays as given: this branch makes no subscription, so later changes of the
  // session's record do not replace it.
  if (prepared) {
    _form = new AccountSecondVerify(container, std::move(*prepared));
  } else {
    switch (type) {
      case AccountFunctionType::phoneLogin:
        _form = new AccountLogin(container, 1);
        break;
      case AccountFunctionType::codeLogin:
        _form = new AccountLogin(container, 2);
        break;
      case AccountFunctionType::registerUser:
        _form = new AccountRegister();
        break;
      case AccountFunctionType::updatePassword:
        _form = new AccountUpdatePassword(container);
        break;
      case AccountFunctionType::secondVerify: {
        auto* verify = new AccountSecondVerify(container, sessionTarget(container));
        _form = verify;
        // The form follows the session's record; its typed code stays.
        ProviderContainer* owner = &container;
        // Kept as a member because members are destroyed before QWidget deletes its children, so
        // the subscription goes while `verify` still exists.
        _session = container.read<UserDataNotifier>().listen(
            [verify, owner](const UserDataState&) { verify->setTarget(sessionTarget(*owner)); });
        break;
      }
    }
  }
  row->addWidget(_form);
}

// Without a record the result is isCheckEmail 0 and two empty addresses. An absent field falls
// back in the same way, and addresses are trimmed.
SecondVerifyTarget AccountCorrelationDialog::sessionTarget(ProviderContainer& container) {
  const std::optional<UserInfoData>& record = container.read<UserDataNotifier>().state().data;
  SecondVerifyTarget target;
  target.isCheckEmail = record && record->isCheckEmail ? int(*record->isCheckEmail) : 0;
  target.mobile = record ? record->mobile.value_or(QString()).trimmed() : QString();
  target.email = record ? record->email.value_or(QString()).trimmed() : QString();
  return target;
}

void AccountCorrelationDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(rect()), radius, radius);
  // Set before anything is drawn, so that it rounds the picture's left corners as well as the
  // white ground.
  painter.setClipPath(outline);
  painter.fillRect(rect(), Qt::white);
  const QSize half(width / 2, height);
  painter.drawImage(QPointF(0, 0), assets::render(backgroundAsset, half, devicePixelRatioF()));
}
