/*
 * Runs the purchase tests against a local HTTP service, a clock moved by hand and a fake of the
 * services around the purchase screens. SetUp connects these to the application's globals and to a
 * fresh container, and TearDown undoes it, widgets first. Tests build their answers with the JSON
 * helpers, set them as routes, and later read back the requests received and the calls the fake
 * logged. Two kinds of time are in play: advance() moves the test clock that drives timers and
 * toasts, while waitUntil() spends real time on network replies.
 */
#include "purchase_test_support.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include "commons/global.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/wall_clock.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "offscreen_app.h"
#include "run_task.h"

namespace purchase_test {

QCoro::Task<void> FakeServices::switchHomePage(QString key) {
  calls << QStringLiteral("switchHomePage ") + key;
  co_return;
}

// The call is logged as one line, for example "setDeviceTreeType renewal reset". A missing type is
// logged as "unset", just like the explicit kind of that name.
void FakeServices::setDeviceTreeType(std::optional<DeviceTreeType> type, bool reset) {
  // By name, not by position: the order of the kinds is the tree type's own.
  const auto name = [](DeviceTreeType kind) {
    switch (kind) {
      case DeviceTreeType::unset:
        return "unset";
      case DeviceTreeType::authorize:
        return "authorize";
      case DeviceTreeType::transfer:
        return "transfer";
      case DeviceTreeType::schedule:
        return "schedule";
      case DeviceTreeType::renewal:
        return "renewal";
      case DeviceTreeType::exchange:
        return "exchange";
      case DeviceTreeType::netdisk:
        return "netdisk";
    }
    // Reached just for a value outside the listed kinds. The switch has no default, so compilers
    // can warn when a new kind is not handled.
    return "?";
  };
  calls << QStringLiteral("setDeviceTreeType %1%2")
               .arg(QString::fromLatin1(name(type.value_or(DeviceTreeType::unset))),
                    reset ? QStringLiteral(" reset") : QString());
  // The selection is emptied before the listeners run, so they already read the empty one.
  selection.clear();
  notify();
}

QCoro::Task<void> FakeServices::syncTreeDevicesData() {
  calls << QStringLiteral("syncTreeDevicesData");
  co_return;
}

QCoro::Task<std::vector<Device>> FakeServices::getDevicesInGroup() {
  calls << QStringLiteral("getDevicesInGroup");
  // The local table answers on a later turn of the event loop.
  auto turn = QCoro::sleepFor(0ms);
  co_await std::move(turn);
  // The error is thrown after the suspension, so it reaches the caller through co_await and not
  // from the call itself. Both the error and the devices are read at that moment, so a test may
  // still change them after the call.
  if (devicesError) throw std::runtime_error(devicesError->toStdString());
  co_return devices;
}

Subscription FakeServices::listenDeviceTree(std::function<void()> listener) {
  const int id = _nextListener++;
  _listeners->emplace_back(id, std::move(listener));
  // The subscription may outlive this object. It holds the list weakly, so cancelling after the
  // list is gone does nothing. Ids are not reused, so cancelling removes just its own entry.
  std::weak_ptr weak = _listeners;
  return Subscription([weak, id] {
    if (auto listeners = weak.lock()) {
      std::erase_if(*listeners, [id](const auto& entry) { return entry.first == id; });
    }
  });
}

// The label has no parent, so the caller has to take it over. Tests can find it by its object
// name.
QWidget* FakeServices::buildDeviceTree(DeviceTreeType) {
  auto* tree = new QLabel(QStringLiteral("tree"));
  tree->setObjectName(QStringLiteral("deviceTree"));
  return tree;
}

void FakeServices::select(std::vector<Device> devices) {
  selection = std::move(devices);
  notify();
}

void FakeServices::notify() {
  // The loop runs over a copy, because a listener may subscribe or cancel while it is called,
  // which would invalidate iterators into the live list. One cancelled during a round can
  // therefore still be called in that round.
  const auto round = *_listeners;
  for (const auto& [id, listener] : round) listener();
}

Device device(const QString& id, const QString& categoryId, const QString& name) {
  Device phone;
  phone.id = id;
  phone.categoryId = categoryId;
  // Without a name the phone is called after its id, so id "3" gives "phone 3".
  phone.name = name.isEmpty() ? QStringLiteral("phone ") + id : name;
  return phone;
}

Json sku(const std::string& id, Json lowPrice, Json seconds, Json extra) {
  Json item{
      {"id", id}, {"lowPrice", lowPrice}, {"seconds", seconds}, {"nickName", "package " + id}};
  // The extra fields are written last, so they can add keys such as purchaseDisplay and also
  // replace the defaults above.
  for (const auto& [key, value] : extra.items()) item[key] = value;
  return item;
}

Json category(const std::string& id, const std::string& supplierName, Json skus, Json extra) {
  Json item{{"id", id}, {"supplierName", supplierName}, {"skuList", skus}};
  for (const auto& [key, value] : extra.items()) item[key] = value;
  return item;
}

Json spu(const std::string& name, Json categories, Json extra) {
  Json item{{"name", name}, {"title", name + " title"}, {"categories", categories}};
  for (const auto& [key, value] : extra.items()) item[key] = value;
  return item;
}

Json catalogue(Json spus) {
  // The data is a list of supplier groups; all the SPUs go into a single one.
  return Json{{"code", 200},
              {"msg", "success"},
              {"data", Json::array({Json{{"supplierName", "Veyra"}, {"spus", spus}}})}};
}

void PurchaseTest::SetUp() {
  // Qt needs the application object before the first widget is created.
  test_support::offscreenApplication();
  QDir(appDir.path()).mkpath(QStringLiteral("logs"));
  // The service must be running before its base URL is handed to the application.
  service.start();
  Global::apiBase = QString::fromStdString(service.baseUrl());
  wallStart = QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0));
  // Wall time follows the test clock from 10:00:00, so after advance(61s) it reads 10:01:01. The
  // source captures this fixture and has to be removed in TearDown.
  wall_clock::setSource([this] { return wallStart.addMSecs(clock.now().count()); });
  host = std::make_unique<QWidget>();
  host->resize(1400, 900);
  host->show();
  OverlayHost::instance().install(host.get());
  container = std::make_unique<ProviderContainer>();
  // The override comes before the first read. The container owns the fake; the raw pointer kept in
  // services is valid until the container is reset.
  container->overrideWith<PurchaseServices>([this](ProviderContainer&) {
    auto fake = std::make_unique<FakeServices>();
    services = fake.get();
    return fake;
  });
  // Reading once runs the factory now, so that services is set before the test body uses it.
  container->read<PurchaseServices>();
}

