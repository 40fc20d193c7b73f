/*
 * Puts a header with the disk figures and batch actions above a tabbed list of the cloud-disk
 * files. The dialog and the list inside it each listen to both DeviceCloudNotifier's state and the
 * phone selection, and redraw from the current values whichever of the two changed. Taps go the
 * other way, to the notifier or to the cloud_file_screen requests, and their effect comes back
 * through the listeners. Rows are rebuilt at each redraw, which is what keeps the file and phone
 * choices they captured up to date.
 */
#include "screen/cloud/cloud_file_select.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "commons/detached_task.h"
#include "commons/utils/assets.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/scroll_style.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_divider_line.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"
#include "provider/cloud_device_services.h"
#include "provider/cloud_reload_keys.h"
#include "provider/device_cloud.h"
#include "provider/provider_container.h"
#include "screen/cloud/cloud_file_requests.h"
#include "screen/cloud/cloud_widgets.h"
#include "screen/cloud/file_select_road.h"
#include "screen/cloud/file_upload_process_dialog.h"

namespace {

// Used by the row layout and again by FileItem::paintEvent(), which works out where the texts
// start from it.
constexpr int kCloudFileSelectIconSize = 45;
constexpr int kButtonWidth = 65;
constexpr int kButtonHeight = 26;

// One tab of the file list's tab bar: its own widgets (the "全选" box of the first) and label,
// underlined in the accent colour when it is the current one.
class FileTab : public HoverTappableWidget {
 public:
  // `lead` may be null. When given, the layout makes it a child of the tab, which then owns it.
  FileTab(const QString& label, QWidget* lead, QWidget* parent)
      : HoverTappableWidget(parent), _label(label) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(40);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(6);
    if (lead != nullptr) layout->addWidget(lead);
    _text = new QLabel(label, this);
    // Lets the pointer through to the tab, so that hovering and tapping the text count as hovering
    // and tapping the tab.
    _text->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(_text);
    setCurrent(false);
  }

  void setCurrent(bool current) {
    _current = current;
    _text->setFont(varnoFont(14, current ? QFont::Bold : QFont::Normal));
    _text->setStyleSheet(current ? QStringLiteral("color: #5F2FF9;")
                                 : QStringLiteral("color: #333333;"));
    update();
  }
  bool current() const { return _current; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!_current) return;
    QPainter painter(this);
    // The bar is 3 high along the bottom edge and inset by the layout's side margin of 12: a tab
    // 100 wide gets a bar 76 wide starting at y = 37.
    painter.fillRect(QRect(12, height() - 3, width() - 24, 3),
                     QColor::fromRgba(VarnoColors::accent));
  }

 private:
  QString _label;
  QLabel* _text;
  bool _current = false;
};

}  // namespace

// Builds one row for a file. The file, its selection and the chosen phones are copied into the
// button handlers, so a row acts on what was current when it was made; CloudFileScreen::redraw()
// replaces it when any of these change.
FileItem::FileItem(ProviderContainer& container, const UserFileData& file, bool selected,
                   std::vector<QString> cloudIds, std::vector<Device> devices, QWidget* parent)
    : QWidget(parent), _file(file) {
  setFixedHeight(rowHeight);
  DeviceCloudNotifier* cloud = &container.read<DeviceCloudNotifier>();
  const bool app = isCloudApp(file);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 0, 12, 0);
  layout->setSpacing(12);
  _check = new CloudCheckBox(QString(), this);
  _check->setCheckState(selected ? Qt::Checked : Qt::Unchecked);
  // Asks for the opposite of the state the row was built with; the next redraw shows the result.
  connect(_check, &TappableWidget::tapped, this,
          [cloud, file, selected] { cloud->selectFiles({file}, !selected); });
  layout->addWidget(_check);
  layout->addWidget(cloudFileIcon(file.imgUrl, kCloudFileSelectIconSize, this));
  layout->addSpacing(FileItem::nameWidth);  // the texts are painted here
  layout->addStretch(1);

  const QString appName = file.appName.value_or(QString());
  // An app's name is cut at its first dot, so "game.v2.apk" shows as "game"; other files keep the
  // full name with its extension.
  _lines << (app ? appName.section(QLatin1Char('.'), 0, 0) : appName);
  if (app && file.appStore) _lines << *file.appStore;
  _lines << cloudFileDetailText(file);

  const QString fileId = file.id.value_or(QString());
  _first = new VarnoTextButton(
      app ? QStringLiteral("安装") : QStringLiteral("推送"),
      {.onPressed =
           [cloudIds, devices, fileId] {
             startDetached(cloud_file_screen::push(cloudIds, devices, {fileId}));
           },
       .outlined = !app,
       .width = kButtonWidth,
       .height = kButtonHeight,
       .radius = kButtonHeight / 2},
      this);
  // The last argument of remove() marks a single file, so the one call serves both labels: an app
  // is uninstalled from the captured phones, while an ordinary file is deleted from the disk and
  // needs no phone.
  _second =
      new VarnoTextButton(app ? QStringLiteral("卸载") : QStringLiteral("删除"),
                          {.onPressed =
                               [cloud, cloudIds, devices, file, app] {
                                 cloud_file_screen::remove(*cloud, cloudIds, devices, {file}, true);
                                 if (!app)
                                   cloud->deleteSelectedSomeFile({file.id.value_or(QString())});
                               },
                           .outlined = !app,
                           .width = kButtonWidth,
                           .height = kButtonHeight,
                           .radius = kButtonHeight / 2},
                          this);
  layout->addWidget(_first);
  layout->addWidget(_second);
}

void FileItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Repeats the constructor's row from the left: margin 12, box, gap 12, icon 45, gap 12. A change
  // to the margins or spacing there must be made here too, or the texts leave the space reserved
  // for them.
  const int left = 12 + VarnoCheckbox::boxSize + 12 + kCloudFileSelectIconSize + 12;
  // Centres the block, reckoning 18 per line: three lines take 54, so in a row 80 high they start
  // at 13.
  const int top = (height() - 18 * int(_lines.size())) / 2;
  paintCloudFileLines(painter, _lines, left, top, FileItem::nameWidth, 14, Qt::AlignLeft);
}

// Builds the tab bar and an empty scrolling column, then subscribes and asks for the files. The
// widgets come first because redraw() uses _selectAll and _rows.
CloudFileScreen::CloudFileScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _cloud(container.read<DeviceCloudNotifier>()),
      _devices(container.read<CloudDeviceServices>()) {
  setObjectName(QStringLiteral("CloudFileScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* tabBar = new QHBoxLayout;
  tabBar->setSpacing(8);
  // Made without a parent; the first tab takes ownership when it adds the box to its layout.
  _selectAll = new CloudCheckBox(QString());
  connect(_selectAll, &TappableWidget::tapped, this, [this] { tapSelectAll(_cloud); });
  // The position of a label is also the filter value that selectTab() passes to the notifier, so
  // the order here must match what setFileTypeFilter() expects.
  const QStringList labels{QStringLiteral("全部"), QStringLiteral("应用"), QStringLiteral("文件"),
                           QStringLiteral("图片")};
  for (int index = 0; index < labels.size(); ++index) {
    auto* tab = new FileTab(labels[index], index == 0 ? _selectAll : nullptr, this);
    connect(tab, &TappableWidget::tapped, this, [this, index] { selectTab(index); });
    _tabs << tab;
    tabBar->addWidget(tab);
  }
  tabBar->addStretch(1);
  layout->addLayout(tabBar);
  layout->addWidget(new VarnoDividerLine({.color = QColor::fromRgba(VarnoColors::border)}, this));

  auto* area = new QScrollArea(this);
  styleThinScrollArea(area);
  area->setWidgetResizable(true);
  _rowsHost = new QWidget(area);
  _rows = new QVBoxLayout(_rowsHost);
  _rows->setContentsMargins(0, 0, 0, 0);
  _rows->setSpacing(0);
  area->setWidget(_rowsHost);
  layout->addWidget(area, 1);

  // Marks the first tab directly rather than through selectTab(), so the notifier's filter is not
  // touched while the screen is being built.
  static_cast<FileTab*>(_tabs.front())->setCurrent(true);
  _subscription = _cloud.listen([this](const DeviceCloudState&) { redraw(); }, true);
  _selection = _devices.listenSelection([this] { redraw(); });
  DeviceCloudNotifier* cloud = &_cloud;
  _key = cloud_file_screen::cloudFileNavigatorKey().attach([cloud] { cloud->getUserCloudFiles(); });
  _cloud.getUserCloudFiles();
}

QList<FileItem*> CloudFileScreen::rows() const {
  QList<FileItem*> items;
  for (int index = 0; index < _rows->count(); ++index) {
    // The layout also holds divider lines and a closing stretch. The cast drops the dividers, and
    // the stretch has no widget, so just the file rows remain.
    if (auto* row = qobject_cast<FileItem*>(_rows->itemAt(index)->widget())) items << row;
  }
  return items;
}

// Moves the underline to the tapped tab and hands the filter to the notifier; the rows change when
// its state listener calls redraw().
void CloudFileScreen::selectTab(int index) {
  _currentTab = index;
  for (int at = 0; at < _tabs.size(); ++at)
    static_cast<FileTab*>(_tabs[at])->setCurrent(at == index);
  _cloud.setFileTypeFilter(index);
}

// Rebuilds the whole column from the current state. It takes no state argument because a change in
// the phone selection leads here as well, and that listener passes none.
void CloudFileScreen::redraw() {
  const DeviceCloudState& state = _cloud.state();
  _selectAll->setCheckState(selectAllState(state));
  // takeAt() hands over the layout item but not the widget in it, so the two are disposed of
  // separately. The widget is hidden at once because its deletion waits for the event loop, and
  // until then it would still be drawn. The loop ends when takeAt() returns null on the empty
  // layout.
  while (QLayoutItem* item = _rows->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();  // a row's own button may be what led here
    }
    delete item;
  }
  // Read once per redraw, so that all rows built here carry the same phones.
  const std::vector<QString> cloudIds = _devices.selectedDeviceCloudIds();
  const std::vector<Device> devices = _devices.selectedDevices();
  bool first = true;
  for (const UserFileData& file : state.filteredCloudFiles()) {
    // A divider goes before every row but the first: three files get two dividers, one file gets
    // none.
    if (!first) _rows->addWidget(new VarnoDividerLine({}, _rowsHost));
    first = false;
    _rows->addWidget(
        new FileItem(_container, file, state.isSelected(file), cloudIds, devices, _rowsHost));
  }
  // Takes up the spare height so that a short list stays at the top. The clearing loop removes the
  // stretch too, so it is added again each time.
  _rows->addStretch(1);
}

namespace {

VarnoDialogBoxOptions selectOptions(ProviderContainer& container) {
  VarnoDialogBoxOptions options;
  options.onClose = [&container] {
    // The filter lives in the shared notifier, not in the dialog. Without this reset,
    // CloudFileList, which draws the same filtered list, would go on showing just the last tab's
    // kind of file.
    container.read<DeviceCloudNotifier>().setFileTypeFilter(0);
    dismissIfOpen(QLatin1String(CloudFileSelect::tag), QVariant(false));
  };
  return options;
}

}  // namespace

CloudFileSelect::CloudFileSelect(ProviderContainer& container)
    : VarnoDialogBox(1100, 760, new QWidget, selectOptions(container)),
      _container(container),
      _cloud(container.read<DeviceCloudNotifier>()),
      _devices(container.read<CloudDeviceServices>()) {
  setObjectName(QLatin1String(tag));
  auto* layout = new QVBoxLayout(child());
  layout->setContentsMargins(24, 0, 24, 20);
  layout->setSpacing(16);
  // The header must exist before the listeners below are set: redraw() uses _disk, _diskBar and
  // two of the header's buttons.
  layout->addWidget(buildHeader());
  _files = new CloudFileScreen(container, child());
  layout->addWidget(_files, 1);

  _subscription = _cloud.listen([this](const DeviceCloudState&) { redraw(); }, true);
  _selection = _devices.listenSelection([this] { redraw(); });
  // Not waited for, so the dialog can open first; redraw() puts in the new figures when the state
  // changes.
  startDetached(_cloud.updateCloudDisk());
}

// Lays out the storage card on the left and the action buttons on the right. The handlers capture
// the container, notifier and device services by pointer and read the selections when tapped,
// unlike the rows, whose phones are fixed when they are built.
QWidget* CloudFileSelect::buildHeader() {
  auto* header = new QWidget(child());
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);

  auto* card = new QWidget(header);
  card->setFixedWidth(320);
  auto* cardLayout = new QGridLayout(card);
  cardLayout->setContentsMargins(0, 0, 0, 0);
  cardLayout->setHorizontalSpacing(12);
  auto* image = new QLabel(card);
  image->setPixmap(QPixmap::fromImage(
      assets::render(QStringLiteral("assets/images/ic_storage.png"), QSize(48, 48))));
  cardLayout->addWidget(image, 0, 0, 3, 1);
  auto* title = new QLabel(QStringLiteral("免费云盘空间"), card);
  title->setFont(varnoFont(14, QFont::Bold));
  cardLayout->addWidget(title, 0, 1);
  _disk = new QLabel(card);
  _disk->setObjectName(QStringLiteral("diskFigures"));
  _disk->setFont(varnoFont(12));
  cardLayout->addWidget(_disk, 1, 1);
  _diskBar = new CloudDiskBar(card);
  cardLayout->addWidget(_diskBar, 2, 1);
  row->addWidget(card);
  row->addStretch(1);

  ProviderContainer* providers = &_container;
  DeviceCloudNotifier* cloud = &_cloud;
  CloudDeviceServices* devices = &_devices;
  // Buttons are also kept in _buttons, where button() finds them by label. redraw() looks up two
  // of them this way and uses the result directly, so renaming a label here means renaming it
  // there too.
  const auto add = [this, header, row](const char* icon, const QString& label,
                                       std::function<void()> action) {
    auto* button = new CloudIconButton(QLatin1String(icon), label, true, std::move(action), header);
    _buttons << button;
    row->addWidget(button);
  };
  add("assets/svg/upload_add_file.svg", QStringLiteral("添加"), [providers] {
    startDetached(file_select_road::selectFile(FileRoadVariant::selectDialog, *providers));
  });
  add("assets/svg/cloud_delete.svg", QStringLiteral("删除"), [this] { deleteSelected(); });
  add("assets/svg/upload_progress.svg", QStringLiteral("进度"),
      [providers] { showUploadProgressDialog(*providers, false); });
  add("assets/svg/cloud_upload_batch.svg", QStringLiteral("批量推送"), [cloud, devices] {
    startDetached(cloud_file_screen::push(devices->selectedDeviceCloudIds(),
                                          devices->selectedDevices(),
                                          cloud->state().selectedFileIds()));
  });
  // Leaves isSingle at its default of false, so this uninstalls even when the selection is one
  // ordinary file and does not delete it from the disk.
  add("assets/svg/cloud_unload.svg", QStringLiteral("批量卸载"), [cloud, devices] {
    cloud_file_screen::remove(*cloud, devices->selectedDeviceCloudIds(), devices->selectedDevices(),
                              cloud->state().selectedFiles);
  });
  return header;
}

