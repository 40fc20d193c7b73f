/*
 * Draws a row of page buttons and turns taps into page changes. configure stores the page count,
 * the current page and the width, and rebuild replaces the buttons from them, asking visiblePages
 * which pages fit. A tap sets the page on the controller, whose signal the paginator passes on to
 * onPageChange. The signal does not move the highlight: the row shows the page last given to
 * configure until configure is called again.
 */
#include "commons/widgets/number_paginator.h"

#include <QHBoxLayout>
#include <QPainter>

#include "commons/utils/assets.h"
#include "commons/widgets/varno_style.h"

namespace {
constexpr qreal kRadius = 3;
constexpr qreal kBorderWidth = 0.6;
constexpr QRgb kBorder = 0xFFD8D8D8;
constexpr QRgb kDisabled = 0xFFBBBBBB;
constexpr int kChevronSize = 18;
}  // namespace

void NumberPaginatorController::setCurrentPage(int page) {
  // Stored before the signal goes out, so that a slot reading currentPage() already sees the new
  // page. The page is not checked against a page count, which the controller does not hold.
  _currentPage = page;
  emit currentPageChanged(page);
}

PaginatorButton::PaginatorButton(Kind kind, int page, bool current, bool enabled, QWidget* parent)
    : TappableWidget(parent), _kind(kind), _page(page), _current(current) {
  setFixedSize(NumberPaginator::buttonWidth, NumberPaginator::buttonHeight);
  // Set before the cursor, which is chosen from isEnabled(). An ellipsis stays disabled whatever
  // `enabled` says.
  setEnabled(enabled && kind != Kind::ellipsis);
  setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setAttribute(Qt::WA_TranslucentBackground);
}

QString PaginatorButton::label() const {
  switch (_kind) {
    case Kind::number:
      return QString::number(_page + 1);
    case Kind::ellipsis:
      return QStringLiteral("…");
    case Kind::previous:
    case Kind::next:
      break;
  }
  return {};
}

void PaginatorButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A stroke lies half on each side of its outline: pulling the box in by half the border (0.3)
  // keeps all of it inside the widget.
  const QRectF box = QRectF(rect()).adjusted(kBorderWidth / 2, kBorderWidth / 2, -kBorderWidth / 2,
                                             -kBorderWidth / 2);
  const QColor fill = _current ? QColor::fromRgba(VarnoColors::accent) : QColor(Qt::white);
  painter.setPen(QPen(_current ? fill : QColor::fromRgba(kBorder), kBorderWidth));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, kRadius, kRadius);
  // An ellipsis is disabled too but keeps the dark ink; the grey marks a chevron with nowhere to
  // go.
  const QColor ink = _current ? QColor(Qt::white)
                     : isEnabled() || _kind == Kind::ellipsis
                         ? QColor::fromRgba(VarnoColors::textDark)
                         : QColor::fromRgba(kDisabled);
  if (_kind == Kind::previous || _kind == Kind::next) {
    const QString asset = _kind == Kind::previous
                              ? QStringLiteral("assets/svg/kit_chevron_left.svg")
                              : QStringLiteral("assets/svg/kit_chevron_right.svg");
    painter.drawImage(
        QPointF((width() - kChevronSize) / 2.0, (height() - kChevronSize) / 2.0),
        assets::render(asset, QSize(kChevronSize, kChevronSize), devicePixelRatioF(), ink));
    return;
  }
  painter.setFont(varnoFont(14));
  painter.setPen(ink);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, label());
}

NumberPaginator::NumberPaginator(NumberPaginatorController* controller, QWidget* parent)
    : QWidget(parent), _controller(controller), _row(new QHBoxLayout(this)) {
  _row->setContentsMargins(0, 0, 0, 0);
  _row->setSpacing(buttonGap);
  setFixedHeight(buttonHeight);
  // onPageChange is read at each announcement, so it may be set after construction, replaced or
  // left empty.
  connect(controller, &NumberPaginatorController::currentPageChanged, this, [this](int page) {
    if (onPageChange) onPageChange(page);
  });
}

