#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "commons/download/file_download.h"

class QLabel;
class QStackedWidget;
class VarnoTextButton;
struct PcUpgradeInfo;

// The progress bar of the upgrade dialog.
class UpgradeProgressBar : public QWidget {
  Q_OBJECT

 public:
  explicit UpgradeProgressBar(QWidget* parent = nullptr);
  void setValue(double value);
  double value() const { return _value; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _value = 0;
};

// The PC-client upgrade dialog (350×485, shown under the tag "upgradeDialog"): the version's
// name and release notes over the upgrade picture, then either the choice ("一键升级" /
// "忽略此版本") or the download's progress, and once the package is in the updater's folder
// "立即重启", which starts the updater with the version code and the file name and ends the
// client. A download that is not found or fails, or a package without a usable file name, is
// told with a failure toast and the dialog offers the choice again. It belongs to no account's
// session: the end of one leaves it open and its download running.
class PcUpgradingDialog : public QWidget {
  Q_OBJECT

 public:
  PcUpgradingDialog(QString versionName, QString content, QString url, QString versionCode,
                    QString fileName, QWidget* parent = nullptr);
  ~PcUpgradingDialog() override;

  inline static const QString tag = QStringLiteral("upgradeDialog");

  bool downloading() const { return _downloading; }
  bool finished() const { return _finished; }
  double progress() const { return _progress; }
  QString progressText() const { return _progressText; }
  QString title() const;
  QWidget* upgradeButton() const;
  QWidget* ignoreLink() const;
  QWidget* restartButton() const;

  // A progress report (a fraction; below 0 counts as 0).
  void onProgress(double progress);
  // A status report of the download.
  void onStatus(DownloadStatus status);

  // Starts the download of `url` as `fileName` into the updater's folder "Solvard" beside the
  // program (download_folders::updater), where the updater finds it, whatever the application
  // folder is.
  void _downloadFile(QString url, QString fileName);
  // Starts "Solvard/Solvard" beside the program (never one in the application folder) with the
  // version code and the file name, waits
  // for the queued settings saves and log entries, and ends the client with code 0. Throws
  // std::runtime_error when the updater cannot be started; the client then goes on.
  static void openSolvard(const QString& versionCode, const QString& fileName);

  // How the client ends after starting the updater (at once, with the code).
  static std::function<void(int)>& processExit();
  // The download's retries, their delay and the longest package taken.
  static FileDownload::Options& downloadOptions();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showChoice();
  void showDownloading();
  void redraw();

  QString _versionName;
  QString _url;
  QString _versionCode;
  QString _fileName;
  bool _downloading = false;
  bool _finished = false;
  double _progress = 0;
  QString _progressText = QStringLiteral("0%");
  std::unique_ptr<FileDownload> _task;

  QLabel* _title;
  QStackedWidget* _actions;
  VarnoTextButton* _upgrade;
  QLabel* _ignore;
  UpgradeProgressBar* _bar;
  QLabel* _percent;
  VarnoTextButton* _restart;
};

// Opens the upgrade dialog for a version: its name, release notes and address ("" for none),
// its version code in decimal, and the file name taken from the address ("" when the address
// gives no usable one).
void showPcUpgradingDialog(const PcUpgradeInfo& info);
