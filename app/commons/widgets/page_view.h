#pragma once

#include <QEasingCurve>
#include <QWidget>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "commons/utils/clock_animation.h"
#include "commons/utils/completion.h"

class PageController;

// Pages side by side, one filling the view at a time; the user cannot drag between them, only
// the controller moves the view. A page is built when it comes into view and destroyed once
// it has left it, so each showing of a page starts it afresh.
class PageView : public QWidget {
  Q_OBJECT

 public:
  using PageBuilder = std::function<QWidget*()>;

  PageView(std::shared_ptr<PageController> controller, std::vector<PageBuilder> pages,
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

  std::weak_ptr<PageController> _controller;
  std::vector<PageBuilder> _builders;
  Qt::Orientation _orientation;
  std::map<int, QPointer<QWidget>> _built;
  int _current = 0;
  int _from = 0;
  double _progress = 1.0;
  ClockAnimation _animation;
  Completion<> _animationDone;
};
