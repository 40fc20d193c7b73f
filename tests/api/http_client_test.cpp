// The application's HTTP client against the loopback fake service: client headers, query
// encoding on the wire, failures as application errors, the result forms, the envelope codes
// that end the session and the calls whose session ended.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTcpServer>
#include <future>
#include <memory>
#include <string_view>

#include "commons/global.h"
#include "commons/log/brix_logs.h"
#include "commons/network/http/call_session.h"
#include "commons/network/http/http.h"
#include "commons/network/http/session_token.h"
#include "commons/network/model/base_response.h"
#include "commons/network/request/api_result.h"
#include "commons/utils/dialog_service.h"
#include "fake_service.h"
#include "offscreen_app.h"
#include "provider/login_dialog.h"
#include "run_task.h"
#include "screen/dialog/confirmation/ban_confirmation_dialog.h"
#include "screen/dialog/confirmation/offline_confirmation_dialog.h"
#include "shell/session_end_install.h"
#include "temp_app_dir.h"

namespace {

using fake_service::FakeService;
using fake_service::Reply;
using namespace std::chrono_literals;

// Records what the dialog service is asked to do, and builds every dialog so its content can
// be read.
class RecordingDialogs : public DialogService {
 public:
  RecordingDialogs() {
    DialogService::install(this);
    login_dialog::setBuilder([] { return nullptr; });
    installSessionEndActions();
  }
  ~RecordingDialogs() override {
    DialogService::install(nullptr);
    login_dialog::setBuilder({});
  }
  void show(Builder builder, const QString& tag, bool) override {
    calls << "show " + tag;
    if (QWidget* built = builder()) shown.emplace_back(built);
  }
  void showLoading(const QString& text) override { calls << "showLoading " + text; }
  void closeLoading() override { calls << "closeLoading"; }

  Qt::TextFormat format(const char* name) const {
    for (const auto& widget : shown) {
      if (auto* label = widget->findChild<QLabel*>(name)) return label->textFormat();
    }
    return Qt::AutoText;
  }
  QString text(const char* name) const {
    for (const auto& widget : shown) {
      if (auto* label = widget->findChild<QLabel*>(name)) return label->text();
    }
    return {};
  }

  QStringList calls;
  std::vector<std::unique_ptr<QWidget>> shown;
};

class HttpClient : public testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    service.start();
    Global::apiBase = QString::fromStdString(service.baseUrl());
    Global::platform = "windows";
    Global::channel = "pc";
    Global::deviceInfo = VarnoDeviceInfo(nlohmann::ordered_json::parse(
        R"({"os":{"Caption":"Windows 10 专业版","Version":"10.0.19045","UUID":"4C4C4544-0042"}})"));
    Http::instance().setClock([] { return std::int64_t{1'700'000'000'000}; });
  }
  void TearDown() override {
    Http::instance().setTimeouts({});
    Global::deviceInfo = VarnoDeviceInfo();
    Global::apiBase.clear();
  }

  static QString causeOf(QCoro::Task<Json> call) {
    try {
      test_support::runTask(std::move(call));
    } catch (const HttpTransportException& failure) {
      return failure.cause() ? failure.cause()->toString() : QStringLiteral("<no cause>");
    }
    return QStringLiteral("<succeeded>");
  }

  FakeService service;
  RecordingDialogs dialogs;
};

TEST_F(HttpClient, SendsTheClientHeadersAndJsonContentTypeOnAGet) {
  service.reply("GET", "/api/x", Reply::envelope(200, nullptr));
  test_support::runTask(HttpUtils::get(apiUrl("/api/x")));
  const auto request = service.requests().at(0);
  const std::pair<const char*, const char*> expected[] = {
      {"clientType", "5"},
      {"platform", "windows"},
      {"channel", "pc"},
      {"devicesId", "4C4C4544-0042"},
      {"deviceName", "V2luZG93cyAxMCDkuJPkuJrniYg="},
      {"systemVersion", "10.0.19045"},
      {"Request-Date", "1700000000000"},
      {"versionCode", "52401"},
      {"randomStr", "22945d2b940203b842d3c6ed8654c7c1"},
      {"Content-Type", "application/json"},
  };
  for (const auto& [name, value] : expected) {
    EXPECT_TRUE(request.hasHeader(name)) << name;
    EXPECT_EQ(request.header(name), value) << name;
  }
  EXPECT_TRUE(request.body.empty());
  // Without a session the token is sent empty (which the loopback service does not record).
  EXPECT_EQ(request.header("Authorization"), "");
}

