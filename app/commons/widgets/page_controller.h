#pragma once

#include <QPointer>

class QStackedWidget;

// Drives a paged view (a stacked widget showing one page at a time) from a notifier: the view
// attaches itself while it exists, and the controller moves it between pages. Only the
// controller changes the page; the view offers no swiping of its own. UI thread only.
class PageController {
 public:
  explicit PageController(int initialPage = 0) : _page(initialPage) {}

  // The view shows the controller's page from now on; a view attached before is let go.
  void attach(QStackedWidget* view);
  // Lets the view go (when it is the attached one).
  void detach(QStackedWidget* view);
  // Whether a view is attached now.
  bool hasClients() const { return !_view.isNull(); }

  // The page shown, or to be shown once a view attaches.
  int page() const { return _page; }
  // Moves the attached view to the page at once (no animation); indexes outside the view's
  // pages are ignored.
  void jumpToPage(int index);

 private:
  QPointer<QStackedWidget> _view;
  int _page;
};
