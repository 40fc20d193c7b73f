// The forced logout that the HTTP client runs on a ban or an ended login.
#include "commons/global.h"
#include "commons/utils/dialog_service.h"
#include "provider/global_data.h"
#include "provider/login_dialog.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"

QCoro::Task<void> Global::forceLogout() {
  DialogService::instance().showLoading(QStringLiteral("正在清理数据..."));
  if (ref) {
    try {
      const std::optional<QString> account = ref->read<UserDataNotifier>().state().mobile();
      ref->read<GlobalDataNotifier>().setPersistentData(
          QStringLiteral("userToken"), SettingValue::map({{QStringLiteral("user"), account}}));
      co_await ref->read<UserDataNotifier>().switchUser();
    } catch (...) {
      // The overlay blocks the whole window; it must not outlive a failed clean-up.
      DialogService::instance().closeLoading();
      throw;
    }
  }
  DialogService::instance().closeLoading();
  login_dialog::show();
}
