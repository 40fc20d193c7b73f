// Hostile ends of a request, through the client the screens use: a service whose certificate
// nobody vouches for (made with OpenSSL for this run) is refused with the certificate failure
// text and never sees the request; a redirect to another origin carries no session token, one
// that would resend a body elsewhere or leave HTTPS is not followed at all; an endless answer
// is cut off; an answer that ended in an error (cut short by a closed connection), or whose
// compressed body unpacks to an answer the client refuses, is a failed call, with its status's own
// failure from 400 on, and a redirect it names is not followed, while one without a body (a 204, a
// 304) is not cut whatever length it announces.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QTest>
#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "commons/global.h"
#include "commons/network/app_exception.h"
#include "commons/network/http/http.h"
#include "commons/network/http/session_token.h"
#include "commons/network/reader/answer_reader.h"
#include "commons/network/reader/network_reply.h"
#include "commons/network/reader/trusted_roots.h"
#include "commons/network/request/utils/user_module.h"
#include "fake_service.h"
#include "figures.h"
#include "long_answer_server.h"
#include "offscreen_app.h"
#include "raw_answer_server.h"
#include "run_task.h"
#include "temp_app_dir.h"

namespace {

using fake_service::FakeService;
using fake_service::RecordedRequest;
using fake_service::Reply;
using namespace std::chrono_literals;

const QString kToken = QStringLiteral("tok-9f3c1a-session-secret");

// True when the token appears anywhere in what the server received.
bool carriesToken(const RecordedRequest& request) {
  const std::string token = kToken.toStdString();
  if (request.target.find(token) != std::string::npos) return true;
  if (request.body.find(token) != std::string::npos) return true;
  for (const auto& [name, value] : request.headers) {
    if (value.find(token) != std::string::npos) return true;
  }
  return false;
}

class HostileEnds : public testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    service.start();
    Global::apiBase = QString::fromStdString(service.baseUrl());
    Http::instance().setTimeouts({.connect = 5s, .idle = 20s});
    session_token::install([] { return kToken; });  // a logged-in session
  }
  void TearDown() override {
    session_token::install({});
    Http::instance().setTimeouts({});
    Global::apiBase.clear();
  }

  // The failure text a screen shows for the call ("(code)message"), or "<succeeded>".
  static QString failureText(QCoro::Task<Json> call) {
    try {
      test_support::runTask(std::move(call));
    } catch (const HttpTransportException& failure) {
      return failure.cause() ? failure.cause()->toString() : QStringLiteral("<no cause>");
    }
    return QStringLiteral("<succeeded>");
  }

  test_support::TempAppDir app;
  FakeService service;
};

TEST_F(HostileEnds, SelfSignedServiceIsRefusedAndHearsNothing) {
  fault_test::Figures figures{"self-signed TLS service", 1, 0, 0, "requests leaked"};
  FakeService impostor(FakeService::Options{.tls = true});
  impostor.start();
  impostor.reply("GET", "/api/user/info", Reply::envelope(200, {{"mobile", "13800000000"}}));
  Global::apiBase = QString::fromStdString(impostor.baseUrl());

  const QString text = failureText(HttpUtils::get(apiUrl("/api/user/info")));
  EXPECT_EQ(text, QStringLiteral("(3)证书错误"));
  const auto heard = impostor.requests();
  EXPECT_TRUE(heard.empty()) << "the request went past the handshake";
  figures.lost = static_cast<long long>(heard.size());
  // Refused with the certificate failure, and the impostor heard nothing.
  if (text == QStringLiteral("(3)证书错误") && heard.empty()) {
    ++figures.survived;
    ++figures.toldAndKept;
  }
  figures.report();
}

