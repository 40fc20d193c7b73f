#pragma once

#include <string>

// Deletes every entry of `folder` whose name matches the wildcard `pattern` (such as "*.log"),
// in the order the folder lists them. A "/" is appended to a folder that does not end in "/" or
// "\". Entries are deleted as files, so the first one that cannot be deleted (a matching
// sub-folder among them) ends the search and the result is false; the entries not visited yet
// stay. True when every matching entry was deleted or nothing matched, also when the folder
// does not exist.
bool DeleteFilesByPattern(std::string folder, const std::string& pattern);