TEST_F(HttpClient, QueryArrivesAsTheRawTargetAndPutGoesToUserProduct) {
  service.reply("GET", "/api/list", Reply::envelope(200, nullptr));
  service.reply("PUT", "/api/userProduct", Reply::envelope(200, nullptr));
  test_support::runTask(HttpUtils::get(
      apiUrl("/api/list"), Json::parse(R"({"groupId": null, "isMacroNo": 1, "ids": ["a", "b"]})")));
  test_support::runTask(HttpUtils::put(Json{{"id", "7"}, {"name", "新名字"}}));
  const auto requests = service.requests();
  EXPECT_EQ(requests.at(0).target, "/api/list?groupId&isMacroNo=1&ids=a&ids=b");
  EXPECT_EQ(requests.at(1).method, "PUT");
  EXPECT_EQ(requests.at(1).target, "/api/userProduct?id=7&name=%E6%96%B0%E5%90%8D%E5%AD%97");
  EXPECT_TRUE(requests.at(1).body.empty());
}

TEST_F(HttpClient, FailuresReachTheCallerAsApplicationErrors) {
  service.reply("GET", "/api/teapot", Reply::json({}, 418));
  service.reply("POST", "/api/slow", Reply::hang());
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const QString closed = QStringLiteral("http://127.0.0.1:%1/api/x").arg(probe.serverPort());
  probe.close();

  EXPECT_EQ(causeOf(HttpUtils::get(closed)), "(6)连接异常");
  EXPECT_EQ(causeOf(HttpUtils::get(apiUrl("/api/missing"))), "(404)无法连接服务器");
  EXPECT_EQ(causeOf(HttpUtils::get(apiUrl("/api/teapot"))), "(418)I'm a teapot");
  // Only the request that is never answered waits out a short time-out; the others keep the
  // usual ones, however slow the machine.
  Http::instance().setTimeouts({.idle = 300ms});
  EXPECT_EQ(causeOf(HttpUtils::post(apiUrl("/api/slow"))), "(2)响应超时");
  Http::instance().setTimeouts({});

  FakeService secure(FakeService::Options{.tls = true});
  secure.start();
  EXPECT_EQ(causeOf(HttpUtils::get(QString::fromStdString(secure.baseUrl() + "/api/x"))),
            "(3)证书错误");
}

struct NoticeCase {
  const char* name;
  const char* envelope;
  const char* tag;           // nullptr: nothing happens
  const char* expectedText;  // in the notice's message or details
};