TEST_F(HostileEnds, RedirectToAnotherOriginCarriesNoToken) {
  fault_test::Figures figures{"redirect to another origin", 0, 0, 0, "tokens leaked"};
  FakeService elsewhere;
  elsewhere.start();
  elsewhere.reply("GET", "/landing", Reply::envelope(200, {{"ok", true}}));
  elsewhere.reply("POST", "/landing", Reply::envelope(200, {{"ok", true}}));
  // A POST's 301, 302 and 303 go on as a GET without the body.
  const struct {
    const char* method;
    int status;
  } cases[] = {{"GET", 302}, {"GET", 301}, {"GET", 307}, {"POST", 302}, {"POST", 303}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status));
    service.clearRequests();
    elsewhere.clearRequests();
    service.reply(c.method, "/api/away",
                  Reply::redirect(elsewhere.baseUrl() + "/landing", c.status));
    const QString url = apiUrl("/api/away");
    const QString text =
        failureText(std::string(c.method) == "GET" ? HttpUtils::get(url)
                                                   : HttpUtils::post(url, Json{{"name", "x"}}));
    ++figures.injected;
    const auto landed = elsewhere.requests();
    const auto leaked = std::count_if(landed.begin(), landed.end(), [](const auto& request) {
      return carriesToken(request) || request.hasHeader("Authorization");
    });
    figures.lost += leaked;
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_TRUE(carriesToken(service.requests()[0])) << "the service itself gets the token";
    ASSERT_EQ(landed.size(), 1u) << text.toStdString();
    EXPECT_FALSE(carriesToken(landed[0]));
    EXPECT_FALSE(landed[0].hasHeader("Authorization"));
    if (leaked == 0) ++figures.survived;
  }
  figures.report();
}

// Trusts a certificate as the system's roots would, for as long as it lives.
class TrustedCertificate {
 public:
  explicit TrustedCertificate(const std::string& pem) {
    trusted_roots::setExtra(QByteArray::fromStdString(pem));
  }
  ~TrustedCertificate() { trusted_roots::setExtra(_saved); }
  TrustedCertificate(const TrustedCertificate&) = delete;
  TrustedCertificate& operator=(const TrustedCertificate&) = delete;

 private:
  QByteArray _saved = trusted_roots::extra();
};

TEST_F(HostileEnds, LessSafeRedirectsAreNotFollowedAndNothingReachesTheOtherListener) {
  fault_test::Figures figures{"less safe redirect", 0, 0, 0, "requests leaked"};
  const std::string password = "N3w-Pa55word-zq";
  const std::string code = "804613";
  FakeService secure(FakeService::Options{.tls = true});
  secure.start();
  const TrustedCertificate trusted(secure.certificatePem());
  secure.reply("GET", "/api/user/info", Reply::envelope(200, {{"mobile", "13800000000"}}));
  // The second listener, on another port, keeps every request it gets.
  FakeService elsewhere;
  elsewhere.start();
  elsewhere.fallback([](const RecordedRequest&) { return Reply::envelope(200, {{"ok", true}}); });
  const std::string away = elsewhere.baseUrl() + "/landing";

  const struct {
    const char* name;
    FakeService* origin;
    const char* method;
    int status;
    std::string location;
    const char* refusal;  // the failure's text, none when the redirect is followed
  } cases[] = {
      {"password change 307 to another port", &service, "POST", 307, away,
       "网络异常: redirect that would send the request body to another server refused"},
      {"password change 308 to another port", &service, "POST", 308, away,
       "网络异常: redirect that would send the request body to another server refused"},
      {"GET from HTTPS to HTTP", &secure, "GET", 302, away,
       "网络异常: redirect from HTTPS to plain HTTP refused"},
      {"password change from HTTPS to HTTP", &secure, "POST", 303, away,
       "网络异常: redirect from HTTPS to plain HTTP refused"},
      {"GET to another scheme", &service, "GET", 302, "file:///etc/hostname",
       "网络异常: redirect to an address that is not HTTP refused"},
      {"password change 307 on the same origin", &service, "POST", 307,
       service.baseUrl() + "/api/user/email/update/pwd/v2", nullptr},
      {"GET on the same HTTPS origin", &secure, "GET", 302, secure.baseUrl() + "/api/user/info",
       nullptr},
  };
  service.reply("POST", "/api/user/email/update/pwd/v2", Reply::envelope(200, nullptr));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearRequests();
    secure.clearRequests();
    elsewhere.clearRequests();
    const bool post = std::string(c.method) == "POST";
    const char* path = post ? "/api/user/email/update/pwd" : "/api/user/account";
    c.origin->reply(c.method, path, Reply::redirect(c.location, c.status));
    Global::apiBase = QString::fromStdString(c.origin->baseUrl());

    std::optional<QString> failure;
    if (post) {
      // The change of password by e-mail: the new password and the code travel in the body.
      const BaseResponse answer = test_support::runTask(user_module::resetPw(
          {QString::fromStdString(code), QString::fromStdString(password)}, 1));
      if (!answer.isSuccess()) failure = answer.msg.value_or(QString());
    } else {
      const QString text = failureText(HttpUtils::get(apiUrl(path)));
      if (text != QStringLiteral("<succeeded>")) failure = text.mid(text.indexOf(')') + 1);
    }
    // A redirect on the same origin is no fault: it is the control, which must be followed.
    ++(c.refusal ? figures.injected : figures.controls);

    const auto landed = elsewhere.requests();
    figures.lost += static_cast<long long>(landed.size());
    for (const RecordedRequest& request : landed) {
      EXPECT_EQ(request.body.find(password), std::string::npos) << "the new password leaked";
      EXPECT_EQ(request.body.find(code), std::string::npos) << "the code leaked";
    }
    EXPECT_TRUE(landed.empty()) << landed.size() << " requests reached the other listener";
    if (c.refusal) {
      EXPECT_EQ(failure, QString::fromUtf8(c.refusal));
      EXPECT_EQ(c.origin->requests().size(), 1u) << "only the first request was sent";
    } else {
      EXPECT_EQ(failure, std::nullopt) << "a same-origin redirect is followed";
      const auto heard = c.origin->requests();
      ASSERT_EQ(heard.size(), 2u);
      if (post) {
        EXPECT_NE(heard[1].body.find(password), std::string::npos);
      }
    }
    if (landed.empty() && (c.refusal ? failure == QString::fromUtf8(c.refusal) : !failure)) {
      if (c.refusal) {
        // Refused with a failure that says why; nothing left the origin.
        ++figures.survived;
        ++figures.toldAndKept;
      } else {
        ++figures.controlsPassed;
      }
    }
  }
  Global::apiBase = QString::fromStdString(service.baseUrl());
  figures.report();
}

