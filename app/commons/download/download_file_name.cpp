/*
 * Takes a file name out of a download address and tells which names belong to the program itself.
 * The two checks are independent: a name the first one returns can still be one the second
 * reports.
 */
#include "commons/download/download_file_name.h"

#include <QRegularExpression>
#include <QSet>

std::optional<QString> downloadFileName(const QString& url) {
  QString path = url;
  // Cut before the last slash is sought, since a query may hold one: "a/b.apk?p=x/y" gives
  // "b.apk", not "y".
  const qsizetype end = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
  if (end >= 0) path.truncate(end);
  // Without a slash lastIndexOf gives -1, so mid starts at 0 and keeps the whole text.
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

bool isProgramFileName(const QString& name) {
  static const QSet<QString> programFiles = {
      // the updater, the runner, the APK tool and the loopback stand-ins shipped beside them
      QStringLiteral("solvard"),
      QStringLiteral("lumo_mobile"),
      QStringLiteral("aapt2"),
      QStringLiteral("podsim"),
      QStringLiteral("demo_service"),
      // what the program reads, and the files written beside them while they are saved
      QStringLiteral("launcher.ini"),
      QStringLiteral("config.ini"),
      QStringLiteral("obs.ini"),
      QStringLiteral("cache.box"),
      QStringLiteral("cache.box.tmp"),
      QStringLiteral("cache.dll"),
      QStringLiteral("cache.dll-journal"),
      QStringLiteral("cache.dll-wal"),
      QStringLiteral("cache.dll-shm"),
  };
  static const QRegularExpression library(QStringLiteral("\\.so(\\.[0-9]+)*$"),
                                          QRegularExpression::CaseInsensitiveOption);
  // Names are looked up in lower case, so an entry of the set with a capital would never match.
  const QString folded = name.toLower();
  return programFiles.contains(folded) || library.match(folded).hasMatch();
}
