// The device list read straight from the answer's bytes: it gives the rows the ordinary path
// (the JSON parse, the server record, then the row) gives, and leaves every answer it cannot
// take to that path, never taking one the ordinary path refuses.
#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "commons/network/http/http_request.h"
#include "commons/network/model/devices_list_response.h"
#include "database/device_list_reader.h"
#include "database/parallel_runs.h"

namespace {

// A record with all 47 keys the server sends, in its order.
Json fullRecord(int i) {
  const std::string n = std::to_string(i);
  return Json{{"createTime", "2025-11-02 14:21:07"},
              {"updateTime", nullptr},
              {"id", std::to_string(1853326449517264897LL + i)},
              {"userId", "1790123456789012481"},
              {"authorizedId", nullptr},
              {"name", "云机-" + n + " \"引号\" \\ \n\t"},
              {"code", "LM24110200" + n},
              {"groupId", "1853326449517260001"},
              {"type", "android"},
              {"skuId", "1790000000000000101"},
              {"spuId", ""},
              {"cloudId", "lm-pod-" + n},
              {"uphoneId", 30000 + i},
              {"accessType", 1},
              {"isAuthorizedOperate", -1},
              {"status", 1},
              {"seconds", 9223372036854775807LL},
              {"endTime", "2026-02-14 14:21:07"},
              {"mark", std::string("备注\0零", 10)},
              {"sort", i},
              {"categoryCode", "ANDROID_12_STD"},
              {"supplierCode", "lumoyun"},
              {"aliasSupplierCode", "lumoyun"},
              {"orderId", "1853326449500000001"},
              {"orderDetailId", 1853326449500000002LL + i},
              {"authType", 0},
              {"freezeStatus", i % 7 == 0 ? 1 : 0},
              {"cloudStatus", 1},
              {"uuid", "5f1c2a9e-8b7d-4c3e-9a61-" + n},
              {"nickName", "nick😀" + n},
              {"cityId", -440300},
              {"hasRoot", 0},
              {"now", "2026-01-20 10:00:00"},
              {"categoryId", "1790000000000000003"},
              {"endDateSort", i % 30},
              {"connect", 1},
              {"icon", "https://img.example.invalid/phones/android12.png"},
              {"channel", "pc"},
              {"serial", "LM" + n},
              {"screen", "720x1280"},
              {"serveIp", "10.24.3.17"},
              {"serverUrl", "wss://edge-sz1.example.invalid/ws"},
              {"brixCloudPhoneDisplay", "1"},
              {"price", i % 2 ? Json(39.9) : Json(40)},
              {"isMacro", 0},
              {"isBindIp", i % 2},
              {"shiftTime", "2025-12-01 08:30:00"}};
}

std::string body(const std::string& list, const std::string& code = "200") {
  return R"({"msg":"成功","code":)" + code + R"(,"data":)" + list + "}";
}

QStringList shown(const std::vector<Device>& rows) {
  QStringList list;
  for (const Device& row : rows) list.append(row.toString());  // keeps 5 apart from 5.0
  return list;
}

// What the ordinary path makes of an answer: its rows, or the error it fails with.
std::variant<QStringList, std::string> ordinary(const std::string& text) {
  try {
    const auto response =
        DevicesListResponse::fromJson(decodeBody(QByteArray::fromStdString(text)));
    if (response.code != 200 || !response.data) return std::string("no list");
    std::vector<Device> rows;
    for (const DeviceData& record : *response.data) {
      rows.push_back(Device::fromJson(record.toJson()));
    }
    return shown(rows);
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
}

// The reader on `text`: its rows when it took the list, after checking that otherwise it hands
// on the whole body as the JSON parse gives it.
std::optional<QStringList> readerRows(const std::string& text) {
  const QByteArray bytes = QByteArray::fromStdString(text);
  DeviceListReader reader;
  const Json seen = reader.read(bytes);
  std::optional<std::vector<Device>> rows = reader.takeRows();
  EXPECT_FALSE(reader.takeRows()) << "the rows are handed out once";
  if (!rows) {
    EXPECT_EQ(seen, decodeBody(bytes)) << text;
    EXPECT_FALSE(readDeviceList(bytes)) << text;
    return std::nullopt;
  }
  EXPECT_FALSE(seen.contains("data")) << text;
  return shown(*rows);
}

TEST(DeviceListReader, TakesAListAsTheOrdinaryPathDoes) {
  Json list = Json::array();
  for (int i = 0; i < 2100; ++i) {
    Json record = fullRecord(i);
    if (i % 3 == 1) {  // keys in reverse order, one unknown key among them
      std::vector<std::pair<std::string, Json>> entries;
      for (const auto& item : record.items()) entries.emplace_back(item.key(), item.value());
      Json reversed = Json::object();
      for (auto it = entries.rbegin(); it != entries.rend(); ++it) reversed[it->first] = it->second;
      reversed["extra"] = Json{{"nested", Json::array({1, 2.5, nullptr})}};
      record = std::move(reversed);
    }
    if (i % 5 == 2) record = Json{{"id", std::to_string(i)}, {"price", -0.0}};  // most missing
    list.push_back(std::move(record));
  }
  const std::string text = body(list.dump());
  const auto expected = ordinary(text);
  ASSERT_TRUE(std::holds_alternative<QStringList>(expected)) << std::get<std::string>(expected);
  ASSERT_EQ(std::get<QStringList>(expected).size(), 2100);
  EXPECT_EQ(readerRows(text), std::get<QStringList>(expected));

  // The envelope keeps the answer's other keys, typed as the JSON parse types them.
  const auto answer = readDeviceList(QByteArray::fromStdString(
      R"({"msg":"ok","code":200,"data":[],"page":{"n":-1,"big":18446744073709551615,"r":0.5}})"));
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->rows.empty());
  EXPECT_EQ(answer->envelope.dump(),
            R"({"msg":"ok","code":200,"page":{"n":-1,"big":18446744073709551615,"r":0.5}})");
  EXPECT_TRUE(answer->envelope["code"].is_number_unsigned());
  EXPECT_TRUE(answer->envelope["page"]["n"].is_number_integer());
}

// Every key of the record with every kind of value: where the ordinary path refuses the list,
// the reader leaves it; where it takes it, the reader takes it alike (numbers beyond 64 bits
// aside, which it leaves).
TEST(DeviceListReader, NeverTakesWhatTheOrdinaryPathRefuses) {
  struct Value {
    const char* json;
    bool plain;  // the reader takes it whenever the ordinary path does
  };
  const std::vector<Value> values{
      {"null", true},
      {"true", true},
      {R"("7")", true},
      {R"("")", true},
      {"7", true},
      {"-7", true},
      {"-0", true},
      {"9223372036854775807", true},
      {"9223372036854775808", true},
      {"18446744073709551615", true},
      {"100000000000000000000", false},
      {"1.5", true},
      {"-0.0", true},
      {"1e2", true},
      {"[]", true},
      {"{}", true},
      {R"({"a":1,"a":2})", true},
  };
  const Json sample = fullRecord(1);
  int taken = 0;
  for (const auto& [key, ignored] : sample.items()) {
    for (const Value& value : values) {
      Json marked = sample;
      marked[key] = "@value@";
      std::string record = marked.dump();
      record.replace(record.find("\"@value@\""), 9, value.json);
      const std::string text = body("[" + sample.dump() + "," + record + "]");
      const auto expected = ordinary(text);
      const auto rows = readerRows(text);
      if (const auto* error = std::get_if<std::string>(&expected)) {
        EXPECT_FALSE(rows) << key << " = " << value.json << " (" << *error << ")";
      } else if (rows) {
        ++taken;
        EXPECT_EQ(*rows, std::get<QStringList>(expected)) << key << " = " << value.json;
      } else {
        EXPECT_FALSE(value.plain) << key << " = " << value.json << " left to the ordinary path";
      }
    }
  }
  EXPECT_GT(taken, 47 * 2) << "every key takes null and a value of its own type";
}

TEST(DeviceListReader, LeavesEveryOtherAnswerToTheOrdinaryPath) {
  const std::string record = R"({"id":"1","name":"a"})";
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases{
      {"a key twice in a record", body(R"([{"id":"1","name":"a","name":"b"}])")},
      {"data twice", R"({"code":200,"data":[],"data":[)" + record + "]}"},
      {"an envelope key twice", R"({"code":200,"code":200,"data":[)" + record + "]}"},
      {"a nested key twice", R"({"code":200,"page":{"a":1,"a":2},"data":[)" + record + "]}"},
      {"another code", body("[" + record + "]", "500")},
      {"the code as text", body("[" + record + "]", "\"200\"")},
      {"the code as a real", body("[" + record + "]", "200.0")},
      {"no code", R"({"data":[)" + record + "]}"},
      {"data a map", body(record)},
      {"data null", body("null")},
      {"no data", R"({"code":200})"},
      {"a record not a map", body("[" + record + ",7]")},
      {"the answer a list", "[" + record + "]"},
      {"not JSON", "<html>502</html>"},
      {"cut short", body("[" + record)},
      {"a byte order mark", "\xEF\xBB\xBF" + body("[" + record + "]")},
      {"a lone surrogate", body(R"([{"id":"1","name":"\udc00"}])")},
      {"not UTF-8", body("[{\"id\":\"1\",\"name\":\"\xC0\x80\"}]")},
      {"a control character in a text", body("[{\"id\":\"1\",\"name\":\"a\tb\"}]")},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(readerRows(c.text)) << c.name;
  }
  // A key twice: the ordinary path keeps the last value.
  const auto twice = ordinary(body(R"([{"id":"1","name":"a","name":"b"}])"));
  ASSERT_TRUE(std::holds_alternative<QStringList>(twice));
  EXPECT_TRUE(std::get<QStringList>(twice).front().contains("name: b"));
}

// Runs that fail on threads of their own: the first run's error reaches the caller once every
// run has ended, instead of ending the process from the thread it was thrown on.
TEST(ParallelRuns, ARunsErrorReachesTheCallerInsteadOfEndingTheProcess) {
  std::atomic<int> ended = 0;
  std::string caught;
  try {
    runInParallel(3, 30, [&ended](std::size_t run, std::size_t, std::size_t) {
      if (run == 1) throw std::runtime_error("run 1 failed");
      if (run == 2) throw std::bad_alloc();
      ++ended;
    });
  } catch (const std::runtime_error& error) {
    caught = error.what();
  }
  EXPECT_EQ(caught, "run 1 failed");
  EXPECT_EQ(ended, 1);
}

}  // namespace
