#pragma once

// Installs what the HTTP client does when the server ends the session: the forced logout
// (Global::forceLogout), then the ban notice (BanConfirmationDialog) or the offline notice
// (OfflineConfirmationDialog) under its tag. Idempotent.
void installSessionEndActions();
