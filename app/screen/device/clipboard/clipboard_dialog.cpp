/*
 * Shows a phone's clipboard entries under a text and a file tab, to be copied or downloaded. Each
 * draw() puts up a spinner and starts a load(), whose answer becomes a table in showRows() or an
 * error label; showContent() swaps the one widget in the area. A generation number makes the
 * latest load the one that counts. A download belongs to the application object instead of the
 * dialog, reports through overlays while its session lasts, and is deleted once it has ended.
 */
#include <algorithm>

#include "screen/device/clipboard/clipboard_dialog.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/download/download_folders.h"
#include "commons/download/file_download.h"
#include "commons/executable_folder.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/plain_text.h"
#include "commons/widgets/varno_circular_progress.h"
#include "commons/widgets/varno_dialog_box.h"
#include "commons/widgets/varno_progress_ring.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"
#include "screen/device/clipboard/clipboard_file_name.h"
#include "screen/user/account/account_flow.h"

namespace {

constexpr int kMargin = 80;
const QSize kMinimum(900, 600);
const QSize kMaximum(1200, 800);

// A missing key, a null or a row that is not an object gives empty text. Other values that are not
// strings come out as their JSON text, so the number 12 becomes "12".
QString textOf(const Json& row, const char* key) {
  if (!row.is_object() || !row.contains(key)) return {};
  const Json& value = row.at(key);
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return {};
  return QString::fromStdString(value.dump());
}

// One tab title, bold, underlined while active.
class ClipboardTab : public TappableWidget {
 public:
  ClipboardTab(const QString& title, QWidget* parent = nullptr)
      : TappableWidget(parent), _title(title) {
    setFixedSize(80, 36);
    setCursor(Qt::PointingHandCursor);
  }
  void setActive(bool active) {
    _active = active;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(varnoFont(16, QFont::Bold));
    painter.setPen(QColor::fromRgba(_active ? VarnoColors::accent : VarnoColors::textDark));
    painter.drawText(rect().adjusted(0, 0, 0, -4), Qt::AlignCenter, _title);
    // On the 80 by 36 tab the bar is 40 wide and 3 high, starting at x 20 and y 33, in the title's
    // colour.
    if (_active) painter.fillRect(QRect(20, height() - 3, width() - 40, 3), painter.pen().color());
  }

 private:
  QString _title;
  bool _active = false;
};

// The progress of one download: one dialog, its ring replaced by every report.
class DownloadProgress : public QWidget {
 public:
  DownloadProgress() { new QVBoxLayout(this); }
  void setValue(double fraction) {
    // Deleting the old ring also takes it out of the layout, so the new one does not end up beside
    // it. On the first report the pointer is null and the delete does nothing.
    delete _ring;
    _ring = new VarnoProgressRing(fraction);
    layout()->addWidget(_ring);
  }
  double value() const { return _ring ? _ring->value() : 0; }

 private:
  QPointer<VarnoProgressRing> _ring;
};

// Text cut to about two lines of `width` with an ellipsis; the phone's text as it is.
QLabel* twoLines(const QString& text, int width) {
  QLabel* label = plain_text::label({});
  label->setWordWrap(true);
  const QFontMetrics metrics(label->font());
  // elidedText() measures one unwrapped line, so the limit is two widths less four average
  // characters, which leaves some room for what word wrap wastes at the line end. With a width of
  // 840 and 7 pixel characters it is 1680 - 28 = 1652.
  label->setText(
      metrics.elidedText(text, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 4));
  label->setToolTip(plain_text::toolTip(text));
  label->setContentsMargins(8, 0, 8, 0);
  return label;
}

}  // namespace

const QString ClipboardDialog::tag = QStringLiteral("clipboardDialog");
const QStringList ClipboardDialog::tabTitles = {QStringLiteral("文本"), QStringLiteral("文件")};

