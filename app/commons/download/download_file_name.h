#pragma once

#include <QString>
#include <optional>

// The file name under which a download address is saved: the address without its query
// ("?…") and fragment ("#…"), from its last "/" on (the whole of it when it has none). None
// when that is empty, "." or "..", or holds a path separator or a control character: such a
// name could leave its folder or name no file.
std::optional<QString> downloadFileName(const QString& url);
