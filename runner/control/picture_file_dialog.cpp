/*
 * Lets the user pick one existing file and hands its path back as UTF-8 through a C interface. The
 * request's C strings are first turned into Qt values on the calling thread; the dialog then runs
 * on the GUI thread, directly or through a blocking queued call. The answer is 1 with the path
 * written, 0 when nothing was picked, and -1 when the call failed, with a code if the caller gave
 * a place for it.
 */
#include "control/picture_file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMetaObject>
#include <QThread>
#include <QWidget>
#include <cstring>

#include "control/dialog_lumo_form.h"

namespace picture_file_dialog {
namespace {

// The request's texts, copied before the GUI thread works with them.
struct Request {
  QString title;
  QStringList filters;
  int selectedFilter = 0;
};

Request copyOf(const LumoPictureFileRequest& request) {
  return {QString::fromUtf8(request.title != nullptr ? request.title : ""), nameFilters(request),
          request.selectedFilter};
}

// The control window the user works in: the active one, else the last visible control window.
QWidget* controlWindowInFront() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  QWidget* found = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && dynamic_cast<CDialogLumoForm*>(window) != nullptr) found = window;
  }
  // Null when no control window is visible; the dialog then opens without a parent.
  return found;
}

// GUI thread only.
std::optional<QString> showDialog(const Request& request) {
  QFileDialog dialog(controlWindowInFront());
  if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (!request.filters.isEmpty()) {
    dialog.setNameFilters(request.filters);
    // nameFilters makes one entry per request filter, so the caller's zero-based index fits this
    // list. An index out of range leaves the dialog's own preselection.
    if (request.selectedFilter >= 0 && request.selectedFilter < request.filters.size()) {
      dialog.selectNameFilter(request.filters.at(request.selectedFilter));
    }
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
  return chosen.first();
}

int fail(int* errorCode, int code) {
  if (errorCode != nullptr) *errorCode = code;
  return -1;
}

}  // namespace

QStringList nameFilters(const LumoPictureFileRequest& request) {
  QStringList filters;
  if (request.filters == nullptr) return filters;
  for (int i = 0; i < request.filterCount; ++i) {
    const LumoPictureFilter& filter = request.filters[i];
    QString label = QString::fromUtf8(filter.name != nullptr ? filter.name : "");
    // The label is cut at its first bracket because the patterns are appended in brackets below:
    // "Pictures (*.png)" with the pattern "*.PNG;*.jpg" becomes "Pictures (*.PNG *.png *.jpg)".
    const qsizetype bracket = label.indexOf(QLatin1Char('('));
    if (bracket >= 0) label = label.left(bracket).trimmed();
    QStringList patterns;
    const QString pattern = QString::fromUtf8(filter.pattern != nullptr ? filter.pattern : "");
    for (const QString& part : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString trimmed = part.trimmed();
      if (trimmed.isEmpty()) continue;
      if (!patterns.contains(trimmed)) patterns << trimmed;
      if (!patterns.contains(trimmed.toLower())) patterns << trimmed.toLower();
    }
    // A filter without patterns still gets an entry, matching every file, which keeps the indices
    // in step with the request.
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    filters << label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

int choose(const LumoPictureFileRequest* request, char* path, std::size_t capacity,
           int* errorCode) {
  if (request == nullptr || path == nullptr || capacity == 0) {
    return fail(errorCode, kBadRequestError);
  }
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (application == nullptr || QCoreApplication::closingDown()) {
    return fail(errorCode, kNoGuiError);
  }
  const Request copy = copyOf(*request);
  std::optional<QString> chosen;
  // A blocking queued call to the current thread would deadlock, so the GUI thread calls directly.
  // In the other branch the captured references stay valid because this thread waits.
  if (QThread::currentThread() == application->thread()) {
    chosen = showDialog(copy);
  } else {
    // The GUI thread shows the dialog; this thread waits until it has closed.
    QMetaObject::invokeMethod(
        application, [&chosen, &copy] { chosen = showDialog(copy); }, Qt::BlockingQueuedConnection);
  }
  if (!chosen) return 0;
  const QByteArray utf8 = chosen->toUtf8();
  // Counted in bytes, with one kept for the terminating zero: a 10-byte path needs a capacity of
  // 11. On failure the caller's buffer is left untouched.
  if (static_cast<std::size_t>(utf8.size()) >= capacity) {
    return fail(errorCode, kBufferTooSmallError);
  }
  std::memcpy(path, utf8.constData(), static_cast<std::size_t>(utf8.size()));
  path[utf8.size()] = '\0';
  return 1;
}

}  // namespace picture_file_dialog

extern "C" int lumo_choose_picture_file(const LumoPictureFileRequest* request, char* path,
                                        std::size_t capacity, int* errorCode) {
  return picture_file_dialog::choose(request, path, capacity, errorCode);
}
