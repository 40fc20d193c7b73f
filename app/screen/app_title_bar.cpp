/*
 * Builds the bar at the top of the window: the logo, the user area and the minimize, maximize and
 * close buttons, with a left press on the bar itself starting a window drag. The user area listens
 * to the session state and takes its name and avatar from it. A tap there checks the login state
 * at that moment and opens either the user page or the login dialog.
 */
#include "screen/app_title_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "commons/detached_task.h"
#include "commons/utils/assets.h"
#include "commons/widgets/network_image.h"
#include "commons/widgets/plain_text.h"
#include "commons/widgets/varno_style.h"
#include "provider/home_page.h"
#include "provider/login_dialog.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/app_window.h"
#include "screen/commons/close_windows_button.h"

namespace {

constexpr int kLogoHeight = 28;

// The logo, 28 pixels high, as wide as its picture at that height.
QLabel* logo(QWidget* parent) {
  const QString name = QStringLiteral("assets/images/logo_title.png");
  const QImage source(assets::resourcePath(name));
  // Scales the width with the height, multiplying first to limit integer rounding: a 300 by 84
  // picture gives 300 * 28 / 84 = 100. A picture that cannot be loaded leaves a 28 by 28 square.
  const int width =
      source.isNull() ? kLogoHeight : source.width() * kLogoHeight / std::max(1, source.height());
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("titleLogo"));
  label->setFixedSize(width, kLogoHeight);
  label->setPixmap(QPixmap::fromImage(
      assets::render(name, QSize(width, kLogoHeight), parent->devicePixelRatioF())));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);  // part of the drag area
  return label;
}

}  // namespace

TitleBarUserArea::TitleBarUserArea(ProviderContainer& container, QWidget* parent)
    : HoverTappableWidget(parent), _container(container) {
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 10, 4);
  row->setSpacing(6);
  _avatar = new NetworkImage(QStringLiteral("assets/svg/ic_user.svg"), QSize(20, 20), this);
  _name = plain_text::label({}, this);
  _name->setFont(varnoFont(14));
  row->addWidget(_avatar);
  row->addWidget(_name);
  // Registered after the avatar and name exist, because the listener writes to both.
  _session = container.read<UserDataNotifier>().listen(
      [this](const UserDataState& state) {
        const bool loggedIn = state.isLoggedIn();
        // isLoggedIn has already checked that the record is present, so it can be dereferenced
        // here; a record without a nickname shows the prompt to set one.
        _name->setText(loggedIn ? state.data->userNick.value_or(QStringLiteral("请设置用户名"))
                                : QStringLiteral("未登录"));
        // Depends on the record alone, not on the login: a record without a token still supplies
        // its icon, and no record gives an empty URL.
        _avatar->setUrl(state.data ? state.data->userIcon.value_or(QString()) : QString());
      },
      true);
}

QString TitleBarUserArea::text() const { return _name->text(); }

void TitleBarUserArea::paintEvent(QPaintEvent*) {
  if (!isHovered()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // fromRgba keeps the alpha byte, here 0x98 or 152 of 255, so the bar shows through the
  // highlight; the QColor constructor taking a QRgb would ignore it.
  painter.setBrush(QColor::fromRgba(0x98FCFAFA));
  painter.drawRoundedRect(QRectF(rect()), 4, 4);
}

void TitleBarUserArea::onTap() {
  if (_container.read<UserDataNotifier>().state().isLoggedIn()) {
    // The page switch is a coroutine and a tap handler cannot wait for it, so it runs detached.
    startDetached(_container.read<HomePageNotifier>().switchActivePage(
        HomePageSelector(QStringLiteral("user"))));
  } else {
    login_dialog::show();
  }
}

// The window is asked for its state once, here, so that the first icon and the first press match a
// window that starts maximized.
AppTitleBar::AppTitleBar(ProviderContainer& container, AppWindow& window, QWidget* parent)
    : QWidget(parent), _window(window), _maximized(window.isMaximized()) {
  setObjectName(QStringLiteral("AppTitleBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(logo(this), 0, Qt::AlignVCenter);
  // Takes up the free width, pushing the user area and the buttons to the right; the zero right
  // margin puts the close button at the edge.
  row->addStretch(1);
  _userArea = new TitleBarUserArea(container, this);
  row->addWidget(_userArea, 0, Qt::AlignVCenter);
  row->addSpacing(12);

  _minimize = new WindowCaptionButton(WindowCaptionButton::Kind::minimize, this);
  connect(_minimize, &TappableWidget::tapped, this, [this] { _window.minimize(); });
  _maximize = new WindowCaptionButton(
      _maximized ? WindowCaptionButton::Kind::restore : WindowCaptionButton::Kind::maximize, this);
  connect(_maximize, &TappableWidget::tapped, this, [this] {
    // The flag follows these presses only.
    _maximized ? _window.restore() : _window.maximize();
    // Flipped before the icon is chosen, because the icon shows what the next press will do:
    // restore once maximized.
    _maximized = !_maximized;
    _maximize->setKind(_maximized ? WindowCaptionButton::Kind::restore
                                  : WindowCaptionButton::Kind::maximize);
  });
  _close = new MyCloseWindowsButton(container, window, this);
  // The caption buttons sit at the top edge, unlike the vertically centred logo and user area.
  row->addWidget(_minimize, 0, Qt::AlignTop);
  row->addWidget(_maximize, 0, Qt::AlignTop);
  row->addWidget(_close, 0, Qt::AlignTop);
}

void AppTitleBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) _window.startDragging();
  // Accepted for other buttons as well, so no press that arrives here goes on to the parent
  // widget.
  event->accept();
}
