#pragma once

// Waits until the settings box and the application log have written everything queued, and
// deletes the temporary copies of uploads: the process may end right after.
void flushBeforeExit();
