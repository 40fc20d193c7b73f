#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

#include "commons/widgets/varno_dialog_builder.h"

class QWidget;

// The dialogs, toasts, notices and loading overlays of the application, callable from any
// screen or notifier: a thin layer that builds each overlay's content and hands it to the
// window's overlay host (OverlayHost, installed by the application shell). Without an
// installed host nothing is shown and every future completes at once, empty.
class VarnoDialog {
 public:
  VarnoDialog() = delete;

  using Builder = std::function<QWidget*()>;

  // Shows the built view centred over the mask under `tag`. Completes when the dialog closes,
  // with the result given to dismiss (empty when closed without one, as by a tap on the mask,
  // which closes it only with `clickMaskDismiss`).
  static QCoro::Task<QVariant> show(Builder builder, QString tag, bool clickMaskDismiss = false);
  // Closes one overlay: the loading overlay when it is shown and no tag is given (or no dialog
  // and no notice is open), else the notice when no tag is given, else the dialog with `tag`
  // (without a tag the most recent one). Completes when it has closed.
  static QCoro::Task<> dismiss(QString tag = {}, QVariant result = {});
  // Queues a toast with the success icon (true), the failure icon (false) or none (absent).
  static QCoro::Task<> showToast(QString message, std::optional<bool> success = std::nullopt);
  // Shows the notice at the top centre, replacing one already shown.
  static QCoro::Task<> showNotify(QString message, NotifyKind kind);
  // Shows the loading overlay with a spinner and the text; replaces the text when shown.
  static QCoro::Task<> showLoading(QString text);
  // Closes the loading overlay, whatever dialogs or notices are open.
  static QCoro::Task<> closeLoading();
  // Opens one more untagged dialog with a progress ring at `value` (0 … 1); a tap on the mask
  // closes it.
  static QCoro::Task<QVariant> showProgress(double value);
};
