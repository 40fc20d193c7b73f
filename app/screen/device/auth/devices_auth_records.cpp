/*
 * Builds the records page around one data source and turns that source's rows into table cells.
 * Tabs, search and header clicks go to the source's refresh(); its changed signal comes back to
 * onSourceChanged(), which rebuilds the bar and table when the type or direction differs and
 * otherwise just brings them in line. The table pulls its rows through loadPage(). Row and batch
 * actions open a dialog and reload the table after a true result. Work that goes on after an await
 * or a delay holds the page by QPointer, because the page may be gone by then.
 */
#include "screen/device/auth/devices_auth_records.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/utils/debounce_throttle.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/paged_table/paged_table_view.h"
#include "commons/widgets/paged_table/varno_paged_table.h"
#include "commons/widgets/varno_image_button.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "screen/device/auth/add_auth_time_confirmation_dialog.h"
#include "screen/device/auth/clear_auth_time_confirmation_dialog.h"
#include "screen/device/auth/devices_auth_records_data_source.h"
#include "screen/device/records/record_table_frame.h"
#include "screen/user/account/account_flow.h"

namespace {

// A value that is not held as a 64-bit integer reads as 0 and gets the default label, as does a
// code outside 1 to 4.
QString statusText(const RecordValue& value) {
  const auto* status = std::get_if<std::int64_t>(&value);
  switch (status ? *status : 0) {
    case 1:
      return QStringLiteral("已授权");
    case 2:
      return QStringLiteral("提前归还");
    case 3:
      return QStringLiteral("到期归还");
    case 4:
      return QStringLiteral("已撤销");
    default:
      return QStringLiteral("未知");
  }
}

// Gives zero when the key holds something other than a duration, so addTime() can pass the result
// on unchecked.
methods::Duration durationOf(const RecordRow& row, const QString& key) {
  const RecordValue value = record_rows::valueOf(row, key);
  if (const auto* duration = std::get_if<methods::Duration>(&value)) return *duration;
  return methods::Duration{0};
}

// A direction tab: violet and bold with a short bar under it while active.
class DirectionTab : public QLabel {
 public:
  DirectionTab(const QString& text, std::function<void()> onTap, QWidget* parent)
      : QLabel(text, parent), _onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(40);
  }
  void setActive(bool active) {
    setStyleSheet(active ? QStringLiteral("color:#5F2FF9;font-weight:bold;"
                                          "border-bottom:2px solid #5F2FF9;padding:0 8px;")
                         : QStringLiteral("color:#737689;padding:0 8px;"));
    // The look comes from the style sheet alone; the property records the state on the widget,
    // where it can be read by name.
    setProperty("active", active);
  }

 protected:
  // Counts as a tap when the left button comes up inside the label, so a press dragged off the tab
  // does nothing.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      _onTap();
    }
  }

 private:
  std::function<void()> _onTap;
};

// One image button of a record's operation cell; its pictures are `icon` and `icon`_hover.
struct RecordAction {
  QString text;
  QString icon;
  QString name;
  std::function<void()> onTap;
};

// The box is made without a parent, so whoever runs a cell's widget factory has to take ownership
// of it.
QWidget* actionButtons(const std::vector<RecordAction>& actions) {
  auto* box = new QWidget;
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setAlignment(Qt::AlignCenter);
  for (const RecordAction& action : actions) {
    // The icon "add_auth_time" gives assets/images/add_auth_time.png and
    // assets/images/add_auth_time_hover.png.
    const QString picture = QStringLiteral("assets/images/") + action.icon;
    auto* button = new VarnoImageButton(action.text, action.onTap, picture + ".png",
                                        picture + "_hover.png", box);
    button->setObjectName(action.name);
    line->addWidget(button);
  }
  return box;
}

}  // namespace

// A page of the table: the source's rows made into table rows by the page, while it lives.
QCoro::Task<PagedTablePage> DevicesAuthRecords::loadPage(QPointer<DevicesAuthRecords> self,
                                                         DevicesAuthRecordsDataSource* source,
                                                         int startIndex, int count) {
  // The source is a plain pointer and has to be alive when the load starts; the QPointer guards
  // just the page, for the step after the await.
  auto rows = source->getRows(startIndex, count);
  const RecordsPageData data = co_await std::move(rows);
  PagedTablePage page;
  page.total = data.total;
  // If the page has gone, the answer still carries the total but no rows.
  if (self) page.rows = self->tableRows(data.rows);
  co_return page;
}

