#pragma once

#include <QColor>
#include <QPainterPath>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

// QR codes of texts (payment addresses): the module matrix from libqrencode and its drawing
// as vector shapes.
namespace qr_code {

// The dark and light modules of one symbol, row by row.
struct Matrix {
  int size = 0;
  std::vector<bool> dark;

  bool at(int x, int y) const { return dark[std::size_t(y) * std::size_t(size) + std::size_t(x)]; }
};

// The symbol of the text's UTF-8 bytes at error-correction level M; none when the text is too
// long for a QR code.
std::optional<Matrix> encode(const QString& text);

// The dark modules as squares filling `box`, with a light border of `quietModules` modules
// around the symbol.
QPainterPath path(const Matrix& matrix, const QRectF& box, int quietModules = 2);

}  // namespace qr_code

// A QR code of a text drawn as vector shapes in `color` on white, filling the widget.
class QrCodeView : public QWidget {
  Q_OBJECT

 public:
  QrCodeView(const QString& text, int size, QColor color = Qt::black, QWidget* parent = nullptr);

  QString text() const { return _text; }
  QColor color() const { return _color; }
  bool isEncoded() const { return _matrix.has_value(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
  QColor _color;
  std::optional<qr_code::Matrix> _matrix;
};
