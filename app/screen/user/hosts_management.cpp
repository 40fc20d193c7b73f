/*
 * Shows the account's devices in a left column and the selected device's facts and login history
 * in a right one. All state sits in the device list, the history and the selected index; rebuild()
 * redraws both columns from these three. Loading the list moves this PC to the front, selects it
 * and starts loading its history, and a tap on another entry repeats the last step for that entry.
 * A confirmed removal reloads the list. Each request runs as a detached coroutine that may outlive
 * the page, so it checks a guarded pointer before touching members.
 */
#include "screen/user/hosts_management.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/methods.h"
#include "commons/network/app_exception.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/loose_json.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/utils/assets.h"
#include "commons/utils/dialog_service.h"
#include "commons/widgets/layout_content.h"
#include "commons/widgets/tappable_widget.h"
#include "commons/widgets/varno_divider_line.h"
#include "commons/widgets/varno_style.h"
#include "screen/user/account/account_flow.h"
#include "screen/user/account/account_widgets.h"
#include "screen/user/remove_trust_host_confirmation_dialog.h"

namespace {

using account_widgets::ElidedLabel;
using account_widgets::text;

const VarnoTextStyle hostsTitleStyle{QColor::fromRgba(VarnoColors::textDark), 16, true};
const VarnoTextStyle hostsPlainStyle{QColor::fromRgba(VarnoColors::textDark), 14, false};
const VarnoTextStyle hostsGreyStyle{QColor::fromRgba(VarnoColors::textGrey), 13, false};
constexpr QRgb online = 0xFF00BE32;
constexpr QRgb offline = 0xFF999999;

using loose_json::member;
const auto jsonText = loose_json::text;

// The relative time of an entry's ISO time; empty when the server sent none that reads.
QString timeText(int mode, const Json& value) {
  if (!value.is_string()) return {};
  try {
    return methods::getTimeDescription(mode, jsonText(value));
  } catch (const std::exception&) {
    return {};
  }
}

// The envelope of a paged list; a reply other than 200 is the server's refusal.
BaseResponse requireList(const ApiResponse<Json>& response) {
  // Without a body the reply's own message, or "no reply", is thrown as the error text; the
  // calling coroutines catch it and show it. Callers therefore get an envelope only for a
  // successful answer.
  if (!response.data) {
    throw std::runtime_error(response.message ? response.message->toString().toStdString()
                                              : std::string("no reply"));
  }
  BaseResponse envelope = BaseResponse::fromJson(*response.data);
  account_flow::requireSuccess(envelope);
  return envelope;
}

// Keeps only the object entries, so code that looks up fields by name need not check each entry's
// type. Anything but an array yields an empty array: [{"id":1}, null, 7] becomes [{"id":1}].
Json objectsOf(const Json& data) {
  Json list = Json::array();
  if (!data.is_array()) return list;
  for (const Json& entry : data) {
    if (entry.is_object()) list.push_back(entry);
  }
  return list;
}

// A dot of 8 by 8 pixels whose colour is fixed at construction. A changed online state needs a new
// widget, which rebuild() provides. The object name carries the state too, so it can be told
// without looking at the colour.
class OnlineMark : public QWidget {
 public:
  explicit OnlineMark(bool isOnline) : _color(QColor::fromRgba(isOnline ? online : offline)) {
    setFixedSize(8, 8);
    setObjectName(isOnline ? QStringLiteral("online") : QStringLiteral("offline"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_color);
    painter.drawEllipse(rect());
  }

 private:
  QColor _color;
};

// detailsColumn() passes a null item when the selected device is not the current one, so whatever
// builds the row has to accept null entries.
QWidget* line(std::initializer_list<QWidget*> items, int spacing = 8) {
  return rowOf(items, spacing);
}

// A vertical divider gets a fixed length of 12; a horizontal one is given no length.
QWidget* divider(bool vertical = false) {
  return new VarnoDividerLine(
      {.length = vertical ? std::optional<int>(12) : std::nullopt, .vertical = vertical});
}

// The short line between a device's name and its client type, in the border grey: the default
// divider colour is the highlight of the selected entry, on which it would not show.
QWidget* nameTypeDivider() {
  return new VarnoDividerLine(
      {.length = 12, .vertical = true, .color = QColor::fromRgba(VarnoColors::border)});
}

// A heading on one line: the title, then its note in small grey type beside it, cut with "…"
// when the page is too narrow for it rather than wrapped under the title.
QWidget* heading(const QString& title, const QString& note, const QString& name) {
  QLabel* titleLabel = text(title, hostsTitleStyle, name + QStringLiteral("Title"));
  // Wrapping is off for the title, and the note below takes the stretch, so a narrow page shortens
  // the note and leaves the title whole.
  titleLabel->setWordWrap(false);
  auto* noteLabel = new ElidedLabel(note, hostsGreyStyle);
  noteLabel->setFont(hostsGreyStyle.font());
  noteLabel->setObjectName(name + QStringLiteral("Note"));
  auto* holder = new QWidget;
  holder->setObjectName(name);
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(titleLabel);
  layout->addWidget(noteLabel, 1);
  return holder;
}

QLabel* currentTag() {
  QLabel* tag = text(QStringLiteral("当前设备"), {QColor::fromRgba(VarnoColors::accent), 12, false},
                     QStringLiteral("currentTag"));
  tag->setStyleSheet(
      QStringLiteral("border: 1px solid #5F2FF9; border-radius: 4px; padding: 1px 4px;"));
  return tag;
}

}  // namespace

HostsManagement::HostsManagement(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("HostsManagement"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 16, 8);
  column->setSpacing(8);
  column->addWidget(heading(QStringLiteral("登录设备管理"),
                            QStringLiteral("  如发现可疑设备，可下线此设备，下线之后，账号会在对"
                                           "应的设备上退出登录"),
                            QStringLiteral("pageHeading")));
  column->addWidget(divider());

  auto* columns = new QHBoxLayout;
  columns->setSpacing(24);
  auto* left = new QVBoxLayout;
  left->addWidget(text(QStringLiteral("当前登录设备"), hostsTitleStyle));
  auto* listHolder = new QWidget;
  // Only the two inner layouts are kept as members, because rebuild() replaces their content while
  // the headings, scroll area and dividers around them stay.
  _list = new QVBoxLayout(listHolder);
  _list->setContentsMargins(0, 0, 0, 0);
  _list->setSpacing(0);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(listHolder);
  left->addWidget(scroll, 1);
  columns->addLayout(left, 1);
  columns->addWidget(divider(true));
  auto* detailsHolder = new QWidget;
  _details = new QVBoxLayout(detailsHolder);
  _details->setContentsMargins(0, 0, 0, 0);
  columns->addWidget(detailsHolder, 1);
  column->addLayout(columns, 1);

  // Draws the page from the empty lists first, so the headings are there before any reply.
  rebuild();
  // The zero timer puts the first request off until the event loop runs, after construction has
  // finished. With this as context object, the call is dropped if the page is destroyed before
  // then.
  QTimer::singleShot(0, this, [this] { startDetached(_getUserClientList()); });
}

QString HostsManagement::clientTypeLabel(const Json& clientType) {
  // Only a JSON integer is matched: 5 gives the PC label, while the string "5" falls through to
  // the unknown one.
  if (clientType.is_number_integer()) {
    switch (clientType.get<std::int64_t>()) {
      case 1:
        return QStringLiteral("iOS客户端");
      case 2:
        return QStringLiteral("Android客户端");
      case 3:
        return QStringLiteral("小程序客户端");
      case 4:
        return QStringLiteral("H5版客户端");
      case 5:
        return QStringLiteral("PC客户端");
      default:
        break;
    }
  }
  return QStringLiteral("未知客户端");
}

QString HostsManagement::displayName(const Json& entry) {
  const QString name = jsonText(member(entry, "deviceName"));
  if (name.isEmpty()) return QStringLiteral("未知设备");
  return methods::base64DecodeUtf8(name);
}

void HostsManagement::select(int index) {
  // Tapping the selected entry again does nothing, which saves a reload. The bounds check also
  // covers an empty device list.
  if (index == _selectedIndex || index < 0 || index >= static_cast<int>(_devices.size())) return;
  // The index must be set before the request starts, since _getSelectedLoginInfo() compares its
  // reply with the device selected at that time.
  _selectedIndex = index;
  rebuild();
  startDetached(_getSelectedLoginInfo(jsonText(member(_devices[index], "id"))));
}

QCoro::Task<void> HostsManagement::_getUserClientList() {
  // The page can be closed while the request is pending. The guarded pointer then turns null, and
  // every member access after the await depends on that test; the loading notice is closed either
  // way.
  QPointer<HostsManagement> self(this);
  DialogService::instance().showLoading(QStringLiteral("正在加载当前用户信任设备数据..."));
  try {
    auto request = user_module::getUserClientList();
    const ApiResponse<Json> response = co_await std::move(request);
    const BaseResponse envelope = requireList(response);
    // A total of zero, or none at all, leaves the shown list as it was.
    if (self != nullptr && envelope.total.value_or(0) > 0) {
      Json devices = objectsOf(envelope.data);
      // deviceEntry() and detailsColumn() treat index 0 as the current device, so the entry whose
      // number equals this PC's UUID has to be moved there. The others keep their order: with the
      // match at i = 2, [A, B, C] becomes [C, A, B].
      const std::string thisPc = jsonText(Global::deviceInfo.get("UUID")).toStdString();
      for (std::size_t i = 0; i < devices.size(); ++i) {
        if (jsonText(member(devices[i], "deviceNo")).toStdString() != thisPc) continue;
        // Copied before the erase, which destroys the element. Leaving the loop right after the
        // insert matters too, as the positions have shifted by then.
        Json current = devices[i];
        devices.erase(devices.begin() + static_cast<std::ptrdiff_t>(i));
        devices.insert(devices.begin(), std::move(current));
        break;
      }
      _devices = std::move(devices);
      // The earlier index could point at a different device in the new list, so the selection goes
      // back to the first entry.
      _selectedIndex = 0;
      rebuild();
      // The list can be empty despite a positive total, when the data held no objects.
      if (!_devices.empty())
        startDetached(_getSelectedLoginInfo(jsonText(member(_devices[0], "id"))));
    }
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  DialogService::instance().closeLoading();
}

// The id is taken by value so that the coroutine owns its copy; a reference could dangle once the
// caller has returned at the first suspension.
QCoro::Task<void> HostsManagement::_getSelectedLoginInfo(QString id) {
  QPointer<HostsManagement> self(this);
  DialogService::instance().showLoading(QStringLiteral("正在加载所选设备登录历史数据..."));
  try {
    auto request = user_module::getClientLoginHistory(id);
    const ApiResponse<Json> response = co_await std::move(request);
    const BaseResponse envelope = requireList(response);
    // An answer for a device that is no longer selected would show the wrong activity.
    const bool stillSelected = self != nullptr &&
                               _selectedIndex < static_cast<int>(_devices.size()) &&
                               jsonText(member(_devices[_selectedIndex], "id")) == id;
    if (stillSelected) {
      // A missing or zero total clears the history whatever the data holds, so the previous
      // device's rows do not remain.
      _history = envelope.total.value_or(0) == 0 ? Json::array() : objectsOf(envelope.data);
      rebuild();
    }
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  DialogService::instance().closeLoading();
}

// Removes one device and then fetches the whole list again instead of erasing the entry locally,
// which also resets the selection to the first entry. A refusal throws before the success toast
// and leaves the list unchanged.
QCoro::Task<void> HostsManagement::_removeTrustedDevice(QString id) {
  QPointer<HostsManagement> self(this);
  DialogService::instance().showLoading(QStringLiteral("正移除信任设备..."));
  try {
    auto request = user_module::removeTrustDevice(id);
    const ApiResponse<BaseResponse> response = co_await std::move(request);
    account_flow::requireEnvelope(response);
    account_flow::showToast(QStringLiteral("移除设备成功"), true);
    // The toast does not need the page, but the reload does, so only the reload depends on the
    // pointer.
    if (self != nullptr) startDetached(_getUserClientList());
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  DialogService::instance().closeLoading();
}

// Recreates both columns from the current state. Nothing here observes the data, so each change to
// the devices, selection or history has to be followed by this call. The captured indexes in the
// entries stay correct for the same reason: a new list brings new entries.
void HostsManagement::rebuild() {
  replaceLayoutContent(_list);
  for (int index = 0; index < static_cast<int>(_devices.size()); ++index) {
    if (index > 0) _list->addWidget(divider());
    _list->addWidget(deviceEntry(index));
  }
  // The trailing stretch takes up spare height, keeping a short list at the top.
  _list->addStretch();
  replaceLayoutContent(_details, detailsColumn());
}

QWidget* HostsManagement::deviceEntry(int index) {
  const Json& entry = _devices[index];
  auto* item = new TappableWidget;
  item->setObjectName(QStringLiteral("device%1").arg(index));
  // A QWidget subclass does not paint a style sheet background by itself; without this attribute
  // the highlight of the selected entry could be absent.
  item->setAttribute(Qt::WA_StyledBackground);
  if (index == _selectedIndex) item->setStyleSheet(QStringLiteral("background: #F4F3F8;"));
  connect(item, &TappableWidget::tapped, this, [this, index] { select(index); });

  auto* layout = new QHBoxLayout(item);
  layout->setContentsMargins(12, 10, 12, 10);
  auto* lines = new QVBoxLayout;
  lines->addWidget(
      line({new OnlineMark(member(entry, "isOnLine") == 1),
            text(displayName(entry), hostsPlainStyle, QStringLiteral("name")), nameTypeDivider(),
            text(clientTypeLabel(member(entry, "clientType")), hostsGreyStyle,
                 QStringLiteral("clientType"))}));
  lines->addWidget(text(timeText(1, member(entry, "lastTime")) + QLatin1Char(' ') +
                            jsonText(member(entry, "lastProvince")) +
                            jsonText(member(entry, "lastCity")),
                        hostsGreyStyle, QStringLiteral("lastActivity")));
  layout->addLayout(lines, 1);
  // The first entry gets the tag in place of the link, so this PC cannot be removed from its own
  // list.
  if (index == 0) {
    layout->addWidget(currentTag());
  } else {
    // The id is captured instead of the index, because the list may be reloaded or reordered while
    // the confirmation is open and an index could then name another device.
    const QString id = jsonText(member(entry, "id"));
    // The link's callbacks hold a guarded pointer since the confirmation dialog can outlast the
    // page; confirming after the page has gone does nothing.
    QPointer<HostsManagement> self(this);
    QLabel* remove = account_widgets::link(
        QStringLiteral("移除"),
        [self, id] {
          DialogService::instance().show(
              [self, id] {
                return new RemoveTrustHostConfirmationDialog([self, id] {
                  if (self != nullptr) startDetached(self->_removeTrustedDevice(id));
                });
              },
              RemoveTrustHostConfirmationDialog::tag);
        },
        QStringLiteral("remove"));
    // Recolours the link by replacing the accent colour inside its rich text. This relies on
    // link() writing exactly "#5F2FF9"; with any other spelling the text would stay unchanged.
    remove->setText(remove->text().replace(QStringLiteral("#5F2FF9"), QStringLiteral("#FF2929")));
    layout->addWidget(remove);
  }
  return item;
}

QWidget* HostsManagement::detailsColumn() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(text(QStringLiteral("设备信息"), hostsTitleStyle));
  // Before the first reply the index is 0 but the list is empty, so the facts are left out and
  // only the headings and an empty history appear.
  if (_selectedIndex >= 0 && _selectedIndex < static_cast<int>(_devices.size())) {
    const Json& entry = _devices[_selectedIndex];
    auto* icon = new QLabel;
    // Rendered for the screen's pixel ratio, so the icon stays sharp on scaled displays.
    icon->setPixmap(QPixmap::fromImage(
        assets::render(QStringLiteral("assets/svg/ic_pc.svg"), {40, 40}, devicePixelRatioF())));
    auto* facts = new QVBoxLayout;
    facts->addWidget(
        line({new OnlineMark(member(entry, "isOnLine") == 1),
              text(displayName(entry), hostsPlainStyle, QStringLiteral("selectedName")),
              _selectedIndex == 0 ? currentTag() : nullptr}));
    facts->addWidget(text(QStringLiteral("客户端: ") + clientTypeLabel(member(entry, "clientType")),
                          hostsGreyStyle, QStringLiteral("selectedClient")));
    facts->addWidget(text(QStringLiteral("首次登录: ") + timeText(1, member(entry, "createTime")),
                          hostsGreyStyle, QStringLiteral("firstLogin")));
    auto* block = new QHBoxLayout;
    block->addWidget(icon, 0, Qt::AlignTop);
    block->addLayout(facts, 1);
    column->addLayout(block);
  }
  column->addWidget(heading(QStringLiteral("设备活动详情"),
                            QStringLiteral("仅记录当前账号在该设备上最近7天内的登录活动"),
                            QStringLiteral("historyHeading")));
  auto* historyHolder = new QWidget;
  historyHolder->setObjectName(QStringLiteral("history"));
  auto* rows = new QVBoxLayout(historyHolder);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);  // the entries' own padding and the thin line keep them apart
  // Rows follow the order of the history array, with a divider before each one except the first.
  for (std::size_t i = 0; i < _history.size(); ++i) {
    const Json& activity = _history[i];
    if (i > 0) rows->addWidget(divider());
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("activity%1").arg(i));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->addWidget(text(timeText(2, member(activity, "createTime")), hostsPlainStyle,
                           QStringLiteral("activityTime")));
    layout->addStretch();
    layout->addWidget(
        text(jsonText(member(activity, "province")) + jsonText(member(activity, "city")),
             hostsGreyStyle, QStringLiteral("activityPlace")));
    rows->addWidget(row);
  }
  // One line an entry: the rows keep their own height at the top, the space below stays empty.
  rows->addStretch();
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(historyHolder);
  column->addWidget(scroll, 1);
  return holder;
}
