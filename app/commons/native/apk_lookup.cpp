/*
 * Sorts file extensions, locates the APK tool and parses the version code it prints. Without
 * installed cloud-disk tools, findTool ends before any lookup starts.
 */
#include "commons/native/apk_lookup.h"

#include "commons/executable_folder.h"
#include "commons/native/cloud_disk_tools.h"

namespace apk_lookup {

bool isApk(const QString& extension) {
  return extension == QLatin1String(".apk") || extension == QLatin1String(".xapk");
}

bool isImage(const QString& extension) {
  for (const char* image : {".png", ".jpg", ".jpeg", ".svg", ".bmp"}) {
    if (extension == QLatin1String(image)) return true;
  }
  return false;
}

QCoro::Task<std::optional<QString>> findTool() {
  CloudDiskTools* tools = CloudDiskTools::installed();
  if (tools == nullptr) co_return std::nullopt;
  auto lookup = tools->getAaptApp(programFolder());
  co_return co_await std::move(lookup);
}

std::optional<std::int64_t> versionCode(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  bool ok = false;
  // Trimming drops a trailing line break, so "120\n" gives 120; "1.2", an empty text or a number
  // beyond 64 bits clears ok and gives none.
  const qlonglong number = text->trimmed().toLongLong(&ok);
  return ok ? std::optional<std::int64_t>(number) : std::nullopt;
}

}  // namespace apk_lookup
