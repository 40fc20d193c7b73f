#pragma once

// A settings box in a temporary application folder, opened the way start-up opens it, with a
// protection key of its own.
#include <sys/stat.h>
#include <QCoro/QCoroTask>

#include <QFile>

#include "commons/global.h"
#include "offscreen_app.h"
#include "provider/provider_container.h"
#include "settings/persistent_data.h"
#include "settings/persistent_data_adapter.h"
#include "store.h"
#include "temp_app_dir.h"
#include "temp_key_folder.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace fixtures {

namespace detail {
inline QCoro::Task<void> catching(QCoro::Task<void> task, std::exception_ptr& error) {
  try {
    co_await std::move(task);
  } catch (...) {
    error = std::current_exception();
  }
}
}  // namespace detail

// Runs the task to its end on a nested event loop and rethrows its failure (QCoro::waitFor
// alone would wait for ever on a task that throws).
inline void wait(QCoro::Task<void> task) {
  std::exception_ptr error;
  QCoro::waitFor(detail::catching(std::move(task), error));
  if (error) std::rethrow_exception(error);
}

class SettingsFolder {
 public:
  SettingsFolder() { test_support::offscreenApplication(); }
  ~SettingsFolder() { close(); }

  // Opens the box as start-up does.
  void start() { wait(Global::initializeSettings()); }
  // Stores a record with the given fields and opens the box on it, without start-up's rules.
  void openWith(PersistentData::Fields fields) {
    seed(std::move(fields));
    kvstore::Store store(app.path().toStdString());
    store.registerAdapter(std::make_shared<PersistentDataAdapter>());
    Global::persistentDataBox = store.openBox<PersistentData>("cache");
  }
  void close() {
    if (Global::persistentDataBox) Global::persistentDataBox->flush();
    Global::persistentDataBox.reset();
  }

  std::shared_ptr<PersistentData> record() const {
    return Global::persistentDataBox->get("persistentData");
  }
  // The record as the box file holds it now (after every queued save).
  std::shared_ptr<PersistentData> onDisk() const {
    if (Global::persistentDataBox) Global::persistentDataBox->flush();
    kvstore::Store store(app.path().toStdString());
    store.registerAdapter(std::make_shared<PersistentDataAdapter>());
    return store.openBox<PersistentData>("cache")->get("persistentData");
  }
  QByteArray fileBytes() const {
    if (Global::persistentDataBox) Global::persistentDataBox->flush();
    QFile file(app.file("cache.box"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The box file's inode once queued saves are done: every save replaces the file, so an
  // unchanged inode means nothing was saved.
  ino_t inode() const {
    fileBytes();
    struct stat info {};
    return ::stat(QFile::encodeName(app.file("cache.box")).constData(), &info) == 0 ? info.st_ino
                                                                                    : 0;
  }
  // Stores a record with the given fields, as a start-up would find it.
  void seed(PersistentData::Fields fields) const {
    kvstore::Store store(app.path().toStdString());
    store.registerAdapter(std::make_shared<PersistentDataAdapter>());
    auto box = store.openBox<PersistentData>("cache");
    box->put("persistentData", std::make_shared<PersistentData>(std::move(fields)));
    box->flush();
  }

  test_support::TempAppDir app;
  test_support::TempKeyFolder keys;
};

}  // namespace fixtures
