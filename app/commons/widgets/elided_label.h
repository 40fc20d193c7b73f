#pragma once

#include <QString>
#include <QWidget>

#include "commons/widgets/varno_style.h"

// One line of text in a style, cut with an ellipsis when it does not fit the widget's width.
class ElidedLabel : public QWidget {
  Q_OBJECT

 public:
  ElidedLabel(const QString& text, VarnoTextStyle style,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
              QWidget* parent = nullptr);

  QString text() const { return _text; }
  void setText(const QString& text);
  void setStyle(VarnoTextStyle style);
  const VarnoTextStyle& style() const { return _style; }
  // The text as drawn at the current width.
  QString shownText() const;
  // Strikes the text through.
  void setStrikeOut(bool strikeOut);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont font() const;

  QString _text;
  VarnoTextStyle _style;
  Qt::Alignment _alignment;
  bool _strikeOut = false;
};
