#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// One line of text that shrinks from 14 down to 12 pixels to fit its width and is then cut with
// an ellipsis; the whole text is its hover tooltip.
class FittedNameLabel : public QWidget {
  Q_OBJECT

 public:
  explicit FittedNameLabel(const QString& text, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return _text; }
  // The text as drawn at the present width (with its ellipsis when cut).
  QString shownText() const;
  void setColor(QColor color);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
  QColor _color = QColor::fromRgba(0xFF202020);
};
