#pragma once

#include <QString>

class RegExpUtils {
 public:
  RegExpUtils() = delete;

  // A mainland mobile number: eleven digits beginning with a carrier prefix in use.
  static bool chinaPhoneNumber(const QString& text);
};
