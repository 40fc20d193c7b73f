/*
 * Redeems a typed list of codes after two local checks. _submit takes the lines from codes(),
 * tests their number and then the captcha, and sends them to payment_module::exchange through
 * exchange_form::redeem. One captcha controller serves the picture, the refresh link and the
 * check, so it is created before the widgets that take it.
 */
#include "screen/purchase/page/exchange/exchange_new.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "commons/network/request/utils/payment_module.h"
#include "commons/utils/overlay_actions.h"
#include "commons/widgets/varno_local_captcha.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "screen/purchase/page/exchange/exchange_form.h"

ExchangeNew::ExchangeNew(ProviderContainer&, QWidget* parent) : QWidget(parent) {
  _captchaController = new VarnoLocalCaptchaController(this);
  setObjectName(QStringLiteral("exchangeNew"));
  setStyleSheet(QStringLiteral("#exchangeNew { background: white; border-radius: 10px; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(16);
  column->addWidget(exchange_form::heading(QStringLiteral("新机兑换"), this));
  _codes = new QPlainTextEdit(this);
  _codes->setPlaceholderText(
      QStringLiteral("请按照一行一个的格式输入，例：\nqxb111111\nqxb222222\n..."));
  _codes->setFont(varnoFont(14));
  _codes->setStyleSheet(QStringLiteral(
      "QPlainTextEdit { background: #F4F3F8; border: none; border-radius: 8px; padding: 8px; }"));
  column->addWidget(_codes, 1);

  auto* row = new QHBoxLayout();
  row->setSpacing(12);
  _captchaField = exchange_form::captchaField(316, 46, this);
  _captcha = exchange_form::captchaPicture(_captchaController, this);
  row->addWidget(_captchaField);
  row->addWidget(_captcha);
  row->addWidget(exchange_form::refreshLink(_captchaController, this));
  row->addStretch(1);
  _submitButton = exchange_form::submitButton([this] { return _submit(); }, 160, this);
  row->addWidget(_submitButton);
  column->addLayout(row);
}

QStringList ExchangeNew::codes() const {
  QStringList kept;
  for (const QString& line : _codes->toPlainText().split('\n')) {
    // The trim serves the blank test only, so a kept line still has its outer spaces.
    if (!line.trimmed().isEmpty()) kept << line;
  }
  return kept;
}

QCoro::Task<void> ExchangeNew::_submit() {
  const QStringList codes = this->codes();
  // The count is tested before the captcha: 0 or 101 codes stop here, 1 to 100 go on.
  if (codes.isEmpty() || codes.size() > 100) {
    overlay_actions::toast(QStringLiteral("单次兑换1-100个"), false);
    co_return;
  }
  if (!exchange_form::captchaAccepted(_captchaController, _captchaField->text())) {
    overlay_actions::toast(QStringLiteral("验证码错误"), false);
    co_return;
  }
  const std::vector<QString> list(codes.begin(), codes.end());
  const QPointer<ExchangeNew> self = this;
  // The lambda holds its own copy of the list, so the request does not depend on the text field.
  auto redemption = exchange_form::redeem([list] { return payment_module::exchange(list); });
  const bool redeemed = co_await std::move(redemption);
  // The page may be destroyed during the wait, so self is tested before a member is touched. When
  // the redemption did not succeed, the codes and the captcha text stay as typed.
  if (!redeemed || !self) co_return;
  _codes->clear();
  _captchaField->controller()->clear();
  _captchaController->refresh();
}
