/*
 * Shows the selection tree and drives it from DeviceTreeNotifier: the search field, the refresh
 * button and the overall tick box send requests to the notifier, and its state and streams bring
 * back what is drawn. The phone list and the group list belong to one keyword, so when the keyword
 * changes onState() has listenKeywordStreams() restart both and drop the group entries. Which
 * groups are open is kept in _expanded, outside the entries, and so outlasts their rebuilding.
 */
#include "screen/device/tree/devices_tree_common.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/utils/assets.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "provider/device_tree.h"
#include "provider/provider_container.h"
#include "screen/device/device_expire_confirmation_dialog.h"
#include "screen/device/device_search_field.h"
#include "screen/device/list/device_list_parts.h"
#include "screen/device/tree/devices_tree_common_group.h"
#include "screen/device/tree/tree_tick_box.h"

namespace {

// The colour as "#rrggbb", a form that both the style sheets and the header's rich text accept.
const QString kAccent = QColor::fromRgba(VarnoColors::accent).name();

}  // namespace

DevicesTreeCommon::DevicesTreeCommon(ProviderContainer& container, DeviceTreeType type,
                                     QWidget* parent)
    : QWidget(parent), _container(container), _type(type) {
  DeviceTreeNotifier& tree = _container.read<DeviceTreeNotifier>();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* top = new QHBoxLayout();
  top->setSpacing(8);
  // The field starts with the keyword already in the state, so a tree created while a search is in
  // force shows that search.
  _search = deviceSearchField(
      30, tree.state().searchKeyword,
      [&container](const QString& keyword) {
        startDetached(container.read<DeviceTreeNotifier>().filterDevices(keyword));
      },
      this);
  top->addWidget(_search, 1);
  auto* refresh = new QPushButton(QStringLiteral("刷新"), this);
  refresh->setFixedHeight(32);
  refresh->setCursor(Qt::PointingHandCursor);
  refresh->setIcon(QIcon(QPixmap::fromImage(
      assets::render(QStringLiteral("assets/svg/devices_refresh.svg"), QSize(14, 14), 2.0))));
  // The single arg() call fills both %1 places, the hover border and the hover text.
  refresh->setStyleSheet(
      QStringLiteral(
          "QPushButton { background: white; border: 0.6px solid #D8D8D8; border-radius: 16px;"
          " padding: 0 14px; font-size: 14px; color: #202020; }"
          "QPushButton:hover { border-color: %1; color: %1; }")
          .arg(kAccent));
  // The sync is started detached, so the expiry confirmation begins without waiting for the sync's
  // result.
  connect(refresh, &QPushButton::clicked, this, [this] {
    startDetached(_container.read<DeviceTreeNotifier>().syncDevicesData());
    device_expire_confirmation_dialog::dealDeviceExpireConfirmation(this);
  });
  top->addWidget(refresh);
  column->addLayout(top);

  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("devicesTreeBox"));
  box->setStyleSheet(
      _type == DeviceTreeType::renewal
          ? QStringLiteral("#devicesTreeBox { background: white; border-radius: 6px; }")
          : QStringLiteral("#devicesTreeBox { background: white; border-radius: 6px;"
                           " border: 0.6px solid #D8D8D8; }"));
  auto* boxColumn = new QVBoxLayout(box);
  boxColumn->setContentsMargins(0, 0, 0, 0);
  boxColumn->setSpacing(0);
  // The renewal kind skips this block, which leaves _allBox and _headerLabel null; refreshHeader()
  // and headerText() check for that, and new code using either pointer must do the same.
  if (_type != DeviceTreeType::renewal) {
    auto* header = new QFrame(box);
    header->setObjectName(QStringLiteral("devicesTreeHeader"));
    header->setStyleSheet(
        QStringLiteral("#devicesTreeHeader { border-bottom: 0.6px solid #E8E8E8; }"));
    header->setFixedHeight(36);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(8, 0, 8, 0);
    headerRow->setSpacing(6);
    _allBox = new TreeTickBox(
        [this](bool tick) {
          DeviceTreeNotifier& notifier = _container.read<DeviceTreeNotifier>();
          const TickSummary summary =
              summarizeTicks(*_allDevices, notifier.state().selectedDeviceIds());
          // The summary is taken at click time against the current selection. The box asks for a
          // tick only when it shows none, so with 2 of 5 matching phones ticked a click passes all
          // 5 to be unticked. Phones that do not match the keyword are not part of the request.
          startDetached(notifier.selectDevices(tick ? summary.unticked : *_allDevices, tick));
        },
        header);
    headerRow->addWidget(_allBox);
    _headerLabel = new QLabel(header);
    _headerLabel->setTextFormat(Qt::RichText);
    headerRow->addWidget(_headerLabel, 1);
    boxColumn->addWidget(header);
  }
  auto* scroll = new QScrollArea(box);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent because setWidget() below gives it to the scroll area, which then
  // owns it.
  _groupList = new QWidget();
  auto* listColumn = new QVBoxLayout(_groupList);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(0);
  // The group entries get a layout of their own, so groups() and the rebuilding do not have to
  // step around the not-found label and the stretch.
  _groupLayout = new QVBoxLayout();
  _groupLayout->setSpacing(0);
  listColumn->addLayout(_groupLayout);
  _notFound = new QLabel(_groupList);
  _notFound->setAlignment(Qt::AlignCenter);
  _notFound->setTextFormat(Qt::RichText);
  _notFound->hide();
  listColumn->addWidget(_notFound, 1);
  listColumn->addStretch();
  scroll->setWidget(_groupList);
  boxColumn->addWidget(scroll, 1);
  column->addWidget(box, 1);

  // Every phone's count, regardless of the keyword, for the header.
  _totals = tree.state().deviceGroupsInfo(QString()).listen(
      [this](const std::vector<DeviceGroupInfo>& groups) {
        _total = 0;
        for (const DeviceGroupInfo& group : groups) _total += group.dvsCount.value_or(0);
        refreshHeader();
      });
  // Set before the streams are started, because showGroups() reads _keyword to decide whether an
  // empty result means a failed search.
  _keyword = tree.state().searchKeyword;
  listenKeywordStreams();
  _state = tree.listen([this](const DeviceTreeState&) { onState(); });
  // Gives the header its first text without relying on a stream having delivered; _allDevices
  // starts as an empty list rather than null, so it can be dereferenced this early.
  refreshHeader();
}

