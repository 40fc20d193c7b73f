/*
 * Both addresses are put together at each call from the current Global::mobileWebUrl, and opening
 * one starts a detached task that nobody awaits.
 */
#include "screen/user/account/account_pages.h"

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/methods.h"

namespace account_pages {

QString userAgreementUrl() { return Global::mobileWebUrl + QStringLiteral("/vipagreement.html"); }

QString privacyPolicyUrl() { return Global::mobileWebUrl + QStringLiteral("/privacy.html"); }

void open(const QString& url) { startDetached(methods::launchOuterUrl(url)); }

}  // namespace account_pages
