#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "commons/utils/subscription.h"
#include "database/device.h"

class AmountText;
class LinearGradientButton;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

// The renewal tab ("设备续费"): the device tree in its renewal mode on the left, the packages
// of the ticked phones' category on the right, the number of phones and the amount due below,
// and "提交订单", which asks for the confirmation "确认续费". Each creation reloads the phones
// and empties the tree's selection.
class RenewDevice : public QWidget {
  Q_OBJECT

 public:
  explicit RenewDevice(ProviderContainer& container, QWidget* parent = nullptr);
  ~RenewDevice() override;

  // What the page shows.
  enum class View { loading, devices, empty };
  View view() const;

  const std::vector<Device>& devices() const { return _devices; }
  bool isLoading() const { return _loading; }
  const std::optional<QString>& error() const { return _error; }
  // The right side: true while it shows the package lists, false for the hint.
  bool showsPackages() const;
  QLabel* countLabel() const { return _count; }
  AmountText* amount() const { return _amount; }
  LinearGradientButton* submitButton() const { return _submitButton; }
  QWidget* packagePanel() const { return _packages; }

  QCoro::Task<void> _loadDevices();
  // The submit button: opens "devicesRenewConfirmationDialog".
  void _submit();

 private:
  void showLoaded();
  void refresh();
  void rebuildPackages();

  ProviderContainer& _container;
  std::vector<Device> _devices;
  bool _loading = true;
  std::optional<QString> _error;

  QStackedWidget* _stack;
  QWidget* _loadingView;
  QWidget* _emptyView;
  QWidget* _devicesView = nullptr;
  QStackedWidget* _right = nullptr;
  QWidget* _hint = nullptr;
  QWidget* _packages = nullptr;
  QVBoxLayout* _packageColumn = nullptr;
  QLabel* _count = nullptr;
  AmountText* _amount = nullptr;
  LinearGradientButton* _submitButton = nullptr;
  Subscription _renewSubscription;
  Subscription _purchaseSubscription;
  Subscription _treeSubscription;
};

// The picture "assets/images/no_devices.png" (80 wide) above a grey text.
QWidget* noDevicesHint(const QString& text, QWidget* parent = nullptr);
