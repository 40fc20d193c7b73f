#include "commons/network/reader/answer_head.h"

namespace {

QByteArrayView withoutLineEnd(QByteArrayView line) {
  while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r')) line.chop(1);
  return line;
}

bool isStatusLine(QByteArrayView line) { return line.startsWith("HTTP/"); }

}  // namespace

AnswerHead::Taken AnswerHead::take(QByteArrayView line) {
  const QByteArrayView text = withoutLineEnd(line);
  // A status line after an ended head begins the next answer (a redirect followed).
  if (_ended && isStatusLine(text)) *this = AnswerHead();
  _bytes += line.size();
  if (_bytes > kMaxBytes) return Taken::tooLarge;
  // Trailer fields after a chunked body count as head: they are as endless in a hostile peer.
  if (_ended) return Taken::more;
  if (isStatusLine(text)) {
    begin(text);
    return Taken::more;
  }
  if (text.isEmpty()) {
    // An interim answer (100 Continue, 103 Early Hints) is followed by the real one.
    if (_status >= 100 && _status < 200) {
      _status = 0;
      _reason.clear();
      _fields.clear();
      return Taken::more;
    }
    _ended = true;
    return Taken::ended;
  }
  const qsizetype colon = text.indexOf(':');
  if (colon > 0) {
    _fields.append({text.first(colon).trimmed().toByteArray(),
                    text.sliced(colon + 1).trimmed().toByteArray()});
  }
  return Taken::more;
}

void AnswerHead::begin(QByteArrayView statusLine) {
  _fields.clear();
  _reason.clear();
  _status = 0;
  // "HTTP/1.1 200 OK": the version, the three digits, the reason (which may be empty).
  const qsizetype space = statusLine.indexOf(' ');
  if (space < 0) return;
  const QByteArrayView rest = statusLine.sliced(space + 1);
  bool ok = false;
  const int status = rest.first(std::min<qsizetype>(3, rest.size())).toInt(&ok);
  if (!ok || rest.size() < 3) return;
  _status = status;
  if (rest.size() > 4) _reason = rest.sliced(4).trimmed().toByteArray();
}

QByteArray AnswerHead::field(QByteArrayView name) const {
  for (const auto& [key, value] : _fields) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

std::optional<qint64> AnswerHead::contentLength() const {
  const QByteArray text = field("Content-Length");
  if (text.isNull()) return std::nullopt;
  bool ok = false;
  const qint64 length = text.toLongLong(&ok);
  if (!ok || length < 0) return std::nullopt;
  return length;
}