// Compares the exact label and returns null when no button carries it.
CloudIconButton* CloudFileSelect::button(const QString& label) const {
  for (CloudIconButton* button : _buttons) {
    if (button->label() == label) return button;
  }
  return nullptr;
}

QString CloudFileSelect::diskText() const { return _disk->text(); }

// Refreshes the disk figures and decides which batch buttons to show, from the file state and the
// phone selection together.
void CloudFileSelect::redraw() {
  const DeviceCloudState& state = _cloud.state();
  const auto [used, total] = cloudDiskGigabytes(state);
  _disk->setText(used + QStringLiteral("GB / ") + total + QStringLiteral("GB"));
  _diskBar->setFigures(state.useDisk, state.totalDisk);

  // Batch actions need at least one phone and one file. With a phone ticked, an app and an image
  // selected show both buttons, while an image alone shows just the push button.
  const bool batch = !_devices.selectedDeviceCloudIds().empty() && !state.selectedFiles.empty();
  const bool anyApp =
      std::any_of(state.selectedFiles.begin(), state.selectedFiles.end(), isCloudApp);
  button(QStringLiteral("批量推送"))->setVisible(batch);
  button(QStringLiteral("批量卸载"))->setVisible(batch && anyApp);
}

void CloudFileSelect::deleteSelected() {
  // A copy of the ids: the handler below removes exactly these from the selection, even if the
  // user has changed it while the request was running.
  const std::vector<QString> ids = _cloud.state().selectedFileIds();
  if (ids.empty()) {
    VarnoDialog::showToast(QStringLiteral("请选择需要删除的文件"), false);
    return;
  }
  DeviceCloudNotifier* cloud = &_cloud;
  // Captures the notifier and the ids but not `this`, because the dialog may be closed before the
  // service answers.
  cloud_file_screen::deleteFiles(ids, [cloud, ids] {
    cloud_file_screen::cloudFileNavigatorKey().reload();
    cloud->getUserCloudFiles();  // its loading overlay takes the place of the deletion's
    // Done only after an accepted deletion. Otherwise the ids of deleted files would stay selected
    // and could keep the batch buttons visible.
    cloud->deleteSelectedSomeFile(ids);
    return true;
  });
}