ClipboardDialog::ClipboardDialog(QString deviceId, QWidget* parent)
    : QWidget(parent), _deviceId(std::move(deviceId)) {
  setObjectName(QStringLiteral("clipboardDialog"));
  // A QWidget subclass does not paint a style sheet background by itself; without this attribute
  // the white rounded card would be missing.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#clipboardDialog { background: white; border-radius: 10px; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 12, 20, 20);

  auto* top = new QHBoxLayout;
  top->addStretch();
  auto* close = new VarnoCloseButton(QColor::fromRgba(0xFF999999), 20);
  close->setObjectName(QStringLiteral("close"));
  connect(close, &TappableWidget::tapped, this, [] { account_flow::dismiss(tag); });
  top->addWidget(close);
  column->addLayout(top);

  auto* tabs = new QHBoxLayout;
  for (int index = 0; index < tabTitles.size(); ++index) {
    auto* tab = new ClipboardTab(tabTitles[index]);
    tab->setObjectName(QStringLiteral("tab%1").arg(index));
    // The index is more than a position: showRows() compares it with an entry's fileType, so the
    // order of the titles has to match those values.
    connect(tab, &TappableWidget::tapped, this, [this, index] { _refresh(index); });
    _tabs << tab;
    tabs->addWidget(tab);
  }
  tabs->addStretch();
  column->addLayout(tabs);

  _area = new QWidget;
  new QVBoxLayout(_area);
  _area->layout()->setContentsMargins(0, 8, 0, 0);
  column->addWidget(_area, 1);
  // Comes last because draw() needs the tabs and the area; it also starts the first load.
  draw();
}

// Follows the window less 80 on each side, within the limits. A 1000 by 700 window gives 840 by
// 540, raised to 900 by 600; 1920 by 1080 gives 1760 by 920, cut to 1200 by 800. Without a host it
// is the minimum.
QSize ClipboardDialog::sizeHint() const {
  QSize size = kMinimum;
  if (const QWidget* host = OverlayHost::instance().host()) {
    size =
        (host->size() - QSize(2 * kMargin, 2 * kMargin)).expandedTo(kMinimum).boundedTo(kMaximum);
  }
  return size;
}

// Tapping the tab that is already active loads its entries again.
void ClipboardDialog::_refresh(int tab) {
  _activeTab = tab;
  draw();
}

QString ClipboardDialog::errorText() const { return _error ? _error->text() : QString(); }

void ClipboardDialog::draw() {
  for (int index = 0; index < _tabs.size(); ++index) {
    static_cast<ClipboardTab*>(_tabs[index])->setActive(index == _activeTab);
  }
  auto* spinner = new VarnoCircularProgress(36, QColor::fromRgba(VarnoColors::accent), 3);
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->addWidget(spinner, 0, Qt::AlignCenter);
  // The spinner goes up before the load starts, so even an answer that comes without a wait
  // replaces it instead of being covered by it.
  showContent(holder);
  _loading = true;
  // Raising the number here makes an earlier load that is still waiting drop its answer.
  startDetached(load(++_generation));
}

void ClipboardDialog::showContent(QWidget* content) {
  // Both may point into the content deleted below, so they are cleared first. A caller that wants
  // one of them set has to do so after this call.
  _table = nullptr;
  _error = nullptr;
  while (QLayoutItem* item = _area->layout()->takeAt(0)) {
    // Deleting a layout item does not delete its widget, so each is deleted separately.
    delete item->widget();
    delete item;
  }
  _area->layout()->addWidget(content);
}

QCoro::Task<void> ClipboardDialog::load(std::uint64_t generation) {
  // The dialog can be closed while the request runs, so this is tested after the await before any
  // member is read.
  const QPointer<ClipboardDialog> alive(this);
  std::optional<ApiResponse<BaseResponse>> answer;
  QString failure;
  try {
    auto request = device_module::getClipboardContent({_deviceId});
    answer = co_await std::move(request);
  } catch (const std::exception& error) {
    // The failure is kept as text and shown further down, after the check that this load still
    // counts.
    failure = QString::fromUtf8(error.what());
  }
  // A newer drawing has asked again: its answer counts, not this one.
  if (!alive || generation != _generation) co_return;
  _loading = false;
  if (!answer) {
    QLabel* label = plain_text::label(QStringLiteral("请求数据出错: 【") + failure +
                                      QStringLiteral("】，请稍后再来..."));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    showContent(label);
    _error = label;
    co_return;
  }
  // An answer without data is passed on as null JSON, which gives a table with headers and no
  // rows.
  showRows(answer->data ? answer->data->data : Json());
}

