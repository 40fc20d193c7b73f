#pragma once

#include <QString>
#include <functional>

class QWidget;

// The overlay operations that code outside any screen needs of the dialog service (the
// control kit's `VarnoDialog`): modal dialogs under a text tag and the loading overlay. The
// application shell installs the implementation once the window exists.
class DialogService {
 public:
  using Builder = std::function<QWidget*()>;

  virtual ~DialogService() = default;

  // Shows the dialog that `builder` makes, centred over the mask, registered under `tag`;
  // does not wait for it to close.
  virtual void show(Builder builder, const QString& tag, bool clickMaskDismiss = false) = 0;
  // Shows the loading overlay with the text (replacing the text of one already shown).
  virtual void showLoading(const QString& text) = 0;
  // Closes the loading overlay, if one is shown.
  virtual void closeLoading() = 0;

  // The installed service, or the control kit's overlays when none is installed (tests
  // install a recording double).
  static DialogService& instance();
  // Installs the service (not owned); null uninstalls it.
  static void install(DialogService* service);
};

// Shows the loading overlay for as long as it lives: the overlay closes when the step ends,
// whichever way, also when a coroutine ends early.
class LoadingScope {
 public:
  explicit LoadingScope(const QString& text) { DialogService::instance().showLoading(text); }
  ~LoadingScope() { DialogService::instance().closeLoading(); }
  LoadingScope(const LoadingScope&) = delete;
  LoadingScope& operator=(const LoadingScope&) = delete;
};