void PurchaseTest::TearDown() {
  // Widgets hold references into the container, so they go first, and their deferred deletes are
  // delivered while it still exists.
  host.reset();
  settle();
  container.reset();
  settle();
  wall_clock::setSource({});
  Global::apiBase.clear();
}

void PurchaseTest::route(const std::string& method, const std::string& path, const Json& body) {
  service.reply(method, path, fake_service::Reply::json(body));
}

void PurchaseTest::routeEnvelope(const std::string& method, const std::string& path, int code,
                                 const Json& data, const std::string& msg) {
  service.reply(method, path, fake_service::Reply::envelope(code, data, msg));
}

std::vector<std::string> PurchaseTest::received() const {
  std::vector<std::string> lines;
  for (const auto& request : service.requests()) {
    // A line looks like "GET /path", or "POST /path {}" when the request has a body.
    lines.push_back(request.method + " " + request.target +
                    (request.body.empty() ? std::string() : " " + request.body));
  }
  return lines;
}

void PurchaseTest::waitUntil(const std::function<bool()>& done, const char* what) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done()) {
    // The limit is 30 s of real time, because network replies do not follow the test clock. A
    // timeout is recorded as a failure and the test goes on instead of hanging.
    if (elapsed.elapsed() > 30000) {
      ADD_FAILURE() << "timed out waiting for " << what;
      return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

void PurchaseTest::run(QCoro::Task<void> task) { test_support::runTask(std::move(task)); }

void PurchaseTest::settle() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  // Deferred deletes need this call of their own, since processEvents does not deliver them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void PurchaseTest::advance(std::chrono::milliseconds step) { clock.advance(step); }

QString PurchaseTest::visibleToast() const {
  auto* toast = qobject_cast<VarnoToastWidget*>(OverlayHost::instance().toastContent());
  return toast != nullptr ? toast->message() : QString();
}

QStringList PurchaseTest::drainToasts() {
  QStringList shown;
  // The bound of 50 rounds keeps a toast that never leaves from looping forever. Each round relies
  // on 2500 ms being enough for the visible toast to go; one that stayed longer would be listed
  // twice.
  for (int guard = 0; guard < 50; ++guard) {
    const QString toast = visibleToast();
    if (toast.isEmpty() && OverlayHost::instance().queuedToasts() == 0) break;
    if (!toast.isEmpty()) shown << toast;
    advance(2500ms);
  }
  return shown;
}

std::optional<QString> PurchaseTest::loadingText() const {
  auto* loading = qobject_cast<VarnoLoadingWidget*>(OverlayHost::instance().loadingContent());
  // No overlay gives nullopt, which differs from an overlay with an empty text.
  return loading != nullptr ? std::optional(loading->text()) : std::nullopt;
}

QStringList PurchaseTest::dialogTags() const { return OverlayHost::instance().dialogTags(); }

QWidget* PurchaseTest::dialog(const QString& tag) const {
  const QStringList tags = dialogTags();
  const QList<QWidget*> contents = OverlayHost::instance().dialogContents();
  // Tags and contents are matched by position, and the loop stops at the shorter list. If a tag
  // occurs twice, the first one is returned.
  for (int i = 0; i < tags.size() && i < contents.size(); ++i) {
    if (tags[i] == tag) return contents[i];
  }
  return nullptr;
}

}  // namespace purchase_test
