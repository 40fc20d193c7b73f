#pragma once

#include <QString>
#include <cstdint>

// File work of the cloud-disk uploads. Each function does its disk work on the calling thread;
// callers on the UI thread run them through offThread.
namespace file_utils {

// The MD5 of the whole file as 32 lower-case hex digits, read chunk by chunk like
// computeStreamedMd5, so memory stays flat whatever the file's size. A missing file fails with
// "File does not exist at path: " and the path.
QString computeMd5(const QString& path);

// The MD5 of the file read chunk by chunk, as 32 lower-case hex digits; fails with "Cannot read
// the file at path: " and the path when the file cannot be read or is not a regular file (a
// named pipe or a device is refused at once, without waiting for a writer or reading it).
QString computeStreamedMd5(const QString& path);

// Writes a tar archive holding one regular file named `entryPath` with the whole content of
// `sourcePath` to the open descriptor `out`. The content is streamed in chunks, so memory stays
// flat whatever the file's size. Returns the size in bytes of the written archive. Fails when
// the source cannot be read as a regular file of the size it had when opened, or the archive
// cannot be written.
std::int64_t writeSingleFileTar(const QString& sourcePath, int out, const QString& entryPath);

// As writeSingleFileTar, into a new file at `tarPath`: created exclusively and without
// following a link (an existing file or link there fails the call and stays as it was), mode
// 0600, and removed again when the archive cannot be written.
std::int64_t compressSingleFileToTar(const QString& sourcePath, const QString& tarPath,
                                     const QString& entryPath);

// Deletes the file; a failure (a missing file included) is ignored.
void deleteFile(const QString& path);

// "." and the lower-cased text after the last "." of a file name; a name without "." gives "."
// and the whole lower-cased name.
QString fileExtension(const QString& fileName);

}  // namespace file_utils
