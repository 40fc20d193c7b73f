#pragma once

// What a road's end checks after a login, a logout or a switch of accounts: that no file of the
// application folder, its logs included, holds a secret in the clear.
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace e2e {

class World;

namespace secret_scan {

// Every text value of eight characters or more under a key naming a token in the application's
// calls to the runner: the secrets the application handed the runner (the phones' tokens).
QSet<QString> tokensSentToRunner(const World& world);

// The session tokens the demo service gives out.
QRegularExpression sessionToken();

// The files under the folder that hold any of the texts in the clear, or a match of the
// pattern, each with what it holds (a secret's first characters only).
QStringList filesHolding(const QString& folder, const QSet<QString>& secrets,
                         const QRegularExpression& pattern);

}  // namespace secret_scan
}  // namespace e2e
