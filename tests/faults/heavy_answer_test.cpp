// Answers that would cost the client far more than their size, through the client the screens
// use: 60 MiB of nested brackets or of empty maps is refused with a clear failure that names what
// is wrong with it, for little more memory than its bytes, while the longest real answer (ten
// thousand phones) is still taken; eight long answers arriving at once are taken a few at a time
// within the process's memory for answers; an answer trickled a byte at a time, never silent long
// enough for the idle time-out, ends at the call's deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commons/global.h"
#include "commons/network/app_exception.h"
#include "commons/network/http/answer_memory.h"
#include "commons/network/http/http.h"
#include "database/device_list_reader.h"
#include "figures.h"
#include "long_answer_server.h"
#include "offscreen_app.h"
#include "process_memory.h"
#include "run_task.h"
#include "temp_app_dir.h"

namespace {

using namespace std::chrono_literals;
using fault_test::LongAnswerServer;
using fault_test::processMemory;
using Framing = LongAnswerServer::Framing;

const QString kTooDeep =
    QStringLiteral("(7)网络异常: answer nested more than 64 levels deep refused");
const QString kTooMany = QStringLiteral("(7)网络异常: answer with too many values refused");
const QString kTimedOut = QStringLiteral("(2)响应超时");
constexpr double kMiB = 1024.0 * 1024.0;
// What a refused answer may cost: its own bytes, and what the address sanitiser's quarantine
// keeps of the buffers they passed through on their way in (at most 256 MiB). The tree that was
// built of them before took one to two gigabytes without the sanitiser. Long answers arriving
// together may hold the process's memory for answers (256 MiB) and the quarantine; taken all at
// once, eight of 63 MiB took 1.2 to 2.4 GB.
constexpr std::int64_t kFarUnderAGigabyte = 512LL * 1024 * 1024;

// Starts the process's peak memory (VmHWM) afresh from what is resident now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The device list answer of `count` phones as the service writes it: every key of a record.
std::string phoneList(int count) {
  const Json phone = Json::parse(R"({
    "createTime": "2025-11-02 14:21:07", "updateTime": "2026-01-15 09:03:44",
    "id": "", "userId": "1790123456789012481", "authorizedId": null, "name": "",
    "code": "", "groupId": "1853326449517260001", "type": "android",
    "skuId": "1790000000000000101", "spuId": "1790000000000000011", "cloudId": "",
    "uphoneId": 30001, "accessType": 1, "isAuthorizedOperate": 1, "status": 1,
    "seconds": 2592000, "endTime": "2026-02-14 14:21:07", "mark": "备注", "sort": 0,
    "categoryCode": "ANDROID_12_STD", "supplierCode": "lumoyun", "aliasSupplierCode": "lumoyun",
    "orderId": "1853326449500000001", "orderDetailId": 1853326449500000002, "authType": 0,
    "freezeStatus": 0, "cloudStatus": 1, "uuid": "5f1c2a9e-8b7d-4c3e-9a61-0a4f5b7d9c21",
    "nickName": "阿明", "cityId": 440300, "hasRoot": 0, "now": "2026-01-20 10:00:00",
    "categoryId": "1790000000000000003", "endDateSort": 12, "connect": 1,
    "icon": "https://img.example.invalid/phones/android12.png", "channel": "pc",
    "serial": "LM0001", "screen": "720x1280", "serveIp": "10.24.3.17",
    "serverUrl": "wss://edge-sz1.example.invalid/ws", "brixCloudPhoneDisplay": "1",
    "price": 39.9, "isMacro": 0, "isBindIp": 1, "shiftTime": "2025-12-01 08:30:00"})");
  Json list = Json::array();
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    Json record = phone;
    record["id"] = std::to_string(1853326449517264897LL + i);
    record["name"] = "云机-" + n;
    record["code"] = "LM24110200" + n;
    record["cloudId"] = "lm-pod-" + n;
    record["sort"] = i;
    list.push_back(std::move(record));
  }
  return Json{{"code", 200}, {"msg", "操作成功"}, {"data", std::move(list)}}.dump();
}

