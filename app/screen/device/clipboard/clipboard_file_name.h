#pragma once

#include <QString>

namespace clipboard_file {

// The name used when the server's file name leaves nothing usable.
inline const QString fallbackName = QStringLiteral("clipboard_file");

// The local name of a clipboard file: the server's name reduced to its last path component
// (after the last "/" or "\"), with the characters that file names may not hold (< > : " / \ |
// ? * and control characters) replaced by "_"; an empty result, "." or ".." gives
// fallbackName. The result never leaves the folder it is written into.
QString localName(const QString& serverName);

// The clipboard's creation time as "yyyy-MM-dd HH:mm:ss" in local time: a time with a zone is
// converted, one without is taken as local. A text that is no time is shown as it is.
QString createTimeText(const QString& value);

}  // namespace clipboard_file
