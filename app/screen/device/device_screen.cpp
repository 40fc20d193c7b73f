/*
 * Lays out the device page and animates its list column. A change of the user data's list width
 * starts the animation, whose steps go through setColumnWidth; that method sets the width and also
 * builds or deletes the list. The column and its layout must exist before the first call.
 */
#include "screen/device/device_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "commons/widgets/varno_divider_line.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/device/devices_control.h"
#include "screen/device/list/devices_left_list.h"

DeviceScreen::DeviceScreen(ProviderContainer& container, QWidget* parent)
    : PageFrame(QStringLiteral("设备"), parent), _container(container) {
  setObjectName(QStringLiteral("DeviceScreen"));
  // The page fills the frame: no title line, no margins.
  if (auto* title = findChild<QLabel*>(QStringLiteral("pageTitle"))) title->hide();
  layout()->setContentsMargins(0, 0, 0, 0);
  layout()->setSpacing(0);
  auto* row = new QHBoxLayout();
  body()->addLayout(row);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  _leftColumn = new QWidget();
  _leftColumn->setObjectName(QStringLiteral("DeviceListColumn"));
  auto* columnLayout = new QVBoxLayout(_leftColumn);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  row->addWidget(_leftColumn);
  row->addWidget(new VarnoDividerLine({.vertical = true}));
  _control = new DevicesControl(container);
  // The stretch factor 1 gives the control panel all the width that the fixed column and the
  // divider leave.
  row->addWidget(_control, 1);

  _widthAnimation.setDuration(animationMs);
  _widthAnimation.setEasingCurve(QEasingCurve::InOutCubic);
  connect(&_widthAnimation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setColumnWidth(value.toInt()); });
  const UserDataState& user = container.read<UserDataNotifier>().state();
  // The starting width is set directly, so the page opens without an animation.
  setColumnWidth(user.deviceListWidth());
  _subscriptions.push_back(
      container.read<UserDataNotifier>().listen([this](const UserDataState& state) {
        const int target = state.deviceListWidth();
        // Changes of other user data notify as well and are ignored once the column has its width.
        // During an animation the width may equal the target by chance on its way elsewhere, so a
        // running one is always redirected.
        if (target == _leftColumn->width() &&
            _widthAnimation.state() != QAbstractAnimation::Running)
          return;
        _widthAnimation.stop();
        // Starts from the width reached so far, so a change of direction midway doesn't make the
        // column jump.
        _widthAnimation.setStartValue(_leftColumn->width());
        _widthAnimation.setEndValue(target);
        _widthAnimation.start();
      }));
}

void DeviceScreen::setColumnWidth(int width) {
  _leftColumn->setFixedWidth(width);
  const int normal = deviceListWidths.at(0);
  // While the column widens, the list appears only at the full normal width; while it narrows, the
  // first step below that removes it.
  if (width >= normal && _leftList == nullptr) {
    _leftList = new DevicesLeftList(_container);
    _leftColumn->layout()->addWidget(_leftList);
  } else if (width < normal && _leftList != nullptr) {
    // Deleting the widget takes it out of the layout and resets the QPointer to null, which lets
    // the next widening build a new list.
    delete _leftList.data();
  }
}
