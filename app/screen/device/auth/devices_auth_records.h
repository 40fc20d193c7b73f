#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

#include "commons/widgets/paged_table/paged_table_types.h"
#include "screen/device/records/record_rows.h"

class DevicesAuthRecordsDataSource;
class NormalVarnoTextField;
class ProviderContainer;
class QLabel;
class QVBoxLayout;
class RecordTableFrame;
class VarnoTextButton;

// The authorisation records page of the authorisation window: the direction tabs, the keyword
// search, on the page of authorisations in force the batch and "all" buttons, and the paged
// table of the window's records source with its pager.
class DevicesAuthRecords : public QWidget {
  Q_OBJECT

 public:
  DevicesAuthRecords(ProviderContainer& container, DevicesAuthRecordsDataSource& source,
                     QWidget* parent = nullptr);

  RecordTableFrame* frame() const { return _frame; }
  NormalVarnoTextField* searchField() const { return _search; }
  QList<QLabel*> directionTabs() const { return _tabs; }
  // For record type 1: "全部归还" / "全部取消授权" and "批量归还" / "批量取消授权".
  VarnoTextButton* allButton() const { return _all; }
  VarnoTextButton* batchButton() const { return _batch; }

  // The row actions.
  QCoro::Task<void> addTime(RecordRow row);
  QCoro::Task<void> clearOne(QString id);
  QCoro::Task<void> clearSelected();
  QCoro::Task<void> clearAll();
  QCoro::Task<void> clear(bool all, std::vector<QString> ids);

  static constexpr const char* filterKeyDebounce = "dataSource.filterKey";

 private:
  static QCoro::Task<PagedTablePage> loadPage(QPointer<DevicesAuthRecords> self,
                                              DevicesAuthRecordsDataSource* source, int startIndex,
                                              int count);
  void build();
  QWidget* topBar();
  QWidget* buildFrame();
  QList<PagedTableRow> tableRows(const std::vector<RecordRow>& rows);
  PagedTableCell cell(const QString& key, const RecordRow& row);
  void updateButtons();
  void onSourceChanged();

  ProviderContainer& _container;
  DevicesAuthRecordsDataSource& _source;
  QVBoxLayout* _column = nullptr;
  int _builtType = 0;
  int _builtDirection = 0;
  QWidget* _bar = nullptr;
  QList<QLabel*> _tabs;
  NormalVarnoTextField* _search = nullptr;
  VarnoTextButton* _all = nullptr;
  VarnoTextButton* _batch = nullptr;
  RecordTableFrame* _frame = nullptr;
};
