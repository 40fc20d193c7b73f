/*
 * Warns about phones close to their end time and, while the pointer rests on the warning bar,
 * lists how many fall on each remaining day. DevicesExpireFoot::update() compares the state's
 * expiring phones with those last shown and replaces the whole panel when they differ. Within a
 * panel the phones are fixed: enter and leave events pass through a 200 ms debounce to
 * setHovering(), which rebuilds the day lines from expiryBuckets().
 */
#include "screen/device/list/devices_tree_expire.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <chrono>

#include "commons/detached_task.h"
#include "commons/methods.h"
#include "commons/utils/assets.h"
#include "commons/utils/debounce_throttle.h"
#include "provider/device_data.h"
#include "provider/device_purchase_pages.h"
#include "provider/home_page.h"
#include "provider/provider_container.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kDayMs = std::chrono::milliseconds(24 * 60 * 60 * 1000).count();

QLabel* icon(const QString& asset, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  // The pixmap has twice the pixels in each direction and a ratio of 2, so an icon of size 16
  // still takes 16 units in the layout and stays sharp on dense screens.
  QPixmap pixmap = QPixmap::fromImage(assets::render(asset, QSize(size, size), 2.0));
  pixmap.setDevicePixelRatio(2.0);
  label->setPixmap(pixmap);
  return label;
}

// The text is escaped before it goes into the markup, so a "<" in it is shown as a character.
QString red(const QString& text) {
  return QStringLiteral("<span style=\"color:#F53F3F\">%1</span>").arg(text.toHtmlEscaped());
}

QLabel* richText(const QString& html, QWidget* parent) {
  auto* label = new QLabel(html, parent);
  // The format is set explicitly because dayLines() recognises text labels by it and so passes
  // over the icons.
  label->setTextFormat(Qt::RichText);
  label->setStyleSheet(
      QStringLiteral("font-size: 12px; color: #202020; background: transparent;"
                     " border: none;"));
  return label;
}

}  // namespace

// A phone is counted once, in the nearest bucket, and the buckets do not add up. With 36 hours
// left, 129,600,000 / 86,400,000 gives 1, so it goes to index 1, shown as less than 2 days, and
// not also to those for 3 to 7. The time is taken between the two times in the record, not against
// this computer's clock.
std::array<int, 7> expiryBuckets(const std::vector<Device>& devices) {
  std::array<int, 7> buckets{};
  for (const Device& device : devices) {
    if (!device.now || !device.endTime) continue;
    // The try block is inside the loop, so an unreadable time drops that one phone and the rest
    // are still counted.
    try {
      const auto left = methods::getDuration(*device.now, *device.endTime).count();
      const auto days = left / kDayMs;  // whole days, toward zero
      // Division rounds toward zero, so 5 hours left gives 0 and 30 hours overdue gives -1. Both
      // belong in the first bucket, and the test also keeps a negative number from being used as
      // an index.
      if (days < 1) {
        ++buckets[0];
      } else if (days < 7) {
        ++buckets[std::size_t(days)];
      }
    } catch (const std::exception&) {
      // No readable time left: in no line.
    }
  }
  return buckets;
}

DevicesTreeExpire::DevicesTreeExpire(ProviderContainer& container, std::vector<Device> devices,
                                     QWidget* parent)
    : QWidget(parent), _container(container), _devices(std::move(devices)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 4, 8, 8);
  column->setSpacing(4);
  _lines = new QWidget(this);
  _linesLayout = new QVBoxLayout(_lines);
  _linesLayout->setContentsMargins(0, 0, 0, 0);
  _linesLayout->setSpacing(4);
  _lines->hide();
  column->addWidget(_lines);

  _bar = new QFrame(this);
  _bar->setObjectName(QStringLiteral("expireWarningBar"));
  _bar->setFixedHeight(44);
  _bar->setStyleSheet(QStringLiteral(
      "#expireWarningBar { background: #FFF1F0; border: 1px solid #F53F3F; border-radius: 4px; }"));
  auto* barRow = new QHBoxLayout(_bar);
  barRow->setContentsMargins(8, 0, 8, 0);
  barRow->setSpacing(6);
  barRow->addWidget(icon(QStringLiteral("assets/svg/devices_expire_warn.svg"), 16, _bar));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(0);
  // Uses the member's size, as the parameter has already been moved from. The number is written
  // once, so another set of phones needs a new panel.
  texts->addWidget(richText(QStringLiteral("您有") + red(QString::number(_devices.size())) +
                                QStringLiteral("台云手机即将到期"),
                            _bar));
  texts->addWidget(richText(red(QStringLiteral("到期后云手机内数据将被清空！")), _bar));
  barRow->addLayout(texts, 1);
  auto* renew = new QPushButton(QStringLiteral("立即续费"), _bar);
  renew->setFixedSize(74, 26);
  renew->setCursor(Qt::PointingHandCursor);
  renew->setStyleSheet(
      QStringLiteral("QPushButton { background: #F53F3F; color: white;"
                     " border: none; border-radius: 13px; font-size: 12px; }"));
  connect(renew, &QPushButton::clicked, this, [this] {
    startDetached(_container.read<HomePageNotifier>().switchActivePage(QStringLiteral("purchase")));
    startDetached(_container.read<DevicePurchasePages>().switchActivePage(QStringLiteral("renew")));
  });
  barRow->addWidget(renew);
  // Only the bar is watched, so resting on the day lines above it does not count as hovering.
  _bar->installEventFilter(this);
  column->addWidget(_bar);
}