DevicesAuthRecords::DevicesAuthRecords(ProviderContainer& container,
                                       DevicesAuthRecordsDataSource& source, QWidget* parent)
    : QWidget(parent), _container(container), _source(source) {
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(16, 0, 16, 0);
  _column->setSpacing(8);
  build();
  // Connected after build(), which has already brought the page in line with the source by calling
  // onSourceChanged() itself.
  connect(&_source, &DevicesAuthRecordsDataSource::changed, this,
          &DevicesAuthRecords::onSourceChanged);
}

// The bar and the table follow the record type and direction: they are made anew when those
// change. The old ones go once the event that changed them is over.
void DevicesAuthRecords::build() {
  // Both pointers are null on the first call, from the constructor, and are skipped.
  for (QWidget* old : {_bar, static_cast<QWidget*>(_frame)}) {
    if (old == nullptr) continue;
    old->hide();
    old->disconnect(this);
    old->deleteLater();
  }
  // These point into the old bar, which is deleted later, so they are dropped now. The two buttons
  // stay null for record types other than 1, and updateButtons() relies on that.
  _tabs.clear();
  _all = _batch = nullptr;
  // Recorded before onSourceChanged() runs at the end: it compares this pair with the source, and
  // a stale pair would send it back into build() without end.
  _builtType = _source.recordType();
  _builtDirection = _source.authType();
  _bar = topBar();
  _column->addWidget(_bar);
  _column->addWidget(buildFrame(), 1);
  onSourceChanged();
}

QWidget* DevicesAuthRecords::topBar() {
  auto* bar = new QWidget(this);
  bar->setFixedHeight(40);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  for (int index = 0; index < DevicesAuthRecordsDataSource::directionLabels.size(); ++index) {
    // A tap just tells the source. The highlight moves when the changed signal comes back, by way
    // of a rebuilt bar if the direction really changed.
    auto* tab = new DirectionTab(
        DevicesAuthRecordsDataSource::directionLabels[index],
        [this, index] { _source.refresh({.authType = index}); }, bar);
    tab->setObjectName(QStringLiteral("directionTab%1").arg(index));
    _tabs << tab;
    row->addWidget(tab);
  }
  row->addStretch();

  VarnoTextFieldOptions options;
  options.width = 240;
  options.height = 30;
  options.hint =
      QStringLiteral("请输入") +
      (_source.authType() == 1 ? QStringLiteral("授权者账号") : QStringLiteral("被授权账号")) +
      QStringLiteral("或云手机名称");
  auto* icon = new QLabel(QStringLiteral("⌕"));
  options.prefix = icon;
  // A rebuilt bar starts with the source's keyword, which is no edit.
  options.text = _source.filterKey();
  // Text equal to the source's keyword starts no refresh unless one is pending. With "a" in force,
  // typing "ab" and deleting the "b" within 500 ms gives "a" again; the pending "ab" must still be
  // replaced, or it would be applied after the user took it back.
  options.onChanged = [this](bool, const QString& text) {
    const QString key = QString::fromLatin1(filterKeyDebounce);
    if (text == _source.filterKey() && !Debounce::isPending(key)) return;
    // The delayed call may come after the page is gone. It refers to the page and not to this bar,
    // so a rebuild in between does not matter to it.
    QPointer<DevicesAuthRecords> self(this);
    Debounce::debounce(key, std::chrono::milliseconds(500), [self, text] {
      if (self) self->_source.refresh({.filterKey = text});
    });
  };
  _search = new NormalVarnoTextField(std::move(options), bar);
  _search->setObjectName(QStringLiteral("search"));
  row->addWidget(_search);

  if (_source.recordType() == 1) {
    // Direction 1 lists what others granted to this account, so the buttons speak of returning;
    // direction 0 speaks of withdrawing the grant.
    const bool lentIn = _source.authType() == 1;
    VarnoTextButtonOptions all;
    all.type = ButtonType::danger;
    all.width = 100;
    all.height = 28;
    // The press handler cannot await, so the coroutine is started detached.
    all.onPressed = [this] { startDetached(clearAll()); };
    _all = new VarnoTextButton(lentIn ? QStringLiteral("全部归还") : QStringLiteral("全部取消授权"),
                               all, bar);
    _all->setObjectName(QStringLiteral("all"));
    row->addWidget(_all);
    VarnoTextButtonOptions batch;
    batch.width = 100;
    batch.height = 28;
    batch.onPressed = [this] { startDetached(clearSelected()); };
    _batch = new VarnoTextButton(
        lentIn ? QStringLiteral("批量归还") : QStringLiteral("批量取消授权"), batch, bar);
    _batch->setObjectName(QStringLiteral("batch"));
    row->addWidget(_batch);
  }
  return bar;
}

