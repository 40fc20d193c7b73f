/*
 * Shows the filtered cloud-disk files as a wrapping grid of fixed-size cards. Data flows one way:
 * a tap on a card's box goes to DeviceCloudNotifier, the state listener calls redraw(), and that
 * builds a fresh set of cards which CardGrid swaps in for the old ones. A card keeps the selection
 * it was built with. CardGrid places the cards by hand and reports its height for a given width,
 * so the scroll area can size it.
 */
#include "screen/cloud/cloud_file_list.h"

#include <QPainter>

#include "commons/detached_task.h"
#include "commons/widgets/scroll_style.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"
#include "provider/cloud_device_services.h"
#include "provider/cloud_reload_keys.h"
#include "provider/device_cloud.h"
#include "provider/provider_container.h"
#include "screen/cloud/cloud_file_requests.h"
#include "screen/cloud/cloud_widgets.h"

namespace {

constexpr int kAcross = 16;
constexpr int kDown = 12;
constexpr int kIconSize = 40;
constexpr QRgb kSelectedBackground = 0xFFF3EFFF;

// The grid's content: cards laid out in as many columns of cellWidth as fit.
class CardGrid : public QWidget {
 public:
  explicit CardGrid(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  // The last column needs no gap after it, so one gap is added to the width before dividing: 608
  // gives 624 / 156 = 4 columns, 607 gives 3. Below one card's width the result is held at 1,
  // which also keeps layoutCards() from dividing by zero.
  static int columnsFor(int width) {
    return std::max(1, (width + kAcross) / (CloudFileItem::cellWidth + kAcross));
  }

  bool hasHeightForWidth() const override { return true; }
  // Rows are rounded up and gaps lie only between them: 9 cards in 4 columns make (9 + 3) / 4 = 3
  // rows, 3 * 160 + 2 * 12 = 504 high. The empty grid returns early, as the formula would give
  // -12.
  int heightForWidth(int width) const override {
    const int count = int(_order.size());
    if (count == 0) return 0;
    const int rows = (count + columnsFor(width) - 1) / columnsFor(width);
    return rows * CloudFileItem::cellHeight + (rows - 1) * kDown;
  }
  QSize sizeHint() const override { return {CloudFileItem::cellWidth, heightForWidth(width())}; }

  // Takes over the new cards, which are already children of the grid. Old ones go through
  // deleteLater() because a tap inside one of them can be what led here; the new ones need show(),
  // since children added to a visible parent start hidden.
  void setCards(QList<CloudFileItem*> cards) {
    for (CloudFileItem* old : _order) old->deleteLater();
    _order = std::move(cards);
    for (CloudFileItem* card : _order) card->show();
    layoutCards();
    updateGeometry();
  }
  QList<CloudFileItem*> ordered() const { return _order; }

 protected:
  void resizeEvent(QResizeEvent*) override { layoutCards(); }

 private:
  void layoutCards() {
    const int columns = columnsFor(width());
    for (int index = 0; index < _order.size(); ++index) {
      const int column = index % columns;
      const int row = index / columns;
      _order[index]->setGeometry(column * (CloudFileItem::cellWidth + kAcross),
                                 row * (CloudFileItem::cellHeight + kDown),
                                 CloudFileItem::cellWidth, CloudFileItem::cellHeight);
    }
  }

  QList<CloudFileItem*> _order;
};

}  // namespace

CloudFileItem::CloudFileItem(ProviderContainer& container, const UserFileData& file, bool selected,
                             QWidget* parent)
    : QWidget(parent), _file(file), _selected(selected) {
  setFixedSize(cellWidth, cellHeight);
  QWidget* icon = cloudFileIcon(file.imgUrl, kIconSize, this);
  icon->move((cellWidth - kIconSize) / 2, 14);

  _check = new CloudCheckBox(QString(), this);
  _check->setCheckState(selected ? Qt::Checked : Qt::Unchecked);
  _check->setGeometry(cellWidth - 18 - 8, 8, 18, 18);
  // The tap asks for the opposite of the state the card was built with, and the redraw that
  // follows brings a card with the new state.
  DeviceCloudNotifier* cloud = &container.read<DeviceCloudNotifier>();
  connect(_check, &TappableWidget::tapped, this,
          [cloud, file, selected] { cloud->selectFiles({file}, !selected); });

  _lines << file.appName.value_or(QString());
  // The package line appears only for an app that has appStore set, so a card has two or three
  // lines.
  if (isCloudApp(file) && file.appStore) _lines << *file.appStore;
  _lines << cloudFileDetailText(file);
  // The texts are painted: assistive tools read the name and the lines from here.
  setAccessibleName(file.appName.value_or(QString()));
  setAccessibleDescription(_lines.join(QLatin1Char('\n')));

  ProviderContainer* providers = &container;
  const QString fileId = file.id.value_or(QString());
  _action = new VarnoTextButton(
      isCloudApp(file) ? QStringLiteral("安裝") : QStringLiteral("推送"),
      {.onPressed =
           [providers, fileId] {
             // The phones ticked on the device screen: nothing else ever names a card's
             // targets, so without them the button could only ask for phones.
             const CloudDeviceServices& devices = providers->read<CloudDeviceServices>();
             startDetached(cloud_file_screen::push(devices.selectedDeviceCloudIds(),
                                                   devices.selectedDevices(), {fileId}));
           },
       .width = 80,
       .height = 26,
       .radius = 13},
      this);
  _action->move((cellWidth - 80) / 2, cellHeight - 26 - 10);
}

QStringList CloudFileItem::lines() const { return _lines; }

void CloudFileItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = QColor::fromRgba(VarnoColors::accent);
  painter.setPen(QPen(_selected ? accent : QColor::fromRgba(VarnoColors::border), 1));
  painter.setBrush(_selected ? QColor::fromRgba(kSelectedBackground) : QColor(Qt::white));
  // Inset by half a pixel so that the 1-pixel outline falls inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

  paintCloudFileLines(painter, _lines, 8, 14 + kIconSize + 6, cellWidth - 16, 13, Qt::AlignHCenter);
}

CloudFileList::CloudFileList(ProviderContainer& container, QWidget* parent)
    : QScrollArea(parent), _container(container), _cloud(container.read<DeviceCloudNotifier>()) {
  setObjectName(QStringLiteral("CloudFileList"));
  styleThinScrollArea(this);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _grid = new CardGrid(this);
  setWidget(_grid);
  // Subscribed after the grid is in place, because redraw() fills _grid.
  _subscription = _cloud.listen([this](const DeviceCloudState& state) { redraw(state); }, true);
  DeviceCloudNotifier* cloud = &_cloud;
  _key = cloud_file_list::globalFileListKey().attach([cloud] { cloud->getUserCloudFiles(); });
  _cloud.getUserCloudFiles();
}

void CloudFileList::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  _cloud.loadIfStale();
}

QList<CloudFileItem*> CloudFileList::cards() const {
  return static_cast<CardGrid*>(_grid)->ordered();
}

void CloudFileList::redraw(const DeviceCloudState& state) {
  QList<CloudFileItem*> cards;
  for (const UserFileData& file : state.filteredCloudFiles()) {
    cards << new CloudFileItem(_container, file, state.isSelected(file), _grid);
  }
  static_cast<CardGrid*>(_grid)->setCards(std::move(cards));
}
