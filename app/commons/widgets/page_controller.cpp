#include "commons/widgets/page_controller.h"

#include <QStackedWidget>

void PageController::attach(QStackedWidget* view) {
  _view = view;
  if (view != nullptr && _page >= 0 && _page < view->count()) view->setCurrentIndex(_page);
}

void PageController::detach(QStackedWidget* view) {
  if (_view == view) _view = nullptr;
}

void PageController::jumpToPage(int index) {
  if (!_view || index < 0 || index >= _view->count()) return;
  _page = index;
  _view->setCurrentIndex(index);
}
