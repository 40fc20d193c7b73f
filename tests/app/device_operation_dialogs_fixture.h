#pragma once

// The device operation dialogs in tests: the real device states over a real database, the
// manager channel's fake runner and the loopback fake service (DeviceStates), the dialogs opened
// by tag in an offscreen window, the toasts as shown, and a logged-in account.
#include <QLineEdit>
#include <QTest>
#include <any>
#include <optional>

#include "commons/detached_task.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/varno_text_field.h"
#include "device_state_fixture.h"
#include "provider/device_dialog_builders.h"
#include "provider/user_data.h"
#include "screen/device/operation/device_operation_dialogs.h"
#include "session_fakes.h"
#include "type_text.h"

namespace device_operation_test {

using namespace device_state_test;

// The result a dialog closed with, once it closed.
struct Outcome {
  bool closed = false;
  QVariant result;
};

inline QCoro::Task<void> recordOutcome(QCoro::Task<QVariant> shown,
                                       std::shared_ptr<Outcome> outcome) {
  const QVariant result = co_await std::move(shown);
  outcome->result = result;
  outcome->closed = true;
}

class OperationDialogsTest : public DeviceStates {
 protected:
  void SetUp() override {
    DeviceStates::SetUp();
    // The overlays show (and their toasts are seen) over a visible window.
    overlayHost.resize(1000, 700);
    overlayHost.show();
    folder.openWith({});
    providers.container.overrideWith<UserSessionServices>(
        [this](ProviderContainer&) { return std::make_unique<fakes::SessionServicesLog>(calls); });
    registerDeviceOperationDialogs(providers.container);
  }

  void TearDown() override {
    // The overlays go while the clock that times them (the toasts' recorder) still exists.
    qDeleteAll(overlayHost.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    settle();
    DeviceStates::TearDown();
    folder.close();
  }

  void login(const QString& mobile) {
    providers.container.read<UserDataNotifier>().login(
        {.token = QStringLiteral("token"), .data = UserInfoData{.mobile = mobile}});
  }

  // Opens the dialog of `tag` as the device screens do and returns its content as T.
  template <class T>
  T* open(const QString& tag, std::any args = {}) {
    outcome = std::make_shared<Outcome>();
    auto shown = providers.container.read<DeviceDialogBuilders>().show(tag, std::move(args));
    startDetached(recordOutcome(std::move(shown), outcome));
    settle();
    const QList<QWidget*> contents = OverlayHost::instance().dialogContents();
    return contents.isEmpty() ? nullptr : qobject_cast<T*>(contents.last());
  }
  // Lays out what was shown and deletes what was let go, as the event loop would.
  static void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  static bool isOpen(const QString& tag) {
    return OverlayHost::instance().dialogTags().contains(tag);
  }

  template <class T = QWidget>
  static T* child(QWidget* parent, const QString& name) {
    T* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  static VarnoTextButton* button(QWidget* parent, const QString& name) {
    return child<VarnoTextButton>(parent, name);
  }
  // Types into a field as the user does, after emptying it.
  static void type(QWidget* parent, const QString& field, const QString& text) {
    auto* input = child<VarnoTextField>(parent, field);
    QCoreApplication::processEvents();  // the field's first frame
    input->input()->selectAll();
    QTest::keyClick(input->input(), Qt::Key_Backspace);
    test_support::typeText(input->input(), text);
  }
  static void tap(QWidget* widget) {
    settle();
    QTest::mouseClick(widget, Qt::LeftButton);
    settle();
  }

  // The server's requests to `path` so far, as "METHOD target body".
  QStringList requestsTo(const std::string& path) {
    QStringList found;
    for (const auto& request : service.requests()) {
      if (request.path != path) continue;
      found << QString::fromStdString(request.method + " " + request.target +
                                      (request.body.empty() ? "" : " " + request.body));
    }
    return found;
  }

  bridge_test::ShownMessages messages;
  std::shared_ptr<Outcome> outcome;
  QStringList calls;
};

}  // namespace device_operation_test
