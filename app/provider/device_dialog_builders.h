#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QVariant>
#include <any>
#include <functional>

class QWidget;

// The dialogs that the device screens open by tag while they are built with the device
// operations, the cloud disk and the purchase screens. Each of those modules registers a builder
// for its tags when the application starts; the device screens show a dialog through `show`.
// Arguments travel as std::any (the builder knows its type: a Device, a list of them, an
// envelope's data ...). Used on the UI thread only; the application's ProviderContainer holds
// the one instance.
class DeviceDialogBuilders {
 public:
  using Builder = std::function<QWidget*(const std::any& args)>;

  // Registers (or replaces) the builder of the dialog shown under `tag`.
  void add(const QString& tag, Builder builder) { _builders.insert(tag, std::move(builder)); }
  bool contains(const QString& tag) const { return _builders.contains(tag); }
  // Builds the dialog registered under `tag` without showing it; null when nobody registered
  // the tag. For dialogs that are shown some other way (an overlay of their own tag, a
  // channel's progress window).
  QWidget* build(const QString& tag, const std::any& args = {}) const {
    const auto found = _builders.constFind(tag);
    return found == _builders.constEnd() ? nullptr : (*found)(args);
  }

  // Shows the dialog under its tag through VarnoDialog::show and completes with its result;
  // a tag nobody registered shows nothing and completes at once, empty.
  QCoro::Task<QVariant> show(QString tag, std::any args = {}, bool clickMaskDismiss = false);

 private:
  QHash<QString, Builder> _builders;
};
