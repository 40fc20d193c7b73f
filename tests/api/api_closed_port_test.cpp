// Transport failures of the three result forms, as one run of the client each (a forked child,
// so the process-wide application log starts afresh): what the caller receives and what reaches
// "logs/rendering.log".
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QDir>
#include <QFile>

#include <cstdlib>

#include "commons/global.h"
#include "commons/log/brix_logs.h"
#include "commons/network/request/utils/user_module.h"
#include "offscreen_app.h"
#include "run_task.h"
#include "temp_app_dir.h"

namespace {

using test_support::runTask;

// A loopback port that nothing listens on.
int closedPort() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(socket);
  return ntohs(address.sin_port);
}

QString readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
  return QString::fromUtf8(file.readAll());
}

const QString kPassword = QStringLiteral("pw-Secret-9");

class ClosedPort : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    QDir().mkpath(dir.file("logs"));
    Global::apiBase = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
  }
  void TearDown() override { Global::apiBase.clear(); }

  QString log() const { return readAll(dir.file("logs/rendering.log")); }

  test_support::TempAppDir dir;
};

// Runs `check` as one run of the client and ends it with its verdict as the exit status; the
// application exists only in the child, so the test process stays free of threads.
template <typename Check>
[[noreturn]] void asOneRun(Check check) {
  test_support::offscreenApplication();
  const bool passed = check();
  BrixLogs::flush();
  std::_Exit(passed ? 0 : 1);
}

TEST_F(ClosedPort, RecordCallsAnswerCode500AndLogNothingWhileResponseCallsLogOnce) {
  EXPECT_EXIT(
      asOneRun([] {
        const BaseResponse login = runTask(
            user_module::login({.mobile = QStringLiteral("13800000000"), .password = kPassword}));
        const UserInfoResponse user = runTask(user_module::userInfo());
        const auto registered = runTask(user_module::registerUser(
            {.code = QStringLiteral("1"), .mobile = QStringLiteral("1"), .password = kPassword}));
        return login.code == 500 && login.msg == QStringLiteral("连接异常") && user.code == 500 &&
               user.msg == QStringLiteral("连接异常") && !user.data && registered.isError() &&
               !registered.data && registered.message && registered.message->code() == 6 &&
               registered.message->msg() == QStringLiteral("连接异常");
      }),
      testing::ExitedWithCode(0), "");
  // Only the form-1 call wrote an entry: its failure, and no password.
  const QString text = log();
  EXPECT_EQ(text.count(QStringLiteral("Api Exception")), 1) << text.toStdString();
  EXPECT_EQ(text.count(QStringLiteral("⛔")), 1);
  EXPECT_TRUE(text.contains(QStringLiteral("(6)连接异常")));
  EXPECT_FALSE(text.contains(kPassword));
}

TEST_F(ClosedPort, PagedListGivesTheErrorResponseAndLogsOnce) {
  EXPECT_EXIT(asOneRun([] {
                const auto devices = runTask(user_module::getUserClientList());
                return devices.isError() && !devices.data && devices.message &&
                       devices.message->toString() == QStringLiteral("(6)连接异常");
              }),
              testing::ExitedWithCode(0), "");
  const QString text = log();
  EXPECT_EQ(text.count(QStringLiteral("Api Exception")), 1) << text.toStdString();
}

TEST_F(ClosedPort, RecordCallAloneLeavesNoLog) {
  EXPECT_EXIT(asOneRun([] {
                return runTask(user_module::resetPsw(QStringLiteral("123456"), QStringLiteral("1"),
                                                     kPassword, 1))
                           .code == 500;
              }),
              testing::ExitedWithCode(0), "");
  EXPECT_FALSE(QFile::exists(dir.file("logs/rendering.log")));
}

}  // namespace