// Strips the colour markup from the label, giving for example "全选（共12台，已选3台）".
QString DevicesTreeCommon::headerText() const {
  return _headerLabel ? QTextDocumentFragment::fromHtml(_headerLabel->text()).toPlainText()
                      : QString();
}

// isHidden() looks at the label's own hide flag, not at whether it is on screen, so the text is
// reported even while the surrounding window is not shown.
QString DevicesTreeCommon::notFoundText() const {
  return _notFound->isHidden() ? QString() : device_list::plainText(_notFound);
}

// Collected from the layout in display order, so there is no second list to maintain. Deleting an
// entry also takes it out of the layout, and later calls no longer return it.
std::vector<DevicesTreeCommonGroup*> DevicesTreeCommon::groups() const {
  std::vector<DevicesTreeCommonGroup*> groups;
  for (int i = 0; i < _groupLayout->count(); ++i) {
    if (auto* group = qobject_cast<DevicesTreeCommonGroup*>(_groupLayout->itemAt(i)->widget())) {
      groups.push_back(group);
    }
  }
  return groups;
}

// A new keyword restarts the streams, while other changes such as a tick only renew the header.
// The field is rewritten only when its text differs, which leaves it alone when typing in it
// caused the change.
void DevicesTreeCommon::onState() {
  const DeviceTreeState& state = _container.read<DeviceTreeNotifier>().state();
  if (state.searchKeyword != _keyword) {
    _keyword = state.searchKeyword;
    if (_search->text() != _keyword) _search->updateText(_keyword);
    listenKeywordStreams();
  }
  refreshHeader();
}

