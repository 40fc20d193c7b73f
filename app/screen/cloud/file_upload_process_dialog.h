#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <vector>

#include "commons/network/model/file_channels.h"
#include "commons/network/model/file_progress_channels.h"
#include "commons/utils/subscription.h"
#include "commons/widgets/tappable_widget.h"
#include "commons/widgets/varno_dialog_box.h"
#include "provider/transfer_data.h"

class ProviderContainer;
class QVBoxLayout;

// The progress of one upload task over all its parts.
struct UploadProgress {
  double fraction = 0;  // transferred / total; 0 before anything was transferred
  QString text;         // "12.50%", or "上传完成！" once every byte arrived
  bool complete = false;
};
UploadProgress uploadProgressOf(const std::vector<FileProgressChannel>& parts);

// One row of the progress dialog: the file's name, its percentage, a bar and a red cancel icon
// that forgets the task.
class UploadProgressItem : public QWidget {
  Q_OBJECT

 public:
  UploadProgressItem(const FileChannel& task, const std::vector<FileProgressChannel>& parts,
                     std::function<void()> onCancel, QWidget* parent = nullptr);

  const FileChannel& task() const { return _task; }
  const UploadProgress& progress() const { return _progress; }
  TappableWidget* cancelButton() const { return _cancel; }

  static constexpr int nameWidth = 270;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  FileChannel _task;
  UploadProgress _progress;
  TappableWidget* _cancel;
};

// The running uploads, one row per task, redrawn with every change of the transfers. It closes
// itself as soon as a listed task has all its bytes uploaded.
class FileUploadProcessDialog : public VarnoDialogBox {
  Q_OBJECT

 public:
  static constexpr const char* tag = "uploadingFileDialog";

  explicit FileUploadProcessDialog(TransferDataNotifier& transfers);

  QList<UploadProgressItem*> rows() const;

 private:
  void rebuild(const TransferDataState& state);

  TransferDataNotifier& _transfers;
  QVBoxLayout* _rows = nullptr;
  Subscription _subscription;
};

// Opens the progress dialog under its tag unless it is open already; not waited for.
void showUploadProgressDialog(ProviderContainer& container, bool clickMaskDismiss);
