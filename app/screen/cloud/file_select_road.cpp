/*
 * Takes picked files to the cloud one after the other. selectFile asks the picker and passes the
 * result to uploadPicked, whose loop runs handleFile for each file: hash it, ask the server
 * whether that content is stored, then either save just a record (instantSave) or upload the file
 * through WindowsObsChannel. A FlowSession taken at the start travels through these coroutines and
 * is checked after waits and before messages. When the session has ended, CallOfEndedSession
 * unwinds to uploadPicked, which drops the remaining files. RoadMessages chooses the form of each
 * message and the list to reload from the variant.
 */
#include "screen/cloud/file_select_road.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <exception>
#include <memory>
#include <utility>

#include "commons/executable_folder.h"
#include "commons/native/apk_lookup.h"
#include "commons/native/windows_obs_channel.h"
#include "commons/network/http/flow_session.h"
#include "commons/network/request/api_outcome.h"
#include "commons/network/request/utils/cloud_module.h"
#include "commons/utils/file_utils.h"
#include "commons/utils/off_thread.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/varno_dialog.h"
#include "commons/utils/varno_parser_apk_info/aapt_util.h"
#include "commons/utils/varno_parser_apk_info/disable_logger.h"
#include "commons/utils/varno_parser_apk_info/parser_apk_info_aapt.h"
#include "provider/cloud_reload_keys.h"
#include "screen/cloud/file_upload_process_dialog.h"

namespace file_select_road {

namespace {

// How one variant of the road speaks to the user about one file, while the session the file was
// picked in runs: once it has ended, each message ends the road instead (CallOfEndedSession).
class RoadMessages {
 public:
  // Members are initialised in the order of their declaration, so _dialog has to stay declared
  // before _prefix, which reads it. For game.apk the prefix is "[game.apk]" in the dialog variant
  // and empty otherwise.
  RoadMessages(FileRoadVariant variant, const QString& name, FlowSession flow)
      : _dialog(variant == FileRoadVariant::selectDialog),
        _prefix(_dialog ? QLatin1Char('[') + name + QLatin1Char(']') : QString()),
        _flow(flow) {}

  QString verifying() const { return _prefix + QStringLiteral("正在验证文件...."); }
  void emptyFile() const { failure(QStringLiteral("不允许上传空文件")); }
  void checkFailed(const QString& message) const {
    failure(_prefix + QStringLiteral("文件上传失败") + message);
  }
  void errorThrown(const QString& error) const {
    failure(_prefix + QStringLiteral("文件上传失败: ") + error);
  }
  // A warning and not a failure: storedRecord carries on after it with the stored values.
  void toolMissing() const {
    _flow.check();
    VarnoDialog::showNotify(_prefix + QStringLiteral("未找到APK解析工具，将作为普通文件上传"),
                            NotifyKind::warning);
  }
  void saved() const {
    _flow.check();
    const QString text = _prefix + QStringLiteral("上传成功");
    if (_dialog) {
      VarnoDialog::showNotify(text, NotifyKind::success);
    } else {
      VarnoDialog::showToast(text, true);
    }
  }
  // The list of the screen that runs the road.
  void reloadList() const {
    _flow.check();
    if (_dialog) {
      cloud_file_screen::cloudFileNavigatorKey().reload();
    } else {
      cloud_file_list::globalFileListKey().reload();
    }
  }

 private:
  // The check comes before anything is shown, so a message about an old session's file cannot
  // appear in the next one.
  void failure(const QString& text) const {
    _flow.check();
    if (_dialog) {
      VarnoDialog::showNotify(text, NotifyKind::error);
    } else {
      VarnoDialog::showToast(text, false);
    }
  }

