#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

// The application's localisations. They carry no texts of their own: every visible text of the
// application is Chinese whatever the system language, so a localisation only names its
// language.
class AppLocalizations {
 public:
  virtual ~AppLocalizations() = default;
  virtual QString localeName() const = 0;

  // The supported languages, in order.
  static const QStringList& supportedLocales();
};

class AppLocalizationsEn : public AppLocalizations {
 public:
  QString localeName() const override { return QStringLiteral("en"); }
};

class AppLocalizationsEs : public AppLocalizations {
 public:
  QString localeName() const override { return QStringLiteral("es"); }
};

class AppLocalizationsZh : public AppLocalizations {
 public:
  QString localeName() const override { return QStringLiteral("zh"); }
};

// A locale whose language has no localisation.
class UnsupportedLocaleError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The localisation of the locale's language: "en", "es" or "zh". Any other language throws
// UnsupportedLocaleError, whose text begins "AppLocalizations.delegate failed to load
// unsupported locale " and names the locale.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale);

// Loads the localisations for the application: only for the supported languages, at once,
// and never again.
class _AppLocalizationsDelegate {
 public:
  bool isSupported(const QLocale& locale) const;
  std::unique_ptr<AppLocalizations> load(const QLocale& locale) const {
    return lookupAppLocalizations(locale);
  }
  bool shouldReload() const { return false; }

  // The localisation for the system's locale: its language when supported, else the first
  // supported one.
  std::unique_ptr<AppLocalizations> resolve(const QLocale& system) const;
};