class HeavyAnswers : public testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    Http::instance().setTimeouts({.connect = 5s, .idle = 20s});
  }
  void TearDown() override {
    Http::instance().setTimeouts({});
    Global::apiBase.clear();
  }

  // Asks `server` for the device list; the failure text a screen shows ("(code)message"), or
  // empty when the call succeeded.
  static QString deviceList(const LongAnswerServer& server, std::optional<Json>& answer,
                            std::shared_ptr<BodyReader> reader = nullptr) {
    Global::apiBase = QString::fromStdString(server.baseUrl());
    try {
      answer = test_support::runTask(
          HttpUtils::get(apiUrl("/api/userProduct/rewShiftList"), nullptr, std::move(reader)));
    } catch (const HttpTransportException& failure) {
      return failure.cause() ? failure.cause()->toString() : QStringLiteral("<no cause>");
    }
    return {};
  }

  test_support::TempAppDir app;
};

TEST_F(HeavyAnswers, AnswersThatWouldCostGigabytesAreRefusedAndTheLongestRealOneIsTaken) {
  fault_test::Figures figures{"answers of 60 MiB that would cost gigabytes", 0, 0, 0,
                              "answers mistaken"};
  // The peak is measured from a fresh start for each call: the growth is what the call cost.
  resetPeak();
  ASSERT_LT(processMemory("VmHWM"), processMemory("VmRSS") + (64 << 20))
      << "the peak memory cannot be reset here";

  constexpr std::int64_t kHalf = 30LL * 1024 * 1024;
  const std::string phones = phoneList(10'000);
  const struct {
    const char* name;
    LongAnswerServer::Body body;
    QString refusal;  // the failure a screen shows, or empty for an answer taken
    bool intoRows;    // read by the device sync's reader straight into rows
  } cases[] = {
      {"nested brackets", {{"[", kHalf}, {"]", kHalf}}, kTooDeep, false},
      {"empty maps", {{"[", 1}, {"{},", 2 * kHalf / 3}, {"{}]", 1}}, kTooMany, false},
      {"ten thousand phones", {{phones, 1}}, {}, false},
      {"ten thousand phones, into rows", {{phones, 1}}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LongAnswerServer server(c.body, Framing::announced);
    auto reader = c.intoRows ? std::make_shared<DeviceListReader>() : nullptr;
    std::optional<Json> answer;
    resetPeak();
    const std::int64_t before = processMemory("VmRSS");
    const QString failure = deviceList(server, answer, reader);
    const std::int64_t growth = processMemory("VmHWM") - before;
    const double size = static_cast<double>(server.bodyBytes());
    std::printf(
        "[ peak     ] %s, %.1f MiB: the process's peak memory grew by %.1f MiB (%.2f times)\n",
        c.name, size / kMiB, static_cast<double>(growth) / kMiB,
        static_cast<double>(growth) / size);
    std::fflush(stdout);

    if (!c.refusal.isEmpty()) {
      ++figures.injected;
      if (failure != c.refusal) ++figures.lost;
      if (failure == c.refusal && growth < kFarUnderAGigabyte) ++figures.survived;
      EXPECT_EQ(failure, c.refusal);
      EXPECT_LT(growth, kFarUnderAGigabyte);
      continue;
    }
    EXPECT_EQ(failure, QString());
    std::size_t taken = 0;
    if (c.intoRows) {
      const auto rows = reader->takeRows();
      taken = rows ? rows->size() : 0;
    } else if (answer && answer->contains("data")) {
      taken = answer->at("data").size();
    }
    // The longest real answer is no fault: a control, which must be taken whole.
    ++figures.controls;
    EXPECT_EQ(taken, 10'000u);
    if (failure.isEmpty() && taken == 10'000u) ++figures.controlsPassed;
  }
  figures.report();
}

// Eight answers of 63 MiB arriving at once, each from a server of its own: the client takes them
// a few at a time, and its memory stays far under a gigabyte. Each answer is taken whole or fails
// with a failure the user is told of. One such answer arriving alone first is the measure: the
// process's memory for answers holds no more than twice what it held for that one, and the
// process grows by no more than that memory held, plus what the one answer alone cost and held (a
// decode's copies and what the address sanitiser's quarantine keeps of the memory let go).
TEST_F(HeavyAnswers, EightLongAnswersArrivingAtOnceAreTakenAFewAtATime) {
  constexpr std::int64_t kLong = 63LL * 1024 * 1024;
  constexpr int kAnswers = 8;
  const std::string head = R"({"code":200,"msg":"","data":[)";
  const std::string item = "\"" + std::string(1000, 'x') + "\",";
  const std::string end = R"("x"]})";
  const std::int64_t items =
      (kLong - static_cast<std::int64_t>(head.size() + end.size())) / std::ssize(item);
  const std::string page = "<html>xxxxxxxxxx";
  const struct {
    const char* name;
    LongAnswerServer::Body body;
    std::int64_t listed;  // the items of a list, or -1 for a text kept as it came
  } cases[] = {
      {"texts that are not JSON", {{"<html>", 1}, {"x", kLong - 6}}, -1},
      {"lists of long texts", {{head, 1}, {item, items}, {end, 1}}, items + 1},
  };

  // What one call brought back: its failure text, or the number of items or a text's start.
  struct Taken {
    QString failure;
    std::int64_t items = -1;
    std::string start;
  };
  // The answer's tree goes as soon as it has been looked at, as a screen's would.
  const auto take = [](QString url) -> QCoro::Task<Taken> {
    Taken taken;
    try {
      auto asking = Http::instance().get(std::move(url));
      const Json answer = co_await std::move(asking);
      if (answer.is_string()) taken.start = answer.get_ref<const std::string&>().substr(0, 16);
      if (answer.is_object() && answer.contains("data")) taken.items = std::ssize(answer["data"]);
    } catch (const HttpTransportException& failure) {
      taken.failure = failure.cause() ? failure.cause()->toString() : QStringLiteral("<none>");
    }
    co_return taken;
  };

  const auto isWhole = [&](const auto& c, const Taken& t) {
    return t.failure.isEmpty() && (c.listed < 0 ? t.start == page : t.items == c.listed);
  };
  const std::shared_ptr<AnswerMemory>& memory = AnswerMemory::process();
  // What `calls` held of the memory for answers at most, and what the process grew by meanwhile.
  struct Cost {
    std::int64_t held = 0;
    std::int64_t growth = 0;
  };
  const auto takeAll = [&](std::vector<QCoro::Task<Taken>> calls, std::vector<Taken>& taken) {
    Cost cost;
    memory->resetMostHeld();
    resetPeak();
    const std::int64_t before = processMemory("VmRSS");
    for (auto& call : calls) taken.push_back(test_support::runTask(std::move(call)));
    cost.growth = processMemory("VmHWM") - before;
    cost.held = memory->mostHeld();
    return cost;
  };
  const auto askFor = [&](const LongAnswerServer& server) {
    return take(QString::fromStdString(server.baseUrl() + "/api/userProduct/list"));
  };
  // "A few at a time": the memory for answers holds no more than this many times what one answer
  // alone held. The real limit lets the eight hold no more than the long answers' share of room
  // for received bytes (under two answers' bytes) and the half kept for decodes (under two
  // answers' trees); a limit twice as large lets nearly twice as many in at once.
  constexpr int kAFew = 2;

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fault_test::Figures figures{std::string("eight answers of 63 MiB at once, ") + c.name, 0, 0, 0,
                                "answers mistaken"};
    // One answer alone: a control, taken whole, and the measure of what the eight may take.
    std::vector<Taken> alone;
    Cost one;
    {
      LongAnswerServer server(c.body, Framing::announced);
      std::vector<QCoro::Task<Taken>> call;
      call.push_back(askFor(server));
      one = takeAll(std::move(call), alone);
    }
    ++figures.controls;
    if (isWhole(c, alone.front())) ++figures.controlsPassed;

    std::vector<std::unique_ptr<LongAnswerServer>> servers;
    for (int i = 0; i < kAnswers; ++i) {
      servers.push_back(std::make_unique<LongAnswerServer>(c.body, Framing::announced));
    }
    const auto started = std::chrono::steady_clock::now();
    std::vector<QCoro::Task<Taken>> calls;
    for (const auto& server : servers) calls.push_back(askFor(*server));
    std::vector<Taken> taken;
    const Cost eight = takeAll(std::move(calls), taken);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    int whole = 0;
    int told = 0;
    for (const Taken& t : taken) {
      ++figures.injected;
      if (!t.failure.isEmpty()) {
        ++told;
      } else if (isWhole(c, t)) {
        ++whole;
      } else {
        ++figures.lost;
      }
    }
    const std::int64_t heldBound = std::min<std::int64_t>(kAFew * one.held, memory->limit());
    const std::int64_t growthBound =
        std::min(eight.held + one.growth + one.held, kFarUnderAGigabyte);
    const std::int64_t beyond =
        std::max({eight.held - heldBound, eight.growth - growthBound, std::int64_t{0}});
    // Beyond its bound the eight were not taken a few at a time: none counts as survived.
    figures.survived = beyond == 0 ? whole + told : 0;
    figures.toldAndKept = beyond == 0 ? told : 0;
    figures.lostIn("MiB of memory beyond the bound") = (beyond + (1 << 20) - 1) >> 20;
    figures.fault += ", peak memory +" + std::to_string(eight.growth >> 20) + " MiB";
    std::printf(
        "[ peak     ] %s: %d taken whole, %d failed, in %.1f s; peak memory grew by %.1f MiB "
        "(bound "
        "%.1f), the memory for answers held %.1f MiB (bound %.1f); one answer alone: %.1f MiB "
        "grown, %.1f MiB held\n",
        c.name, whole, told, seconds, eight.growth / kMiB, growthBound / kMiB, eight.held / kMiB,
        heldBound / kMiB, one.growth / kMiB, one.held / kMiB);
    std::fflush(stdout);
    figures.report();

    EXPECT_TRUE(isWhole(c, alone.front())) << "one answer alone was not taken whole";
    for (const Taken& t : taken) {
      EXPECT_TRUE(t.failure.isEmpty() || t.failure.startsWith("(")) << t.failure.toStdString();
    }
    EXPECT_EQ(figures.lost, 0);
    EXPECT_EQ(whole, kAnswers);
    EXPECT_LE(eight.held, kAFew * one.held) << "more than a few answers were held at once";
    EXPECT_LE(eight.held, memory->limit());
    EXPECT_LE(eight.growth, eight.held + one.growth + one.held)
        << "the process grew by more than the memory for answers held";
    EXPECT_LT(eight.growth, kFarUnderAGigabyte);
  }
}

TEST_F(HeavyAnswers, AnAnswerTrickledAByteAtATimeEndsAtTheCallsDeadline) {
  fault_test::Figures figures{"answer trickled a byte at a time", 0, 0, 0, "answers waited out"};
  // A byte every 50 ms keeps the idle time-out from ever running out; the whole answer would
  // take two minutes, which only bounds a hang.
  Http::instance().setTimeouts({.connect = 5s, .idle = 20s, .total = 1s});
  for (const Framing framing : {Framing::announced, Framing::chunked}) {
    SCOPED_TRACE(framing == Framing::announced ? "announced length" : "chunks without a length");
    LongAnswerServer trickle(LongAnswerServer::endlessText(2400), framing, 50ms);
    std::optional<Json> answer;
    const QString failure = deviceList(trickle, answer);
    ++figures.injected;
    EXPECT_EQ(failure, kTimedOut);
    // The client hung up: the connection ended before the whole answer was written.
    const bool ended = trickle.waitForEndedConnection(60s);
    figures.lost += trickle.wholeAnswers();
    ASSERT_TRUE(ended);
    EXPECT_EQ(trickle.wholeAnswers(), 0);
    if (failure == kTimedOut && trickle.wholeAnswers() == 0) ++figures.survived;
  }
  figures.report();
}

}  // namespace