QWidget* DevicesAuthRecords::buildFrame() {
  RecordTableFrameOptions options;
  options.columns = DevicesAuthRecordsDataSource::columns(_source.recordType(), _source.authType());
  // tableRows() marks rows as selectable by this same test, so the two have to change together.
  options.checkboxColumn = _source.recordType() == 1;
  // Reads the sort from the source each time it is asked, so an icon can follow later header
  // clicks without a new frame. The operation column holds buttons and gets no icon.
  options.headerIcon = [this](const QString& key) -> std::optional<QString> {
    if (key == QLatin1String("operation")) return std::nullopt;
    return record_rows::sortIcon(key, _source.sort().column, _source.sort().direction);
  };
  if (_source.recordType() == -1) {
    options.note = QStringLiteral("提示：授权历史记录仅保存一年时间，到期自动清除");
  }
  QPointer<DevicesAuthRecords> self(this);
  DevicesAuthRecordsDataSource* source = &_source;
  options.loader = [self, source](int startIndex, int count) {
    return loadPage(self, source, startIndex, count);
  };
  _frame = new RecordTableFrame(std::move(options), this);
  VarnoPagedTable* table = _frame->table();
  // Each new frame attaches its table. When refresh() caused the rebuild, it carries on after its
  // signal with the attached table, which by then is this one and not the discarded one.
  _source.attach(table);
  connect(table, &VarnoPagedTable::headerTapped, this,
          [this](const QString& key) { _source.refresh({.sortColumn = key}); });
  // Sorting reorders just the page in hand, so the order does not carry over to another page or
  // page size.
  connect(table, &VarnoPagedTable::pageChanged, this, [this](int) { _source.dropSort(); });
  connect(table, &VarnoPagedTable::rowsPerPageChanged, this, [this](int) { _source.dropSort(); });
  connect(table, &VarnoPagedTable::selectionChanged, this, &DevicesAuthRecords::updateButtons);
  return _frame;
}

QList<PagedTableRow> DevicesAuthRecords::tableRows(const std::vector<RecordRow>& rows) {
  const QList<PagedTableColumn> columns =
      DevicesAuthRecordsDataSource::columns(_source.recordType(), _source.authType());
  QList<PagedTableRow> made;
  for (const RecordRow& row : rows) {
    PagedTableRow tableRow;
    // A record without an id gets an empty key; selection and the batch action identify rows by
    // this key.
    tableRow.key = record_rows::textOf(row, QStringLiteral("id")).value_or(QString());
    tableRow.selectable = _source.recordType() == 1;
    for (const PagedTableColumn& column : columns) tableRow.cells << cell(column.key, row);
    made << tableRow;
  }
  // The header icons follow the sort of these rows.
  _frame->table()->view()->horizontalHeader()->viewport()->update();
  // The load has just updated the source's total, on which the "all" button depends.
  updateButtons();
  return made;
}

PagedTableCell DevicesAuthRecords::cell(const QString& key, const RecordRow& row) {
  PagedTableCell made;
  const RecordValue value = record_rows::valueOf(row, key);
  if (key == QLatin1String("operation")) {
    // The cell's widget is made by a factory that may run after this call, so the handlers hold a
    // weak pointer and copies instead of references to the row.
    QPointer<DevicesAuthRecords> self(this);
    const QString id = record_rows::textOf(row, QStringLiteral("id")).value_or(QString());
    const auto clearOne = [self, id] {
      if (self) startDetached(self->clearOne(id));
    };
    // The receiving side can just give a phone back; the granting side can add time or withdraw
    // the grant.
    if (_source.authType() == 1) {
      made.widget = [clearOne] {
        return actionButtons({{QStringLiteral("提前归还"), QStringLiteral("return_auth_time"),
                               QStringLiteral("returnAuth"), clearOne}});
      };
    } else {
      // The whole row is copied because addTime() reads several of its fields.
      const auto addTime = [self, row] {
        if (self) startDetached(self->addTime(row));
      };
      made.widget = [clearOne, addTime] {
        return actionButtons({{QStringLiteral("追加时间"), QStringLiteral("add_auth_time"),
                               QStringLiteral("addAuthTime"), addTime},
                              {QStringLiteral("取消授权"), QStringLiteral("clear_auth_time"),
                               QStringLiteral("clearAuthTime"), clearOne}});
      };
    }
  } else if (key == QLatin1String("status")) {
    made.text = statusText(value);
    const auto* status = std::get_if<std::int64_t>(&value);
    // Status 3, returned on expiry, is set apart in violet; the other codes and a missing status
    // share the second colour.
    made.color = QColor::fromRgb(status && *status == 3 ? 0x5F2FF9 : 0xFF5614);
  } else if (key.endsWith(QLatin1String("Mobile"))) {
    // Reached for "authedMobile" and "authMobile", the account columns of the two directions,
    // whose text goes through the mask before it is shown.
    made.text = methods::maskString(record_rows::textOf(row, key));
  } else {
    made.text = record_rows::displayText(value);
  }
  return made;
}

