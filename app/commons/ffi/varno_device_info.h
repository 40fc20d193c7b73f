#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

// The machine's facts as the device-information library reports them, decoded once at
// start-up: the JSON object {"cpu":{...},"baseboard":{...},"os":{...}}, or no map at all when
// the library answered JSON null.
class VarnoDeviceInfo {
 public:
  VarnoDeviceInfo() = default;
  // `map` is a JSON object, or null for a record without a map.
  explicit VarnoDeviceInfo(nlohmann::ordered_json map);

  // A non-empty key: that member of the "os" object, or null when there is no map, "os" is not
  // an object or the member is missing. The empty key: the "os" entry itself (whatever it
  // holds), or null.
  nlohmann::ordered_json get(const std::string& key) const;

  // The whole map as JSON text ("null" without a map).
  std::string toString() const;

 private:
  nlohmann::ordered_json _map;
};

// Failure to obtain the facts: the library or its export missing, or its answer not usable.
class VarnoDeviceInfoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class VarnoDeviceInfoCollector {
 public:
  // `libraryFileName` is looked up beside the program (programFolder) first, then by the
  // system's library search; never in the application folder.
  explicit VarnoDeviceInfoCollector(QString libraryFileName = defaultLibraryFileName());

  static QString defaultLibraryFileName() { return QStringLiteral("libvarno_device_info.so"); }

  // Opens the library and looks up "GetSystemInfoJson" (once per process for each file name),
  // calls it once and decodes its text. Throws VarnoDeviceInfoError on any failure.
  QCoro::Task<VarnoDeviceInfo> collect();

 private:
  QString _libraryFileName;
};

namespace varno_device_info {

// The export's signature: the text is the library's own, valid until its next call.
using GetSystemInfoJsonFunction = const char* (*)();

// The export of the named library, opened on first use and never closed.
GetSystemInfoJsonFunction getSystemInfoJson(const QString& libraryFileName);

// Decodes the export's answer: the bytes up to the first NUL as UTF-8, then as JSON, which
// must be an object or null. The text is copied, never freed. Throws VarnoDeviceInfoError.
VarnoDeviceInfo decode(const char* text);

}  // namespace varno_device_info
