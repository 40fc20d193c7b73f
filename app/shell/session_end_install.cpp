/*
 * Supplies the HTTP layer's session-end handling with three actions: the forced logout and two
 * notices shown through the dialog service. This keeps the dialog classes out of that layer, which
 * sees just the callbacks.
 */
#include "shell/session_end_install.h"

#include "commons/global.h"
#include "commons/network/http/session_end.h"
#include "commons/network/http/session_end_actions.h"
#include "commons/utils/dialog_service.h"
#include "screen/dialog/confirmation/ban_confirmation_dialog.h"
#include "screen/dialog/confirmation/offline_confirmation_dialog.h"

void installSessionEndActions() {
  SessionEndActions::install({
      .forceLogout = [] { return Global::forceLogout(); },
      .showBanNotice =
          [](const SessionEnd& end) {
            // The builder holds its own copy of `end`, because the reference is tied to the
            // callback's call while the service keeps the builder as a separate callable.
            DialogService::instance().show(
                [end] { return new BanConfirmationDialog(end.remark, end.time); },
                QString::fromLatin1(BanConfirmationDialog::tag));
          },
      .showOfflineNotice =
          [](const SessionEnd& end) {
            DialogService::instance().show(
                [end] {
                  return new OfflineConfirmationDialog(end.outType, end.clientName, end.deviceName);
                },
                QString::fromLatin1(OfflineConfirmationDialog::tag));
          },
  });
}
