#pragma once

// The scheduled restart, group and clipboard dialogs over real parts: the device states on a
// real database with the loopback fake service, the window's overlays on a host widget (toasts
// and notices recorded), and a log of the dialogs other modules would build.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <any>

#include "commons/detached_task.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/varno_text_field.h"
#include "device_state_fixture.h"
#include "provider/device_dialog_builders.h"
#include "type_text.h"

namespace device_tools_test {

using device_state_test::EncodableValue;
using device_state_test::phone;
using fake_service::Reply;

class DeviceTools : public device_state_test::DeviceStates {
 protected:
  void SetUp() override {
    DeviceStates::SetUp();
    // The overlays' area is on screen, so the toasts and notices are seen as they show.
    overlayHost.resize(1000, 700);
    overlayHost.show();
    // The success dialog belongs to another module: recorded with its text.
    providers.container.read<DeviceDialogBuilders>().add(
        "successConfirmationDialog", [this](const std::any& args) -> QWidget* {
          built << "successConfirmationDialog " + std::any_cast<QString>(args);
          return new QWidget;
        });
  }

  void TearDown() override {
    // Fades and toasts run out on the recording clock before it goes.
    messages.drain();
    DeviceStates::TearDown();
  }

  // The requests received for `path`, in order.
  std::vector<fake_service::RecordedRequest> requestsTo(const std::string& path) const {
    std::vector<fake_service::RecordedRequest> found;
    for (const auto& request : service.requests()) {
      if (request.path == path) found.push_back(request);
    }
    return found;
  }

  // The group and device lists the sync reads, answered with `devices`.
  void serveDeviceLists(const std::vector<Device>& devices) {
    Json list = Json::array();
    for (const Device& device : devices) list.push_back(device.toJson());
    service.reply("GET", "/api/mobileGroup/list",
                  Reply::envelope(200, Json::array({{{"id", "1"},
                                                     {"name", "默认分组"},
                                                     {"supplierCode", "lumoyun"},
                                                     {"isDefault", 0}}})));
    service.reply("GET", "/api/userProduct/rewShiftList", Reply::envelope(200, list));
  }

  // Shows the view as a dialog under `tag` and lets it draw its first frame.
  template <typename View>
  View* open(View* view, const QString& tag, bool clickMaskDismiss = false) {
    startDetached(showTask(view, tag, clickMaskDismiss));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return view;
  }

  static QCoro::Task<void> showTask(QWidget* view, QString tag, bool clickMaskDismiss) {
    auto shown = VarnoDialog::show([view] { return view; }, std::move(tag), clickMaskDismiss);
    co_await std::move(shown);
  }

  static bool isOpen(const QString& tag) {
    return OverlayHost::instance().dialogTags().contains(tag);
  }

  template <typename T = QWidget>
  static T* child(QWidget* root, const QString& name) {
    T* found = root->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }

  static void type(QWidget* root, const QString& field, const QString& text) {
    auto* input = child<VarnoTextField>(root, field)->input();
    // As a user does: select everything and delete it, then type each character.
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_Backspace);
    test_support::typeText(input, text);
  }

  static void press(QWidget* root, const QString& button) {
    child<VarnoTextButton>(root, button)->click();
  }

  // Waits until `count` requests reached `path`.
  bool received(const std::string& path, std::size_t count) {
    return bridge_test::eventually([&] { return requestsTo(path).size() >= count; });
  }

  bridge_test::ShownMessages messages;
  QStringList built;
};

}  // namespace device_tools_test
