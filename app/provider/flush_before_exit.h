#pragma once

// Waits until the settings box and the application log have written everything queued: the
// process may end right after.
void flushBeforeExit();
