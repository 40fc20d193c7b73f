/*
 * Pairs a device tree on the left with a code form on the right and redeems one code for a ticked
 * phone. The tree belongs to PurchaseServices, which also holds the selection: each notice from
 * the tree runs refresh(), which switches the right side between hint and form. _submit reads that
 * selection again when it runs, after checking the code and the captcha. A successful redemption
 * resets the tree and clears the form.
 */
#include "screen/purchase/page/exchange/exchange_renew.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "commons/network/request/utils/payment_module.h"
#include "commons/utils/overlay_actions.h"
#include "commons/widgets/varno_local_captcha.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "provider/provider_container.h"
#include "provider/purchase_services.h"
#include "screen/purchase/page/exchange/exchange_form.h"
#include "screen/purchase/page/renew_device.h"

ExchangeRenew::ExchangeRenew(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  _captchaController = new VarnoLocalCaptchaController(this);
  setObjectName(QStringLiteral("exchangeRenew"));
  setStyleSheet(QStringLiteral("#exchangeRenew { background: white; border-radius: 10px; }"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  PurchaseServices& services = container.read<PurchaseServices>();
  auto* left = new QWidget(this);
  left->setObjectName(QStringLiteral("exchangeTree"));
  left->setStyleSheet(QStringLiteral("#exchangeTree { border-right: 1px solid #EDEDED; }"));
  left->setFixedWidth(380);
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(16, 16, 12, 16);
  // buildDeviceTree may return null; a stretch then fills the column, and the panel keeps its
  // width of 380.
  if (QWidget* tree = services.buildDeviceTree(DeviceTreeType::exchange)) {
    tree->setParent(left);
    leftColumn->addWidget(tree, 1);
  } else {
    leftColumn->addStretch(1);
  }
  row->addWidget(left);

  _right = new QStackedWidget(this);
  _hint = noDevicesHint(QStringLiteral("请在左侧列表选择云机～"), _right);
  _form = new QWidget(_right);
  auto* formColumn = new QVBoxLayout(_form);
  formColumn->setContentsMargins(32, 24, 32, 24);
  formColumn->setSpacing(16);
  formColumn->addWidget(exchange_form::heading(QStringLiteral("新机兑换"), _form));
  VarnoTextFieldOptions codeOptions;
  codeOptions.hint = QStringLiteral("请输入兑换码");
  codeOptions.width = 400;
  codeOptions.height = 46;
  codeOptions.clearIcon = VarnoTextField::standardClearIcon;
  _codeField = new NormalVarnoTextField(std::move(codeOptions), _form);
  formColumn->addWidget(_codeField);
  auto* captchaRow = new QHBoxLayout();
  captchaRow->setSpacing(12);
  // The width comes to 258, which leaves 130 for the picture and 12 for the row spacing within the
  // 400 of the code field.
  _captchaField = exchange_form::captchaField(400 - 130 - 12, 46, _form);
  _captcha = exchange_form::captchaPicture(_captchaController, _form);
  captchaRow->addWidget(_captchaField);
  captchaRow->addWidget(_captcha);
  captchaRow->addStretch(1);
  formColumn->addLayout(captchaRow);
  formColumn->addWidget(exchange_form::refreshLink(_captchaController, _form));
  _submitButton = exchange_form::submitButton([this] { return _submit(); }, 400, _form);
  formColumn->addWidget(_submitButton);
  formColumn->addStretch(1);
  _right->addWidget(_hint);
  _right->addWidget(_form);
  row->addWidget(_right, 1);

  _treeSubscription = services.listenDeviceTree([this] { refresh(); });
  // Both pages have been added to _right by now, as setCurrentWidget needs. This direct call
  // covers phones that were ticked before the subscription began.
  refresh();
  // After the first frame: the tree in its exchange mode, emptied.
  const QPointer<ExchangeRenew> self = this;
  // A zero timer fires once control is back in the event loop, so the reset comes after
  // construction. With this as its context, it does not fire once the page is destroyed.
  QTimer::singleShot(0, this, [self] {
    if (self) {
      self->_container.read<PurchaseServices>().setDeviceTreeType(DeviceTreeType::exchange, true);
    }
  });
}

bool ExchangeRenew::showsForm() const { return _right->currentWidget() == _form; }

void ExchangeRenew::refresh() {
  const bool ticked = !_container.read<PurchaseServices>().selectedTreeDevices().empty();
  _right->setCurrentWidget(ticked ? _form : _hint);
}

QCoro::Task<void> ExchangeRenew::_submit() {
  // Outer spaces are dropped from the code that is sent, and a field holding only spaces counts as
  // empty.
  const QString code = _codeField->text().trimmed();
  if (code.isEmpty()) {
    overlay_actions::toast(QStringLiteral("兑换码不能为空"), false);
    co_return;
  }
  if (!exchange_form::captchaAccepted(_captchaController, _captchaField->text())) {
    overlay_actions::toast(QStringLiteral("验证码错误"), false);
    co_return;
  }
  PurchaseServices& services = _container.read<PurchaseServices>();
  const std::vector<Device> selected = services.selectedTreeDevices();
  RequestExchangeOne request;
  request.exchangeCode = code;
  // front() needs a non-empty list, hence the test. With several phones ticked, only the id of the
  // first is sent.
  if (!selected.empty()) request.userProductId = selected.front().id;
  const QPointer<ExchangeRenew> self = this;
  auto redemption =
      exchange_form::redeem([request] { return payment_module::exchangeOne(request); });
  const bool redeemed = co_await std::move(redemption);
  // The members may be gone after the wait, so self is tested first. services was taken before the
  // wait, so the object behind it has to outlive the request.
  if (!redeemed || !self) co_return;
  services.setDeviceTreeType(DeviceTreeType::exchange, true);
  _codeField->controller()->clear();
  _captchaField->controller()->clear();
  _captchaController->refresh();
}
