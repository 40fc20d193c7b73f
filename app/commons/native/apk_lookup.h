#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>

// The APK handling that the object-storage channel shares between uploads and drops.
namespace apk_lookup {

// ".apk" and ".xapk", compared exactly.
bool isApk(const QString& extension);
// ".png", ".jpg", ".jpeg", ".svg" and ".bmp", compared exactly.
bool isImage(const QString& extension);
// The APK tool beside the program (else on PATH) through the installed cloud-disk tools; none
// without tools or tool. Never a tool in the application folder.
QCoro::Task<std::optional<QString>> findTool();
// A version code printed by the tool as an integer; none when absent or not a number.
std::optional<std::int64_t> versionCode(const std::optional<QString>& text);

}  // namespace apk_lookup
