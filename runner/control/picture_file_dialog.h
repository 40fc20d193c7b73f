#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>

#include "picture_file_chooser.h"

// The picture chooser that the cloud-phone client library asks the runner for when a picture is
// injected into a phone (lumo_choose_picture_file): a file dialog over the control window in
// front, shown on the GUI thread.
namespace picture_file_dialog {

// Error codes given with -1, as the platform's file dialog numbers them.
inline constexpr int kNoGuiError = 0x0002;           // no GUI application to show the dialog in
inline constexpr int kBadRequestError = 0x0004;      // no request or no room for the path
inline constexpr int kBufferTooSmallError = 0x3003;  // the chosen path does not fit

// The dialog's name filters for the request's filters: "label (*.a *.b)", every pattern also in
// lower case, since the file names on this system are case-sensitive.
QStringList nameFilters(const LumoPictureFileRequest& request);

// Shows the dialog and waits for it. From the GUI thread it runs in a nested event loop; from
// any other thread the dialog is handed to the GUI thread and the calling thread waits until it
// closes. Answers as lumo_choose_picture_file.
int choose(const LumoPictureFileRequest* request, char* path, std::size_t capacity, int* errorCode);

}  // namespace picture_file_dialog
