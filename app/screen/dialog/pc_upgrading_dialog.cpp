/*
 * Shows the offer of a client upgrade and carries it through to the restart.
 * showPcUpgradingDialog() turns the version record into plain strings and hands the dialog service
 * a factory for the widget. A press on "一键升级" enters _downloadFile(), whose FileDownload reports
 * back through onProgress() and onStatus(). Those change the state fields, and redraw() carries
 * the fields to the widgets, so a change of state must be followed by a redraw(). A failure
 * returns through showChoice() to the starting state, while a completed download reveals the
 * button that leads to openSolvard().
 */
#include "screen/dialog/pc_upgrading_dialog.h"

#include <unistd.h>

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

#include "commons/detached_task.h"
#include "commons/download/download_file_name.h"
#include "commons/download/download_folders.h"
#include "commons/network/model/pc_upgrade_response.h"
#include "commons/utils/assets.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/tappable_widget.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"
#include "provider/flush_before_exit.h"

namespace {

constexpr int kWidth = 350;
constexpr int kHeight = 485;

// The colour goes in through the palette's WindowText role, which QLabel uses for its text.
// `parent` owns the label.
QLabel* label(const QString& text, const VarnoTextStyle& style, QWidget* parent) {
  auto* made = new QLabel(text, parent);
  made->setFont(style.font());
  QPalette palette = made->palette();
  palette.setColor(QPalette::WindowText, style.color);
  made->setPalette(palette);
  return made;
}

// A label that reports taps (the "忽略此版本" link).
class LinkLabel : public TappableWidget {
 public:
  LinkLabel(const QString& text, QWidget* parent) : TappableWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text_label = label(text, {QColor::fromRgba(VarnoColors::textGrey), 14}, this);
    text_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(text_label);
  }
};

}  // namespace

UpgradeProgressBar::UpgradeProgressBar(QWidget* parent) : QWidget(parent) { setFixedHeight(8); }

void UpgradeProgressBar::setValue(double value) {
  // A report above 1 fills the bar without drawing past its track.
  _value = std::clamp(value, 0.0, 1.0);
  update();
}

void UpgradeProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Half of the fixed height of 8 gives a radius of 4, so both ends are half circles.
  const qreal radius = height() / 2.0;
  painter.setBrush(QColor::fromRgba(VarnoColors::hoverBackground));
  painter.drawRoundedRect(QRectF(rect()), radius, radius);
  // The filled part lies over the full-width track. The bar is 294 wide (350 less two margins of
  // 28), so a value of 0.5 fills 147; at 0 just the track shows.
  if (_value > 0) {
    painter.setBrush(QColor::fromRgba(VarnoColors::accent));
    painter.drawRoundedRect(QRectF(0, 0, width() * _value, height()), radius, radius);
  }
}

