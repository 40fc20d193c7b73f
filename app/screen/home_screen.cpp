/*
 * Lays out the main frame: the title bar on top, the left bar and the page area below. Each page
 * gets a slot in a stacked widget, and the page controller is attached to that stack, so switching
 * is steered from the provider and not from here. The automatic login waits until the frame has
 * been painted once, then runs detached. The destructor undoes the attachment.
 */
#include "screen/home_screen.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/widgets/varno_style.h"
#include "provider/home_page.h"
#include "provider/provider_container.h"
#include "screen/app_title_bar.h"
#include "screen/home_auto_login.h"
#include "screen/home_pages.h"
#include "screen/left_bar.h"

namespace {

constexpr qreal kPageCorner = 10;

// The white page area, its top-left corner rounded and its pages clipped to that shape.
class PageArea : public QWidget {
 public:
  explicit PageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("homePageArea"));
    // Lets the frame's gradient show in the corner that the white shape leaves out.
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape(), Qt::white);
  }
  void resizeEvent(QResizeEvent* event) override {
    // Painting a rounded shape would not stop the child pages from covering the corner; the mask
    // clips them as well. It is built from the current rectangle, so it has to be renewed at each
    // resize.
    setMask(QRegion(shape().toFillPolygon().toPolygon()));
    QWidget::resizeEvent(event);
  }

 private:
  QPainterPath shape() const {
    return roundedPath(QRectF(rect()), CornerRadii{kPageCorner, 0, 0, 0});
  }
};

// Starts `action` once, on the turn of the event loop after the first paint of `screen`.
class FirstFrameCallback : public QObject {
 public:
  // As a child of the screen, the object is destroyed with it, and nobody else needs to hold it.
  FirstFrameCallback(QWidget* screen, std::function<void()> action)
      : QObject(screen), _action(std::move(action)) {
    screen->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A filter sees the event before the widget has painted, so the action is put off by a zero
    // timer to the next turn. Taking it out with exchange() keeps it from starting twice, and
    // using `this` as the timer's context drops it if the screen is gone by then.
    if (event->type() == QEvent::Paint && _action) {
      watched->removeEventFilter(this);
      QTimer::singleShot(0, this, std::exchange(_action, {}));
    }
    // The event is passed on, so the first paint itself still takes place.
    return false;
  }

 private:
  std::function<void()> _action;
};

}  // namespace

HomeScreen::HomeScreen(ProviderContainer& container, AppWindow& window, QWidget* parent)
    : QWidget(parent), _container(container) {
  setObjectName(QStringLiteral("HomeScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _titleBar = new AppTitleBar(container, window, this);
  _titleBar->setFixedHeight(titleBarHeight);
  column->addWidget(_titleBar);

  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  _leftBar = new HomeLeftBar(container, this);
  row->addWidget(_leftBar);
  auto* area = new PageArea(this);
  auto* areaLayout = new QVBoxLayout(area);
  areaLayout->setContentsMargins(0, 0, 0, 0);
  _pages = new QStackedWidget(area);
  // The index given to a slot is also its position in the stack, and page() relies on that. The
  // slots start empty, so this loop builds no page.
  for (int index = 0; index < static_cast<int>(homePagePages().size()); ++index) {
    _pages->addWidget(new HomePageSlot(index, container));
  }
  areaLayout->addWidget(_pages);
  row->addWidget(area, 1);
  column->addLayout(row, 1);

  container.read<HomePageNotifier>().pageController().attach(_pages);
  new FirstFrameCallback(this, [this] { startDetached(_getUserInfo()); });
}

// The body runs before QWidget deletes the children, so _pages still exists when the controller
// lets go of it.
HomeScreen::~HomeScreen() {
  if (_container.contains<HomePageNotifier>()) {
    _container.read<HomePageNotifier>().pageController().detach(_pages);
  }
}

QWidget* HomeScreen::page(int index) const {
  // An index outside the stack gives a null widget, the cast keeps it null, and the result is null
  // just as for a page not yet built.
  auto* slot = qobject_cast<HomePageSlot*>(_pages->widget(index));
  return slot != nullptr ? slot->page() : nullptr;
}

QCoro::Task<void> HomeScreen::_getUserInfo() {
  // Not a coroutine itself: the flag is set during the call, before any step of the login, and the
  // task of autoLogin() is passed on. The container must outlive that task, while the screen need
  // not.
  _autoLoginStarted = true;
  return autoLogin(&_container, QPointer<QWidget>(this));
}

void HomeScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient background(0, 0, 0, height());
  background.setColorAt(0, QColor::fromRgba(0xFFEAE6FD));
  background.setColorAt(1, QColor::fromRgba(0xFFF5F4FA));
  painter.fillRect(rect(), background);
}