void ClipboardDialog::showRows(const Json& data) {
  auto* table = new QTableWidget(0, 3);
  table->setHorizontalHeaderLabels(
      {QStringLiteral("内容"), QStringLiteral("创建时间"), QStringLiteral("操作")});
  QFont headerFont = table->horizontalHeader()->font();
  headerFont.setBold(true);
  table->horizontalHeader()->setFont(headerFont);
  table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
  table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
  table->setColumnWidth(1, 180);
  table->setColumnWidth(2, 140);
  table->verticalHeader()->hide();
  table->verticalHeader()->setDefaultSectionSize(56);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->setShowGrid(false);

  const bool files = _activeTab == 1;
  // Takes off 40 for the dialog's side margins and 320 for the two fixed columns (180 + 140): a
  // width of 1200 leaves 840. The floor is 200.
  const int contentWidth = std::max(200, sizeHint().width() - 40 - 320);
  if (data.is_array()) {
    for (const Json& row : data) {
      // Entries that are not objects or have no fileType are skipped, so one odd entry does not
      // spoil the list.
      if (!row.is_object() || !row.contains("fileType")) continue;
      const std::optional<JsonNumber> type = JsonNumber::read(row.at("fileType"));
      // The answer mixes both kinds: tab 0 keeps entries of type 0 and tab 1 those of type 1. An
      // unreadable type matches neither.
      if (!type || !(*type == JsonNumber(_activeTab))) continue;
      const int index = table->rowCount();
      table->insertRow(index);
      table->setCellWidget(index, 0,
                           twoLines(textOf(row, files ? "fileName" : "content"), contentWidth));
      auto* time = new QTableWidgetItem(clipboard_file::createTimeText(textOf(row, "createTime")));
      time->setTextAlignment(Qt::AlignCenter);
      table->setItem(index, 1, time);

      VarnoTextButtonOptions options{.width = 72, .height = 28, .radius = 4};
      if (files) {
        // The address and name are copied into the handler, since the JSON is not kept once the
        // table is built.
        const QString url = textOf(row, "fileUrl");
        const QString name = textOf(row, "fileName");
        options.onPressedAsync = [this, url, name] { return _downloadFile(url, name); };
      } else {
        const QString content = textOf(row, "content");
        options.onPressed = [content] {
          QGuiApplication::clipboard()->setText(content);
          account_flow::showToast(QStringLiteral("已复制到剪贴板"), true);
        };
      }
      auto* button =
          new VarnoTextButton(files ? QStringLiteral("下载") : QStringLiteral("复制"), options);
      button->setObjectName(files ? QStringLiteral("download") : QStringLiteral("copy"));
      // A cell widget is stretched to fill its cell; the wrapper lets the button keep its own size
      // in the centre.
      auto* cell = new QWidget;
      auto* cellLayout = new QHBoxLayout(cell);
      cellLayout->setContentsMargins(0, 0, 0, 0);
      cellLayout->addWidget(button, 0, Qt::AlignCenter);
      table->setCellWidget(index, 2, cell);
    }
  }
  showContent(table);
  // Set after showContent(), which clears it.
  _table = table;
}

// Returns a reference to one shared object, so a change made through it applies to later downloads
// from any of these dialogs.
FileDownload::Options& ClipboardDialog::downloadOptions() {
  // Two entries of one file name, or one file under a fresh signed address, are downloads of
  // other addresses into one file: the one that ends last must not replace what the user did
  // with the file the other one was told saved.
  static FileDownload::Options options{
      .retries = 5, .allowHttp = true, .maxBytes = kMaxFileBytes, .keepChangedTarget = true};
  return options;
}

