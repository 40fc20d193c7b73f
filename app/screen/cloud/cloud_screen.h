#pragma once

#include <QString>
#include <QWidget>
#include <cstddef>
#include <vector>

#include "commons/utils/subscription.h"
#include "commons/widgets/tappable_widget.h"
#include "screen/commons/page_frame.h"

class ProviderContainer;
class DeviceCloudNotifier;
class CloudDiskBar;
class QLabel;
struct DeviceCloudState;

// One file-type entry of the cloud page's left column.
struct CloudAppTypeInfo {
  QString label;
  std::size_t count = 0;  // of the full file list, refreshed at every redraw
  QString icon;
  QString activeIcon;
  bool active = false;
};

namespace cloud_screen {

// The four entries "全部", "应用", "文件", "图片" (the file-type filter values 0 to 3); entry 0
// starts active. One list for the application.
std::vector<CloudAppTypeInfo>& appTypeInfoList();
// Marks entry `index` active and every other inactive.
void setCloudLeftActive(std::size_t index);

}  // namespace cloud_screen

// One entry of the left column: its icon (the active one, in the accent colour, when active)
// and its label with the file count; a tap runs the action.
class CloudLeftBar : public HoverTappableWidget {
  Q_OBJECT

 public:
  CloudLeftBar(const CloudAppTypeInfo& entry, std::size_t index, QWidget* parent = nullptr);

  void setEntry(const CloudAppTypeInfo& entry);
  const CloudAppTypeInfo& entry() const { return _entry; }
  std::size_t index() const { return _index; }
  QString text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CloudAppTypeInfo _entry;
  std::size_t _index;
};

// The home frame's page "cloud", titled "上传": a left column to add files, follow uploads,
// filter by file type and see the disk usage, and beside it the toolbar over the grid of files.
class CloudScreen : public PageFrame {
  Q_OBJECT

 public:
  explicit CloudScreen(ProviderContainer& container, QWidget* parent = nullptr);

  QList<CloudLeftBar*> typeEntries() const { return _entries; }
  QString diskText() const;
  CloudDiskBar* diskBar() const { return _diskBar; }

 private:
  QWidget* buildLeftColumn();
  void redraw(const DeviceCloudState& state);
  void redrawEntries(const DeviceCloudState& state);

  ProviderContainer& _container;
  DeviceCloudNotifier& _cloud;
  QList<CloudLeftBar*> _entries;
  QLabel* _disk = nullptr;
  CloudDiskBar* _diskBar = nullptr;
  Subscription _subscription;
};
