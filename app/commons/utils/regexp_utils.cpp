/*
 * Checks a number against one pattern, built on first use: 145 is an accepted prefix, 142 is not.
 */
#include "commons/utils/regexp_utils.h"

#include <QRegularExpression>

bool RegExpUtils::chinaPhoneNumber(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      "^(13[0-9]|14[01456879]|15[0-35-9]|16[2567]|17[0-8]|18[0-9]|19[0-35-9])\\d{8}$"));
  return !text.isEmpty() && pattern.match(text).hasMatch();
}
