#pragma once

// The authorisation and transfer windows over real parts: the device states with a real
// device table and the loopback fake service (device_state_fixture), the kit's overlays over an
// offscreen window, and a clock the test moves.

#include <QCoreApplication>
#include <QTest>
#include <chrono>
#include <functional>

#include "commons/detached_task.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/varno_text_field.h"
#include "device_state_fixture.h"
#include "fake_clock.h"

namespace device_ownership_test {

using namespace std::chrono_literals;
using device_state_test::phone;
using fake_service::Reply;

class OwnershipTest : public device_state_test::DeviceStates {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Moves the clock in small steps, running events, until `condition` holds (false after 5 s
  // of real time).
  bool waitUntil(const std::function<bool()>& condition);
  // Moves the clock by `step`, running events.
  void advance(std::chrono::milliseconds step);

  // The content of the newest open dialog under `tag`, as T (or a T inside it).
  template <class T = QWidget>
  static T* dialog(const QString& tag) {
    const QStringList open = OverlayHost::instance().dialogTags();
    const QList<QWidget*> contents = OverlayHost::instance().dialogContents();
    for (int i = int(open.size()) - 1; i >= 0; --i) {
      if (open[i] != tag || contents[i] == nullptr) continue;
      if (auto* match = qobject_cast<T*>(contents[i])) return match;
      return contents[i]->findChild<T*>();
    }
    return nullptr;
  }
  static QStringList tags() { return OverlayHost::instance().dialogTags(); }
  static QString toast();
  static QString notice();
  static bool loading() { return OverlayHost::instance().loadingContent() != nullptr; }

  template <class T = QWidget>
  static T* child(QWidget* parent, const QString& name) {
    T* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  static void type(QWidget* parent, const QString& field, const QString& text);
  static void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

  // Runs the task without waiting; the result lands in the returned slot when it completes.
  static std::shared_ptr<std::optional<QVariant>> collect(QCoro::Task<QVariant> task);
  // The requests to `path`, as "METHOD target[ body]".
  QStringList requestsTo(const std::string& path) const;

  test_support::FakeClock clock;
  std::unique_ptr<QWidget> host;
};

}  // namespace device_ownership_test
