#pragma once

#include <QtGlobal>

class QNetworkReply;

// Whether a finished reply's body, `bodyBytes` long, came short of the length its head announced.
// Qt may finish a reply whose connection closed before that length as if it were whole (when it
// meets the closed socket before the read that would report the cut), so its error alone does
// not tell a cut answer. A compressed answer announces its packed length, which Qt drops as it
// unpacks: no length is compared then, and Qt's own check of the packed stream stands. An answer
// that has no body (to a HEAD, or of a status 1xx, 204 or 304) is never short, whatever length
// its head announces: that length is the one a body would have had.
bool endedShortOfItsLength(const QNetworkReply& reply, qint64 bodyBytes);
