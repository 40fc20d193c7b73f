#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include "commons/network/model/json_reader.h"

class QVBoxLayout;

// The page of the user centre's tab "设备管理": the devices on which the account is logged in,
// this PC first, the details and recent login activity of the selected one, and the removal of
// any other device (the server then logs the account out there).
class HostsManagement : public QWidget {
  Q_OBJECT

 public:
  explicit HostsManagement(QWidget* parent = nullptr);

  const Json& devices() const { return _devices; }
  const Json& history() const { return _history; }
  int selectedIndex() const { return _selectedIndex; }
  // A tap on the entry at `index`.
  void select(int index);

  QCoro::Task<void> _getUserClientList();
  QCoro::Task<void> _getSelectedLoginInfo(QString id);
  QCoro::Task<void> _removeTrustedDevice(QString id);

  // The label of a client type, "未知客户端" for anything unknown.
  static QString clientTypeLabel(const Json& clientType);
  // The shown name of a device entry: "未知设备" without a name, else its name decoded when it
  // is Base64 of UTF-8 text.
  static QString displayName(const Json& entry);

 private:
  void rebuild();
  QWidget* deviceEntry(int index);
  QWidget* detailsColumn();

  Json _devices = Json::array();
  Json _history = Json::array();
  int _selectedIndex = 0;
  QVBoxLayout* _list = nullptr;
  QVBoxLayout* _details = nullptr;
};
