/*
 * Reads the contact section of the configuration file anew on each call, so a later call sees
 * edits made while the program runs.
 */
#include "screen/customer/customer_contact.h"

#include <INIReader.h>

#include <QFile>

#include "commons/executable_folder.h"

namespace customer_contact {

Contact configured() {
  const QString path = executableFolder() + QStringLiteral("config.ini");
  if (!QFile::exists(path)) return {};
  const INIReader ini(QFile::encodeName(path).toStdString());
  // An absent key gives the empty default, and trimming makes a blank value empty too.
  const auto read = [&ini](const char* key) {
    return QString::fromStdString(ini.Get("Contact", key, "")).trimmed();
  };
  return Contact{.qqGroups = read("qqGroups"),
                 .officeAddress = read("officeAddress"),
                 .webSite = read("webSite"),
                 .helpPageUrl = read("helpPageUrl"),
                 .guidePageUrl = read("guidePageUrl")};
}

}  // namespace customer_contact
