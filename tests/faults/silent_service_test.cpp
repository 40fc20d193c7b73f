// A slow service, through the calls a user makes while it is slow: the log-in, the device list,
// an order for new phones, a renewal order and a batch restart, each answered after 12, 30 and
// 59 s, within the idle time of a minute. Each takes its answer, and the service carried each
// out once: a user who waits is not told it failed (and does not try again, ordering twice). A
// service silent for 65 s is not waited for past the idle time: the call fails as "(2)响应超时",
// though an answer would have come after it. All of them wait at once.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commons/global.h"
#include "commons/network/app_exception.h"
#include "commons/network/http/http.h"
#include "commons/network/request/api_outcome.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/network/request/utils/user_module.h"
#include "fake_service.h"
#include "figures.h"
#include "offscreen_app.h"
#include "temp_app_dir.h"

namespace {

using fake_service::FakeService;
using fake_service::RecordedRequest;
using fake_service::Reply;
using namespace std::chrono_literals;

// The delays of the answers: each of its own service, so that no call waits for a connection
// behind the others (the reader opens six at most to one service at once).
const std::chrono::seconds kDelays[] = {12s, 30s, 59s};
constexpr auto kSilence = 65s;

// What a call brought back: whether it completed with code 200, and its message.
struct Outcome {
  bool succeeded = false;
  QString message;
};

template <typename T>
QCoro::Task<Outcome> outcomeOf(QCoro::Task<ApiResponse<T>> call) {
  const ApiResponse<T> response = co_await std::move(call);
  co_return Outcome{api_outcome::succeeded(response),
                    api_outcome::messageOf(response).value_or(QString())};
}

QCoro::Task<Outcome> outcomeOf(QCoro::Task<BaseResponse> call) {
  const BaseResponse response = co_await std::move(call);
  co_return Outcome{response.isSuccess(), response.msg.value_or(QString())};
}

struct SlowCall {
  const char* name;
  const char* method;
  const char* path;
  std::function<QCoro::Task<Outcome>()> make;
};

const SlowCall kSlowCalls[] = {
    {"log-in", "POST", "/api/login/v2",
     [] {
       return outcomeOf(user_module::login(
           {.mobile = QStringLiteral("13800000001"), .password = QStringLiteral("demo1234")}));
     }},
    {"device list", "GET", "/api/userProduct/rewShiftList",
     [] { return outcomeOf(device_module::getDevices(Json(0))); }},
    {"order for new phones", "POST", "/api/v2/order/submitBuy",
     [] {
       return outcomeOf(
           payment_module::orderNewSubmit({.skuId = QStringLiteral("9"),
                                           .cloudDeviceCategoryId = QStringLiteral("3"),
                                           .amount = 1,
                                           .isApp = 2}));
     }},
    {"renewal order", "POST", "/api/v2/order/submitRenewal",
     [] {
       return outcomeOf(payment_module::orderRenew(
           {.skuId = QStringLiteral("9"), .userProductIds = std::vector<QString>{"p-1"}}));
     }},
    {"batch restart", "POST", "/api/phone/restartBatchBody",
     [] {
       return outcomeOf(device_module::batchManger(
           {.productIds = std::vector<QString>{"p-1", "p-2"}, .root = std::nullopt},
           QStringLiteral("重启")));
     }},
};

// Waits `delay` unless the service is stopping.
class Delays {
 public:
  void wait(std::chrono::seconds delay) {
    std::unique_lock lock(_mutex);
    _changed.wait_for(lock, delay, [this] { return _stopping; });
  }
  void stop() {
    {
      std::lock_guard lock(_mutex);
      _stopping = true;
    }
    _changed.notify_all();
  }

