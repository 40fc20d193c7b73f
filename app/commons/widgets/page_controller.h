#pragma once

#include <QCoro/QCoroTask>
#include <QEasingCurve>
#include <QPointer>
#include <chrono>

class PageView;
class QStackedWidget;

// Drives a paged view from a notifier: a stacked widget showing one page at a time, or a page
// view that slides between its pages. The view attaches itself while it exists, and the
// controller moves it between pages. Only the controller changes the page; the views offer no
// swiping of their own. UI thread only.
class PageController {
 public:
  explicit PageController(int initialPage = 0) : _page(initialPage) {}

  // The view shows the controller's page from now on; a view attached before is let go.
  void attach(QStackedWidget* view);
  void attach(PageView* view);
  // Lets the view go (when it is the attached one).
  void detach(QStackedWidget* view);
  void detach(PageView* view);
  // Whether a view is attached now.
  bool hasClients() const { return !_stack.isNull() || !_pages.isNull(); }

  // The page shown, or to be shown once a view attaches.
  int page() const { return _page; }
  // Moves the attached view to the page at once (no animation); indexes outside the view's
  // pages are ignored. Without a view the page is kept for the next view that attaches.
  void jumpToPage(int index);
  // Slides an attached page view to the page over `duration`; completes when it stands there.
  // A stacked widget jumps; without a view the page is kept as with jumpToPage.
  QCoro::Task<void> animateToPage(int index, std::chrono::milliseconds duration,
                                  QEasingCurve curve);

 private:
  friend class PageView;
  // The page a page view now shows or moves to.
  void setPage(int index) { _page = index; }

  QPointer<QStackedWidget> _stack;
  QPointer<PageView> _pages;
  int _page;
};
