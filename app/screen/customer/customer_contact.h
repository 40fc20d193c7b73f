#pragma once

#include <QString>

// The operator's contact data and default help addresses shown on the customer-service page.
namespace customer_contact {

inline const QString qqGroups = QStringLiteral("1群：716320581\n2群：839104627");
inline const QString officeAddress = QStringLiteral("广州市天河区珠江新城华夏路30号");
inline const QString webSite = QStringLiteral("https://www.veyracloud.com");
// Where the links of the first panel (help) and the second panel (guides) lead when an entry
// names no address.
inline const QString helpPageUrl = QStringLiteral("https://www.veyracloud.com/help.html");
inline const QString guidePageUrl = QStringLiteral("https://www.veyracloud.com/guide.html");

}  // namespace customer_contact
