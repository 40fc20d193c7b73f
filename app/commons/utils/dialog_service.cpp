#include "commons/utils/dialog_service.h"

#include "commons/detached_task.h"
#include "commons/utils/varno_dialog.h"

namespace {

// The service the application uses: the control kit's overlays. Nothing here waits for a
// dialog to close; the overlays' own tasks run to their end on their own.
class VarnoDialogService : public DialogService {
 public:
  void show(Builder builder, const QString& tag, bool clickMaskDismiss) override {
    startDetached(discard(VarnoDialog::show(std::move(builder), tag, clickMaskDismiss)));
  }
  void showLoading(const QString& text) override { startDetached(VarnoDialog::showLoading(text)); }
  void closeLoading() override { startDetached(VarnoDialog::closeLoading()); }

 private:
  static QCoro::Task<void> discard(QCoro::Task<QVariant> dialog) { co_await std::move(dialog); }
};

DialogService* installed = nullptr;

}  // namespace

DialogService& DialogService::instance() {
  static VarnoDialogService overlays;
  return installed ? *installed : overlays;
}

void DialogService::install(DialogService* service) { installed = service; }
