/*
 * Creates the application object under a temporary message handler that turns a fatal Qt message
 * into text on standard error and an immediate exit. The handler gets its text and exit code from
 * globals that InitializePlatform fills before installing it. ShowSystemPrompt uses the same path
 * when there is no application object yet.
 */
#include "app/platform_init.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>

#include "app/qt_translations.h"
#include "engine/host/error_hook.h"

namespace {

// Only the pointer is kept, so the text must stay valid until InitializePlatform returns.
const char* g_failure_text = nullptr;
int g_failure_code = 1;
QtMessageHandler g_previous_handler = nullptr;

void WriteError(const char* text) {
  if (text != nullptr) ::write(STDERR_FILENO, text, std::strlen(text));
}

void HandlePlatformMessage(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (type != QtFatalMsg) {
    if (g_previous_handler != nullptr) g_previous_handler(type, context, message);
    return;
  }
  // Returning from a fatal message would let Qt abort the process, so this branch ends in _exit.
  // That flushes no stdio buffers, which is why WriteError uses write directly.
  const QByteArray reason = message.toLocal8Bit();
  WriteError(reason.constData());
  WriteError("\n");
  WriteError(g_failure_text);
  WriteError("\n");
  ::_exit(g_failure_code);
}

}  // namespace

std::unique_ptr<QApplication> InitializePlatform(int& argc, char** argv, const char* failure_text,
                                                 int failure_code) {
  g_failure_text = failure_text;
  g_failure_code = failure_code;
  g_previous_handler = qInstallMessageHandler(HandlePlatformMessage);
  // The guarded application hands what escapes an event handler to the engine's error hook.
  std::unique_ptr<QApplication> application =
      std::make_unique<engine::GuardedApplication>(argc, argv);
  // From here on a fatal message no longer ends the process with failure_code.
  qInstallMessageHandler(g_previous_handler);
  // The program speaks Chinese; Qt's own dialogs (the file picker, message boxes) too.
  InstallQtTranslations();
  return application;
}

void ShowSystemPrompt(const QString& text, int exit_code, const QString& detail) {
  QByteArray lines = text.toLocal8Bit() + '\n';
  if (!detail.isEmpty()) lines += detail.toLocal8Bit() + '\n';
  // Written before a platform is started, so the text is out even if that start ends the process.
  std::fwrite(lines.constData(), 1, static_cast<std::size_t>(lines.size()), stderr);
  // Declared before the box, so the box is destroyed while the application still exists.
  std::unique_ptr<QApplication> started;
  if (QApplication::instance() == nullptr) {
    // Static because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "lumo_mobile";
    static char* argv[] = {name, nullptr};
    started = InitializePlatform(argc, argv, "", exit_code);
  }
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("系统提示"), text, QMessageBox::Ok);
  box.setInformativeText(detail);
  box.exec();
}
