#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <exception>
#include <optional>

#include "commons/network/http/flow_session.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/cloud_user_file_response.h"
#include "commons/network/model/json_reader.h"
#include "engine/codec/encodable_value.h"
#include "engine/messaging/app_method_channel.h"

// The application's end of the object-storage channel "com.channel.obs.varno/methods": it asks
// the runner to upload the parts of a cloud-disk file ("BRIX_Oss_Upload_File") and turns the
// runner's "OnUploadProgress" and "OnUploadResult" events into transfer state, cloud-disk
// records and pushes of the uploaded file to a phone. Transfers themselves live in the cloud
// disk's transfer list (TransferDataServices); this object keeps none.
// How an upload request ended: the exception of the run that ended it, or null.
struct UploadOutcome {
  std::exception_ptr failure;
};

class WindowsObsChannel {
 public:
  // The one instance, created on first use on the installed messenger with its event handler.
  static WindowsObsChannel& instance();

  WindowsObsChannel(const WindowsObsChannel&) = delete;
  WindowsObsChannel& operator=(const WindowsObsChannel&) = delete;

  // Queues the file (task id "files/" + MD5 + extension) in the transfer list and asks the
  // runner to upload each of its parts, then shows "添加传输任务成功，请至传输列表查看进度". A
  // task already queued returns at once. An exception of the run (an error answer of the runner,
  // no APK tool, a file that cannot be read) ends it and is returned instead of raised.
  // Programming errors are raised. It belongs to `flow` (a caller that hashed the file first
  // passes the session it began in): once that has ended, nothing more is queued, asked or shown,
  // and CallOfEndedSession is raised.
  QCoro::Task<UploadOutcome> uploadFile(QString filePath, QString appName, QString fileMd5,
                                        QString extension, std::int64_t fileSize,
                                        std::int64_t autoUpload = 0, QString cloudId = {},
                                        FlowSession flow = FlowSession::now());

  // Files dropped on a phone's control window ({"filePath", "extension", "fileName"} each), one
  // after another: a file stored on the cloud disk already is saved to the user's disk and
  // pushed to the phone; any other is uploaded with auto-upload to the phone. An entry that
  // cannot be read ends the whole call with its error. The drop belongs to the session it was
  // made in: once that has ended, it ends silently.
  QCoro::Task<void> dragUploadFile(QString podId, Json fileList);

 private:
  WindowsObsChannel();

  QCoro::Task<void> queueAndSend(QString filePath, QString appName, QString fileMd5,
                                 QString extension, std::int64_t fileSize, std::int64_t autoUpload,
                                 QString cloudId, FlowSession flow);
  QCoro::Task<void> dropFile(QString podId, Json entry, std::size_t dropCount, FlowSession flow);
  // The push procedure: refreshes the cloud-disk files from the listing and pushes each file
  // with the MD5 to the phone. After a drop of a stored file (`dropCount` given) nothing is
  // pushed when the listing holds fewer files than were dropped. Part of `flow`.
  static QCoro::Task<void> pushToPhone(ApiResponse<CloudUserFileResponse> listing, QString podId,
                                       QString fileMd5, std::optional<std::size_t> dropCount,
                                       FlowSession flow);

  static QCoro::Task<engine::EncodableValue> handleCall(engine::MethodCall call);
  static QCoro::Task<void> onUploadResult(engine::EncodableValue arguments);

  engine::AppMethodChannel _methodChannel;
  const QString _folder = QStringLiteral("files");  // the object folder of cloud-disk files
};