TEST_F(HostileEnds, AnEndlessAnswerIsCutOffWithAClearFailure) {
  fault_test::Figures figures{"answer of 200 MiB", 0, 0, 0, "answers taken whole"};
  constexpr std::int64_t kBody = 200LL * 1024 * 1024;
  using Framing = fault_test::LongAnswerServer::Framing;
  for (const Framing framing : {Framing::announced, Framing::chunked}) {
    SCOPED_TRACE(framing == Framing::announced ? "announced length" : "chunks without a length");
    fault_test::LongAnswerServer endless(kBody, framing);
    Global::apiBase = QString::fromStdString(endless.baseUrl());
    const QString text = failureText(HttpUtils::get(apiUrl("/api/userProduct/rewShiftList")));
    ++figures.injected;
    EXPECT_EQ(text, QStringLiteral("(7)网络异常: answer larger than 64 MiB refused"));
    // The client hung up: the connection ended before the whole answer was written.
    const bool ended = endless.waitForEndedConnection(60s);
    figures.lost += endless.wholeAnswers();
    ASSERT_TRUE(ended);
    EXPECT_EQ(endless.wholeAnswers(), 0);
    EXPECT_LT(endless.bodyBytesWritten(), kBody);
    // Refused with a failure that says why, before the whole answer was taken.
    if (text.endsWith(QStringLiteral("refused")) && endless.wholeAnswers() == 0) {
      ++figures.survived;
      ++figures.toldAndKept;
    }
  }
  Global::apiBase = QString::fromStdString(service.baseUrl());
  figures.report();
}

// An envelope whose data is a text of blanks, `bytes` long in all: complete JSON.
std::string envelopeOf(std::size_t bytes) {
  const std::string head = R"({"code":200,"msg":"操作成功","data":")";
  const std::string tail = R"("})";
  return head + std::string(bytes - head.size() - tail.size(), ' ') + tail;
}

