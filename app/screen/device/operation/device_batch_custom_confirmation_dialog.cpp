#include "screen/device/operation/device_batch_custom_confirmation_dialog.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "commons/network/request/utils/device_module.h"
#include "commons/widgets/varno_circle_checkbox.h"
#include "commons/widgets/varno_divider_line.h"
#include "provider/device_manager.h"
#include "provider/provider_container.h"

namespace {

const std::vector<DeviceBrandData> kNoBrands;
const std::vector<MobileBrandList> kNoModels;

const std::vector<MobileBrandList>& modelsOf(const DeviceBrandData& brand) {
  return brand.mobileBrandList ? *brand.mobileBrandList : kNoModels;
}

QLabel* greyLabel(const QString& text) {
  QLabel* shown = operation_dialog::label(text);
  shown->setStyleSheet(QStringLiteral("color: #999999;"));
  return shown;
}

}  // namespace

DeviceBatchCustomConfirmationDialog::DeviceBatchCustomConfirmationDialog(
    ProviderContainer& container, DeviceBatchCustomArgs args, QWidget* parent)
    : OperationDialog(QString::fromLatin1(tag), parent),
      _container(container),
      _args(std::move(args)) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(20, 8, 20, 20);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget;
  _rows = new QVBoxLayout(list);
  _rows->setContentsMargins(0, 0, 0, 0);
  _rows->setSpacing(0);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
  _confirm = addButtons(
      column, QStringLiteral("更换"), [this] { return confirm(); }, false, {88, 32},
      [this] { cancel(); });
  setFrame(QStringLiteral("确认自定义更换机型"), {380, 500}, body, [this] { cancel(); });
  _watch = _container.read<DeviceManagerNotifier>().listen(
      [this](const DeviceManagerState&) { rebuild(); }, true);
}

const std::vector<DeviceBrandData>& DeviceBatchCustomConfirmationDialog::brands() const {
  return _args.response.data ? *_args.response.data : kNoBrands;
}

void DeviceBatchCustomConfirmationDialog::toggleBrand(int index) {
  if (index < 0 || index >= static_cast<int>(brands().size())) return;
  DeviceManagerNotifier& manager = _container.read<DeviceManagerNotifier>();
  if (_expanded == index) {
    _expanded = -1;
    _modelIndex = -1;
    manager.setMobileBrandList(std::nullopt);
    rebuild();
    return;
  }
  _expanded = index;
  _modelIndex = 0;
  const std::vector<MobileBrandList>& models = modelsOf(brands()[index]);
  manager.setMobileBrandList(models.empty() ? std::nullopt
                                            : std::optional<MobileBrandList>(models.front()));
  rebuild();
}

void DeviceBatchCustomConfirmationDialog::chooseModel(int index) {
  if (_expanded < 0) return;
  const std::vector<MobileBrandList>& models = modelsOf(brands()[_expanded]);
  if (index < 0 || index >= static_cast<int>(models.size())) return;
  _modelIndex = index;
  _container.read<DeviceManagerNotifier>().setMobileBrandList(models[index]);
}

void DeviceBatchCustomConfirmationDialog::cancel() {
  _container.read<DeviceManagerNotifier>().setMobileBrandList(std::nullopt);
  dismiss();
}

QCoro::Task<> DeviceBatchCustomConfirmationDialog::confirm() {
  const std::optional<MobileBrandList>& chosen =
      _container.read<DeviceManagerNotifier>().state().selectedBrandInfo;
  if (!chosen) co_return;
  QStringList podIds(_args.cloudIds.begin(), _args.cloudIds.end());
  const Json query{{"podIds", podIds.join(QLatin1Char(',')).toStdString()},
                   {"brandId", chosen->paasBrandId.value_or(QString()).toStdString()}};
  ProviderContainer* container = &_container;
  operation_step::Step step;
  step.loading = QStringLiteral("正在请求操作...");
  step.request = [query] { return device_module::changeDeviceBrand(query); };
  step.onSuccess = [container]() -> QCoro::Task<void> {
    container->read<DeviceManagerNotifier>().setMobileBrandList(std::nullopt);
    co_return;
  };
  step.successToast = QStringLiteral("请求操作成功");
  auto confirming = confirmWith(std::move(step), {});
  co_await std::move(confirming);
}

void DeviceBatchCustomConfirmationDialog::rebuild() {
  const std::optional<MobileBrandList>& chosen =
      _container.read<DeviceManagerNotifier>().state().selectedBrandInfo;
  _confirm->setDisabledState(!chosen);
  while (QLayoutItem* item = _rows->takeAt(0)) {
    // A tap on a row's own arrow rebuilds the list: the rows go once the tap is handled.
    if (QWidget* old = item->widget()) {
      old->hide();
      old->deleteLater();
    }
    delete item;
  }
  for (int i = 0; i < static_cast<int>(brands().size()); ++i) {
    const DeviceBrandData& brand = brands()[i];
    const std::vector<MobileBrandList>& models = modelsOf(brand);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("brand%1").arg(i));
    auto* rowColumn = new QVBoxLayout(row);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    auto* header = new QWidget;
    header->setFixedHeight(36);
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(8, 0, 8, 0);
    headerLine->setSpacing(0);
    headerLine->addWidget(operation_dialog::label(brand.brandName.value_or(QString()).isEmpty()
                                                      ? QStringLiteral("未命名分组")
                                                      : *brand.brandName));
    headerLine->addWidget(greyLabel(QStringLiteral("(%1)").arg(models.size())));
    headerLine->addStretch();
    headerLine->addWidget(operation_dialog::tappable(
        greyLabel(i == _expanded ? QStringLiteral("▲") : QStringLiteral("▼")),
        [this, i] { toggleBrand(i); }, QStringLiteral("arrow%1").arg(i)));
    rowColumn->addWidget(header);
    if (i == _expanded) {
      row->setFixedHeight(166);
      rowColumn->addWidget(new VarnoDividerLine);
      auto* modelScroll = new QScrollArea;
      modelScroll->setWidgetResizable(true);
      modelScroll->setFrameShape(QFrame::NoFrame);
      auto* modelList = new QWidget;
      auto* modelColumn = new QVBoxLayout(modelList);
      modelColumn->setContentsMargins(16, 4, 8, 4);
      for (int m = 0; m < static_cast<int>(models.size()); ++m) {
        const MobileBrandList& model = models[m];
        const bool ticked = chosen && chosen->paasBrandId == model.paasBrandId;
        auto* radio = new VarnoCircleCheckbox(
            ticked, operation_dialog::label(model.brandName.value_or(QString()).isEmpty()
                                                ? QStringLiteral("未知机型")
                                                : *model.brandName));
        modelColumn->addWidget(
            operation_dialog::tappable(
                radio, [this, m] { chooseModel(m); }, QStringLiteral("model%1").arg(m)),
            0, Qt::AlignLeft);
      }
      modelColumn->addStretch();
      modelScroll->setWidget(modelList);
      rowColumn->addWidget(modelScroll, 1);
    } else {
      row->setFixedHeight(36);
    }
    _rows->addWidget(row);
  }
  _rows->addStretch();
}
