// Request encoding, the transport's failure kinds and the application errors made from them,
// against the loopback fake service.
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commons/network/app_exception.h"
#include "commons/network/http/answer_budget.h"
#include "commons/network/http/answer_memory.h"
#include "commons/network/http/body_reader.h"
#include "commons/network/http/http_request.h"
#include "commons/network/http/http_transport.h"
#include "commons/network/http/interceptors.h"
#include "commons/network/http/network_thread.h"
#include "commons/network/reader/answer_head.h"
#include "commons/network/reader/network_reply.h"
#include "fake_service.h"
#include "long_answer_server.h"
#include "offscreen_app.h"
#include "run_task.h"

namespace {

using fake_service::FakeService;
using fake_service::Reply;
using json = nlohmann::ordered_json;
using Kind = TransportError::Kind;
using namespace std::chrono_literals;

TEST(EncodeQuery, KeysValuesListsMapsAndNulls) {
  const std::pair<json, const char*> cases[] = {
      {json::parse(R"({"groupId": null, "isMacroNo": 1, "ids": ["a", "b"]})"),
       "groupId&isMacroNo=1&ids=a&ids=b"},
      {json{{"q", "a b&c=d/é?"}}, "q=a+b%26c%3Dd%2F%C3%A9%3F"},
      {json{{"keep", "-_.!~*'()"}}, "keep=-_.!~*'()"},
      {json{{"yes", true}, {"no", false}}, "yes=true&no=false"},
      {json{{"whole", 1.0}, {"part", 2.5}, {"neg", -3}}, "whole=1.0&part=2.5&neg=-3"},
      {json{{"m", {{"k", "v"}, {"n", nullptr}}}}, "m[k]=v&m[n]"},
      {json{{"empty", json::array()}}, ""},
      {json::object(), ""},
      {nullptr, ""},
  };
  for (const auto& [query, expected] : cases) {
    EXPECT_EQ(encodeQuery(query).toStdString(), expected) << query.dump();
  }
}

TEST(EncodeBody, MapsAndListsAsJsonTextsUnchangedNullAsNothing) {
  EXPECT_EQ(encodeBody(json{{"a", 1}, {"b", "x"}}), R"({"a":1,"b":"x"})");
  EXPECT_EQ(encodeBody(json::array({"a", "b"})), R"(["a","b"])");
  EXPECT_EQ(encodeBody("raw text"), "raw text");
  EXPECT_EQ(encodeBody(nullptr), "");
}

// `items` copies of `item` in a list.
std::string listOf(std::int64_t items, const std::string& item) {
  std::string list = "[";
  for (std::int64_t i = 0; i < items; ++i) {
    if (i > 0) list += ',';
    list += item;
  }
  return list + ']';
}

// `levels` lists, or maps under the key "k", each inside the one before.
std::string nested(int levels, bool maps) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += maps ? R"({"k":)" : "[";
  text += "0";
  for (int i = 0; i < levels; ++i) text += maps ? '}' : ']';
  return text;
}

// A map of `members` keys of five characters each.
std::string mapOf(int members) {
  std::string map = "{";
  for (int i = 0; i < members; ++i) {
    char member[24];  // room for any int, though the keys stay under ten thousand
    std::snprintf(member, sizeof member, R"(%s"k%04d":0)", i > 0 ? "," : "", i);
    map += member;
  }
  return map + '}';
}

// `lists` lists of `items` items each (the last one of `lastItems`), in one list; each item
// with its comma takes eight bytes.
std::string listOfLists(int lists, std::int64_t items, std::int64_t lastItems) {
  const std::string list = listOf(items, "1234567");
  std::string all = "[";
  for (int i = 0; i + 1 < lists; ++i) all += list + ',';
  return all + listOf(lastItems, "1234567") + ']';
}

