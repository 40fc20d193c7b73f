#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "commons/setting_value.h"
#include "provider/state_notifier.h"

class ProviderContainer;

// The settings as screens watch them. It holds nothing of its own: a new state means the
// settings changed, and the getters read the record each time.
struct GlobalDataState {
  // The factor of the stored zoom level.
  double zoomValue() const;
  // The accounts of the remembered logins, newest first.
  QStringList userList() const;
};

// Changes settings on behalf of screens that redraw when settings change. Creating it makes
// its container the one that code outside the screens reads (`Global::ref`).
class GlobalDataNotifier : public StateNotifier<GlobalDataState> {
 public:
  explicit GlobalDataNotifier(ProviderContainer& container);
  ~GlobalDataNotifier() override;

  // Global::setPersistentData(key, value); publishes a new state when that changed the
  // record.
  void setPersistentData(const std::optional<QString>& key, const SettingValue& value);

 private:
  ProviderContainer& _container;
};
