/*
 * Gathers the tokens the application passed to the runner and searches a folder's files for
 * secrets stored as plain bytes. The set from tokensSentToRunner, which a caller may extend with
 * passwords, and the pattern from sessionToken both go into filesHolding.
 */
#include "secret_scan.h"

#include <QDirIterator>
#include <QFile>
#include <functional>

#include "e2e_world.h"

namespace e2e::secret_scan {

QSet<QString> tokensSentToRunner(const World& world) {
  QSet<QString> tokens;
  // A std::function, because the lambda calls itself to reach maps and lists nested at any depth.
  std::function<void(const engine::EncodableValue&)> walk = [&](const engine::EncodableValue& v) {
    if (const auto* map = std::get_if<engine::EncodableMap>(&v)) {
      for (const auto& [key, value] : *map) {
        const auto* name = std::get_if<std::string>(&key);
        const auto* text = std::get_if<std::string>(&value);
        // size() counts UTF-8 bytes. Text under 8 bytes is passed over, as is text under a key
        // without "token" in its name.
        if (name && text && QString::fromStdString(*name).contains("token", Qt::CaseInsensitive) &&
            text->size() >= 8) {
          tokens.insert(QString::fromStdString(*text));
        }
        walk(value);
      }
    } else if (const auto* list = std::get_if<engine::EncodableList>(&v)) {
      for (const auto& item : *list) walk(item);
    }
  };
  for (const ManagerMessage& message : world.managerMessages()) {
    if (message.fromApp) walk(message.arguments);
  }
  return tokens;
}

// Unanchored, so it matches inside longer text; 15 hex digits after the dash are too few.
QRegularExpression sessionToken() { return QRegularExpression("demo-[0-9a-f]{16,}"); }

QStringList filesHolding(const QString& folder, const QSet<QString>& secrets,
                         const QRegularExpression& pattern) {
  QStringList holding;
  QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    // Every byte is valid Latin-1, so files that are not text can be searched too.
    const QString latin = QString::fromLatin1(bytes);
    for (const QString& secret : secrets) {
      // An empty secret would match every file, so the set must hold none.
      if (bytes.contains(secret.toUtf8())) holding << path + " holds " + secret.left(3) + "...";
    }
    if (pattern.match(latin).hasMatch()) holding << path + " holds a session token";
  }
  return holding;
}

}  // namespace e2e::secret_scan
