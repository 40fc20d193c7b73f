/*
 * Turns text into a module matrix and the matrix into a path of unit squares. The view encodes
 * once, in its constructor, and builds the path anew at each paint from its current rectangle.
 */
#include "commons/utils/qr_code.h"

#include <qrencode.h>

#include <QPainter>
#include <memory>

namespace qr_code {

std::optional<Matrix> encode(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  // Version 0 lets the library pick the smallest symbol that fits; the deleter frees it on every
  // return.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(int(bytes.size()),
                        reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M),
      &QRcode_free);
  if (!code || code->width <= 0) return std::nullopt;
  Matrix matrix;
  matrix.size = code->width;
  matrix.dark.resize(std::size_t(code->width) * std::size_t(code->width));
  // The lowest bit of each byte holds the module's colour; the higher bits describe its role and
  // are masked off.
  for (std::size_t i = 0; i < matrix.dark.size(); ++i) matrix.dark[i] = (code->data[i] & 1) != 0;
  return matrix;
}

QPainterPath path(const Matrix& matrix, const QRectF& box, int quietModules) {
  QPainterPath shapes;
  if (matrix.size <= 0) return shapes;
  // The border counts on both sides: size 21 with 2 quiet modules makes 25, so a 250x300 box gives
  // a unit of 10 and an origin of (20, 45).
  const qreal modules = matrix.size + 2 * quietModules;
  const qreal unit = std::min(box.width(), box.height()) / modules;
  const QPointF origin(box.center().x() - unit * modules / 2 + unit * quietModules,
                       box.center().y() - unit * modules / 2 + unit * quietModules);
  for (int y = 0; y < matrix.size; ++y) {
    for (int x = 0; x < matrix.size; ++x) {
      if (matrix.at(x, y)) {
        shapes.addRect(QRectF(origin.x() + x * unit, origin.y() + y * unit, unit, unit));
      }
    }
  }
  shapes.setFillRule(Qt::WindingFill);
  return shapes;
}

}  // namespace qr_code

QrCodeView::QrCodeView(const QString& text, int size, QColor color, QWidget* parent)
    : QWidget(parent), _text(text), _color(color), _matrix(qr_code::encode(text)) {
  setFixedSize(size, size);
}

void QrCodeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  // Text that could not be encoded leaves a plain white square.
  if (!_matrix) return;
  // Without smoothing the module edges stay sharp for the scanner.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillPath(qr_code::path(*_matrix, QRectF(rect())), _color);
}