TEST(AnswerBudget, CountsWhatTheTreeWouldHoldAndNothingInsideTexts) {
  using Budget = AnswerBudget;
  using Refusal = AnswerShape::Refusal;
  const std::string longest(Budget::kMaxTextBytes, 'x');
  const std::string longestButOne(Budget::kMaxTextBytes - 1, 'x');
  // 32 lists of 65,535 items, and the 32 lists themselves: 2 Mi values.
  static_assert(32 * (65'535 + 1) == Budget::kMaxValues);
  const struct {
    const char* name;
    std::string bytes;
    Refusal refusal;
  } cases[] = {
      {"nothing", "", Refusal::none},
      {"plain words", "plain words", Refusal::none},
      {"64 levels of lists", nested(64, false), Refusal::none},
      {"65 levels of lists", nested(65, false), Refusal::tooDeep},
      {"65 levels of maps", nested(65, true), Refusal::tooDeep},
      {"brackets inside a text", "[\"" + std::string(100, '[') + "\"]", Refusal::none},
      {"a list of 100,000 items", listOf(100'000, "1234567"), Refusal::none},
      {"a list of 100,001 items", listOf(100'001, "1234567"), Refusal::tooManyValues},
      {"a map of 256 members", mapOf(256), Refusal::none},
      {"a map of 257 members", mapOf(257), Refusal::tooManyValues},
      {"20,000 values in 40 kB", listOf(20'000, "0"), Refusal::tooManyValues},
      {"20,000 values in 160 kB", listOf(20'000, "0      "), Refusal::none},
      {"2 Mi values", listOfLists(32, 65'535, 65'535), Refusal::none},
      {"2 Mi values and one", listOfLists(32, 65'535, 65'536), Refusal::tooManyValues},
      {"a text of 1 MiB", "[\"" + longest + "\"]", Refusal::none},
      {"a key of 1 MiB and a byte", "{\"" + longest + "x\":0}", Refusal::textTooLong},
      {"a text of 1 MiB and a byte, an escaped quote its last two",
       "[\"" + longestButOne + "\\\"\"]", Refusal::textTooLong},
      {"a text that ends in an escaped backslash, then a list too long",
       "[\"a\\\\\"," + listOf(100'001, "1234567") + "]", Refusal::tooManyValues},
      {"a text of 1 MiB and a byte that never ends", "\"" + longest + "x", Refusal::textTooLong},
  };
  for (const auto& c : cases) {
    const QByteArrayView bytes(c.bytes.data(), std::ssize(c.bytes));
    EXPECT_EQ(measureAnswer(bytes).refusal, c.refusal) << c.name;
    EXPECT_EQ(fitsAnswerBudget(bytes), c.refusal == Refusal::none) << c.name;
  }
}

// What the tree of an answer would hold, counted for the room its decoding is given.
TEST(AnswerBudget, CountsTheValuesAndTextsOfWhatFits) {
  const std::string answer =
      R"({"code":200,"msg":"ok","data":[{"id":"a1"},{"id":"b22"}],"n":[1,2]})";
  const AnswerShape shape = measureAnswer(QByteArrayView(answer.data(), std::ssize(answer)));
  ASSERT_TRUE(shape.fits());
  // Members code, msg, data, n, id, id; items two maps and two numbers.
  EXPECT_EQ(shape.values, 10);
  // Keys code, msg, data, id, id, n; texts ok, a1, b22.
  EXPECT_EQ(shape.texts, 9);
  EXPECT_EQ(shape.textBytes, 4 + 3 + 4 + 2 + 2 + 1 + 2 + 2 + 3);
  EXPECT_EQ(shape.longestText, 4);
  EXPECT_EQ(shape.decodeCost(), 10 * 96 + 9 * 64 + 23 + 2 * 4);
}

// A body that is not JSON is kept as the text of its start only, never cutting a character.
TEST(DecodeBody, JsonWholeAnyOtherBodyAsTheTextOfItsStart) {
  const std::string megabyte(1024 * 1024, 'x');
  const std::string list = listOf(200'000, "1");
  const std::string accents = "a" + [] {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "é";
    return text;
  }();
  const std::string faces = [] {
    std::string text = "ab";
    for (int i = 0; i < 1100; ++i) text += "😀";
    return text;
  }();
  const auto repeated = [](const std::string& start, const char* unit, int times) {
    std::string text = start;
    for (int i = 0; i < times; ++i) text += unit;
    return text;
  };
  const struct {
    const char* name;
    std::string body;
    json decoded;
  } cases[] = {
      {"nothing", "", nullptr},
      {"a short text", "plain words", "plain words"},
      {"a text of 1 MiB", megabyte, std::string(kMaxKeptTextBytes, 'x')},
      {"a cut inside a two-byte character", accents, repeated("a", "é", 2047)},
      {"a cut inside a four-byte character", faces, repeated("ab", "😀", 1023)},
      {"an error page", "<html>" + megabyte, "<html>" + std::string(kMaxKeptTextBytes - 6, 'x')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeBody(QByteArray::fromStdString(c.body)), c.decoded) << c.name;
  }
  // JSON is kept whole however long it is.
  EXPECT_EQ(decodeBody(QByteArray::fromStdString(list)).size(), 200'000u);
}

// An answer's head taken line by line: its status, reason and fields, interim answers left
// behind, and its bytes bounded: a head of exactly the bound is taken, one byte more is refused,
// interim answers counting with the final one.
TEST(AnswerHead, TakesTheFinalHeadWithinItsBoundOfBytes) {
  const auto filler = [](qint64 bytes) {  // one field line of `bytes` with its line end
    return "X-Filler: " + std::string(std::size_t(bytes - 12), 'a') + "\r\n";
  };
  const std::string status = "HTTP/1.1 200 OK\r\n";
  const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
  const qint64 room = AnswerHead::kMaxBytes - qint64(status.size()) - 2;  // 2: the blank line
  const struct {
    const char* name;
    std::vector<std::string> lines;
    AnswerHead::Taken last;
  } cases[] = {
      {"a head of exactly the bound", {status, filler(room), "\r\n"}, AnswerHead::Taken::ended},
      {"a head one byte over it", {status, filler(room + 1), "\r\n"}, AnswerHead::Taken::tooLarge},
      {"an interim answer counts with the final one",
       {interim, status, filler(room - qint64(interim.size()) + 1), "\r\n"},
       AnswerHead::Taken::tooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerHead head;
    AnswerHead::Taken taken = AnswerHead::Taken::more;
    for (const std::string& line : c.lines) {
      taken = head.take(QByteArrayView(line.data(), qsizetype(line.size())));
      if (taken != AnswerHead::Taken::more) break;
    }
    EXPECT_EQ(taken, c.last);
  }

  AnswerHead head;
  for (const char* line :
       {"HTTP/1.1 103 Early Hints\r\n", "Link: </a.css>\r\n", "\r\n",
        "HTTP/1.1 418 I'm a teapot\r\n", "content-length:  42 \r\n", "Location: /x\r\n", "\r\n"}) {
    head.take(line);
  }
  EXPECT_TRUE(head.ended());
  EXPECT_EQ(head.status(), 418);
  EXPECT_EQ(head.reason(), "I'm a teapot");
  EXPECT_EQ(head.contentLength(), 42);
  EXPECT_EQ(head.field("LOCATION"), "/x");
  EXPECT_TRUE(head.field("Link").isNull()) << "a field of the interim answer was kept";
  // A redirect followed: the next status line begins the next answer's head, with its own bound.
  EXPECT_EQ(head.take("HTTP/1.1 200 OK\r\n"), AnswerHead::Taken::more);
  EXPECT_FALSE(head.ended());
  EXPECT_EQ(head.status(), 200);
  EXPECT_FALSE(head.contentLength().has_value());
  EXPECT_LT(head.bytes(), 32);
}

struct CreateCase {
  Kind kind;
  std::optional<int> status;
  std::optional<QString> statusText;
  QString message;
  bool badRequest;
  std::optional<int> code;
  std::optional<QString> msg;
  QString printed;
};

TEST(AppExceptionCreate, KindsAndStatusesGiveTheirCodesAndTexts) {
  const CreateCase cases[] = {
      {Kind::connectionTimeout, {}, {}, "", true, 0, "连接超时", "(0)连接超时"},
      {Kind::sendTimeout, {}, {}, "", true, 1, "请求超时", "(1)请求超时"},
      {Kind::receiveTimeout, {}, {}, "", true, 2, "响应超时", "(2)响应超时"},
      {Kind::badCertificate, {}, {}, "", true, 3, "证书错误", "(3)证书错误"},
      {Kind::cancelled, {}, {}, "", true, 5, "请求取消", "(5)请求取消"},
      {Kind::connectionError, {}, {}, "", false, 6, "连接异常", "(6)连接异常"},
      {Kind::other, {}, {}, "", false, 7, "网络异常", "(7)网络异常"},
      {Kind::other, {}, {}, "boom", false, 7, "网络异常: boom", "(7)网络异常: boom"},
      {Kind::badResponse, 401, {}, "", true, 401, "没有权限", "(401)没有权限"},
      {Kind::badResponse, 404, {}, "", true, 404, "无法连接服务器", "(404)无法连接服务器"},
      {Kind::badResponse, 505, {}, "", true, 505, "不支持HTTP协议请求", "(505)不支持HTTP协议请求"},
      {Kind::badResponse, 418, "I'm a teapot", "", false, 418, "I'm a teapot", "(418)I'm a teapot"},
      {Kind::badResponse, 599, {}, "", false, 599, {}, "(599)"},
      {Kind::badResponse, {}, {}, "", false, {}, {}, ""},
  };
  for (const auto& c : cases) {
    TransportError error;
    error.kind = c.kind;
    error.status = c.status;
    error.statusText = c.statusText;
    error.message = c.message;
    const auto made = AppException::create(error);
    const QString label = c.printed;
    EXPECT_EQ(dynamic_cast<const BadRequestException*>(made.get()) != nullptr, c.badRequest)
        << label.toStdString();
    EXPECT_EQ(made->code(), c.code) << label.toStdString();
    EXPECT_EQ(made->msg(), c.msg) << label.toStdString();
    EXPECT_EQ(made->toString(), c.printed);
  }
}

TEST(ErrorInterceptor, ReplacesTheFailureByOtherWithTheApplicationErrorAsCause) {
  TransportError error;
  error.kind = Kind::connectionError;
  error.message = "refused";
  ErrorInterceptor().onError(error);
  EXPECT_EQ(error.kind, Kind::other);
  EXPECT_TRUE(error.message.isEmpty());
  ASSERT_TRUE(error.cause);
  EXPECT_EQ(error.cause->toString(), "(6)连接异常");
}

TEST(RequestInterceptor, EveryRequestIsJson) {
  HttpRequest request;
  request.headers = {{"content-type", "text/plain"}, {"clientType", "5"}};
  RequestInterceptor().onRequest(request);
  EXPECT_EQ(request.headers.size(), 2u);
  EXPECT_EQ(request.header("Content-Type"), "application/json");
}

TEST(StripAddresses, RemovesWholeAddressesWithTheirQueries) {
  EXPECT_EQ(
      stripAddresses("Error transferring https://h:1/api/x?password=p - server replied: Gone"),
      "Error transferring - server replied: Gone");
}

class Transport : public testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    service.start();
  }

  HttpRequest request(const char* method, const std::string& path) {
    HttpRequest r;
    r.method = method;
    r.url = QString::fromStdString(service.baseUrl() + path);
    return r;
  }

  // The failure kind of a request that must fail.
  TransportError failure(HttpRequest r, HttpTimeouts timeouts = {}) {
    HttpTransport transport(timeouts);
    try {
      test_support::runTask(transport.send(std::move(r)));
    } catch (const HttpTransportException& e) {
      return e.error();
    }
    ADD_FAILURE() << "the request did not fail";
    return {};
  }

  FakeService service;
};

TEST_F(Transport, SendsMethodQueryHeadersAndBodyAndDecodesJson) {
  service.reply("POST", "/api/x", Reply::envelope(200, {{"k", 1}}));
  HttpRequest r = request("POST", "/api/x");
  r.query = json::parse(R"({"groupId": null, "ids": ["a", "b"]})");
  r.body = json{{"name", "n"}};
  r.headers = {{"clientType", "5"}, {"Authorization", "tok"}};
  HttpTransport transport;
  const HttpResponse response = test_support::runTask(transport.send(r));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.data["data"]["k"], 1);

  const auto recorded = service.requests().at(0);
  EXPECT_EQ(recorded.method, "POST");
  EXPECT_EQ(recorded.target, "/api/x?groupId&ids=a&ids=b");
  EXPECT_EQ(recorded.header("clientType"), "5");
  EXPECT_EQ(recorded.header("Authorization"), "tok");
  EXPECT_EQ(recorded.body, R"({"name":"n"})");
}

TEST_F(Transport, BodiesThatAreNotJsonArriveAsText) {
  Reply text;
  text.body = "plain words";
  text.contentType = "text/plain";
  service.reply("GET", "/api/text", text);
  HttpTransport transport;
  EXPECT_EQ(test_support::runTask(transport.send(request("GET", "/api/text"))).data, "plain words");
}

TEST_F(Transport, FailureKinds) {
  service.reply("GET", "/api/teapot", Reply::json({}, 418));
  service.reply("GET", "/api/slow", Reply::hang());

  const TransportError missing = failure(request("GET", "/api/none"));
  EXPECT_EQ(missing.kind, Kind::badResponse);
  EXPECT_EQ(missing.status, 404);

  const TransportError teapot = failure(request("GET", "/api/teapot"));
  EXPECT_EQ(teapot.kind, Kind::badResponse);
  EXPECT_EQ(teapot.status, 418);
  EXPECT_EQ(teapot.statusText, "I'm a teapot");

  const TransportError slow = failure(request("GET", "/api/slow"), {.connect = 5s, .idle = 200ms});
  EXPECT_EQ(slow.kind, Kind::receiveTimeout);

  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 closedPort = closed.serverPort();
  closed.close();
  HttpRequest refused;
  refused.method = "GET";
  refused.url = QStringLiteral("http://127.0.0.1:%1/api/x").arg(closedPort);
  EXPECT_EQ(failure(refused).kind, Kind::connectionError);
}

TEST(TransportTls, SelfSignedCertificateIsABadCertificate) {
  test_support::offscreenApplication();
  FakeService secure(FakeService::Options{.tls = true});
  secure.start();
  secure.reply("GET", "/api/x", Reply::json({}));
  HttpRequest r;
  r.method = "GET";
  r.url = QString::fromStdString(secure.baseUrl() + "/api/x");
  HttpTransport transport;
  try {
    test_support::runTask(transport.send(r));
    ADD_FAILURE() << "an untrusted certificate was accepted";
  } catch (const HttpTransportException& e) {
    EXPECT_EQ(e.error().kind, Kind::badCertificate);
  }
}

TEST_F(Transport, FollowsFiveRedirectsButNotSix) {
  for (int i = 0; i < 6; ++i) {
    service.reply("GET", "/api/r" + std::to_string(i),
                  Reply::redirect("/api/r" + std::to_string(i + 1)));
  }
  service.reply("GET", "/api/r6", Reply::json({{"arrived", true}}));
  HttpTransport transport;
  EXPECT_EQ(test_support::runTask(transport.send(request("GET", "/api/r1"))).data["arrived"], true);
  EXPECT_EQ(failure(request("GET", "/api/r0")).kind, Kind::other);
}

TEST_F(Transport, RedirectToAnotherOriginDropsAuthorization) {
  FakeService other;
  other.start();
  other.reply("GET", "/api/landing", Reply::json({{"ok", true}}));
  service.reply("GET", "/api/away", Reply::redirect(other.baseUrl() + "/api/landing"));
  HttpRequest r = request("GET", "/api/away");
  r.headers = {{"Authorization", "secret-token"}, {"clientType", "5"}};
  HttpTransport transport;
  test_support::runTask(transport.send(r));
  const auto landed = other.requests().at(0);
  EXPECT_FALSE(landed.hasHeader("Authorization"));
  EXPECT_EQ(landed.header("clientType"), "5");
}

// Reads a long answer as the JSON parse would, noting the thread it ran on.
class ThreadNotingReader : public BodyReader {
 public:
  nlohmann::ordered_json read(const QByteArray& bytes) override {
    thread = QThread::currentThread();
    return decodeBody(bytes);
  }
  std::atomic<QThread*> thread = nullptr;
};

TEST_F(Transport, AnswersReadOffTheCallersThreadReachItInOrderEachWithItsOwn) {
  // Odd answers are long enough (over 256 KiB) to be read by the request's reader on a worker.
  service.route("GET", "/api/echo", [](const fake_service::RecordedRequest& asked) {
    const int i = std::stoi(asked.query.substr(asked.query.find('=') + 1));
    json body{{"i", i}};
    if (i % 2 == 1) body["pad"] = std::string(300 * 1024, 'x');
    return Reply::json(body);
  });
  const auto asking = [&](int i, std::shared_ptr<BodyReader> reader = nullptr) {
    HttpRequest r = request("GET", "/api/echo");
    r.query = json{{"i", i}};
    r.reader = std::move(reader);
    return r;
  };
  HttpTransport transport;
  QThread* const caller = QThread::currentThread();

  // One after another, as the device sync asks: each answer is back on this thread, and whole,
  // before the next request goes out.
  std::vector<int> landed;
  std::vector<std::shared_ptr<ThreadNotingReader>> readers;
  auto inTurn = [&]() -> QCoro::Task<void> {
    for (int i = 0; i < 6; ++i) {
      readers.push_back(std::make_shared<ThreadNotingReader>());
      auto sending = transport.send(asking(i, readers.back()));
      const HttpResponse answer = co_await std::move(sending);
      EXPECT_EQ(QThread::currentThread(), caller);
      landed.push_back(answer.data.at("i").get<int>());
      if (i % 2 == 1) {
        EXPECT_EQ(answer.data.at("pad").get<std::string>().size(), 300u * 1024);
      }
    }
  };
  test_support::runTask(inTurn());
  EXPECT_EQ(landed, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  for (int i = 1; i < 6; i += 2) {
    EXPECT_NE(readers[i]->thread.load(), nullptr);
    EXPECT_NE(readers[i]->thread.load(), caller);
  }

  // All at once: every waiter gets its own answer.
  std::vector<QCoro::Task<HttpResponse>> sent;
  for (int i = 0; i < 8; ++i) sent.push_back(transport.send(asking(i)));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(test_support::runTask(std::move(sent[i])).data.at("i"), i);
  }
}

// An answer beyond the budget fails for its shape, whether it is decoded on the network thread
// (a short one) or on a worker (a long one, which the caller's reader never sees), and says what
// was wrong with it.
TEST_F(Transport, AnswersBeyondTheBudgetFailForTheirShapeOnEitherRoad) {
  const struct {
    const char* path;
    std::string body;
    const char* message;
  } cases[] = {
      {"/api/deep", nested(AnswerBudget::kMaxDepth + 1, false),
       "answer nested more than 64 levels deep refused"},
      // 300 kB: decoded on a worker.
      {"/api/dense", listOf(100'000, "{}"), "answer with too many values refused"},
      {"/api/long", "[\"" + std::string(AnswerBudget::kMaxTextBytes + 1, 'x') + "\"]",
       "answer with a text longer than 1 MiB refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Reply reply;
    reply.body = c.body;
    service.reply("GET", c.path, reply);
    auto reader = std::make_shared<ThreadNotingReader>();
    HttpRequest r = request("GET", c.path);
    r.reader = reader;
    const TransportError refused = failure(r);
    EXPECT_EQ(refused.kind, Kind::other);
    EXPECT_EQ(refused.message, c.message);
    EXPECT_EQ(reader->thread.load(), nullptr) << "the reader was given the answer";
  }
}

// Eight answers at once within a memory that holds about two of them: each waits for its turn,
// the memory never holds more than its limit, and all of it is given back.
TEST_F(Transport, AnswersArrivingTogetherTakeTheirRoomInTurn) {
  constexpr int kPad = 400 * 1024;
  service.route("GET", "/api/long", [](const fake_service::RecordedRequest& asked) {
    const int i = std::stoi(asked.query.substr(asked.query.find('=') + 1));
    return Reply::json(json{{"i", i}, {"pad", std::string(kPad, 'x')}});
  });
  const auto memory = AnswerMemory::create(2 * 1024 * 1024);
  HttpTransport transport({}, memory);
  std::vector<QCoro::Task<HttpResponse>> sent;
  for (int i = 0; i < 8; ++i) {
    HttpRequest r = request("GET", "/api/long");
    r.query = json{{"i", i}};
    sent.push_back(transport.send(std::move(r)));
  }
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(test_support::runTask(std::move(sent[i])).data.at("i"), i);
  }
  // An answer's bytes and the room to decode it (its text and the parser's copy) were held at
  // once, and never more than the limit in all.
  EXPECT_GE(memory->mostHeld(), 3 * kPad);
  EXPECT_LE(memory->mostHeld(), memory->limit());
  EXPECT_EQ(memory->held(), 0);
}

// A call waiting for room, to receive its answer or to decode it, ends at its deadline as late,
// or as cancelled when its transport closes, and gives back what it held. While it waits to
// receive, the server is held back: it never gets to write the whole answer.
TEST_F(Transport, ACallWaitingForRoomEndsAtItsDeadlineOrWithItsTransport) {
  using fault_test::LongAnswerServer;
  // Far longer than the reply reads ahead and the sockets hold: it waits unfinished.
  const LongAnswerServer::Body longAnswer = LongAnswerServer::endlessText(32 << 20);
  const LongAnswerServer::Body shortAnswer = {{R"({"pad":")", 1}, {"x", 100 * 1024}, {R"("})", 1}};
  // 512 KiB for received bytes, 512 KiB for one decode.
  constexpr qint64 kLimit = 1024 * 1024;
  const struct {
    const char* name;
    bool receiving;  // waits to receive the long answer, else to decode the short one
    bool closes;
    Kind kind;
  } cases[] = {
      {"to receive, until the deadline", true, false, Kind::receiveTimeout},
      {"to receive, until the transport closes", true, true, Kind::cancelled},
      {"to decode, until the deadline", false, false, Kind::receiveTimeout},
      {"to decode, until the transport closes", false, true, Kind::cancelled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LongAnswerServer server(c.receiving ? longAnswer : shortAnswer,
                            LongAnswerServer::Framing::announced);
    // Another answer holds all the room for received bytes, or most of it and a decode's.
    const auto memory = AnswerMemory::create(kLimit);
    auto other = memory->share();
    const qint64 bytesHeld = c.receiving ? 512 * 1024 : 400 * 1024;
    const qint64 decodeHeld = c.receiving ? 0 : 512 * 1024;
    ASSERT_TRUE(other->receive(bytesHeld).result());
    if (decodeHeld > 0) {
      ASSERT_TRUE(other->decode(decodeHeld).result());
    }
    auto transport = std::make_unique<HttpTransport>(
        HttpTimeouts{.total = c.closes ? std::chrono::milliseconds(300s) : 2s}, memory);
    HttpRequest r;
    r.method = "GET";
    r.url = QString::fromStdString(server.baseUrl() + "/api/x");
    QCoro::Task<HttpResponse> pending = transport->send(std::move(r));
    ASSERT_TRUE(QTest::qWaitFor([&] { return memory->waiting() == 1; }, 20000));
    if (c.closes) transport.reset();
    try {
      test_support::runTask(std::move(pending));
      ADD_FAILURE() << "the call did not fail";
    } catch (const HttpTransportException& e) {
      EXPECT_EQ(e.error().kind, c.kind);
    }
    EXPECT_EQ(memory->held(), bytesHeld + decodeHeld);
    EXPECT_EQ(memory->waiting(), 0);
    ASSERT_TRUE(server.waitForEndedConnection(20s));
    EXPECT_EQ(server.wholeAnswers(), c.receiving ? 0 : 1);
  }
}

// An answer announced at 64 MiB and then trickled holds room for what has arrived and what its
// reply may read ahead of it, not for its announced length: little while it is short, its bytes
// and a long answer's read-ahead once it is long.
TEST_F(Transport, AnAnswerHoldsRoomForWhatHasArrivedNotForItsAnnouncedLength) {
  using fault_test::LongAnswerServer;
  constexpr qint64 kMiB = 1024 * 1024;
  const struct {
    const char* name;
    std::int64_t burst;  // sent at once before the trickle
    qint64 heldAtMost;
  } cases[] = {
      {"trickled from its first byte", 0, AnswerMemory::kShortAnswer},
      {"trickled after its first 3 MiB", 3 * kMiB, 7 * kMiB + 64 * 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LongAnswerServer trickle(LongAnswerServer::endlessText(64 * kMiB),
                             LongAnswerServer::Framing::announced,
                             LongAnswerServer::Pace{.burst = c.burst, .piece = 1, .pause = 20ms});
    const auto memory = AnswerMemory::create(AnswerMemory::kLimit);
    auto transport = std::make_unique<HttpTransport>(HttpTimeouts{}, memory);
    HttpRequest r;
    r.method = "GET";
    r.url = QString::fromStdString(trickle.baseUrl() + "/api/x");
    QCoro::Task<HttpResponse> pending = transport->send(std::move(r));
    // The burst has been taken, and the trickle has begun.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return memory->held() > c.burst && trickle.bodyBytesWritten() > c.burst + 8; },
        20000));
    EXPECT_GT(memory->held(), c.burst);
    EXPECT_LE(memory->held(), c.heldAtMost);
    transport.reset();
    EXPECT_THROW(test_support::runTask(std::move(pending)), HttpTransportException);
    EXPECT_EQ(memory->held(), 0);
  }
}

// A call waiting for room to receive, while the memory is held by an answer that goes nowhere,
// fails once the memory has not moved for the idle time-out, long before its deadline, as an
// answer refused for the long answers in the way; while the memory moves (others take and give
// back room), the call waits on, and is answered once room comes free.
TEST_F(Transport, AWaitToReceiveEndsWhenTheMemoryStandsStillForTheIdleTimeOut) {
  using fault_test::LongAnswerServer;
  // About 100 kB: it needs more room than the other answers ever leave free.
  const LongAnswerServer::Body answer = {{R"({"pad":")", 1}, {"x", 100 * 1024}, {R"("})", 1}};
  // 512 KiB for received bytes, all of it for short answers.
  constexpr qint64 kLimit = 1024 * 1024;
  constexpr qint64 kStuck = 448 * 1024;
  constexpr qint64 kMoving = 64 * 1024;
  const struct {
    const char* name;
    bool moves;
  } cases[] = {{"standing still", false}, {"moving", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LongAnswerServer server(answer, LongAnswerServer::Framing::announced);
    const auto memory = AnswerMemory::create(kLimit);
    auto stuck = memory->share();
    ASSERT_TRUE(stuck->receive(kStuck).result());
    // Another answer takes and gives back the rest, again and again, for three idle times; then
    // the stuck one ends.
    std::unique_ptr<AnswerMemory::Share> moving;
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, [&] {
      if (moving) {
        moving.reset();
      } else {
        moving = memory->share();
        const QFuture<bool> room = moving->receive(kMoving);
        EXPECT_TRUE(room.isFinished() && room.result()) << "the moving answer waited";
      }
    });
    QTimer release;
    release.setSingleShot(true);
    QObject::connect(&release, &QTimer::timeout, [&] {
      mover.stop();
      moving.reset();
      stuck.reset();
    });

    HttpTransport transport(HttpTimeouts{.idle = 1s, .total = 60s}, memory);
    HttpRequest r;
    r.method = "GET";
    r.url = QString::fromStdString(server.baseUrl() + "/api/x");
    QCoro::Task<HttpResponse> pending = transport.send(std::move(r));
    ASSERT_TRUE(QTest::qWaitFor([&] { return memory->waiting() == 1; }, 20000));
    if (c.moves) {
      mover.start(200ms);
      release.start(3s);
    }
    std::optional<HttpResponse> response;
    std::optional<TransportError> failed;
    try {
      response = test_support::runTask(std::move(pending));
    } catch (const HttpTransportException& e) {
      failed = e.error();
    }
    if (c.moves) {
      ASSERT_TRUE(response.has_value()) << (failed ? failed->message.toStdString() : "");
      EXPECT_FALSE(release.isActive()) << "answered before the memory was let go";
      EXPECT_EQ(response->data["pad"].get_ref<const std::string&>().size(), 100u * 1024);
    } else {
      ASSERT_TRUE(failed.has_value());
      EXPECT_EQ(failed->kind, Kind::other);
      EXPECT_EQ(failed->message, "answer refused: too many long answers at once");
      EXPECT_EQ(AppException::create(*failed)->toString(),
                "(7)网络异常: answer refused: too many long answers at once");
      EXPECT_EQ(memory->held(), kStuck);
    }
    EXPECT_EQ(memory->waiting(), 0);
  }
}

TEST_F(Transport, ARequestUnderWayWhenTheTransportEndsFailsAsCancelled) {
  service.reply("GET", "/api/slow", Reply::hang());
  auto transport = std::make_unique<HttpTransport>();
  QCoro::Task<HttpResponse> pending = transport->send(request("GET", "/api/slow"));
  ASSERT_TRUE(service.waitForRequests(1, 20s));
  // The network thread ends with its transport; the answer that never came is dropped and the
  // waiter, resumed on its own thread, learns why.
  transport.reset();
  try {
    test_support::runTask(std::move(pending));
    ADD_FAILURE() << "the request did not fail";
  } catch (const HttpTransportException& e) {
    EXPECT_EQ(e.error().kind, Kind::cancelled);
    EXPECT_EQ(e.error().method, QStringLiteral("GET"));
  }
}

// What the application object's end does to every network thread: the exchange under way is
// aborted and ends before close() returns (nothing of its reader runs on past it), and the next
// exchange starts the thread again.
TEST_F(Transport, AClosedNetworkThreadEndsItsExchangesFirstAndStartsAgainWhenNeeded) {
  service.reply("GET", "/api/slow", Reply::hang());
  service.reply("GET", "/api/ok", Reply::envelope(200, nullptr));
  NetworkThread network;
  using Failure = NetworkReply::Failure;
  struct Ended {
    std::atomic<bool> done{false};
    std::atomic<Failure> failure{Failure::other};
  };
  auto get = [&](const char* path, const std::shared_ptr<Ended>& ended) {
    const QUrl url(QString::fromStdString(service.baseUrl() + path));
    network.run([url, ended](AnswerReader& reader, std::function<void()> done) {
      auto* reply = new NetworkReply(reader, NetworkRequest{.url = url});
      QObject::connect(reply, &NetworkReply::finished, reply, [reply, ended, done] {
        ended->failure = reply->failure();
        ended->done = true;
        reply->deleteLater();
        done();
      });
    });
  };

  auto slow = std::make_shared<Ended>();
  get("/api/slow", slow);
  ASSERT_TRUE(service.waitForRequests(1, 20s));
  network.close();
  EXPECT_TRUE(slow->done) << "close() returned before the exchange under way had ended";
  EXPECT_EQ(slow->failure, Failure::cancelled);

  auto next = std::make_shared<Ended>();
  get("/api/ok", next);
  EXPECT_TRUE(QTest::qWaitFor([&] { return next->done.load(); }, 20000));
  EXPECT_EQ(next->failure, Failure::none);
}

}  // namespace
