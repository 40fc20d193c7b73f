#pragma once

#include <QList>
#include <QString>

#include "commons/widgets/paged_table/paged_table_types.h"
#include "commons/widgets/varno_dialog_box.h"

class DevicesTransferDetailDataSource;
class RecordPageTable;

// The phones of one transfer ("转移云手机列表"), numbered from 1 on every page. Shown under
// "devicesTransferDetailDialog"; a tap outside closes it.
class DevicesTransferDetailDialog : public VarnoDialogBox {
  Q_OBJECT

 public:
  static constexpr const char* tag = "devicesTransferDetailDialog";

  explicit DevicesTransferDetailDialog(QString id);
  ~DevicesTransferDetailDialog() override;

  DevicesTransferDetailDataSource* dataSource() const { return _dataSource; }
  RecordPageTable* frame() const { return _frame; }

  static QList<PagedTableColumn> devicesTransferDetailColumns();

 private:
  DevicesTransferDetailDataSource* _dataSource;
  RecordPageTable* _frame = nullptr;
};