QStringList DevicesTreeExpire::dayLines() const {
  QStringList lines;
  // While the container is hidden there are no lines to report.
  if (_lines->isHidden()) return lines;
  for (QLabel* label : _lines->findChildren<QLabel*>()) {
    if (label->textFormat() == Qt::RichText) {
      lines << QTextDocumentFragment::fromHtml(label->text())
                   .toPlainText()
                   .replace(QChar::Nbsp, QLatin1Char(' '));
    }
  }
  return lines;
}

bool DevicesTreeExpire::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _bar && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
    const bool entering = event->type() == QEvent::Enter;
    // The foot may delete this panel during the 200 ms wait, so the delayed call goes through a
    // QPointer. Showing and hiding use separate debounce names, so one does not replace the other.
    QPointer<DevicesTreeExpire> self(this);
    Debounce::debounce(
        entering ? QStringLiteral("popup-menu-show") : QStringLiteral("popup-menu-hide"), 200ms,
        [self, entering] {
          if (self) self->setHovering(entering);
        });
  }
  return QWidget::eventFilter(watched, event);
}

void DevicesTreeExpire::setHovering(bool hovering) {
  _hovering = hovering;
  // takeAt() hands over the layout item but not its widget, so both are deleted. This happens at
  // once, so that dayLines(), which searches the container's children, cannot find old lines.
  while (QLayoutItem* item = _linesLayout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const std::array<int, 7> buckets = expiryBuckets(_devices);
  bool any = false;
  // On leave the loop does not run, so any stays false and the emptied container is hidden. On
  // enter, buckets of 1, 2 and then zeros give two lines: less than 1 day with 1 phone, and less
  // than 2 days with 2.
  for (std::size_t k = 0; hovering && k < buckets.size(); ++k) {
    if (buckets[k] == 0) continue;
    any = true;
    auto* line = new QFrame(_lines);
    line->setObjectName(QStringLiteral("expireDayLine"));
    line->setFixedHeight(30);
    line->setStyleSheet(QStringLiteral(
        "#expireDayLine { background: #FFF7E8; border: 1px solid #FF7D00; border-radius: 4px; }"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    row->addWidget(icon(QStringLiteral("assets/svg/devices_expire_time.svg"), 14, line));
    row->addWidget(
        richText(QStringLiteral("到期时间小于") + red(QString::number(k + 1)) +
                     QStringLiteral("天:&nbsp;&nbsp;") + red(QString::number(buckets[k]) + "台"),
                 line),
        1);
    _linesLayout->addWidget(line);
  }
  _lines->setVisible(any);
}

void DevicesExpireFoot::update() {
  const auto& expiry = _container.read<DeviceDataNotifier>().state().mapDeviceExpire;
  const auto found = expiry.find(QStringLiteral("lumoyun"));
  std::vector<Device> expiring = found == expiry.end() ? std::vector<Device>{} : found->second;
  // The sizes are compared first because this form of std::equal reads as many entries from _shown
  // as from the new list. Phones are matched by id and position, so calls with the same ones leave
  // the panel and its hover alone.
  const bool same = expiring.size() == _shown.size() &&
                    std::equal(expiring.begin(), expiring.end(), _shown.begin(),
                               [](const Device& a, const Device& b) { return a.id == b.id; });
  if (same) return;
  _shown = std::move(expiring);
  if (_panel != nullptr) {
    _panel->hide();
    _panel->deleteLater();
    // Cleared right away, so panel() does not return a widget that is waiting for deletion.
    _panel = nullptr;
  }
  if (!_shown.empty()) {
    _panel = new DevicesTreeExpire(_container, _shown, _parent);
    _layout->addWidget(_panel);
  }
}
