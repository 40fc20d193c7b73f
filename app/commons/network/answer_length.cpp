/*
 * Compares the bytes received with the announced length, once the request's method and the
 * answer's status show that a body could follow at all.
 */
#include "commons/network/answer_length.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Whether the answer of `reply` may carry a body at all (RFC 9112 § 6.3).
bool mayHaveABody(const QNetworkReply& reply) {
  const bool head =
      reply.operation() == QNetworkAccessManager::HeadOperation ||
      (reply.operation() == QNetworkAccessManager::CustomOperation &&
       reply.request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray() == "HEAD");
  if (head) return false;
  // A reply without a status yields an invalid attribute, which reads as 0 and so counts as
  // bodiless.
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  return status >= 200 && status != 204 && status != 304;
}

}  // namespace

bool endedShortOfItsLength(const QNetworkReply& reply, qint64 bodyBytes) {
  if (!mayHaveABody(reply)) return false;
  bool known = false;
  // A missing length leaves `known` false, so nothing is reported short.
  const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
  return known && bodyBytes < length;
}
