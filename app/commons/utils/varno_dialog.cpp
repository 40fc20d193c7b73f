/*
 * Turns each request for a dialog, toast, notice or loading overlay into a widget or a widget
 * factory, hands it to the shared OverlayHost and suspends the coroutine on the completion that
 * the host returns. No state is kept here; the host decides when an overlay has closed, and that
 * resumes the waiting caller.
 */
#include "commons/utils/varno_dialog.h"

#include <QWidget>

#include "commons/utils/overlay/overlay_host.h"
#include "commons/widgets/varno_progress_ring.h"

QCoro::Task<QVariant> VarnoDialog::show(Builder builder, QString tag, bool clickMaskDismiss) {
  OverlayHost& overlays = OverlayHost::instance();
  if (overlays.host() == nullptr) co_return QVariant();
  QWidget* content = builder ? builder() : nullptr;
  // A missing builder, or one that returns null, still opens a dialog, around an empty widget.
  if (content == nullptr) content = new QWidget();
  const Completion<QVariant> closed = overlays.showDialog(content, tag, clickMaskDismiss);
  co_return co_await closed;
}

QCoro::Task<> VarnoDialog::dismiss(QString tag, QVariant result) {
  const Completion<> closed = OverlayHost::instance().dismiss(tag, result);
  co_await closed;
}

QCoro::Task<> VarnoDialog::showToast(QString message, std::optional<bool> success) {
  // The host gets a factory instead of a finished widget, so message and success are copied into
  // it and do not depend on this call's parameters.
  const Completion<> closed = OverlayHost::instance().showToast([message, success] {
    return new VarnoToastWidget(message, VarnoToastWidget::iconFor(success));
  });
  co_await closed;
}

QCoro::Task<> VarnoDialog::showNotify(QString message, NotifyKind kind) {
  OverlayHost& overlays = OverlayHost::instance();
  // Tested before the widget is constructed, since without a host nothing would take over the
  // parentless notice.
  if (overlays.host() == nullptr) co_return;
  const Completion<> closed = overlays.showNotice(new VarnoNotifyWidget(message, kind));
  co_await closed;
}

QCoro::Task<> VarnoDialog::showLoading(QString text) {
  OverlayHost& overlays = OverlayHost::instance();
  if (overlays.host() == nullptr) co_return;
  const Completion<> closed = overlays.showLoading(new VarnoLoadingWidget(text));
  co_await closed;
}

QCoro::Task<> VarnoDialog::closeLoading() {
  const Completion<> closed = OverlayHost::instance().closeLoading();
  co_await closed;
}

QCoro::Task<QVariant> VarnoDialog::showProgress(double value) {
  OverlayHost& overlays = OverlayHost::instance();
  if (overlays.host() == nullptr) co_return QVariant();
  const Completion<QVariant> closed =
      overlays.showDialog(new VarnoProgressRing(value), QString(), true);
  co_return co_await closed;
}
