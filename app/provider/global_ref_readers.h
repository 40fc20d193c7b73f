#pragma once

// Installs what the layers below the providers read of app-wide state through `Global::ref`:
// the session's token for the request headers and the device manager, cloud disk and transfer
// services for the native channels. Each reader looks in the container that `Global::ref`
// names at the moment it is asked, and finds none while it is not set. Idempotent.
void installGlobalRefReaders();
