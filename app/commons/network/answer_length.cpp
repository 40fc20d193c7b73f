#include "commons/network/answer_length.h"

#include <QNetworkReply>

bool endedShortOfItsLength(const QNetworkReply& reply, qint64 bodyBytes) {
  bool known = false;
  const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
  return known && bodyBytes < length;
}
