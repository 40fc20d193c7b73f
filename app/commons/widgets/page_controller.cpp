/*
 * Passes page requests to whichever view is attached, or remembers the page while there is none.
 * Attaching one kind of view drops the other, so at most one of the two pointers is set. A page
 * view reports its page back through setPage; for a stacked widget the controller records the
 * index itself.
 */
#include "commons/widgets/page_controller.h"

#include <QStackedWidget>

#include "commons/widgets/page_view.h"

void PageController::attach(QStackedWidget* view) {
  _pages = nullptr;
  _stack = view;
  // A kept page beyond the stack's count leaves the stack where it is.
  if (view != nullptr && _page >= 0 && _page < view->count()) view->setCurrentIndex(_page);
}

void PageController::attach(PageView* view) {
  _stack = nullptr;
  _pages = view;
}

void PageController::detach(QStackedWidget* view) {
  if (_stack == view) _stack = nullptr;
}

void PageController::detach(PageView* view) {
  if (_pages == view) _pages = nullptr;
}

void PageController::jumpToPage(int index) {
  if (_pages) {
    _pages->jumpTo(index);
    return;
  }
  if (!_stack) {
    if (index >= 0) _page = index;
    return;
  }
  if (index < 0 || index >= _stack->count()) return;
  _page = index;
  _stack->setCurrentIndex(index);
}

QCoro::Task<void> PageController::animateToPage(int index, std::chrono::milliseconds duration,
                                                QEasingCurve curve) {
  if (!_pages) {
    jumpToPage(index);
    co_return;
  }
  const Completion<> done = _pages->animateTo(index, duration, curve);
  co_await done;
}
