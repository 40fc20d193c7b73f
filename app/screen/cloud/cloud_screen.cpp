#include "screen/cloud/cloud_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/utils/assets.h"
#include "commons/widgets/varno_style.h"
#include "provider/device_cloud.h"
#include "provider/provider_container.h"
#include "screen/cloud/cloud_file_list.h"
#include "screen/cloud/cloud_file_operate.h"
#include "screen/cloud/cloud_widgets.h"
#include "screen/cloud/file_select_road.h"
#include "screen/cloud/file_upload_process_dialog.h"

namespace {

constexpr int kLeftWidth = 200;
constexpr QRgb kHighlight = 0xFFEFEAFF;

}  // namespace

namespace cloud_screen {

std::vector<CloudAppTypeInfo>& appTypeInfoList() {
  static std::vector<CloudAppTypeInfo> entries{
      {QStringLiteral("全部"), 0, QStringLiteral("assets/svg/cloud_all.svg"),
       QStringLiteral("assets/svg/cloud_all_active.svg"), true},
      {QStringLiteral("应用"), 0, QStringLiteral("assets/svg/cloud_app.svg"),
       QStringLiteral("assets/svg/cloud_app_active.svg"), false},
      {QStringLiteral("文件"), 0, QStringLiteral("assets/svg/cloud_file.svg"),
       QStringLiteral("assets/svg/cloud_file_active.svg"), false},
      {QStringLiteral("图片"), 0, QStringLiteral("assets/svg/cloud_pic.svg"),
       QStringLiteral("assets/svg/cloud_pic_active.svg"), false},
  };
  return entries;
}

void setCloudLeftActive(std::size_t index) {
  std::vector<CloudAppTypeInfo>& entries = appTypeInfoList();
  for (std::size_t at = 0; at < entries.size(); ++at) entries[at].active = at == index;
}

}  // namespace cloud_screen

CloudLeftBar::CloudLeftBar(const CloudAppTypeInfo& entry, std::size_t index, QWidget* parent)
    : HoverTappableWidget(parent), _entry(entry), _index(index) {
  setFixedHeight(40);
  setCursor(Qt::PointingHandCursor);
}

void CloudLeftBar::setEntry(const CloudAppTypeInfo& entry) {
  _entry = entry;
  update();
}

QString CloudLeftBar::text() const {
  return _entry.label + QLatin1Char('(') + QString::number(_entry.count) + QLatin1Char(')');
}

void CloudLeftBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = QColor::fromRgba(VarnoColors::accent);
  if (_entry.active || isHovered()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(_entry.active ? kHighlight : VarnoColors::hoverBackground));
    painter.drawRoundedRect(rect(), 8, 8);
  }
  const QSize iconSize(20, 20);
  const QImage icon = _entry.active
                          ? assets::render(_entry.activeIcon, iconSize, devicePixelRatioF(), accent)
                          : assets::render(_entry.icon, iconSize, devicePixelRatioF());
  painter.drawImage(QRect(QPoint(16, (height() - 20) / 2), iconSize), icon);
  painter.setFont(varnoFont(14, _entry.active ? QFont::Bold : QFont::Normal));
  painter.setPen(_entry.active ? accent : QColor::fromRgba(VarnoColors::textDark));
  painter.drawText(QRect(46, 0, width() - 46, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

CloudScreen::CloudScreen(ProviderContainer& container, QWidget* parent)
    : PageFrame(QStringLiteral("上传"), parent),
      _container(container),
      _cloud(container.read<DeviceCloudNotifier>()) {
  setObjectName(QStringLiteral("CloudScreen"));
  auto* layout = new QHBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(buildLeftColumn());

  auto* right = new QWidget(this);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(20, 0, 0, 0);
  rightLayout->setSpacing(12);
  rightLayout->addWidget(new CloudFileOperate(container, right));
  rightLayout->addWidget(new CloudFileList(container, right), 1);
  layout->addWidget(right, 1);
  body()->addLayout(layout);

  _subscription = _cloud.listen([this](const DeviceCloudState& state) { redraw(state); }, true);
}

QWidget* CloudScreen::buildLeftColumn() {
  auto* column = new QWidget(this);
  column->setFixedWidth(kLeftWidth);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 12, 0);
  layout->setSpacing(6);

  ProviderContainer* container = &_container;
  layout->addWidget(new CloudIconButton(
      QStringLiteral("assets/svg/upload_add_file.svg"), QStringLiteral("添加文件"), false,
      [container] {
        startDetached(file_select_road::selectFile(FileRoadVariant::cloudPage, *container));
      },
      column));
  layout->addWidget(new CloudIconButton(
      QStringLiteral("assets/svg/upload_progress.svg"), QStringLiteral("上传进度"), false,
      [container] { showUploadProgressDialog(*container, true); }, column));
  layout->addSpacing(10);

  const std::vector<CloudAppTypeInfo>& entries = cloud_screen::appTypeInfoList();
  for (std::size_t index = 0; index < entries.size(); ++index) {
    auto* entry = new CloudLeftBar(entries[index], index, column);
    connect(entry, &TappableWidget::tapped, this, [this, index] {
      _cloud.setFileTypeFilter(std::int64_t(index));
      cloud_screen::setCloudLeftActive(index);
      redrawEntries(_cloud.state());
    });
    _entries << entry;
    layout->addWidget(entry);
  }
  layout->addStretch(1);

  auto* diskBox = new QWidget(column);
  auto* diskLayout = new QVBoxLayout(diskBox);
  diskLayout->setContentsMargins(8, 8, 8, 8);
  diskLayout->setSpacing(8);
  auto* figures = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("空间"), diskBox);
  title->setFont(varnoFont(14, QFont::Bold));
  figures->addWidget(title);
  figures->addStretch(1);
  _disk = new QLabel(diskBox);
  _disk->setObjectName(QStringLiteral("diskFigures"));
  _disk->setFont(varnoFont(12));
  figures->addWidget(_disk);
  diskLayout->addLayout(figures);
  _diskBar = new CloudDiskBar(diskBox);
  diskLayout->addWidget(_diskBar);
  layout->addWidget(diskBox);
  return column;
}

QString CloudScreen::diskText() const { return _disk->text(); }

void CloudScreen::redraw(const DeviceCloudState& state) {
  redrawEntries(state);
  const auto [used, total] = cloudDiskGigabytes(state);
  _disk->setText(used + QStringLiteral("GB/ ") + total + QStringLiteral("GB"));
  _diskBar->setFigures(state.useDisk, state.totalDisk);
}

void CloudScreen::redrawEntries(const DeviceCloudState& state) {
  const std::vector<CloudAppTypeInfo>& entries = cloud_screen::appTypeInfoList();
  for (CloudLeftBar* bar : _entries) {
    CloudAppTypeInfo entry = entries[bar->index()];
    entry.count = cloudFileCount(state.userCloudFiles, std::int64_t(bar->index()));
    cloud_screen::appTypeInfoList()[bar->index()].count = entry.count;
    bar->setEntry(entry);
  }
}
