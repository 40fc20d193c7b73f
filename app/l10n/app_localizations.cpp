/*
 * Maps a system locale to one of three localisation classes by its language code alone. The same
 * code extraction serves the support check and the lookup, so both judge a locale alike. The list
 * of codes and the branches of the lookup must stay in step: a code listed without a branch would
 * pass the check and then throw.
 */
#include "l10n/app_localizations.h"

namespace {

// The language code as the locale gives it ("zh" for zh_CN, "C" counts as English).
QString languageCode(const QLocale& locale) {
  const QString name = locale.name();
  return name.section(QLatin1Char('_'), 0, 0).toLower();
}

}  // namespace

const QStringList& AppLocalizations::supportedLocales() {
  static const QStringList locales{QStringLiteral("en"), QStringLiteral("es"),
                                   QStringLiteral("zh")};
  return locales;
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale) {
  const QString language = languageCode(locale);
  if (language == QLatin1String("en")) return std::make_unique<AppLocalizationsEn>();
  if (language == QLatin1String("es")) return std::make_unique<AppLocalizationsEs>();
  if (language == QLatin1String("zh")) return std::make_unique<AppLocalizationsZh>();
  throw UnsupportedLocaleError(
      ("AppLocalizations.delegate failed to load unsupported locale \"" + locale.name() + "\".")
          .toStdString());
}

bool _AppLocalizationsDelegate::isSupported(const QLocale& locale) const {
  return AppLocalizations::supportedLocales().contains(languageCode(locale));
}

std::unique_ptr<AppLocalizations> _AppLocalizationsDelegate::resolve(const QLocale& system) const {
  // For de_DE the code "de" is not listed, so the first entry, "en", is loaded instead and the
  // lookup does not throw.
  return load(isSupported(system) ? system : QLocale(AppLocalizations::supportedLocales().first()));
}
