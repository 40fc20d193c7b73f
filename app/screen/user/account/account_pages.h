#pragma once

#include <QString>

// The service's agreement pages on its mobile web site (the setting "mobileWebUrl"), opened in
// the external browser from the login and registration forms and the agreement notice.
namespace account_pages {

// The user agreement (also the registration's terms of service): "/vipagreement.html".
QString userAgreementUrl();
// The privacy policy: "/privacy.html".
QString privacyPolicyUrl();

// Opens the address in the external browser without waiting; an address that cannot be opened
// goes to the log of uncaught errors.
void open(const QString& url);

}  // namespace account_pages
