#include "commons/utils/dialog_service.h"

#include <stdexcept>

namespace {
DialogService* installed = nullptr;
}

DialogService& DialogService::instance() {
  if (!installed) throw std::logic_error("no dialog service installed");
  return *installed;
}

void DialogService::install(DialogService* service) { installed = service; }
