#pragma once

// A shown window that hosts the dialog service's overlays while it lives, as the main window does,
// so that a toast a case provokes is really shown and can be read.

#include <QString>
#include <QWidget>
#include <memory>

#include "commons/utils/overlay/overlay_host.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "offscreen_app.h"

namespace fault_test {

class ToastWindow {
 public:
  ToastWindow() {
    test_support::offscreenApplication();
    _window = std::make_unique<QWidget>();
    _window->resize(800, 600);
    _window->show();
    OverlayHost::instance().install(_window.get());
  }
  ~ToastWindow() { OverlayHost::instance().install(nullptr); }
  ToastWindow(const ToastWindow&) = delete;
  ToastWindow& operator=(const ToastWindow&) = delete;

  QWidget* widget() const { return _window.get(); }

  // The text of the toast shown now; empty when none is.
  QString shownToast() const {
    auto* shown = qobject_cast<VarnoToastWidget*>(OverlayHost::instance().toastContent());
    return shown ? shown->message() : QString();
  }

 private:
  std::unique_ptr<QWidget> _window;
};

}  // namespace fault_test
