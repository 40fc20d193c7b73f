#include "commons/download/download_file_name.h"

#include <QRegularExpression>

std::optional<QString> downloadFileName(const QString& url) {
  QString path = url;
  const qsizetype end = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
  if (end >= 0) path.truncate(end);
  const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
    return std::nullopt;
  }
  for (const QChar c : name) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) {
      return std::nullopt;
    }
  }
  return name;
}
