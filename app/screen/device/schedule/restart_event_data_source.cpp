/*
 * Holds the scheduled restart tasks and turns them into table rows. refresh loads the whole list
 * into _records and reloads the attached table, which then gets its slices through getRows without
 * another request. The ticks live in the table, keyed by task id, and the selection methods here
 * pass through to it. Buttons in the rows open the detail, reset and delete dialogs; the last two
 * get a weak pointer to this source so that they can refresh it afterwards.
 */
#include <algorithm>

#include "screen/device/schedule/restart_event_data_source.h"

#include <QHBoxLayout>
#include <QLabel>

#include "commons/detached_task.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/paged_table/paged_table_model.h"
#include "commons/widgets/paged_table/varno_paged_table.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"
#include "screen/device/schedule/devices_restart_clock_detail_dialog.h"
#include "screen/device/schedule/restart_clock_delete_confirmation_dialog.h"
#include "screen/device/schedule/restart_clock_reset_confirmation_dialog.h"
#include "screen/user/account/account_flow.h"

namespace {

// Ids pass through here too, so a numeric 7 and a string "7" both give the key "7", without
// quotes. Missing and null values give an empty string.
QString valueText(const Json& record, const char* key) {
  if (!record.is_object() || !record.contains(key)) return {};
  const Json& value = record.at(key);
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return {};
  return QString::fromStdString(value.dump());
}

// Missing or unreadable values count as 0. If toInt gives nothing, the double is cut toward zero.
std::int64_t wholeValue(const Json& record, const char* key) {
  if (!record.is_object() || !record.contains(key)) return 0;
  const std::optional<JsonNumber> number = JsonNumber::read(record.at(key));
  if (!number) return 0;
  return number->toInt().value_or(static_cast<std::int64_t>(number->toDouble()));
}

QWidget* linkButton(const QString& text, const char* name, ButtonType type,
                    std::function<void()> onPressed, int width) {
  auto* button = new VarnoTextButton(text, {.onPressed = std::move(onPressed),
                                            .type = type,
                                            .outlined = type == ButtonType::danger,
                                            .width = width,
                                            .height = 24,
                                            .radius = 4});
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// Opens a dialog of the list over the page; a click outside closes it without effect.
void open(std::function<QWidget*()> build, const QString& tag) {
  // Builder and name are parameters, not captures, so they live in the coroutine's frame for as
  // long as the dialog is shown.
  startDetached([](std::function<QWidget*()> builder, QString name) -> QCoro::Task<void> {
    auto shown = VarnoDialog::show(std::move(builder), std::move(name), true);
    co_await std::move(shown);
  }(std::move(build), tag));
}

}  // namespace

RestartEventDataSource::RestartEventDataSource(QObject* parent) : QObject(parent) {}

// Passes the table's selection signal on as changed. Call it once per table: a second call would
// connect again and emit changed twice for each change.
void RestartEventDataSource::attach(VarnoPagedTable* table) {
  _table = table;
  connect(table, &VarnoPagedTable::selectionChanged, this, &RestartEventDataSource::changed);
}

// Replaces the records only after a good answer; after a refusal or an exception the old list
// stays. The table is reloaded in each of these cases.
QCoro::Task<void> RestartEventDataSource::refresh() {
  const QPointer<RestartEventDataSource> alive(this);
  DialogService::instance().showLoading(QStringLiteral("正在查询定时重启设置记录..."));
  try {
    auto request = device_module::deviceRestartRecordV2();
    const ApiResponse<DeviceRestartListResponse> response = co_await std::move(request);
    // Success takes three things: no request error, a body, and the code 200 in that body.
    if (!response.isError() && response.data && response.data->code == JsonNumber(200)) {
      // The source may have been destroyed during the request, so members are used only behind
      // this check. The toast and the loading notice do not depend on it.
      if (alive) {
        _records.clear();
        // A good answer without a list counts as an empty one, so the table is emptied.
        for (const RestartRecordData& record :
             response.data->data.value_or(std::vector<RestartRecordData>{})) {
          _records.push_back(record.toJson());
        }
      }
    } else {
      QString text = QStringLiteral("查询定时重启记录失败");
      // The server's message is added after a colon only if there is one.
      if (response.data && response.data->msg && !response.data->msg->isEmpty())
        text += QStringLiteral(": ") + *response.data->msg;
      account_flow::showToast(text, false);
    }
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  DialogService::instance().closeLoading();
  if (alive && _table) _table->reload();
}

// Cuts the slice out of the loaded records. With 25 records, start 20 and count 10 give the
// indexes 20 to 24, numbered 21 to 25, so numbering runs on across pages. A negative start is
// raised to 0, and a start past the end gives no rows but still the total.
PagedTablePage RestartEventDataSource::getRows(int start, int count) const {
  PagedTablePage page;
  page.total = int(_records.size());
  for (int index = std::max(0, start); index < page.total && index < start + count; ++index) {
    page.rows << row(_records[std::size_t(index)], index + 1);
  }
  return page;
}

// Splits the hours into days and a rest: 50 hours, 5 minutes and 0 seconds become "2天2时5分0秒".
// Minutes and seconds are shown as they come, without carrying over.
QString RestartEventDataSource::intervalText(const Json& record) {
  const std::int64_t hours = wholeValue(record, "hourDate");
  return QString::number(hours / 24) + QStringLiteral("天") + QString::number(hours % 24) +
         QStringLiteral("时") + QString::number(wholeValue(record, "minuteDate")) +
         QStringLiteral("分") + QString::number(wholeValue(record, "secondDate")) +
         QStringLiteral("秒");
}

// Keeps the first 19 characters, the length of yyyy-MM-ddTHH:mm:ss, and puts a space for the T;
// fractions of a second and a zone are cut off. Shorter text is returned unchanged.
QString RestartEventDataSource::restartDateText(const Json& record) {
  const QString date = valueText(record, "restartDate");
  if (date.size() < 19) return date;
  return date.left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
}

// Builds the cells in the order of the list's columns. The row's key is the task id, which is what
// selectedIds later returns for deletion.
PagedTableRow RestartEventDataSource::row(const Json& record, int position) const {
  const QString id = valueText(record, "id");
  // The method is const, but the dialogs need a source they can change and refresh, hence the
  // cast. The weak pointer covers buttons that outlive the source.
  const QPointer<RestartEventDataSource> source(const_cast<RestartEventDataSource*>(this));
  PagedTableRow row{id, {}, true};
  row.cells << PagedTableCell{QString::number(position)};

  const QString done = valueText(record, "circulateNum") + QStringLiteral("次");
  const QString total =
      QStringLiteral("/共") + valueText(record, "totalNum") + QStringLiteral("次");
  row.cells << PagedTableCell{
      done + total, Qt::AlignCenter, std::nullopt, false, [done, total] {
        // The label shows rich text, so both parts are escaped before they go into the markup.
        // With 2 of 5 loops done it reads "2次/共5次", the first part coloured.
        auto* label = new QLabel(QStringLiteral("<span style=\"color:#5F2FF9\">%1</span>%2")
                                     .arg(done.toHtmlEscaped(), total.toHtmlEscaped()));
        label->setAlignment(Qt::AlignCenter);
        return label;
      }};
  row.cells << PagedTableCell{intervalText(record)};

  const QString phones = valueText(record, "deviceNum") + QStringLiteral("台");
  // The builder captures text and id by value, since it can run after this method has returned.
  row.cells << PagedTableCell{phones, Qt::AlignCenter, std::nullopt, false, [phones, id] {
                                return linkButton(
                                    phones, "phones", ButtonType::primary,
                                    [id] {
                                      open([id] { return new DevicesRestartClockDetailDialog(id); },
                                           DevicesRestartClockDetailDialog::tag);
                                    },
                                    72);
                              }};
  row.cells << PagedTableCell{restartDateText(record)};
  row.cells << PagedTableCell{
      QString(), Qt::AlignCenter, std::nullopt, false, [id, source] {
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addStretch();
        layout->addWidget(linkButton(
            QStringLiteral("重新设置"), "reset", ButtonType::primary,
            [id, source] {
              open(
                  [id, source] {
                    // The dialog starts from default settings, not from the task's present
                    // interval.
                    return new RestartClockResetConfirmationDialog(RestartSettings{}, id, source);
                  },
                  RestartClockResetConfirmationDialog::tag);
            },
            64));
        layout->addWidget(linkButton(
            QStringLiteral("删除"), "delete", ButtonType::danger,
            [id, source] {
              // Kind 1 limits the deletion to this row's task, whatever else is ticked.
              open([id, source] { return new RestartClockDeleteConfirmationDialog(1, id, source); },
                   RestartClockDeleteConfirmationDialog::tag);
            },
            48));
        layout->addStretch();
        return box;
      }};
  return row;
}

// Before a table is attached this is empty. The selection can include tasks on other pages, as
// selectAll ticks every loaded record.
QStringList RestartEventDataSource::selectedIds() const {
  return _table ? QStringList(_table->selectedKeys().begin(), _table->selectedKeys().end())
                : QStringList();
}

int RestartEventDataSource::selectedRowCount() const {
  return _table ? int(_table->selectedKeys().size()) : 0;
}

void RestartEventDataSource::setSelected(const QString& id, bool selected) {
  if (_table) _table->setSelected(id, selected);
}

// Ticking goes through the loaded records one by one, using the same id text as the row keys.
// Unticking clears the whole selection at once, even ids that are no longer among the records.
void RestartEventDataSource::selectAll(bool selected) {
  if (!_table) return;
  if (!selected) {
    _table->clearSelection();
    return;
  }
  for (const Json& record : _records) _table->setSelected(valueText(record, "id"), true);
}

void RestartEventDataSource::clearSelection() {
  if (_table) _table->clearSelection();
}
