#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <vector>

#include "commons/network/model/cloud_user_file_response.h"
#include "commons/utils/subscription.h"
#include "commons/widgets/varno_dialog_box.h"
#include "database/device.h"

class ProviderContainer;
class DeviceCloudNotifier;
class CloudDeviceServices;
class CloudCheckBox;
class CloudDiskBar;
class CloudIconButton;
class QLabel;
class QVBoxLayout;
class VarnoTextButton;
struct DeviceCloudState;

// One row of the dialog's file list: check box, icon, name, package and size, and two buttons:
// "安装" and "卸载" for an app, "推送" and "删除" for any other file. The buttons act on the phones
// selected on the device screen when the row was drawn.
class FileItem : public QWidget {
  Q_OBJECT

 public:
  FileItem(ProviderContainer& container, const UserFileData& file, bool selected,
           std::vector<QString> cloudIds, std::vector<Device> devices, QWidget* parent = nullptr);

  const UserFileData& file() const { return _file; }
  CloudCheckBox* checkBox() const { return _check; }
  VarnoTextButton* firstButton() const { return _first; }
  VarnoTextButton* secondButton() const { return _second; }
  // The texts beside the icon, top to bottom.
  QStringList lines() const { return _lines; }

  static constexpr int rowHeight = 70;
  static constexpr int nameWidth = 160;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  UserFileData _file;
  CloudCheckBox* _check;
  VarnoTextButton* _first;
  VarnoTextButton* _second;
  QStringList _lines;
};

// The dialog's tabbed file list: "全部" (with the "全选" box), "应用", "文件", "图片" set the
// file-type filter; the rows are the filtered files. It loads the files when it is made and is
// reloaded through cloud_file_screen::cloudFileNavigatorKey while it lives.
class CloudFileScreen : public QWidget {
  Q_OBJECT

 public:
  explicit CloudFileScreen(ProviderContainer& container, QWidget* parent = nullptr);

  int currentTab() const { return _currentTab; }
  QList<QWidget*> tabs() const { return _tabs; }
  CloudCheckBox* selectAllBox() const { return _selectAll; }
  QList<FileItem*> rows() const;

 private:
  void selectTab(int index);
  void redraw();

  ProviderContainer& _container;
  DeviceCloudNotifier& _cloud;
  CloudDeviceServices& _devices;
  QList<QWidget*> _tabs;
  CloudCheckBox* _selectAll = nullptr;
  int _currentTab = 0;
  QWidget* _rowsHost = nullptr;
  QVBoxLayout* _rows = nullptr;
  Subscription _subscription;
  Subscription _selection;
  Subscription _key;
};

// The cloud disk as the device screen's control panel opens it ("安装应用", "推送文件",
// "卸载应用"): disk usage, add, delete and progress, the batch push and uninstall for the
// phones selected on the device screen, and the file list. Shown under the tag
// "cloudFileSelect"; only its close cross closes it (with the result false), resetting the
// file-type filter to 0.
class CloudFileSelect : public VarnoDialogBox {
  Q_OBJECT

 public:
  static constexpr const char* tag = "cloudFileSelect";

  explicit CloudFileSelect(ProviderContainer& container);

  QString diskText() const;
  CloudDiskBar* diskBar() const { return _diskBar; }
  CloudIconButton* button(const QString& label) const;
  CloudFileScreen* fileScreen() const { return _files; }

 private:
  QWidget* buildHeader();
  void redraw();
  void deleteSelected();

  ProviderContainer& _container;
  DeviceCloudNotifier& _cloud;
  CloudDeviceServices& _devices;
  QLabel* _disk = nullptr;
  CloudDiskBar* _diskBar = nullptr;
  QList<CloudIconButton*> _buttons;
  CloudFileScreen* _files = nullptr;
  Subscription _subscription;
  Subscription _selection;
};