// Assigning _all and _groups replaces the previous keyword's subscriptions. The old entries go
// before the new group stream is listened to, so that showGroups() finds none to reuse and builds
// them anew.
void DevicesTreeCommon::listenKeywordStreams() {
  const DeviceTreeState& state = _container.read<DeviceTreeNotifier>().state();
  _all = state.devicesInGroup(QStringLiteral("all"))
             .listenShared([this](const std::shared_ptr<const std::vector<Device>>& all) {
               _allDevices = all;  // the stream's own list, not a copy
               refreshHeader();
             });
  // The group entries watch their phones with the keyword they were made with.
  for (DevicesTreeCommonGroup* group : groups()) delete group;
  // Hidden until the new groups arrive, so that a message naming the previous keyword does not
  // linger.
  _notFound->hide();
  _groups = state.deviceGroupsInfo().listen(
      [this](const std::vector<DeviceGroupInfo>& groups) { showGroups(groups); });
}

// When the ids and their order are unchanged, the entries only receive their new counts and keep
// their rows; otherwise all are deleted and built again, open or closed according to _expanded.
// Under a keyword, counts of 0, 2 and 0 keep all three groups on screen, while a sum of 0 removes
// them and shows the not-found text. With no keyword the groups stay even if every count is 0.
void DevicesTreeCommon::showGroups(const std::vector<DeviceGroupInfo>& groups) {
  qint64 matching = 0;
  for (const DeviceGroupInfo& group : groups) matching += group.dvsCount.value_or(0);
  const bool found = _keyword.isEmpty() || matching > 0;
  std::vector<DevicesTreeCommonGroup*> present = this->groups();
  bool same = found && present.size() == groups.size();
  for (std::size_t i = 0; same && i < groups.size(); ++i) {
    same = present[i]->groupId() == groups[i].group.id.value_or(QString());
  }
  if (same) {
    for (std::size_t i = 0; i < groups.size(); ++i) present[i]->setInfo(groups[i]);
  } else {
    for (DevicesTreeCommonGroup* group : present) delete group;
    if (found) {
      for (const DeviceGroupInfo& info : groups) {
        const bool expanded = _expanded.contains(info.group.id.value_or(QString()));
        _groupLayout->addWidget(new DevicesTreeCommonGroup(
            _container, _type, info, expanded, [this](const QString& id) { toggleGroup(id); },
            _groupList));
      }
    }
  }
  _notFound->setVisible(!found);
  if (!found) {
    _notFound->setText(
        device_list::notFoundHtml(_keyword, QStringLiteral("您可修改或缩短搜索词重新搜索")));
  }
}

// The box describes only the phones matching the keyword, whereas the label counts the whole
// selection and all phones. With 2 matches, both ticked, and 5 of 12 phones selected, the box is
// fully ticked and the label says 12 and 5. With no match the box is unavailable.
void DevicesTreeCommon::refreshHeader() {
  if (_allBox == nullptr) return;
  const QSet<QString> selected = _container.read<DeviceTreeNotifier>().state().selectedDeviceIds();
  const TickSummary summary = summarizeTicks(*_allDevices, selected);
  _allBox->setState(summary.state, !_allDevices->empty());
  _headerLabel->setText(QStringLiteral("全选（共%1台，已选<span style=\"color:%2\">%3</span>台）")
                            .arg(_total)
                            .arg(kAccent)
                            .arg(selected.size()));
}

// remove() returns false when the id was absent, so this line flips the membership either way. It
// runs during a tap on the entry's own title, and the entry is therefore updated in place and not
// deleted and rebuilt.
void DevicesTreeCommon::toggleGroup(const QString& groupId) {
  if (!_expanded.remove(groupId)) _expanded.insert(groupId);
  for (DevicesTreeCommonGroup* group : groups()) {
    if (group->groupId() == groupId) group->setExpanded(_expanded.contains(groupId));
  }
}
