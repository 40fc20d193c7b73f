/*
 * Keeps one process-wide pointer, null until install sets it and never deleted here.
 */
#include "commons/native/cloud_disk_tools.h"

namespace {
CloudDiskTools* current = nullptr;
}

CloudDiskTools* CloudDiskTools::installed() { return current; }

void CloudDiskTools::install(CloudDiskTools* tools) { current = tools; }
