/*
 * Turns a server's file name into one usable inside a single folder, and its timestamp into
 * display text, without keeping state.
 */
#include <algorithm>

#include "screen/device/clipboard/clipboard_file_name.h"

#include <QDateTime>

#include "commons/methods.h"

namespace clipboard_file {

QString localName(const QString& serverName) {
  // lastIndexOf gives -1 for a missing separator, so a plain name is kept from index 0. With
  // "a/b\c.txt" the later cut is 3, leaving "c.txt".
  const qsizetype cut =
      std::max(serverName.lastIndexOf(QLatin1Char('/')), serverName.lastIndexOf(QLatin1Char('\\')));
  QString name = serverName.mid(cut + 1);
  for (QChar& character : name) {
    if (character.unicode() < 0x20 || character.unicode() == 0x7F ||
        QStringLiteral("<>:\"/\\|?*").contains(character)) {
      character = QLatin1Char('_');
    }
  }
  if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) {
    return fallbackName;
  }
  return name;
}

QString createTimeText(const QString& value) {
  const QDateTime zoned = QDateTime::fromString(value.trimmed(), Qt::ISODateWithMs);
  if (zoned.isValid() && zoned.timeSpec() != Qt::LocalTime) {
    return zoned.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  }
  return methods::formatDateTime(value).value_or(value);
}

}  // namespace clipboard_file
