/*
 * Wraps one confirming request in a loading overlay and turns an exception into a toast and a
 * false answer. A step reports failure by throwing; requireSuccess gives it a way to do so for a
 * bad envelope, and runStep catches it. The remaining functions supply the agreement addresses and
 * a clickable label.
 */
#include "screen/device/records/record_actions.h"

#include <QLabel>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/network/app_exception.h"
#include "commons/utils/varno_dialog.h"
#include "screen/user/account/account_flow.h"
#include "screen/user/account/account_pages.h"

namespace record_actions {

void requireSuccess(const ApiResponse<BaseResponse>& response) {
  account_flow::requireEnvelope(response);
}

QCoro::Task<bool> runStep(QString loadingText, std::function<QCoro::Task<void>()> step) {
  // The loading overlay's task ends when it closes: it is started, not awaited.
  startDetached(VarnoDialog::showLoading(std::move(loadingText)));
  bool succeeded = true;
  try {
    auto running = step();
    co_await std::move(running);
  } catch (...) {
    succeeded = false;
    account_flow::showFailure(std::current_exception());
  }
  // Reached after success and failure alike, since the handler above swallows the exception. The
  // closing has to stand outside that handler because C++ forbids co_await inside a catch block.
  auto closing = VarnoDialog::closeLoading();
  co_await std::move(closing);
  co_return succeeded;
}

void openPage(const QString& url) { account_pages::open(url); }

QString authAgreementUrl() { return Global::mobileWebUrl + QStringLiteral("/authagreement.html"); }

QString transferAgreementUrl() {
  return Global::mobileWebUrl + QStringLiteral("/transferagreement.html");
}

QWidget* link(const QString& text, std::function<void()> onTap, QWidget* parent) {
  // The text is escaped, so a `<` in it is shown as a character and does not start markup.
  auto* label = new QLabel(
      QStringLiteral("<a href=\"#\" style=\"color:#5F2FF9;text-decoration:none;\">%1</a>")
          .arg(text.toHtmlEscaped()),
      parent);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  QObject::connect(label, &QLabel::linkActivated, label,
                   [onTap = std::move(onTap)](const QString&) { onTap(); });
  return label;
}

}  // namespace record_actions
