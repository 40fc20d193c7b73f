#include "provider/flush_before_exit.h"

#include "commons/global.h"
#include "commons/log/brix_logs.h"
#include "commons/utils/upload_copies.h"
#include "settings/persistent_data.h"
#include "store.h"

void flushBeforeExit() {
  if (Global::persistentDataBox) Global::persistentDataBox->flush();
  BrixLogs::flush();
  // The temporary copies of uploads go with the program.
  upload_copies::removeRun();
}
