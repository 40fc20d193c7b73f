// Start-up of the settings: the box "cache" and the remember-me rule.
#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>

#include "commons/executable_folder.h"
#include "commons/global.h"
#include "commons/log/brix_logs.h"
#include "settings/persistent_data.h"
#include "settings/persistent_data_adapter.h"
#include "store.h"

namespace {

const QString kBoxName = QStringLiteral("cache");
const std::string kGlobalSettingsStartRecordKey = "persistentData";

// The box of settings records. A file whose content is damaged must not stop the client for
// good: it is moved aside as "<file>.corrupt-<yyyyMMddHHmmss>", logged once, and the box starts
// empty. When it cannot be moved, the error ends the start-up. A file that cannot be read at
// the moment (no right to read it, an I/O error) may hold the user's settings whole: it stays
// where it is and as it is, the box starts with the defaults in memory, and nothing of this run
// is saved over it.
std::shared_ptr<kvstore::Box<PersistentData>> openBox(kvstore::Store& store) {
  try {
    return store.openBox<PersistentData>(kBoxName.toStdString());
  } catch (const kvstore::BoxCorruptError& error) {
    const QString path = QString::fromStdString(error.path().string());
    const QString aside = path + QStringLiteral(".corrupt-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    if (!QFile::rename(path, aside)) throw;
    BrixLogs::error(QStringLiteral("Settings box could not be read; moved aside as ") +
                        QFileInfo(aside).fileName(),
                    QString::fromUtf8(error.what()));
  } catch (const kvstore::BoxReadError& error) {
    BrixLogs::error(QStringLiteral("Settings box could not be read; kept as it is, and the "
                                   "settings of this run start from the defaults and are not "
                                   "saved"),
                    QString::fromUtf8(error.what()));
    return store.openBoxHeld<PersistentData>(kBoxName.toStdString());
  }
  return store.openBox<PersistentData>(kBoxName.toStdString());
}

// Puts the record and completes when the writer thread has saved it (or failed to).
QCoro::Task<void> putAndWait(kvstore::Box<PersistentData>& box,
                             std::shared_ptr<PersistentData> record) {
  auto promise = std::make_shared<QPromise<bool>>();
  QFuture<bool> saved = promise->future();
  promise->start();
  box.put(kGlobalSettingsStartRecordKey, std::move(record), [promise](bool written) {
    promise->addResult(written);
    promise->finish();
  });
  co_await saved;
}

}  // namespace

QCoro::Task<void> Global::initializeSettings() {
  kvstore::Store store(QFile::encodeName(executableFolder()).toStdString());
  store.registerAdapter(std::make_shared<PersistentDataAdapter>());
  persistentDataBox = openBox(store);
  // A first run stores a record with all defaults before anything reads a setting.
  if (persistentDataBox->isEmpty()) {
    // Named first: GCC 12 destroys temporaries of a co_await expression twice.
    auto storing = putAndWait(*persistentDataBox, std::make_shared<PersistentData>());
    co_await std::move(storing);
  }
  // Tokens stay only while remember-me is on.
  const SettingValue rememberMe = getPersistentData(QStringLiteral("rememberMe"));
  if (const bool* on = rememberMe.get<bool>(); !on || !*on) {
    setPersistentData(QStringLiteral("loginList"));
  }
}
