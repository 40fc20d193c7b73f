/*
 * Drives the dialogs and overlays over a visible widget while a hand-moved clock stands in for
 * time. Set-up lays the overlay host over that widget on top of the device states. A test then
 * starts a coroutine, types into fields and lets event processing alternate with 20 ms clock steps
 * until its condition holds. Toasts, notices and the requests received by the fake service are
 * read back as text.
 */
#include "device_ownership_fixture.h"

#include <QElapsedTimer>
#include <QLineEdit>

#include "commons/utils/dialog_service.h"
#include "type_text.h"

namespace device_ownership_test {

void OwnershipTest::SetUp() {
  DeviceStates::SetUp();
  DialogService::install(nullptr);  // the kit's own overlays
  host = std::make_unique<QWidget>();
  host->resize(1600, 900);
  host->show();
  OverlayHost::instance().install(host.get());
}

void OwnershipTest::TearDown() {
  // The window goes while the clock member still exists; the second of clock time afterwards runs
  // what its closing left queued.
  host.reset();
  advance(1s);
  DeviceStates::TearDown();
}

bool OwnershipTest::waitUntil(const std::function<bool()>& condition) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!condition()) {
    // The limit is 30 s of real time, however far the fake clock has moved by then.
    if (elapsed.elapsed() > 30000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    clock.advance(20ms);
  }
  return true;
}

void OwnershipTest::advance(std::chrono::milliseconds step) {
  // Steps are whole 20 ms: a `step` of 50 ms moves the clock by 60.
  for (auto done = 0ms; done < step; done += 20ms) {
    QCoreApplication::processEvents();
    clock.advance(20ms);
  }
  QCoreApplication::processEvents();
}

QString OwnershipTest::toast() {
  auto* shown = qobject_cast<VarnoToastWidget*>(OverlayHost::instance().toastContent());
  return shown ? shown->message() : QString();
}

QString OwnershipTest::notice() {
  auto* shown = qobject_cast<VarnoNotifyWidget*>(OverlayHost::instance().noticeContent());
  return shown ? shown->message() : QString();
}

void OwnershipTest::type(QWidget* parent, const QString& field, const QString& text) {
  auto* named = child<QWidget>(parent, field);
  auto* input = qobject_cast<VarnoTextField*>(named);
  // `field` may name the text field itself or a widget wrapped around it.
  if (input == nullptr) input = named->findChild<VarnoTextField*>();
  // As the user would: select everything, then type over it (or delete it).
  input->input()->setFocus();
  input->input()->selectAll();
  if (text.isEmpty()) {
    QTest::keyClick(input->input(), Qt::Key_Backspace);
  } else {
    test_support::typeText(input->input(), text);
  }
}

namespace {

QCoro::Task<void> keepResult(QCoro::Task<QVariant> task,
                             std::shared_ptr<std::optional<QVariant>> slot) {
  *slot = co_await std::move(task);
}

}  // namespace

std::shared_ptr<std::optional<QVariant>> OwnershipTest::collect(QCoro::Task<QVariant> task) {
  auto slot = std::make_shared<std::optional<QVariant>>();
  // The coroutine and the caller share the slot, which stays empty until the task has completed.
  startDetached(keepResult(std::move(task), slot));
  return slot;
}

QStringList OwnershipTest::requestsTo(const std::string& path) const {
  QStringList lines;
  for (const auto& request : service.requests()) {
    // The path is compared without the query; the query shows in the printed target.
    if (request.path != path) continue;
    lines << QString::fromStdString(request.method + " " + request.target +
                                    (request.body.empty() ? "" : " " + request.body));
  }
  return lines;
}

}  // namespace device_ownership_test
