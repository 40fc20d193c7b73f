#pragma once

// Called when the main window is destroyed, just before the process ends itself: shuts the
// runner's log down (every logger flushed and dropped). The framework threads are not touched.
void ShutdownUiAndServices();
