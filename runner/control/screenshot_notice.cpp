/*
 * Keeps a warning box in step with the shared list of screenshot failures. The subscription made
 * in the constructor leads to a redraw, which rebuilds the text from the list or hides the box
 * when the list is empty.
 */
#include "control/screenshot_notice.h"

#include "sessions/screenshot_failures.h"

ScreenshotNotice::ScreenshotNotice(QWidget* parent)
    : QMessageBox(QMessageBox::Warning, QStringLiteral("系统提示"), QString(), QMessageBox::Ok,
                  parent) {
  setObjectName(QStringLiteral("ScreenshotNotice"));
  setModal(false);
  setWindowModality(Qt::NonModal);
  // Dismissing the box by Esc or its close button emits this signal too, so that also empties the
  // list; hide() in Redraw does not emit it.
  connect(this, &QMessageBox::finished, this, [] { ScreenshotFailures::Instance().Clear(); });
  _subscription = ScreenshotFailures::Instance().Subscribe([this] { Redraw(); });
  // Shows failures recorded before the subscription began.
  Redraw();
}

// The subscribed callback captures this object, so it must not outlive it.
ScreenshotNotice::~ScreenshotNotice() { ScreenshotFailures::Instance().Unsubscribe(_subscription); }

QString ScreenshotNotice::TextFor(const std::vector<std::string>& disk_full,
                                  const std::vector<std::string>& not_writable) {
  QStringList sections;
  const auto section = [&sections](const QString& heading, const std::vector<std::string>& names) {
    if (names.empty()) return;
    QString text = heading;
    for (const std::string& name : names) text += QLatin1Char('\n') + QString::fromStdString(name);
    sections.append(text);
  };
  section(QStringLiteral("磁盘空间不足，以下云手机的截图未能保存，请清理磁盘空间后重新截图："),
          disk_full);
  section(QStringLiteral("以下云手机的截图未能保存到截图文件夹，请检查该文件夹后重新截图："),
          not_writable);
  return sections.join(QStringLiteral("\n\n"));
}

void ScreenshotNotice::Redraw() {
  const ScreenshotFailures& failures = ScreenshotFailures::Instance();
  if (failures.empty()) {
    hide();
    return;
  }
  setText(TextFor(failures.names(ScreenshotFailure::kDiskFull),
                  failures.names(ScreenshotFailure::kNotWritable)));
  if (!isVisible()) show();
  raise();
}
