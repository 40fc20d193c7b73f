#pragma once

#include "commons/widgets/reload_key.h"

// The cloud page's file grid; its reload loads the cloud-disk files.
namespace cloud_file_list {
ReloadKey& globalFileListKey();
}

// The cloud-file select dialog's file list; its reload loads the cloud-disk files.
namespace cloud_file_screen {
ReloadKey& cloudFileNavigatorKey();
}
