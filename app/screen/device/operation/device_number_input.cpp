#include "screen/device/operation/device_number_input.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "commons/utils/assets.h"
#include "commons/widgets/varno_text_field/numeric_varno_text_field.h"
#include "provider/device_manager.h"
#include "provider/provider_container.h"

DeviceNumberInput::DeviceNumberInput(ProviderContainer& container, QWidget* parent)
    : OperationDialog(QString::fromLatin1(tag), parent), _container(container) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 16, 24, 20);
  VarnoTextFieldOptions options;
  options.hint = QStringLiteral("请输入云手机数量");
  options.suffix = operation_dialog::label(QStringLiteral("台"));
  options.onChanged = [this](bool valid, const QString& text) {
    _count = text.isEmpty() ? 0 : text.toLongLong();
    _edited = valid;
    _confirm->setDisabledState(!_edited);
  };
  auto* field = new NumericVarnoTextField(options, {NumericType::positiveInteger}, 10000);
  field->setObjectName(QStringLiteral("count"));
  column->addWidget(field);
  column->addStretch();
  _confirm = addButtons(
      column, QStringLiteral("确认"), [this] { return confirm(); }, true);
  setFrame(QStringLiteral("选择云手机数量"), {380, 220}, body, [this] { dismiss(false); });
}

QCoro::Task<> DeviceNumberInput::confirm() {
  if (_count <= 0) {
    operation_step::showFailure(QStringLiteral("请输入要选中的数量"));
    co_return;
  }
  const Confirming confirming(this);
  if (!confirming.taken()) co_return;
  QPointer<DeviceNumberInput> self = this;
  auto selecting = _container.read<DeviceManagerNotifier>().selectNumberDevices(_count);
  co_await std::move(selecting);
  if (self) self->dismiss(true);
}

SuccessConfirmationDialog::SuccessConfirmationDialog(const QString& message, QWidget* parent)
    : OperationDialog(QString::fromLatin1(tag), parent) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 12, 24, 20);
  column->setSpacing(12);
  auto* picture = new QLabel;
  picture->setPixmap(QPixmap::fromImage(
      assets::render(QStringLiteral("assets/svg/auth_successful.svg"), {64, 64})));
  column->addWidget(picture, 0, Qt::AlignHCenter);
  QLabel* text = operation_dialog::label(message, 14, true);
  text->setObjectName(QStringLiteral("message"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  column->addWidget(text);
  column->addStretch();
  column->addWidget(operation_dialog::buttonRow(
      {operation_dialog::button(QStringLiteral("我知道了"), ButtonType::primary,
                                [this] { dismiss(true); }, QStringLiteral("confirm"), {120, 32})}));
  setFrame(QStringLiteral("提示"), {380, 240}, body, [this] { dismiss(false); });
}