PcUpgradingDialog::PcUpgradingDialog(QString versionName, QString content, QString url,
                                     QString versionCode, QString fileName, QWidget* parent)
    : QWidget(parent),
      _versionName(std::move(versionName)),
      _url(std::move(url)),
      _versionCode(std::move(versionCode)),
      _fileName(std::move(fileName)) {
  setObjectName(QStringLiteral("PcUpgradingDialog"));
  // The client's own upgrade holds nothing of the account: a session's end (a forced logout
  // during the download above all) leaves it and its download, so that "立即重启" still comes.
  OverlayHost::keepThroughSessions(this);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(kWidth, kHeight);

  auto* column = new QVBoxLayout(this);
  // paintEvent() draws the picture across the whole dialog; the top margin of 150 keeps the text
  // clear of its upper part.
  column->setContentsMargins(28, 150, 28, 24);
  column->setSpacing(12);
  _title = label(_versionName + QStringLiteral("版本更新！"),
                 {QColor::fromRgba(VarnoColors::textDark), 20, true}, this);
  column->addWidget(_title);
  auto* description = label(content, {QColor::fromRgba(VarnoColors::textGrey), 14}, this);
  description->setWordWrap(true);
  description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The notes come from outside the program: as plain text, markup in them is shown as written
  // instead of being interpreted.
  description->setTextFormat(Qt::PlainText);
  // The stretch gives the notes the height left over: 485 less the margins (150 and 24), two gaps
  // of 12 and the 90 of the actions leaves 197 for title and notes together.
  column->addWidget(description, 1);

  // redraw() picks the page by number, so the order of the two addWidget() calls matters: the
  // choice is page 0, the progress page 1.
  _actions = new QStackedWidget(this);
  _actions->setFixedHeight(90);
  auto* choice = new QWidget(_actions);
  auto* choiceColumn = new QVBoxLayout(choice);
  choiceColumn->setContentsMargins(0, 0, 0, 0);
  _upgrade = new VarnoTextButton(QStringLiteral("一键升级"),
                                 {.onPressed = [this] { _downloadFile(_url, _fileName); }}, choice);
  auto* ignore = new LinkLabel(QStringLiteral("忽略此版本"), choice);
  connect(ignore, &TappableWidget::tapped, this,
          [] { startDetached(VarnoDialog::dismiss(PcUpgradingDialog::tag)); });
  // Holds the text inside the link, not the link itself; ignoreLink() goes back up to the tappable
  // parent.
  _ignore = ignore->findChild<QLabel*>();
  choiceColumn->addWidget(_upgrade);
  choiceColumn->addWidget(ignore);
  _actions->addWidget(choice);

  auto* progress = new QWidget(_actions);
  auto* progressColumn = new QVBoxLayout(progress);
  progressColumn->setContentsMargins(0, 0, 0, 0);
  _bar = new UpgradeProgressBar(progress);
  _percent = label(_progressText, {QColor::fromRgba(VarnoColors::textGrey), 12}, progress);
  _percent->setAlignment(Qt::AlignCenter);
  _restart = new VarnoTextButton(QStringLiteral("立即重启"),
                                 {.onPressed = [this] { openSolvard(_versionCode, _fileName); }},
                                 progress);
  progressColumn->addWidget(_bar);
  progressColumn->addWidget(_percent);
  progressColumn->addWidget(_restart);
  // Keeps the bar and the percentage at the top while the restart button is still hidden.
  progressColumn->addStretch(1);
  _actions->addWidget(progress);
  column->addWidget(_actions);

  // Must come last: it ends in redraw(), which uses the pages, the bar, the percentage and the
  // restart button made above.
  showChoice();
}

PcUpgradingDialog::~PcUpgradingDialog() = default;

QString PcUpgradingDialog::title() const { return _title->text(); }
QWidget* PcUpgradingDialog::upgradeButton() const { return _upgrade; }
QWidget* PcUpgradingDialog::ignoreLink() const { return _ignore->parentWidget(); }
QWidget* PcUpgradingDialog::restartButton() const { return _restart; }

// Hands out a reference to one shared function, so the way the client ends can be replaced. The
// default _exit() runs no exit handlers and no static destructors, which is why openSolvard() has
// to flush first.
std::function<void(int)>& PcUpgradingDialog::processExit() {
  static std::function<void(int)> exit = [](int code) { ::_exit(code); };
  return exit;
}

FileDownload::Options& PcUpgradingDialog::downloadOptions() {
  static FileDownload::Options options;
  return options;
}

void PcUpgradingDialog::_downloadFile(QString url, QString fileName) {
  // The flag stays set after a completed download too, so no second one can start over a package
  // that is waiting for the restart.
  if (_downloading) return;  // one download per press
  _downloading = true;
  _finished = false;
  onProgress(0);
  // Only a plain file name: the package must land in the updater's folder, where the updater
  // looks for it, and never in place of a file of the program (the updater itself above all).
  const std::optional<QString> plainName = downloadFileName(fileName);
  // A name that downloadFileName() would alter is refused rather than corrected, because the
  // updater is later given the name as it stands. Going through onStatus() shows the toast and
  // clears _downloading, so the button works again.
  if (!plainName || *plainName != fileName || isProgramFileName(fileName)) {
    onStatus(DownloadStatus::failed);
    return;
  }
  // TolerantMode lets QUrl repair slips in the address, such as a raw space. The signals are
  // connected before start(), so no report can be missed.
  _task = std::make_unique<FileDownload>(QUrl(url, QUrl::TolerantMode), download_folders::updater(),
                                         fileName, downloadOptions());
  connect(_task.get(), &FileDownload::progress, this, &PcUpgradingDialog::onProgress);
  connect(_task.get(), &FileDownload::statusChanged, this, &PcUpgradingDialog::onStatus);
  redraw();
  _task->start();
}

