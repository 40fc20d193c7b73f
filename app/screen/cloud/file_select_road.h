#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class ProviderContainer;

// One file the user picked for the cloud disk.
struct PickedFile {
  QString path;
  QString name;  // the file's own name, extension included
  std::int64_t size = 0;
};

// Asks the user for files; an empty list when nothing was chosen.
using FilePicker = std::function<QCoro::Task<std::vector<PickedFile>>()>;
// The MD5 of a picked file's content, as 32 lower-case hex digits.
using FileHasher = std::function<QCoro::Task<QString>(QString path)>;

// Which screen runs the road: the cloud page reports with toasts, the cloud-file select dialog
// with notices that name the file.
enum class FileRoadVariant { cloudPage, selectDialog };

// Bringing picked files onto the cloud disk, one after another: each is checked by the MD5 of
// its content; content the service holds already is saved to the user's disk at once, any other
// is handed to the runner's object-storage upload and the upload progress dialog is shown.
// The files belong to the session they were picked in: once it has ended, the road ends without
// another call, window or toast.
namespace file_select_road {

// The system's file dialog for any number of files of any type.
QCoro::Task<std::vector<PickedFile>> pickFiles();

// Picks files and uploads them; returns when every picked file has been handled.
QCoro::Task<void> selectFile(FileRoadVariant variant, ProviderContainer& container,
                             FilePicker picker = pickFiles);

// The file's MD5 read as a stream, off the UI thread.
QCoro::Task<QString> streamedMd5(QString path);

// Handles the picked files in order; a failure of one is reported and the next goes on.
QCoro::Task<void> uploadPicked(FileRoadVariant variant, ProviderContainer& container,
                               std::vector<PickedFile> files, FileHasher hasher = streamedMd5);

}  // namespace file_select_road