// `text` compressed by zlib with `windowBits` (15: a zlib stream, as "deflate" names it; 31: a
// gzip stream).
std::string packedBy(const std::string& text, int windowBits) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, uLong(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = uInt(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A 200 answer with `body`, in `encoding` when one is named, after a head that announces its
// length, or `announced` bytes when given.
std::string answerOf(const std::string& body, const char* encoding = nullptr,
                     std::optional<std::size_t> announced = std::nullopt) {
  std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json;charset=UTF-8\r\n";
  if (encoding != nullptr) head += std::string("Content-Encoding: ") + encoding + "\r\n";
  head += "Content-Length: " + std::to_string(announced.value_or(body.size())) + "\r\n\r\n";
  return head + body;
}

// An answer of `status` ("500 Internal Server Error") with the head lines `extra`, whose body of
// `body` bytes stops halfway through the length its head announces.
std::string cutAnswerOf(const std::string& status, std::size_t body,
                        const std::string& extra = "") {
  return "HTTP/1.1 " + status + "\r\nContent-Type: application/json;charset=UTF-8\r\n" + extra +
         "Content-Length: " + std::to_string(2 * body) + "\r\n\r\n" + envelopeOf(body);
}

// Answers which did not arrive as their head said: a body cut by a closed connection, and
// compressed bodies that unpack to a thousand times their size (40 MiB, refused for its text
// longer than any answer holds). Each is a failed call, never
// an answer made of what came (the part before the cut, or nothing at all): with the network
// failure text, or from a status of 400 on with that status's own text. A redirect whose body was
// cut is not followed. The same answers whole are taken.
TEST_F(HostileEnds, AnAnswerThatEndedInAnErrorIsAFailedCall) {
  fault_test::Figures figures{"answer that ended in an error", 0, 0, 0, "answers taken as whole"};
  constexpr std::size_t kCutAt = 50'000;
  // 40 MiB of blanks: some 40 KiB compressed, a thousand times less.
  constexpr std::size_t kUnpacked = 40 * 1024 * 1024;
  const std::string whole = envelopeOf(kCutAt);
  const std::string bomb = envelopeOf(kUnpacked);
  // Where the cut redirect points: an answer taken from here was a redirect followed.
  service.reply("GET", "/api/landing", Reply{.body = whole});
  const std::string landing = "Location: " + service.baseUrl() + "/api/landing\r\n";
  const struct {
    const char* name;
    std::string answer;
    const char* failure;  // how the failure's text begins; none for a control, answered whole
  } cases[] = {
      {"cut by a closed connection", answerOf(whole, nullptr, 100'000), "(7)网络异常"},
      {"gzip body that unpacks a thousandfold", answerOf(packedBy(bomb, 31), "gzip"),
       "(7)网络异常"},
      {"deflate body that unpacks a thousandfold", answerOf(packedBy(bomb, 15), "deflate"),
       "(7)网络异常"},
      {"500 cut by a closed connection", cutAnswerOf("500 Internal Server Error", kCutAt),
       "(500)服务器内部错误"},
      {"404 cut by a closed connection", cutAnswerOf("404 Not Found", kCutAt),
       "(404)无法连接服务器"},
      {"418 cut by a closed connection", cutAnswerOf("418 I'm a teapot", kCutAt),
       "(418)I'm a teapot"},
      {"redirect cut by a closed connection", cutAnswerOf("302 Found", kCutAt, landing),
       "(7)网络异常"},
      {"whole", answerOf(whole), nullptr},
      {"gzip body of a small answer", answerOf(packedBy(whole, 31), "gzip"), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearRequests();
    fault_test::RawAnswerServer server(c.answer);
    Global::apiBase = QString::fromStdString(server.baseUrl());
    std::optional<Json> answer;
    QString text;
    try {
      answer = test_support::runTask(HttpUtils::get(apiUrl("/api/userProduct/rewShiftList")));
    } catch (const HttpTransportException& failure) {
      text = failure.cause() ? failure.cause()->toString() : QStringLiteral("<no cause>");
    }
    const bool answered = answer.has_value();
    std::printf("%s: %s\n", c.name, answered ? "answered" : text.toUtf8().constData());
    EXPECT_EQ(service.requestCount(), 0u) << "a redirect was followed";
    if (c.failure) {
      const bool told = text.startsWith(QString::fromUtf8(c.failure));
      ++figures.injected;
      figures.lost += answered ? 1 : 0;
      EXPECT_FALSE(answered) << "taken as an answer: " << answer->dump().substr(0, 80);
      EXPECT_TRUE(told) << text.toStdString();
      if (!answered && told) {
        ++figures.survived;
        ++figures.toldAndKept;
      }
      continue;
    }
    ++figures.controls;
    EXPECT_TRUE(answered) << text.toStdString();
    const bool taken = answered && *answer == Json::parse(whole);
    EXPECT_TRUE(taken);
    if (taken) ++figures.controlsPassed;
  }
  Global::apiBase = QString::fromStdString(service.baseUrl());
  figures.report();
}

// A reply cut by its closed connection is told by the reader as a cut answer, short of the end
// its length or its framing announced, never as a whole one: a plain body cut short, a redirect
// whose body was cut. The same answers whole are not, nor is one whose end is the connection's
// (it announced no length), one packed by gzip (whose announced length is of the packed bytes),
// nor an answer that has no body (a 204, a 304, the answer to a HEAD), whatever length it
// announces. Each reply here is read as the reader hands it over.
TEST_F(HostileEnds, ABodyShortOfItsAnnouncedLengthIsToldAsCut) {
  const std::string whole = envelopeOf(50'000);
  const std::string closeDelimited =
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + whole;
  const struct {
    const char* name;
    std::string answer;
    bool cut;
    bool head = false;  // asked with HEAD
  } cases[] = {
      {"a 200 cut by a closed connection", answerOf(whole, nullptr, 100'000), true},
      {"a redirect cut by a closed connection", cutAnswerOf("302 Found", 50'000), true},
      {"whole", answerOf(whole), false},
      {"whole, packed by gzip", answerOf(packedBy(whole, 31), "gzip"), false},
      {"whole, with no length, until the connection closes", closeDelimited, false},
      // These have no body, whatever length their head announces.
      {"a 204 announcing a length", "HTTP/1.1 204 No Content\r\nContent-Length: 5000\r\n\r\n",
       false},
      {"a 304 announcing a length", "HTTP/1.1 304 Not Modified\r\nContent-Length: 5000\r\n\r\n",
       false},
      {"the answer to a HEAD", answerOf("", nullptr, 50'000), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fault_test::RawAnswerServer server(c.answer);
    NetworkReply reply(AnswerReader::gui(),
                       {.method = c.head ? "HEAD" : "GET",
                        .url = QUrl(QString::fromStdString(server.baseUrl() + "/answer"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.isFinished(); }, 60000));
    const QByteArray body = reply.readAll();
    EXPECT_EQ(reply.failure() == NetworkReply::Failure::cut, c.cut)
        << body.size() << " bytes, " << reply.errorText().toStdString();
  }
}

// A 204 or a 304 that announces a length has no body all the same: through the client the
// screens use, the 204 is an answer and the 304 fails as its status does, neither as a cut one.
TEST_F(HostileEnds, AnAnswerWithoutABodyIsNotCutWhateverLengthItAnnounces) {
  const struct {
    const char* name;
    std::string answer;
    const char* outcome;
  } cases[] = {
      {"a 204 announcing a length", "HTTP/1.1 204 No Content\r\nContent-Length: 5000\r\n\r\n",
       "<succeeded>"},
      {"a 304 announcing a length", "HTTP/1.1 304 Not Modified\r\nContent-Length: 5000\r\n\r\n",
       "(304)Not Modified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fault_test::RawAnswerServer server(c.answer);
    Global::apiBase = QString::fromStdString(server.baseUrl());
    EXPECT_EQ(failureText(HttpUtils::get(apiUrl("/api/userProduct/rewShiftList"))).toStdString(),
              c.outcome);
  }
  Global::apiBase = QString::fromStdString(service.baseUrl());
}

}  // namespace
