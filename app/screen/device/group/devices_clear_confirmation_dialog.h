#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class ProviderContainer;

// "确认清空预览列表": closes itself, then ends every preview and empties the control area.
class DevicesClearConfirmationDialog : public QWidget {
  Q_OBJECT

 public:
  explicit DevicesClearConfirmationDialog(ProviderContainer& container, QWidget* parent = nullptr);
  QCoro::Task<void> _confirm();

  static const QString tag;

 private:
  ProviderContainer& _container;
};
