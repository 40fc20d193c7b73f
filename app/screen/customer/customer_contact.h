#pragma once

#include <QString>

// The operator's contact data and default help addresses shown on the customer-service page.
// They are the operator's to give, in "config.ini" of the application folder, section
// [Contact]; the program ships none. An absent or blank key leaves its text empty, and the page
// then leaves its entry out.
namespace customer_contact {

struct Contact {
  QString qqGroups;       // "qqGroups"; indented lines below the key continue it
  QString officeAddress;  // "officeAddress"
  QString webSite;        // "webSite"
  // Where the links of the first panel (help) and the second panel (guides) lead when an entry
  // names no address: "helpPageUrl", "guidePageUrl".
  QString helpPageUrl;
  QString guidePageUrl;
};

// The values as the file holds them now (each trimmed); all empty without the file.
Contact configured();

}  // namespace customer_contact
