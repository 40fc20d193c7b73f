/*
 * Labels get a fixed plain-text format; tooltips have no such setting, so markup-like text is
 * escaped instead and other text passes through untouched.
 */
#include "commons/widgets/plain_text.h"

#include <QLabel>
#include <QTextDocument>

namespace plain_text {

QLabel* label(const QString& text, QWidget* parent) {
  auto* shown = new QLabel(parent);
  shown->setTextFormat(Qt::PlainText);
  shown->setText(text);
  return shown;
}

QString toolTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

}  // namespace plain_text
