/*
 * Looks up the builder registered for a tag and has VarnoDialog show the widget it makes.
 */
#include "provider/device_dialog_builders.h"

#include "commons/utils/varno_dialog.h"

QCoro::Task<QVariant> DeviceDialogBuilders::show(QString tag, std::any args,
                                                 bool clickMaskDismiss) {
  const auto found = _builders.constFind(tag);
  if (found == _builders.constEnd()) co_return QVariant{};
  // The closure owns the builder and the arguments, so neither depends on the registry entry
  // afterwards.
  VarnoDialog::Builder builder = [build = *found, args = std::move(args)] { return build(args); };
  auto shown = VarnoDialog::show(std::move(builder), tag, clickMaskDismiss);
  co_return co_await std::move(shown);
}
