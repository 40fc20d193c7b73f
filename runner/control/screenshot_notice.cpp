#include "control/screenshot_notice.h"

#include "sessions/screenshot_failures.h"

ScreenshotNotice::ScreenshotNotice(QWidget* parent)
    : QMessageBox(QMessageBox::Warning, QStringLiteral("系统提示"), QString(), QMessageBox::Ok,
                  parent) {
  setObjectName(QStringLiteral("ScreenshotNotice"));
  setModal(false);
  setWindowModality(Qt::NonModal);
  connect(this, &QMessageBox::finished, this, [] { ScreenshotFailures::Instance().Clear(); });
  _subscription = ScreenshotFailures::Instance().Subscribe([this] { Redraw(); });
  Redraw();
}

ScreenshotNotice::~ScreenshotNotice() { ScreenshotFailures::Instance().Unsubscribe(_subscription); }

QString ScreenshotNotice::TextFor(const std::vector<std::string>& names) {
  QString text =
      QStringLiteral("磁盘空间不足，以下云手机的截图未能保存，请清理磁盘空间后重新截图：");
  for (const std::string& name : names) text += QLatin1Char('\n') + QString::fromStdString(name);
  return text;
}

void ScreenshotNotice::Redraw() {
  const std::vector<std::string>& names = ScreenshotFailures::Instance().names();
  if (names.empty()) {
    hide();
    return;
  }
  setText(TextFor(names));
  if (!isVisible()) show();
  raise();
}
