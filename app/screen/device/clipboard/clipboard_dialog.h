#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>

#include "commons/network/model/json_reader.h"

#include "commons/download/file_download.h"

class QLabel;
class QTableWidget;
class TappableWidget;

// The clipboard history of one phone in two tabs, texts ("文本") and files ("文件"). Every
// drawing (opening, each tab switch) asks the service for the clipboard again. Texts are copied
// to the system clipboard; files are downloaded into "downloads" in the application folder.
class ClipboardDialog : public QWidget {
  Q_OBJECT

 public:
  explicit ClipboardDialog(QString deviceId, QWidget* parent = nullptr);

  // Makes the tab active and draws the dialog again.
  void _refresh(int tab);
  // Starts one download of `url` into the downloads folder under a safe form of `fileName`, or
  // joins the one of this process that is fetching it there already.
  QCoro::Task<void> _downloadFile(QString url, QString fileName);

  int activeTab() const { return _activeTab; }
  // The table of the last answer, none while a request runs or after an error.
  QTableWidget* table() const { return _table; }
  // The error text, none unless the last request raised an error.
  QString errorText() const;
  bool isLoading() const { return _loading; }
  FileDownload* currentDownload() const { return _download; }

  // The longest clipboard file taken: what a phone's clipboard carries (pictures, documents, a
  // video) with room to spare.
  static constexpr qint64 kMaxFileBytes = qint64(512) << 20;
  // The downloads' retries, their delay and the longest file taken.
  static FileDownload::Options& downloadOptions();

  QSize sizeHint() const override;

  static const QString tag;
  static const QStringList tabTitles;

 private:
  void draw();
  QCoro::Task<void> load(std::uint64_t generation);
  void showContent(QWidget* content);
  void showRows(const Json& data);

  QString _deviceId;
  int _activeTab = 0;
  QList<TappableWidget*> _tabs;
  QWidget* _area;
  QTableWidget* _table = nullptr;
  QLabel* _error = nullptr;
  bool _loading = false;
  std::uint64_t _generation = 0;
  QPointer<FileDownload> _download;
};
