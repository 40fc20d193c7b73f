#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

// The facts of an APK that its parser reads.
struct ApkFacts {
  QString name;                        // the package name
  std::optional<QString> versionCode;  // as the tool prints it
  std::optional<QString> versionName;
};

// What the object-storage channel borrows from the cloud disk: file hashing, the APK tool and
// its parser, and the upload progress dialog. The cloud disk installs its implementation at
// start-up (`file_utils::computeMd5`, `AaptUtil::getAaptApp`, `ParserApkInfoAapt`,
// `FileUploadProcessDialog`); without one no APK tool is found and nothing can be hashed.
class CloudDiskTools {
 public:
  virtual ~CloudDiskTools() = default;

  // The file's MD5 as 32 lower-case hex digits, read in chunks off the UI thread (a dropped
  // file may be of any size); fails for a missing file.
  virtual QCoro::Task<QString> computeMd5(QString path) = 0;
  // The path of a working "aapt2" in the folder, or none.
  virtual QCoro::Task<std::optional<QString>> getAaptApp(QString folder) = 0;
  // Runs the tool on the file; none when its output names no package.
  virtual QCoro::Task<std::optional<ApkFacts>> parseApk(QString aaptPath, QString file) = 0;
  // The upload progress dialog's content.
  virtual QWidget* buildUploadProgressDialog() = 0;

  // The installed tools, or null.
  static CloudDiskTools* installed();
  // Installs the tools (not owned); null uninstalls them.
  static void install(CloudDiskTools* tools);
};
