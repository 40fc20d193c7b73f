#include "control/picture_area.h"

#include <QInputMethodEvent>
#include <QPainter>

#include "control/frame_store.h"

namespace {

constexpr int kCaretInset = 8;

}  // namespace

PictureArea::PictureArea(const FrameStore& frame, QWidget* parent)
    : QWidget(parent), _frame(frame) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
}

void PictureArea::SetRotated(bool rotated) {
  if (_rotated == rotated) return;
  _rotated = rotated;
  update();
}

void PictureArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().button());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const int width = this->width();
  const int height = this->height();
  _frame.Use([&](const QImage& frame) {
    if (_rotated && frame.width() <= frame.height()) {
      // Local (u, v) lands on (v, height - u): the frame's top row becomes the left column.
      painter.translate(0, height);
      painter.rotate(-90);
      painter.drawImage(QRect(0, 0, height, width), frame);
    } else {
      painter.drawImage(QRect(0, 0, width, height), frame);
    }
  });
}

void PictureArea::inputMethodEvent(QInputMethodEvent* event) { event->accept(); }

QVariant PictureArea::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      // A caret at the picture's top-left corner: the candidate window opens just below it,
      // over the phone's screen.
      return QRect(kCaretInset, kCaretInset, 1, fontMetrics().height());
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
      // The phone's text field is not known here.
      return QString();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
      return 0;
    default:
      return QWidget::inputMethodQuery(query);
  }
}
