/*
 * Fetches the machine's facts from a shared library and keeps them as a JSON value. collect gets
 * the export through getSystemInfoJson, which opens the library on the first request for a name
 * and answers later ones from a map, and hands the returned text straight to decode. decode tests
 * for null, bad UTF-8, bad JSON and the wrong top-level kind in that order, so a VarnoDeviceInfo
 * it returns holds an object or null.
 */
#include "commons/ffi/varno_device_info.h"

#include <dlfcn.h>

#include <QFile>
#include <QStringDecoder>
#include <cstring>
#include <map>
#include <mutex>

#include "commons/executable_folder.h"

// Parentheses, not braces: a braced JSON value can be taken as a list and become a one-element
// array.
VarnoDeviceInfo::VarnoDeviceInfo(nlohmann::ordered_json map) : _map(std::move(map)) {}

nlohmann::ordered_json VarnoDeviceInfo::get(const std::string& key) const {
  if (!_map.is_object()) return nullptr;
  const auto os = _map.find("os");
  if (os == _map.end()) return nullptr;
  if (key.empty()) return *os;
  if (!os->is_object()) return nullptr;
  const auto member = os->find(key);
  return member == os->end() ? nlohmann::ordered_json() : *member;
}

std::string VarnoDeviceInfo::toString() const { return _map.dump(); }

VarnoDeviceInfoCollector::VarnoDeviceInfoCollector(QString libraryFileName)
    : _libraryFileName(std::move(libraryFileName)) {}

QCoro::Task<VarnoDeviceInfo> VarnoDeviceInfoCollector::collect() {
  // Nothing is awaited, so the work is done on the calling thread; an exception stays in the task
  // until it is awaited.
  const auto function = varno_device_info::getSystemInfoJson(_libraryFileName);
  // One synchronous call; the text stays the library's.
  co_return varno_device_info::decode(function());
}

namespace varno_device_info {

namespace {

void* openLibrary(const QString& fileName) {
  // The copy shipped beside the program wins; when it is there but broken, that is the error.
  // Never the application folder (VEYRA_APP_DIR): it holds the user's data, not code.
  const QString besideProgram = programFolder() + fileName;
  const QString path = QFile::exists(besideProgram) ? besideProgram : fileName;
  dlerror();
  // RTLD_NOW makes an unresolved symbol fail here rather than in a later call.
  void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    throw VarnoDeviceInfoError("cannot open " + fileName.toStdString() + ": " +
                               (reason ? reason : "unknown error"));
  }
  return handle;
}

}  // namespace

GetSystemInfoJsonFunction getSystemInfoJson(const QString& libraryFileName) {
  static std::mutex mutex;
  static std::map<QString, GetSystemInfoJsonFunction> opened;
  const std::lock_guard lock(mutex);
  if (const auto found = opened.find(libraryFileName); found != opened.end()) return found->second;

  void* nativeLib = openLibrary(libraryFileName);  // never closed: the text lives in it
  dlerror();
  auto* function =
      reinterpret_cast<GetSystemInfoJsonFunction>(dlsym(nativeLib, "GetSystemInfoJson"));
  if (function == nullptr) {
    throw VarnoDeviceInfoError(libraryFileName.toStdString() + " has no export GetSystemInfoJson");
  }
  // Stored only on success and still under the lock: after a failed lookup the next call tries
  // again.
  opened.emplace(libraryFileName, function);
  return function;
}

VarnoDeviceInfo decode(const char* text) {
  if (text == nullptr) throw VarnoDeviceInfoError("GetSystemInfoJson returned no text");
  const QByteArrayView bytes(text, static_cast<qsizetype>(std::strlen(text)));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The text is decoded only to detect bad UTF-8; the conversion happens in this assignment, so
  // hasError must be asked after it.
  const QString decoded = utf8.decode(bytes);
  if (utf8.hasError()) throw VarnoDeviceInfoError("GetSystemInfoJson returned malformed UTF-8");

  auto json = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (json.is_discarded()) throw VarnoDeviceInfoError("GetSystemInfoJson returned no valid JSON");
  if (!json.is_object() && !json.is_null()) {
    throw VarnoDeviceInfoError("GetSystemInfoJson returned JSON that is not an object");
  }
  return VarnoDeviceInfo(std::move(json));
}

}  // namespace varno_device_info