  bool _dialog;
  QString _prefix;
  FlowSession _flow;
};

// The user's record of content the service holds already: the stored record's values, and for
// an APK not yet known as an app the package and version read from the picked file.
QCoro::Task<RequestSaveCloudFile> storedRecord(RoadMessages messages, PickedFile file,
                                               QString fileMd5, QString extension,
                                               FileExistsData stored, FlowSession flow) {
  std::optional<std::int64_t> versionCode = stored.versionCode;
  std::optional<QString> versionName = stored.versionName;
  std::optional<QString> appStore = stored.appStore;
  // Sent back as the server gave it; only an APK read with the tool becomes an app.
  std::optional<JsonNumber> fileType = stored.fileType;
  const bool storedAsApp = fileType && fileType->toInt() == 1;
  // An APK is read when its record is not an app (file type 1) or has the version code -1. An
  // absent version code does not equal -1, so it does not by itself cause a reading.
  if (apk_lookup::isApk(extension) && (!storedAsApp || versionCode == -1)) {
    auto lookup = AaptUtil::getAaptApp(programFolder());
    const std::optional<QString> tool = co_await std::move(lookup);
    flow.check();
    if (!tool) {
      messages.toolMissing();
    } else {
      ParserApkInfoAapt parser(std::make_shared<DisableLogger>());
      auto init = parser.aaptInit(*tool);
      co_await std::move(init);
      auto parsing = parser.parseFile(file.path);
      const ApkInfo apk = co_await std::move(parsing);
      // The session may have ended while the tool ran; checking here stops the road before the
      // record is built.
      flow.check();
      // The stored version code survives when the parser found none, while the version name and
      // the package name are replaced in either case.
      if (apk.versionCode) versionCode = apk_lookup::versionCode(apk.versionCode);
      versionName = apk.versionName;
      appStore = apk.packageName;
      fileType = JsonNumber(std::int64_t{1});
    }
  }
  // Stored values win over those worked out here: the hash, and the hash plus extension as file
  // name, only fill gaps. appName is the name of the user's own file, so the same content can be
  // listed under different names.
  co_return RequestSaveCloudFile{
      .fileMd5 = stored.fileMd5.value_or(fileMd5),
      .appName = file.name,
      .fileName = stored.fileName.value_or(fileMd5 + extension),
      .versionName = versionName,
      .versionCode = versionCode,
      .appStore = appStore,
      .imgUrl =
          stored.imgUrl.is_string()
              ? std::optional<QString>(QString::fromStdString(stored.imgUrl.get<std::string>()))
              : std::nullopt,
      .fileUrl = stored.fileUrl.value_or(QString()),
      .hwFileUrl = stored.hwFileUrl,
      .storage = stored.storage,
      .fileType = fileType,
  };
}

// Saves a record for content the server already has, so no file data is sent. The parameters are
// taken by value because a coroutine keeps its own copies across waits.
QCoro::Task<void> instantSave(RoadMessages messages, PickedFile file, QString fileMd5,
                              QString extension, FileExistsData stored, FlowSession flow) {
  auto building = storedRecord(messages, file, fileMd5, extension, std::move(stored), flow);
  RequestSaveCloudFile record = co_await std::move(building);
  flow.check();
  auto saving = cloud_module::cloudFileSave(std::move(record));
  // No session check is needed right after this wait, since each message call below makes one
  // before it shows or reloads anything.
  const ApiResponse<BaseResponse> saved = co_await std::move(saving);
  if (!api_outcome::succeeded(saved)) {
    messages.checkFailed(api_outcome::withMessage(QString(), saved));
    co_return;
  }
  messages.saved();
  messages.reloadList();
}

QCoro::Task<void> handleFile(RoadMessages messages, ProviderContainer& container, PickedFile file,
                             FileHasher hasher, FlowSession flow) {
  // Refused before the hashing and the server's lookup, so an empty file costs neither.
  if (file.size == 0) {
    messages.emptyFile();
    co_return;
  }
  auto hashing = hasher(file.path);
  const QString fileMd5 = co_await std::move(hashing);
  flow.check();
  const QString extension = file_utils::fileExtension(file.name);

  // The lookup goes by content: the hash serves as key and, with the extension, as file name. The
  // name the user gave the file plays no part in it.
  auto checking = cloud_module::cloudFileIsExists(
      RequestCloudFileExists{.fileMd5 = fileMd5, .fileName = fileMd5 + extension});
  ApiResponse<FileExistsResponse> exists = co_await std::move(checking);
  if (!api_outcome::succeeded(exists)) {
    messages.checkFailed(api_outcome::withMessage(QString(), exists));
    co_return;
  }
  // Reading through exists.data relies on the success test above; keep the two in this order.
  const std::optional<FileExistsData>& stored = exists.data->data;
  // Only a record with a non-empty hwFileUrl counts as stored content. Without one the file takes
  // the upload path, even if the server returned a record.
  if (stored && stored->hwFileUrl && !stored->hwFileUrl->isEmpty()) {
    auto saving = instantSave(messages, file, fileMd5, extension, *stored, flow);
    co_await std::move(saving);
    co_return;
  }
  auto uploading = WindowsObsChannel::instance().uploadFile(file.path, file.name, fileMd5,
                                                            extension, file.size, 0, {}, flow);
  co_await std::move(uploading);  // its outcome was shown by the channel
  flow.check();
  // Shown on the upload path only; an instant save has returned before this.
  showUploadProgressDialog(container, false);
}

}  // namespace

QCoro::Task<std::vector<PickedFile>> pickFiles() {
  // The active window is the dialog's parent and deletes the dialog along with itself. The
  // QPointer turns null then, which the code after the wait tests before it touches the dialog.
  QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
  dialog->setFileMode(QFileDialog::ExistingFiles);
  // open() returns at once, unlike exec(), and the coroutine waits for the finished signal while
  // the event loop keeps running. A cancelled dialog yields an empty list, for which uploadPicked
  // does nothing.
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
  std::vector<PickedFile> picked;
  if (!dialog) co_return picked;  // its window went away meanwhile
  if (result == QDialog::Accepted) {
    for (const QString& path : dialog->selectedFiles()) {
      const QFileInfo info(path);
      picked.push_back({.path = path, .name = info.fileName(), .size = info.size()});
    }
  }
  // Deferred because the coroutine may be resuming from the dialog's own signal, with the dialog's
  // code still on the call stack.
  dialog->deleteLater();
  co_return picked;
}

// Not a coroutine itself: it passes on offThread's task. The path is captured by value because the
// hashing may run after this function has returned.
QCoro::Task<QString> streamedMd5(QString path) {
  return offThread([path] { return file_utils::computeStreamedMd5(path); });
}

QCoro::Task<void> selectFile(FileRoadVariant variant, ProviderContainer& container,
                             FilePicker picker) {
  // Taken before the picker opens. uploadPicked takes a session of its own, so without the test
  // after the wait, files picked under one login would be uploaded under the next.
  const FlowSession flow = FlowSession::now();
  auto picking = picker();
  std::vector<PickedFile> files = co_await std::move(picking);
  if (flow.ended()) co_return;  // picked in a session that has ended meanwhile
  auto uploading = uploadPicked(variant, container, std::move(files));
  co_await std::move(uploading);
}

// Waits for each file before starting the next. If the second of three files throws a standard
// exception, its error is shown and the third is still handled; if the session ends during the
// second, the third is left alone.
QCoro::Task<void> uploadPicked(FileRoadVariant variant, ProviderContainer& container,
                               std::vector<PickedFile> files, FileHasher hasher) {
  const FlowSession flow = FlowSession::now();
  for (PickedFile& file : files) {
    const RoadMessages messages(variant, file.name, flow);
    VarnoDialog::showLoading(messages.verifying());
    // Remembers which overlay belongs to this file, so that the clean-up below can tell it from
    // one put up later. The pointer turns null if the overlay is destroyed.
    const QPointer<QWidget> verifying = OverlayHost::instance().loadingContent();
    bool sessionEnded = false;
    try {
      auto handling = handleFile(messages, container, file, hasher, flow);
      co_await std::move(handling);
    } catch (const std::exception& error) {
      // errorThrown would itself throw once the session has ended, and the handler below does not
      // catch what is thrown inside this one. Asking first keeps that exception from leaving the
      // loop without the clean-up.
      if (!flow.ended()) messages.errorThrown(QString::fromUtf8(error.what()));
    } catch (const CallOfEndedSession&) {
      sessionEnded = true;
    }
    // The session can also end without an exception, for instance during the last wait, so the
    // flag alone is not enough.
    if (sessionEnded || flow.ended()) {
      // The files after it are not handled. Its own loading overlay goes if it still shows (it
      // names the file); one that the session's end or the next account put there stays.
      if (verifying != nullptr && OverlayHost::instance().loadingContent() == verifying) {
        VarnoDialog::closeLoading();
      }
      co_return;
    }
    // Reached after success, a reported failure and an empty file alike, so the next file starts
    // with its own overlay.
    VarnoDialog::closeLoading();
  }
}

}  // namespace file_select_road