TEST_F(HttpClient, EnvelopesThatEndTheSessionLogOutAndOpenTheirNotice) {
  const NoticeCase cases[] = {
      {"offline, iOS",
       R"({"code":401,"msg":"","data":{"outType":2,"clientType":1,"deviceName":"PC-7"}})",
       OfflineConfirmationDialog::tag, "PC-7(iOS客户端)"},
      {"offline, unknown client", R"({"code":401,"data":{"outType":1,"clientType":7}})",
       OfflineConfirmationDialog::tag, "(未知客户端)"},
      {"offline, no client type", R"({"code":401,"data":{"outType":2}})",
       OfflineConfirmationDialog::tag, "(未知客户端)"},
      {"ban by 401",
       R"({"code":401,"data":{"outType":4,"remark":"违规","operateTime":"2024-05-06T07:08:09.000Z","createTime":"2020-01-01 00:00:00"}})",
       BanConfirmationDialog::tag, "2024-05-06 07:08:09"},
      {"ban by 401, out type as a decimal",
       R"({"code":401.0,"data":{"outType":4.0,"remark":"违规","operateTime":"2024-05-06T07:08:09.000Z"}})",
       BanConfirmationDialog::tag, "2024-05-06 07:08:09"},
      {"offline, out type as a decimal", R"({"code":401,"data":{"outType":3.0}})",
       OfflineConfirmationDialog::tag, "您的密码已被管理员修改，请重新登录。"},
      {"offline, out type 4.5", R"({"code":401,"data":{"outType":4.5}})",
       OfflineConfirmationDialog::tag, "本设备登录的账号已被下线，请重新登录。"},
      {"ban by 113", R"({"code":113,"data":{"remark":"违规","createTime":"2023-01-02 03:04:05"}})",
       BanConfirmationDialog::tag, "封禁原因:  违规\n封禁时间:  2023-01-02 03:04:05"},
      {"ban with markup in its remark", R"({"code":113,"data":{"remark":"<b>a</b>"}})",
       BanConfirmationDialog::tag, "封禁原因:  <b>a</b>\n封禁时间:  "},
      {"data null", R"({"code":401,"data":null})", nullptr, nullptr},
      {"code as text", R"({"code":"401","data":{"outType":2}})", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    dialogs.calls.clear();
    dialogs.shown.clear();
    service.reply("POST", "/api/x", Reply{.body = c.envelope});
    const Json body = test_support::runTask(HttpUtils::post(apiUrl("/api/x")));
    EXPECT_EQ(body, Json::parse(c.envelope)) << c.name;  // returned unchanged
    if (c.tag == nullptr) {
      EXPECT_TRUE(dialogs.calls.isEmpty())
          << c.name << ": " << dialogs.calls.join(", ").toStdString();
      continue;
    }
    EXPECT_EQ(dialogs.calls, (QStringList{"showLoading 正在清理数据...", "closeLoading",
                                          "show loginDialog", QStringLiteral("show ") + c.tag}))
        << c.name;
    const QString text = dialogs.text("message") + dialogs.text("details");
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.expectedText)))
        << c.name << ": " << text.toStdString();
    if (c.tag == std::string_view(BanConfirmationDialog::tag)) {
      EXPECT_EQ(dialogs.format("details"), Qt::PlainText) << c.name;  // the double blanks stay
    }
  }
}

TEST_F(HttpClient, HttpStatus401AndAPutAnswerNeverEndTheSession) {
  service.reply("GET", "/api/x", Reply{.status = 401, .body = R"({"code":401,"data":{}})"});
  service.reply("PUT", "/api/userProduct", Reply{.body = R"({"code":113,"data":{}})"});
  EXPECT_EQ(causeOf(HttpUtils::get(apiUrl("/api/x"))), "(401)没有权限");
  test_support::runTask(HttpUtils::put(Json::object()));
  EXPECT_TRUE(dialogs.calls.isEmpty()) << dialogs.calls.join(", ").toStdString();
}