void DevicesAuthRecords::updateButtons() {
  // Tests the total the source last loaded, which can count records beyond the rows on show, while
  // the batch button depends on ticked rows.
  if (_all != nullptr) _all->setDisabledState(_source.total() < 1);
  if (_batch != nullptr) _batch->setDisabledState(_frame->table()->selectedKeys().isEmpty());
}

void DevicesAuthRecords::onSourceChanged() {
  // The columns, labels and bulk buttons all depend on this pair, so a difference calls for a
  // rebuild. build() calls back here with a matching pair and the rest then runs.
  if (_builtType != _source.recordType() || _builtDirection != _source.authType()) {
    build();
    return;
  }
  for (int index = 0; index < _tabs.size(); ++index) {
    static_cast<DirectionTab*>(_tabs[index])->setActive(index == _source.authType());
  }
  // Skipped when the field already agrees, as after a search typed into it, so the text is not
  // rewritten while the user is in it.
  if (_search->text() != _source.filterKey()) _search->updateText(_source.filterKey());
  updateButtons();
}

QCoro::Task<void> DevicesAuthRecords::addTime(RecordRow row) {
  const QString id = record_rows::textOf(row, QStringLiteral("id")).value_or(QString());
  // The most that can be added: the gap from endTime, where the authorisation ends, to
  // authEndTime, from which the source derives the phone's own remaining time. An endTime on the
  // 10th and an authEndTime on the 15th leave about five days.
  methods::Duration most{0};
  const auto authEnd = record_rows::textOf(row, QStringLiteral("authEndTime"));
  const auto end = record_rows::textOf(row, QStringLiteral("endTime"));
  if (authEnd && end) {
    try {
      most = methods::getDuration(*end, *authEnd, {.adjustToBaseTime = true, .fromNow = false});
    } catch (...) {
      // Times that cannot be turned into a duration leave zero, and the dialog still opens.
      most = methods::Duration{0};
    }
  }
  const methods::Duration authDuration = durationOf(row, QStringLiteral("authDuration"));
  const methods::Duration authEndDuration = durationOf(row, QStringLiteral("authEndDuration"));
  QPointer<DevicesAuthRecords> self(this);
  auto shown = VarnoDialog::show(
      [=] { return new AddAuthTimeConfirmationDialog(id, authDuration, authEndDuration, most); },
      QString::fromLatin1(AddAuthTimeConfirmationDialog::tag));
  const QVariant result = co_await std::move(shown);
  if (self && account_flow::isTrue(result)) {
    // The table is asked for after the await, since a rebuild may have replaced it while the
    // dialog was open.
    if (VarnoPagedTable* table = self->_source.table()) table->reload();
  }
}

QCoro::Task<void> DevicesAuthRecords::clearOne(QString id) {
  auto clearing = clear(false, {id});
  co_await std::move(clearing);
}

QCoro::Task<void> DevicesAuthRecords::clearSelected() {
  // The keys are copied out of the table's set before the dialog opens, so later ticks do not
  // alter what is ended. A QSet has no fixed order; sorting gives the same selection the same
  // order.
  const QSet<QString>& keys = _frame->table()->selectedKeys();
  std::vector<QString> ids(keys.begin(), keys.end());
  std::sort(ids.begin(), ids.end());
  auto clearing = clear(false, std::move(ids));
  co_await std::move(clearing);
}

QCoro::Task<void> DevicesAuthRecords::clearAll() {
  // The flag stands for the whole list, so no ids are passed.
  auto clearing = clear(true, {});
  co_await std::move(clearing);
}

// Asks to end the records; once ended they are unticked and the page is loaded again.
QCoro::Task<void> DevicesAuthRecords::clear(bool all, std::vector<QString> ids) {
  QPointer<DevicesAuthRecords> self(this);
  // A pointer lets the factory's copy capture work without going through the page or copying the
  // container.
  ProviderContainer* container = &_container;
  // Read before the dialog opens, so it keeps the direction the action was started in.
  const int direction = _source.authType();
  auto shown = VarnoDialog::show(
      [=] { return new ClearAuthTimeConfirmationDialog(*container, direction, all, ids); },
      QString::fromLatin1(ClearAuthTimeConfirmationDialog::tag));
  const QVariant result = co_await std::move(shown);
  if (!self || !account_flow::isTrue(result)) co_return;
  if (VarnoPagedTable* table = self->_source.table()) {
    for (const QString& id : ids) table->setSelected(id, false);
    // Ending one record from its row removes just its own tick and leaves the others; ending
    // several, or all, empties the selection.
    if (all || ids.size() > 1) table->clearSelection();
    table->reload();
  }
}
