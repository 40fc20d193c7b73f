#pragma once

#include <QString>
#include <QVariant>
#include <optional>

#include "commons/utils/varno_dialog.h"

// The dialog service's overlays started without waiting for them to close: what a screen does
// when it shows a loading overlay, a toast or a dialog and goes on with its work.
namespace overlay_actions {

void showLoading(const QString& text);
void closeLoading();
// A toast with the success mark (true), the failure mark (false) or none.
void toast(const QString& message, std::optional<bool> success = std::nullopt);
void dismiss(const QString& tag, const QVariant& result = {});
void show(VarnoDialog::Builder builder, const QString& tag, bool clickMaskDismiss = false);

// The failure text of a confirming step: `base`, then `separator` and the server's message
// when there is one that is not empty (with `trimmed`, not empty once trimmed; it is then
// shown trimmed).
QString failureText(const QString& base, const std::optional<QString>& message,
                    const QString& separator, bool trimmed);

// Runs a step and reports how it failed: an AppException's message as a failure toast, any
// other error as "内部错误: " and its text; a step whose session ended meanwhile ends silently.
// Never throws.
QCoro::Task<void> reportingFailures(QCoro::Task<void> step);

// "：", the full-width separator of the failure toasts.
inline const QString fullWidthColon = QStringLiteral("：");

}  // namespace overlay_actions
