#pragma once

#include <QList>
#include <QWidget>

#include "commons/widgets/paged_table/paged_table_types.h"

class DevicesTransferRecordsDataSource;
class RecordPageTable;

// The transfer records page of the transfer window: the paged table of past transfers, whose
// phone count opens the list of the transfer's phones.
class DevicesTransferRecords : public QWidget {
  Q_OBJECT

 public:
  explicit DevicesTransferRecords(DevicesTransferRecordsDataSource& source,
                                  QWidget* parent = nullptr);

  RecordPageTable* frame() const { return _frame; }

  static QList<PagedTableColumn> devicesTransferRecordsColumns();

 private:
  RecordPageTable* _frame;
};
