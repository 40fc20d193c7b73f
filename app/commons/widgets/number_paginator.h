#pragma once

#include <QList>
#include <QObject>
#include <QWidget>
#include <functional>

#include "commons/widgets/tappable_widget.h"

class QHBoxLayout;

// The current page (0-based) of a number paginator. Setting it always announces the page, and
// the paginator reports it as a page change.
class NumberPaginatorController : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  int currentPage() const { return _currentPage; }
  void setCurrentPage(int page);

 signals:
  void currentPageChanged(int page);

 private:
  int _currentPage = 0;
};

// One button of the paginator: a page number, an ellipsis, or the previous or next chevron.
class PaginatorButton : public TappableWidget {
  Q_OBJECT

 public:
  enum class Kind { number, ellipsis, previous, next };

  PaginatorButton(Kind kind, int page, bool current, bool enabled, QWidget* parent = nullptr);

  Kind kind() const { return _kind; }
  int page() const { return _page; }  // 0-based; -1 for the ellipsis and the chevrons
  bool isCurrent() const { return _current; }
  QString label() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind _kind;
  int _page;
  bool _current;
};

// Numbered page buttons between a previous and a next button, as many as fit a box of `width`
// (38 per button less the last gap), with ellipses where pages are left out. A tap moves the
// controller's page; every page the controller announces goes to onPageChange.
class NumberPaginator : public QWidget {
  Q_OBJECT

 public:
  NumberPaginator(NumberPaginatorController* controller, QWidget* parent = nullptr);

  // Rebuilds for `pageCount` pages with `currentPage` shown as current, in a box of `width`.
  void configure(int pageCount, int currentPage, int width);
  int pageCount() const { return _pageCount; }
  QList<PaginatorButton*> buttons() const { return _buttons; }

  std::function<void(int page)> onPageChange;

  // The pages to show in `places` buttons: every page when they fit, else the first and the last
  // with the current page's neighbours between, an ellipsis (-1) where pages are left out.
  static QList<int> visiblePages(int pageCount, int currentPage, int places);

  static constexpr int buttonWidth = 32;
  static constexpr int buttonHeight = 36;
  static constexpr int buttonGap = 6;

 private:
  void rebuild();

  NumberPaginatorController* _controller;
  QHBoxLayout* _row;
  QList<PaginatorButton*> _buttons;
  int _pageCount = 1;
  int _currentPage = 0;
  int _width = 0;
};
