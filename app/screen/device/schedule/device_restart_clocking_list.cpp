/*
 * Builds the tab around one data source, which holds the task list, and one controller shared by
 * the table and the pager. The table asks for rows through its loader, which hands the request to
 * the source's getRows. Ticks travel the other way: the source's changed signal makes
 * onSourceChanged read the selection count and switch the batch delete button. The source has to
 * be attached before its first refresh, because a refresh ends by reloading the attached table.
 */
#include "screen/device/schedule/device_restart_clocking_list.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/paged_table/paged_table_model.h"
#include "commons/widgets/paged_table/varno_paged_table.h"
#include "commons/widgets/varno_data_table_pager.h"
#include "commons/widgets/varno_text_button.h"
#include "screen/device/schedule/restart_clock_delete_confirmation_dialog.h"
#include "screen/device/schedule/restart_event_data_source.h"

namespace {

// The order must match the cells that RestartEventDataSource::row appends, since those cells carry
// no column key.
QList<PagedTableColumn> restartEventsFieldsMap() {
  return {
      {QStringLiteral("index"), QStringLiteral("序号"), ColumnSize::small},
      {QStringLiteral("circulateNum"), QStringLiteral("循环次数"), ColumnSize::large},
      {QStringLiteral("restartInterval"), QStringLiteral("重启时间间隔"), ColumnSize::large},
      {QStringLiteral("deviceNum"), QStringLiteral("云手机数量"), ColumnSize::large},
      {QStringLiteral("restartDate"), QStringLiteral("下次重启时间"), ColumnSize::large},
      {QStringLiteral("operation"), QStringLiteral("操作"), ColumnSize::large},
  };
}

}  // namespace

DeviceRestartClockingList::DeviceRestartClockingList(QWidget* parent)
    : QWidget(parent),
      _controller(new PaginatorController(this)),
      _source(new RestartEventDataSource(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 0, 16, 0);
  column->setSpacing(0);

  auto* top = new QWidget;
  top->setFixedHeight(40);
  auto* topRow = new QHBoxLayout(top);
  topRow->setContentsMargins(0, 0, 0, 0);
  auto* hint = new QLabel(QStringLiteral("提示：定时重启已结束状态的记录仅保存一年时间"));
  hint->setStyleSheet(QStringLiteral("color: #999999;"));
  topRow->addWidget(hint);
  topRow->addStretch();
  _batchDelete = new VarnoTextButton(
      QStringLiteral("批量删除"),
      {.onPressed =
           [this] {
             // Without ticked rows a press opens nothing, whatever state the button shows.
             if (_selectedCount == 0) return;
             const QPointer<RestartEventDataSource> source(_source);
             // The coroutine lambda takes the pointer as a parameter, which lives in the
             // coroutine's frame; a capture would die with the temporary lambda while the dialog
             // is still open.
             startDetached([](QPointer<RestartEventDataSource> owner) -> QCoro::Task<void> {
               auto shown = VarnoDialog::show(
                   [owner] { return new RestartClockDeleteConfirmationDialog(2, {}, owner); },
                   RestartClockDeleteConfirmationDialog::tag, true);
               co_await std::move(shown);
             }(source));
           },
       .type = ButtonType::danger,
       .disabled = true,
       .outlined = true,
       .width = 82,
       .height = 28,
       .radius = 4});
  _batchDelete->setObjectName(QStringLiteral("batchDelete"));
  topRow->addWidget(_batchDelete);
  column->addWidget(top);

  VarnoPagedTableOptions options;
  options.columns = restartEventsFieldsMap();
  options.showCheckboxColumn = true;
  options.headingFontSize = 12;
  options.controller = _controller;
  const QPointer<RestartEventDataSource> source(_source);
  // The weak pointer lets the loader answer with an empty page once the source is gone.
  options.loader = [source](int start, int count) -> QCoro::Task<PagedTablePage> {
    co_return source ? source->getRows(start, count) : PagedTablePage{};
  };
  _table = new VarnoPagedTable(options);
  column->addWidget(_table, 1);
  _source->attach(_table);
  // The header's box ticks or clears every loaded task, not only the page on show.
  connect(_table->view()->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int section) {
            // Clicks on the other headings must leave the ticks alone.
            if (section != 0) return;
            // The page's state at this moment decides: if its rows are all ticked, the loaded
            // tasks of the other pages get ticked too; otherwise the whole selection is cleared,
            // other pages included.
            _source->selectAll(_table->model()->pageFullySelected());
          });

  auto* pager = new VarnoDataTablePager(_controller, {10, 20, 50, 100, 200}, nullptr,
                                        QStringLiteral("restart"));
  pager->setFixedHeight(69);
  column->addWidget(pager);

  connect(_source, &RestartEventDataSource::changed, this,
          &DeviceRestartClockingList::onSourceChanged);
  startDetached(_source->refresh());
}

// Stores the count as well, because the guard in the button's handler reads it.
void DeviceRestartClockingList::onSourceChanged() {
  _selectedCount = _source->selectedRowCount();
  _batchDelete->setDisabledState(_selectedCount == 0);
}
