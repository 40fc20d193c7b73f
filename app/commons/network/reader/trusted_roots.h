#pragma once

#include <QByteArray>

typedef void CURL;

// The certificates an answer's peer is checked against: the system's roots, and the ones put
// here besides (tests serve HTTPS with certificates of their own; nothing else puts any). Shared
// by every reader of the process, whatever its thread.
namespace trusted_roots {

// Trusts the certificates in `pem` (none: the system's roots only) for connections made from
// now on.
void setExtra(QByteArray pem);
QByteArray extra();

// Sets a request up to check its peer against the roots (the system's, and the extra ones).
void apply(CURL* easy);

}  // namespace trusted_roots