QCoro::Task<void> ClipboardDialog::_downloadFile(QString url, QString fileName) {
  // Characters a URI may not hold are percent-encoded; reserved ones stay.
  const QUrl encoded(url, QUrl::TolerantMode);
  const QString folder = download_folders::clipboardFiles();
  const QString local = clipboard_file::localName(fileName);
  // The folder is made before the download starts; mkpath() also succeeds when it is already
  // there.
  QDir().mkpath(folder);

  // A file already on its way is not fetched twice: the press joins the download that runs,
  // whose progress and toasts tell its end, so no later end replaces the file it delivered.
  if (FileDownload* running = FileDownload::running(encoded, QDir(folder).filePath(local))) {
    // The dialog now refers to the running download, and no second progress overlay or set of
    // handlers is made for it.
    _download = running;
    co_return;
  }

  // The counter is shared by all dialogs and gives each download its own tag, from
  // "clipboardDownload1" on, so ending one download dismisses its own overlay and not another's.
  static int downloads = 0;
  const QString progressTag = QStringLiteral("clipboardDownload%1").arg(++downloads);
  auto* task =
      new FileDownload(encoded, folder, local, downloadOptions(), QCoreApplication::instance());
  _download = task;

  // The download outlives the dialog: its reports reach the window's overlays directly, while
  // the session it began in runs. After that the file is still saved, but nothing of it (its
  // name, its ring) is shown to whoever logs in next.
  const std::uint64_t session = OverlayHost::instance().session();
  const auto sessionRuns = [session] { return OverlayHost::instance().session() == session; };
  // Shared by both handlers and the dialog builder, which outlive this coroutine. The inner
  // QPointer turns null when the view is destroyed.
  auto progress = std::make_shared<QPointer<DownloadProgress>>();
  auto opened = std::make_shared<bool>(false);
  // The task is its own context object, so the connection lasts as long as the task and does not
  // depend on the dialog.
  connect(task, &FileDownload::progress, task,
          [progress, opened, progressTag, sessionRuns](double fraction) {
            if (fraction < 0 || !sessionRuns()) return;
            // The first usable report opens the overlay and later ones update it. If its view has
            // gone, the flag stays set and the overlay is not opened again.
            if (!*opened) {
              *opened = true;
              VarnoDialog::Builder build = [progress, fraction] {
                auto* view = new DownloadProgress;
                view->setValue(fraction);
                *progress = view;
                return view;
              };
              // The builder and name are parameters and not captures: a coroutine keeps its
              // parameters in its frame, whereas captures would die with this temporary lambda
              // while the coroutine is still waiting.
              startDetached([](VarnoDialog::Builder builder, QString name) -> QCoro::Task<void> {
                auto shown = VarnoDialog::show(std::move(builder), std::move(name), true);
                co_await std::move(shown);
              }(std::move(build), progressTag));
            } else if (*progress) {
              (*progress)->setValue(fraction);
            }
          });
  connect(task, &FileDownload::statusChanged, task,
          [task, local, progressTag, opened, sessionRuns](DownloadStatus status) {
            if (!sessionRuns()) {
              // Once the session is over nothing is shown, but a task that has reached a final
              // status must still be deleted here, as the code below is not reached.
              if (status != DownloadStatus::enqueued && status != DownloadStatus::running) {
                task->deleteLater();
              }
              return;
            }
            switch (status) {
              case DownloadStatus::complete:
                // The name it was saved under: beside the file, when that had changed.
                account_flow::showToast(QStringLiteral("已下载到[") + executableFolder() +
                                            QStringLiteral("downloads\\") +
                                            QFileInfo(task->savedPath()).fileName() +
                                            QStringLiteral("]"),
                                        true);
                break;
              case DownloadStatus::notFound:
                account_flow::showToast(
                    QStringLiteral("[") + local + QStringLiteral("]远程文件不存在"), false);
                break;
              case DownloadStatus::failed:
                account_flow::showToast(QStringLiteral("[") + local + QStringLiteral("]下载失败"),
                                        false);
                break;
              default:
                // Any other status leaves at once, so the overlay and the task stay for the
                // reports still to come.
                return;
            }
            // A download that ends before its first progress report has no overlay to dismiss.
            if (*opened) account_flow::dismiss(progressTag);
            // This handler runs inside the task's own signal, so the deletion is put off until
            // control is back in the event loop.
            task->deleteLater();
          });
  // Started after both connections are made, so no early report is missed.
  task->start();
  co_return;
}
