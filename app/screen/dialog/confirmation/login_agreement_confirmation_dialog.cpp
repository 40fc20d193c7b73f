/*
 * Presents the agreement text with its two links and offers to cancel or to agree. The class has
 * no state: body() wires every control to a lambda, and the choice leaves the dialog only through
 * the value given to VarnoDialog::dismiss. Following a link opens a page and leaves the dialog
 * open, so the user can read first and decide afterwards.
 */
#include "screen/dialog/confirmation/login_agreement_confirmation_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_text_button.h"
#include "screen/dialog/confirmation/session_notice_widgets.h"
#include "screen/user/account/account_pages.h"

namespace {

// Converted once at namespace scope, which lets the lambdas below use it without capturing
// anything.
const QString kLoginAgreementConfirmationDialogTag =
    QString::fromLatin1(LoginAgreementConfirmationDialog::tag);

VarnoDialogBoxOptions loginAgreementConfirmationDialogBoxOptions() {
  VarnoDialogBoxOptions options;
  options.title = QStringLiteral("用户协议和隐私政策");
  options.onClose = [] {
    startDetached(VarnoDialog::dismiss(kLoginAgreementConfirmationDialogTag));
  };
  return options;
}

VarnoTextButton* button(const QString& text, ButtonType type, std::function<void()> onPressed,
                        QWidget* parent) {
  VarnoTextButtonOptions options;
  options.type = type;
  options.width = 88;
  options.height = 32;
  options.onPressed = std::move(onPressed);
  return new VarnoTextButton(text, options, parent);
}

QWidget* body() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 10, 20, 20);
  column->setSpacing(12);

  // %1 is the href and %2 the visible text. The hrefs are plain keys, "agreement" and "privacy",
  // which the linkActivated handler translates into addresses.
  const QString link = QStringLiteral("<a href=\"%1\" style=\"color:#5F2FF9;\">%2</a>");
  auto* text = noticeText(
      QStringLiteral(
          "请您务必审慎阅读、充分理解“用户协议“和“隐私政策”各条款，包括但不限于：为了更好的向你提供"
          "服"
          "务，我们需要收集你的设备标识、操作日志等信息用于分析、优化应用性能。您可阅读") +
          link.arg(QStringLiteral("agreement"), QStringLiteral("《用户协议》")) +
          QStringLiteral("和") +
          link.arg(QStringLiteral("privacy"), QStringLiteral("《隐私政策》")) +
          QStringLiteral("了解详细信息。如果你同意，请点击下面按钮开始接受我们的服务。"),
      content);
  text->setObjectName(QStringLiteral("message"));
  QObject::connect(text, &QLabel::linkActivated, text, [](const QString& which) {
    // Everything except "privacy" opens the user agreement, so a third link would need its own
    // branch here.
    account_pages::open(which == QLatin1String("privacy") ? account_pages::privacyPolicyUrl()
                                                          : account_pages::userAgreementUrl());
  });
  column->addWidget(text);
  column->addStretch();

  auto* row = new QHBoxLayout;
  row->setSpacing(20);
  // This stretch and the one after the buttons share the spare width, which keeps the pair
  // centred.
  row->addStretch();
  auto* cancel = button(
      QStringLiteral("取消"), ButtonType::normal,
      [] { startDetached(VarnoDialog::dismiss(kLoginAgreementConfirmationDialogTag)); }, content);
  cancel->setObjectName(QStringLiteral("cancel"));
  row->addWidget(cancel);
  // The one place that passes true; a caller can tell agreement from the other ways of closing by
  // this value alone.
  auto* agree = button(
      QStringLiteral("同意并登录"), ButtonType::primary,
      [] { startDetached(VarnoDialog::dismiss(kLoginAgreementConfirmationDialogTag, true)); },
      content);
  agree->setObjectName(QStringLiteral("agree"));
  row->addWidget(agree);
  row->addStretch();
  column->addLayout(row);
  return content;
}

}  // namespace

LoginAgreementConfirmationDialog::LoginAgreementConfirmationDialog()
    : VarnoDialogBox(420, 240, body(), loginAgreementConfirmationDialogBoxOptions()) {}
