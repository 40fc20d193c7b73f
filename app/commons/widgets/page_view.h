#pragma once

#include <qcoro/qcorotask.h>
#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "commons/utils/clock_animation.h"
#include "commons/utils/completion.h"

class PageView;

// The handle of a page view: which page it shows, and the moves to another page. It outlives
// the views that attach to it: a new view starts on the page the controller holds.
class PageController : public QObject {
  Q_OBJECT

 public:
  explicit PageController(int initialPage = 0, QObject* parent = nullptr);
  ~PageController() override;

  bool isAttached() const { return _view != nullptr; }
  PageView* view() const { return _view; }
  // The page shown, or the one the view is moving to.
  int page() const { return _page; }

  // Slides the attached view to `page` over `duration`; completes when the view stands on it
  // (at once when no view is attached or it stands there already).
  QCoro::Task<void> animateToPage(int page, std::chrono::milliseconds duration, QEasingCurve curve);
  // Shows `page` at once.
  void jumpToPage(int page);

 signals:
  void pageChanged(int page);

 private:
  friend class PageView;
  void attach(PageView* view);
  void detach(PageView* view);
  void setPage(int page);

  QPointer<PageView> _view;
  int _page;
};

// Pages side by side, one filling the view at a time; the user cannot drag between them, only
// the controller moves the view. A page is built when it comes into view and destroyed once
// it has left it, so each showing of a page starts it afresh.
class PageView : public QWidget {
  Q_OBJECT

 public:
  using PageBuilder = std::function<QWidget*()>;

  PageView(PageController* controller, std::vector<PageBuilder> pages,
           Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);
  ~PageView() override;

  int pageCount() const { return int(_builders.size()); }
  int currentPage() const { return _current; }
  bool isAnimating() const { return _animation.isRunning(); }
  // The page widget when it is built, else null.
  QWidget* pageWidget(int index) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class PageController;
  Completion<> animateTo(int page, std::chrono::milliseconds duration, const QEasingCurve& curve);
  void jumpTo(int page);
  void finishAnimation();
  QWidget* ensureBuilt(int index);
  void dropPagesBut(int keep);
  void place();
  int clamp(int page) const;

  QPointer<PageController> _controller;
  std::vector<PageBuilder> _builders;
  Qt::Orientation _orientation;
  std::map<int, QPointer<QWidget>> _built;
  int _current = 0;
  int _from = 0;
  double _progress = 1.0;
  ClockAnimation _animation;
  Completion<> _animationDone;
};
