#pragma once

// The ground the purchase screens stand on in a test: a loopback fake service as the API base,
// the window's overlay host on a hand-advanced clock, a wall clock that follows it, and a
// provider container whose device tree and home frame are the recording double below.

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commons/network/model/json_reader.h"
#include "database/device.h"
#include "fake_clock.h"
#include "fake_service.h"
#include "provider/provider_container.h"
#include "provider/purchase_services.h"
#include "settings_fixture.h"  // also prints QStrings readably in failures
#include "temp_app_dir.h"

using namespace std::chrono_literals;

namespace purchase_test {

// The route of the goods the purchase page lists.
inline const std::string goodsPath = "/api/goods/v3/goods/allInfoCategoryPC";

// The home frame and device tree as the purchase screens see them, recording every call.
class FakeServices : public PurchaseServices {
 public:
  int homePage = 0;
  QStringList calls;  // "switchHomePage purchase", "setDeviceTreeType renewal reset", "sync"
  std::vector<Device> selection;
  std::vector<Device> devices;
  std::optional<QString> devicesError;

  int activeHomePage() const override { return homePage; }
  QCoro::Task<void> switchHomePage(QString key) override;
  std::vector<Device> selectedTreeDevices() const override { return selection; }
  void setDeviceTreeType(std::optional<DeviceTreeType> type, bool reset) override;
  QCoro::Task<void> syncTreeDevicesData() override;
  QCoro::Task<std::vector<Device>> getDevicesInGroup() override;
  Subscription listenDeviceTree(std::function<void()> listener) override;
  QWidget* buildDeviceTree(DeviceTreeType type) override;

  // Ticks phones in the tree, as the user would, and tells the listeners.
  void select(std::vector<Device> devices);

 private:
  void notify();
  std::shared_ptr<std::vector<std::pair<int, std::function<void()>>>> _listeners =
      std::make_shared<std::vector<std::pair<int, std::function<void()>>>>();
  int _nextListener = 0;
};

// A phone of the local table with the fields the screens read.
Device device(const QString& id, const QString& categoryId, const QString& name = {});

// One SKU of a catalogue.
Json sku(const std::string& id, Json lowPrice, Json seconds = 30 * 86400,
         Json extra = Json::object());
// One category with its SKUs.
Json category(const std::string& id, const std::string& supplierName, Json skus,
              Json extra = Json::object());
// One SPU with its categories.
Json spu(const std::string& name, Json categories, Json extra = Json::object());
// A catalogue answer: one supplier with the SPUs.
Json catalogue(Json spus);

class PurchaseTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Answers `path` with a JSON body.
  void route(const std::string& method, const std::string& path, const Json& body);
  // Answers `path` with an envelope {"code", "msg", "data"}.
  void routeEnvelope(const std::string& method, const std::string& path, int code, const Json& data,
                     const std::string& msg = "success");
  // The requests received as "METHOD target body".
  std::vector<std::string> received() const;
  // Spins the event loop (the clock standing still) until `done` says so; fails after 5 s.
  void waitUntil(const std::function<bool()>& done, const char* what);
  // Runs a task to its end, spinning the event loop.
  void run(QCoro::Task<void> task);
  // Runs pending events, zero-delay timers and deferred deletes.
  static void settle();
  void advance(std::chrono::milliseconds step);

  // The overlays as the user sees them.
  QString visibleToast() const;
  // Every toast now on screen or queued, each shown to its end.
  QStringList drainToasts();
  std::optional<QString> loadingText() const;
  QStringList dialogTags() const;
  // The content of the dialog shown under `tag`, or null.
  QWidget* dialog(const QString& tag) const;

  test_support::FakeClock clock;  // first: everything below may use it
  test_support::TempAppDir appDir;
  fake_service::FakeService service;
  std::unique_ptr<QWidget> host;
  QDateTime wallStart;
  FakeServices* services = nullptr;  // owned by the container
  std::unique_ptr<ProviderContainer> container;
};

}  // namespace purchase_test