QList<int> NumberPaginator::visiblePages(int pageCount, int currentPage, int places) {
  QList<int> pages;
  if (pageCount <= 0 || places <= 0) return pages;
  currentPage = std::clamp(currentPage, 0, pageCount - 1);
  if (pageCount <= places) {
    for (int page = 0; page < pageCount; ++page) pages.append(page);
    return pages;
  }
  // With 4 places and 10 pages, page 5 gives 3 to 6; at page 9 the start is held at 10 - 4 = 6, so
  // that the window stays full.
  if (places < 5) {
    // No room for both ends and an ellipsis: a window around the current page.
    const int first = std::clamp(currentPage - places / 2, 0, pageCount - places);
    for (int page = first; page < first + places; ++page) pages.append(page);
    return pages;
  }
  const int last = pageCount - 1;
  const int inner = places - 2;  // between the first and the last page
  // Near the start one ellipsis is enough. With 10 pages and 7 places `inner` is 5, so pages 0 to
  // 3 all give 0 1 2 3 4 -1 9.
  if (currentPage < inner - 1) {
    for (int page = 0; page < places - 2; ++page) pages.append(page);
    pages << -1 << last;
  } else if (currentPage > last - (inner - 1)) {
    // The mirror case: with the same numbers, pages 6 to 9 give 0 -1 5 6 7 8 9.
    pages << 0 << -1;
    for (int page = pageCount - (places - 2); page < pageCount; ++page) pages.append(page);
  } else {
    const int around = places - 4;  // between the two ellipses
    // Page 4 of those 10 has 3 places around it and starts at 3: 0 -1 3 4 5 -1 9. When `around` is
    // even, the extra neighbour comes after the current page.
    const int first = currentPage - (around - 1) / 2;
    pages << 0 << -1;
    for (int page = first; page < first + around; ++page) pages.append(page);
    pages << -1 << last;
  }
  return pages;
}

void NumberPaginator::configure(int pageCount, int currentPage, int width) {
  // At least one page, so that the clamp below has a valid range: a count of 0 shows page 0 alone.
  _pageCount = std::max(1, pageCount);
  _currentPage = std::clamp(currentPage, 0, _pageCount - 1);
  _width = width;
  setFixedWidth(width);
  rebuild();
}

void NumberPaginator::rebuild() {
  for (PaginatorButton* button : _buttons) {
    _row->removeWidget(button);
    button->hide();
    button->deleteLater();  // a rebuild may come from a tap on one of them
  }
  _buttons.clear();
  // The last button has no gap after it, hence the gap added to the width; the 2 are the chevrons.
  // A width of 336 gives 342 / 38 - 2 = 7 places, and a box too narrow for more gives 0.
  const int places = std::max(0, (_width + buttonGap) / (buttonWidth + buttonGap) - 2);
  const auto add = [this](PaginatorButton* button) {
    _buttons.append(button);
    _row->addWidget(button);
    if (button->isEnabled()) {
      connect(button, &TappableWidget::tapped, this, [this, button] {
        int page = button->page();
        // The step cannot leave the range: at the first or last page the chevron is disabled and
        // gets no connection.
        if (button->kind() == PaginatorButton::Kind::previous) page = _currentPage - 1;
        if (button->kind() == PaginatorButton::Kind::next) page = _currentPage + 1;
        _controller->setCurrentPage(page);
      });
    }
  };
  add(new PaginatorButton(PaginatorButton::Kind::previous, -1, false, _currentPage > 0, this));
  for (int page : visiblePages(_pageCount, _currentPage, places)) {
    add(page < 0 ? new PaginatorButton(PaginatorButton::Kind::ellipsis, -1, false, false, this)
                 : new PaginatorButton(PaginatorButton::Kind::number, page, page == _currentPage,
                                       true, this));
  }
  add(new PaginatorButton(PaginatorButton::Kind::next, -1, false, _currentPage < _pageCount - 1,
                          this));
  _row->addStretch(1);
}