void PcUpgradingDialog::onProgress(double progress) {
  _progress = progress < 0 ? 0 : progress;
  // Rounded to the nearest whole percent: 0.376 gives "38%". Since 0.996 already reads "100%", the
  // restart button waits for _finished and not for this number.
  _progressText = QString::number(std::lround(_progress * 100)) + QStringLiteral("%");
  redraw();
}

void PcUpgradingDialog::onStatus(DownloadStatus status) {
  switch (status) {
    // _downloading is left set, which keeps the progress page up, now with the restart button on
    // it.
    case DownloadStatus::complete:
      _finished = true;
      redraw();
      break;
    case DownloadStatus::notFound:
      startDetached(VarnoDialog::showToast(
          QStringLiteral("[") + _fileName + QStringLiteral("]远程文件不存在"), false));
      showChoice();
      break;
    case DownloadStatus::failed:
      startDetached(VarnoDialog::showToast(
          QStringLiteral("[") + _fileName + QStringLiteral("]下载失败"), false));
      showChoice();
      break;
    default:
      break;
  }
}

// Serves as the constructor's last step, when there is no task yet, and as the way back after a
// failure. Clearing _downloading is what lets the next press pass the check in _downloadFile().
void PcUpgradingDialog::showChoice() {
  // The ended download goes once its report has been handled.
  if (_task) _task.release()->deleteLater();
  _downloading = false;
  _finished = false;
  _progress = 0;
  _progressText = QStringLiteral("0%");
  redraw();
}

void PcUpgradingDialog::redraw() {
  _actions->setCurrentIndex(_downloading ? 1 : 0);
  _bar->setValue(_progress);
  _percent->setText(_progressText);
  _restart->setVisible(_finished);
}

void PcUpgradingDialog::openSolvard(const QString& versionCode, const QString& fileName) {
  // The updater ships with the program, and the package it installs was downloaded beside it.
  const QString updater = download_folders::updater() + QStringLiteral("Solvard");
  // A detached process outlives the client. The arguments go as a list without a shell, so a space
  // in the file name does not split it. Throwing here, ahead of the flush and the exit, leaves the
  // client running.
  if (!QProcess::startDetached(updater, {versionCode, fileName})) {
    throw std::runtime_error("the updater Solvard/Solvard could not be started");
  }
  // Has to precede the exit, which ends the process at once and would lose what is still queued.
  flushBeforeExit();
  processExit()(0);
}

void PcUpgradingDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), 12, 12);
  // The clip rounds the corners of both the fill and the picture; the white shows wherever the
  // picture is transparent.
  painter.setClipPath(box);
  painter.fillRect(rect(), Qt::white);
  painter.drawImage(rect(), assets::render(QStringLiteral("assets/images/pc_upgrade.png"), size(),
                                           devicePixelRatioF()));
}

void showPcUpgradingDialog(const PcUpgradeInfo& info) {
  const QString url = info.url.value_or(QString());
  const QString versionName = info.versionName.value_or(QString());
  const QString content = info.content.value_or(QString());
  // A code of 120 becomes "120"; a missing one becomes an empty string, as the other absent fields
  // do.
  const QString versionCode = info.versionCode ? QString::number(*info.versionCode) : QString();
  const QString fileName = downloadFileName(url).value_or(QString());
  DialogService::instance().show(
      [=] { return new PcUpgradingDialog(versionName, content, url, versionCode, fileName); },
      PcUpgradingDialog::tag);
}
