// The APK facts read from the APK tool's badging dump: any output of the tool, as its bytes
// arrive, gives a record, and a version code is a number or nothing.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "commons/native/apk_lookup.h"
#include "commons/utils/varno_parser_apk_info/parser_apk_info_aapt.h"

namespace {

// Counts what the reader reports; every line it reads is reported at least once.
class CountingLogger : public Logger {
 public:
  void log(const QString&) override { ++lines; }
  std::size_t lines = 0;
};

// A value read from between quotes never holds a quote.
void checkValue(const std::optional<QString>& value) {
  if (value && value->contains(QLatin1Char('\''))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto logger = std::make_shared<CountingLogger>();
  ParserApkInfoAapt parser(logger);
  // As the reader takes the tool's standard output.
  const QString output =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const ApkInfo info = parser.parseString(output);
  if (logger->lines == 0) std::abort();
  checkValue(info.packageName);
  checkValue(info.versionCode);
  checkValue(info.versionName);
  apk_lookup::versionCode(info.versionCode);
  return 0;
}
