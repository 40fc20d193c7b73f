/*
 * Gives screens a watchable view of the settings and ties the global container reference to the
 * notifier's lifetime. The state is empty, so publishing a new one serves purely as the signal to
 * read again.
 */
#include "provider/global_data.h"

#include "commons/global.h"
#include "provider/global_ref_readers.h"

double GlobalDataState::zoomValue() const {
  const SettingValue value = Global::getPersistentData(QStringLiteral("zoomValue"));
  const double* factor = value.get<double>();
  return factor ? *factor : 1.0;
}

QStringList GlobalDataState::userList() const {
  QStringList accounts;
  const SettingValue logins = Global::getPersistentData(QStringLiteral("loginList"));
  if (const SharedTextMap* map = logins.get<SharedTextMap>()) {
    // Prepending reverses the map's order: entries a, b, c come out as c, b, a.
    for (const auto& entry : (*map)->entries()) accounts.prepend(entry.first);
  }
  return accounts;
}

GlobalDataNotifier::GlobalDataNotifier(ProviderContainer& container)
    : StateNotifier(GlobalDataState{}), _container(container) {
  Global::ref = &container;
  // What code outside the screens reads through the reference.
  installGlobalRefReaders();
}

// The comparison spares a reference that a later notifier has pointed at its own container.
GlobalDataNotifier::~GlobalDataNotifier() {
  // The container is going: code outside the screens must not reach it any more.
  if (Global::ref == &_container) Global::ref = nullptr;
}

void GlobalDataNotifier::setPersistentData(const std::optional<QString>& key,
                                           const SettingValue& value) {
  if (Global::setPersistentData(key, value)) setState(GlobalDataState{});
}
