/*
 * Shows one page at a time and slides between two by placing child widgets at offsets. The
 * controller calls jumpTo or animateTo; both finish a running slide first, report the clamped
 * target back, then build and place the target page. During a slide each tick stores _progress and
 * place() turns it into geometry; at the end every page but the current one is dropped. At rest
 * _progress is 1.0, which puts the current page at offset 0.
 */
#include "commons/widgets/page_view.h"

#include <algorithm>

#include "commons/widgets/page_controller.h"

PageView::PageView(std::shared_ptr<PageController> controller, std::vector<PageBuilder> pages,
                   Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent),
      _controller(controller),
      _builders(std::move(pages)),
      _orientation(orientation) {
  setAttribute(Qt::WA_StyledBackground, false);
  _current = clamp(controller != nullptr ? controller->page() : 0);
  _from = _current;
  if (controller) {
    controller->attach(this);
    // Writes the clamped page back: with three pages, a controller that asks for page 7 now reads
    // 2.
    controller->setPage(_current);
  }
  ensureBuilt(_current);
  place();
}

PageView::~PageView() {
  _animation.stop();
  if (const auto controller = _controller.lock()) controller->detach(this);
  // Lets a coroutine that still waits in animateToPage go on, since no tick will finish the slide
  // now.
  _animationDone.complete();
}

QWidget* PageView::pageWidget(int index) const {
  const auto it = _built.find(index);
  return it == _built.end() ? nullptr : it->second.data();
}

int PageView::clamp(int page) const {
  // Without pages the upper bound would be -1, below the lower one, which std::clamp does not
  // allow.
  if (_builders.empty()) return 0;
  return std::clamp(page, 0, int(_builders.size()) - 1);
}

QWidget* PageView::ensureBuilt(int index) {
  if (QWidget* built = pageWidget(index)) return built;
  if (index < 0 || index >= int(_builders.size()) || !_builders[std::size_t(index)]) {
    return nullptr;
  }
  QWidget* page = _builders[std::size_t(index)]();
  if (page == nullptr) return nullptr;
  page->setParent(this);
  _built[index] = page;
  // setParent hides a widget, so the page has to be shown again.
  page->show();
  return page;
}

void PageView::dropPagesBut(int keep) {
  for (auto it = _built.begin(); it != _built.end();) {
    if (it->first == keep) {
      ++it;
      continue;
    }
    if (QWidget* page = it->second.data()) {
      // A page may be leaving from inside one of its own handlers.
      page->hide();
      page->deleteLater();
    }
    // The entry goes at once although the widget is deleted later, so showing this page again
    // builds a new one.
    it = _built.erase(it);
  }
}

void PageView::finishAnimation() {
  if (!_animation.isRunning()) return;
  _animation.stop();
  _progress = 1.0;
  dropPagesBut(_current);
  place();
  // Completed through a local copy, as a waiter may start another slide and replace the member.
  const Completion<> done = _animationDone;
  done.complete();
}

Completion<> PageView::animateTo(int page, std::chrono::milliseconds duration,
                                 const QEasingCurve& curve) {
  // A slide cut short jumps to its end and completes its own waiter, so the new one starts from a
  // settled page.
  finishAnimation();
  const int target = clamp(page);
  if (const auto controller = _controller.lock()) controller->setPage(target);
  Completion<> done;
  if (target == _current) {
    done.complete();
    return done;
  }
  _from = _current;
  _current = target;
  _progress = 0.0;
  ensureBuilt(_current);
  place();
  _animationDone = done;
  _animation.start(
      duration, curve,
      [this](double value) {
        _progress = value;
        place();
      },
      [this] {
        _progress = 1.0;
        dropPagesBut(_current);
        place();
        const Completion<> finished = _animationDone;
        finished.complete();
      });
  return done;
}

void PageView::jumpTo(int page) {
  finishAnimation();
  const int target = clamp(page);
  if (const auto controller = _controller.lock()) controller->setPage(target);
  if (target == _current) return;
  _current = target;
  _from = target;
  ensureBuilt(_current);
  dropPagesBut(_current);
  place();
}

void PageView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void PageView::place() {
  const bool vertical = _orientation == Qt::Vertical;
  const int extent = vertical ? height() : width();
  const int direction = _current >= _from ? 1 : -1;
  for (const auto& [index, page] : _built) {
    if (!page) continue;
    int offset = 0;
    // Moving from page 0 to 1 in a view 400 wide, at progress 0.25, the old page stands at -100
    // and the new one at 300; moving back, the signs are swapped.
    if (_progress < 1.0 && index == _from && index != _current) {
      offset = -direction * int(extent * _progress);
    } else if (_progress < 1.0 && index == _current) {
      offset = direction * int(extent * (1.0 - _progress));
    }
    page->setGeometry(vertical ? QRect(0, offset, width(), height())
                               : QRect(offset, 0, width(), height()));
  }
}