 private:
  std::mutex _mutex;
  std::condition_variable _changed;
  bool _stopping = false;
};

TEST(SilentService, AnswersWithinTheIdleTimeAreTakenAndSilenceEndsAfterIt) {
  test_support::offscreenApplication();
  test_support::TempAppDir app;
  fault_test::Figures figures{"slow service", 0, 0, 0, "calls failed though answered"};
  Delays delays;
  struct Wave {
    std::chrono::seconds delay;
    std::unique_ptr<FakeService> service;
    std::mutex mutex;
    std::map<std::string, int> arrived;  // by path
  };
  std::array<Wave, std::size(kDelays)> waves;
  for (std::size_t i = 0; i < waves.size(); ++i) {
    Wave& wave = waves[i];
    wave.delay = kDelays[i];
    wave.service = std::make_unique<FakeService>();
    for (const SlowCall& call : kSlowCalls) {
      wave.service->route(call.method, call.path, [&wave, &delays](const RecordedRequest& request) {
        {
          std::lock_guard lock(wave.mutex);
          ++wave.arrived[request.path];
        }
        delays.wait(wave.delay);
        // The device list's data is the list of phones; the others' a record.
        return Reply::envelope(
            200, request.path == "/api/userProduct/rewShiftList" ? Json::array() : Json::object());
      });
    }
    wave.service->start();
  }
  // The last service is silent for longer than the idle time, then answers.
  waves.back().service->route("GET", "/api/user/info", [&](const RecordedRequest&) {
    delays.wait(kSilence);
    return Reply::envelope(200, Json::object());
  });

  struct Running {
    const SlowCall* call;
    std::chrono::seconds delay;
    std::optional<Outcome> outcome;
    qint64 ms = 0;
  };
  std::vector<Running> running;
  running.reserve(std::size(kSlowCalls) * waves.size());
  std::vector<QCoro::Task<void>> waiting;
  QElapsedTimer clock;
  clock.start();
  const auto await = [&](Running& slot, QCoro::Task<Outcome> task) -> QCoro::Task<void> {
    try {
      slot.outcome = co_await std::move(task);
    } catch (const std::exception& error) {
      slot.outcome = Outcome{false, QString::fromUtf8(error.what())};
    }
    slot.ms = clock.elapsed();
  };
  // Every call takes its address as it is made: each wave goes to its own service.
  for (Wave& wave : waves) {
    Global::apiBase = QString::fromStdString(wave.service->baseUrl());
    for (const SlowCall& call : kSlowCalls) {
      running.push_back({&call, wave.delay, std::nullopt, 0});
      waiting.push_back(await(running.back(), call.make()));
    }
  }
  std::optional<QString> silentFailure;
  qint64 silentMs = 0;
  const auto askSilent = [&]() -> QCoro::Task<void> {
    try {
      auto asking = HttpUtils::get(apiUrl("/api/user/info"));
      co_await std::move(asking);
      silentFailure = QStringLiteral("<answered>");
    } catch (const HttpTransportException& failure) {
      silentFailure = failure.cause() ? failure.cause()->toString() : QStringLiteral("<none>");
    }
    silentMs = clock.elapsed();
  };
  waiting.push_back(askSilent());

  const bool allEnded = QTest::qWaitFor(
      [&] {
        if (!silentFailure) return false;
        return std::all_of(running.begin(), running.end(),
                           [](const Running& slot) { return slot.outcome.has_value(); });
      },
      180'000);
  delays.stop();
  for (const Running& slot : running) {
    if (!slot.outcome)
      std::printf("[ slow     ] %s, answered after %lld s: no outcome\n", slot.call->name,
                  static_cast<long long>(slot.delay.count()));
  }
  ASSERT_TRUE(allEnded) << (silentFailure ? "" : "the silent call did not end");

  for (const Running& slot : running) {
    ++figures.injected;
    std::printf("[ slow     ] %s answered after %lld s: %s after %.1f s\n", slot.call->name,
                static_cast<long long>(slot.delay.count()),
                slot.outcome->succeeded ? "taken" : slot.outcome->message.toUtf8().constData(),
                double(slot.ms) / 1000.0);
    EXPECT_TRUE(slot.outcome->succeeded)
        << slot.call->name << ": " << slot.outcome->message.toStdString();
    if (slot.outcome->succeeded) {
      ++figures.survived;
    } else {
      ++figures.lost;
    }
  }
  for (Wave& wave : waves) {
    for (const SlowCall& call : kSlowCalls) {
      EXPECT_EQ(wave.arrived[call.path], 1) << call.name << ": the request went out once";
    }
  }
  std::printf("[ slow     ] a service silent for 65 s: %s after %.1f s\n",
              silentFailure->toUtf8().constData(), double(silentMs) / 1000.0);
  ++figures.injected;
  EXPECT_EQ(*silentFailure, QStringLiteral("(2)响应超时"));
  if (*silentFailure == QStringLiteral("(2)响应超时")) {
    ++figures.survived;
    ++figures.toldAndKept;
  }
  Global::apiBase.clear();
  figures.report();
}

}  // namespace