// A call sent in a session whose answer ends that session, or whose outcome arrives after the
// session ended (a logout), gives its caller nothing to decode or show: it ends with
// CallOfEndedSession. Only the answer that ends the session runs the forced logout and opens the
// notice, and only its caller learns that answer's code and msg; one arriving after the session
// ended is not looked at.
TEST_F(HttpClient, ACallOfAnEndedSessionGivesItsCallerNothing) {
  const std::string offline =
      R"({"code":401,"msg":"登录已失效","data":{"outType":1,"clientType":5}})";
  const struct {
    const char* name;
    std::string method;
    Reply answer;
    bool loggedOutMeanwhile;  // the user logs out while the answer is on its way
    bool notice;              // the offline notice opens
  } cases[] = {
      {"its answer ends the session", "POST", Reply{.body = offline}, false, true},
      {"an answer after the logout", "GET", Reply::envelope(200, Json::array()), true, false},
      {"an answer that ends the session, after the logout", "GET", Reply{.body = offline}, true,
       false},
      {"a failure after the logout", "GET", Reply::json({}, 500), true, false},
      {"a PUT's answer after the logout", "PUT", Reply::envelope(200, nullptr), true, false},
  };
  QString token;
  session_token::install([&token] { return token; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.calls.clear();
    service.clearRequests();
    token = QStringLiteral("tok-1");
    // The answer waits until the test lets it go.
    std::promise<void> gate;
    const QString path = c.method == "PUT" ? QStringLiteral("/api/userProduct") : "/api/x";
    service.route(c.method, path.toStdString(),
                  [opened = gate.get_future().share(), answer = c.answer](const auto&) {
                    opened.wait();
                    return answer;
                  });
    auto call = c.method == "PUT"    ? HttpUtils::put(Json::object())
                : c.method == "POST" ? HttpUtils::post(apiUrl(path))
                                     : HttpUtils::get(apiUrl(path));
    EXPECT_TRUE(service.waitForRequests(1, 30s));
    if (c.loggedOutMeanwhile) token.clear();
    gate.set_value();
    bool ended = false;
    try {
      test_support::runTask(std::move(call));
    } catch (const CallOfEndedSession& end) {
      ended = true;
      // Only the answer that ended the session is handed on, for the account's own flows.
      EXPECT_EQ(end.endingAnswer.has_value(), c.notice);
      if (end.endingAnswer) {
        EXPECT_EQ(end.endingAnswer->code, 401);
        EXPECT_EQ(end.endingAnswer->msg, QStringLiteral("登录已失效"));
      }
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(dialogs.calls.contains(QStringLiteral("show ") + OfflineConfirmationDialog::tag),
              c.notice)
        << dialogs.calls.join(", ").toStdString();
  }
  session_token::install({});
}

TEST_F(HttpClient, OfflineNoticeEscapesTheServersDeviceName) {
  const QString text =
      OfflineConfirmationDialog::message(2, "PC客户端", QStringLiteral("<b>x</b>"));
  EXPECT_TRUE(text.contains("&lt;b&gt;x&lt;/b&gt;(PC客户端)"));
  EXPECT_EQ(OfflineConfirmationDialog::message(3, "PC客户端", std::nullopt),
            "您的密码已被管理员修改，请重新登录。");
  EXPECT_EQ(OfflineConfirmationDialog::message(std::nullopt, "PC客户端", std::nullopt),
            "本设备登录的账号已被下线，请重新登录。");
}

// The result forms on a refused connection. The application log is process-wide and lands
// in the folder of the first entry, so this is the only test here that writes to it (CTest
// runs every test in a process of its own).
TEST_F(HttpClient, ResultFormsOnARefusedConnection) {
  test_support::TempAppDir dir;
  QDir().mkpath(dir.file("logs"));
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const QString closed =
      QStringLiteral("http://127.0.0.1:%1/api/user/login?password=secret").arg(probe.serverPort());
  probe.close();
  const auto decode = [](const Json& body) { return BaseResponse::fromJson(body); };
  const QString log = dir.file("logs/rendering.log");

  const auto record =
      test_support::runTask(api_result::record<BaseResponse>(HttpUtils::post(closed), decode));
  EXPECT_EQ(record.code, 500);
  EXPECT_EQ(record.msg, "连接异常");
  BrixLogs::flush();
  EXPECT_FALSE(QFile::exists(log));  // form 2 logs nothing

  const auto result =
      test_support::runTask(api_result::response<BaseResponse>(HttpUtils::get(closed), decode));
  EXPECT_TRUE(result.isError());
  EXPECT_FALSE(result.data.has_value());
  EXPECT_EQ(result.message->toString(), "(6)连接异常");
  BrixLogs::flush();
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_EQ(text.count("Api Exception"), 1);
  EXPECT_TRUE(text.contains("(6)连接异常"));
  EXPECT_FALSE(text.contains("secret"));

  const auto map = test_support::runTask(api_result::decodedMap(HttpUtils::get(closed)));
  EXPECT_TRUE(map.isError());
}

}  // namespace
