/*
 * Builds the widgets and small actions the list pages have in common: header buttons, the sort
 * menu, the page frame and the message for a search without a match. The save and refresh buttons
 * capture the container by reference, so it has to outlive them. Their clicks read the notifiers
 * at that moment and start the work detached, which lets the click handler return at once.
 */
#include "screen/device/list/device_list_parts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/utils/assets.h"
#include "commons/widgets/overlay_panel.h"
#include "commons/widgets/varno_popup_menu.h"
#include "commons/widgets/varno_style.h"
#include "provider/device_dialog_builders.h"
#include "provider/login_dialog.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/device/tree/tree_tick_box.h"

namespace device_list {

namespace {
QIcon iconOf(const QString& asset, int size) {
  QPixmap pixmap = QPixmap::fromImage(assets::render(asset, QSize(size, size), 2.0));
  // The ratio matches the scale given to render; without it Qt would take each pixel as a layout
  // unit and lay the picture out twice as large.
  pixmap.setDevicePixelRatio(2.0);
  return QIcon(pixmap);
}
}  // namespace

QLabel* notFoundLabel(const QString& keyword, const QString& hint, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::RichText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setText(notFoundHtml(keyword, hint));
  return label;
}

QString notFoundHtml(const QString& keyword, const QString& hint) {
  // The three-argument arg() fills all places in one pass, so a keyword that itself contains "%3"
  // stays as typed. Escaping does the same for markup: a search for "<b>" shows those three
  // characters instead of turning the text bold.
  return QStringLiteral(
             "未找到名称为“<span style=\"color:%1\">%2</span>”的云手机<br>"
             "<span style=\"color:#999999; font-size:12px\">%3</span>")
      .arg(QColor::fromRgba(VarnoColors::accent).name(), keyword.toHtmlEscaped(),
           hint.toHtmlEscaped());
}

QString plainText(const QLabel* label) {
  // The label's text is HTML, so it is parsed rather than stripped by hand: the tags go, escaped
  // characters come back and the <br> becomes a line break.
  return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
}

// The tag and arguments are taken by value because a coroutine keeps its parameters in its own
// frame; references could dangle once a detached caller has returned.
QCoro::Task<void> showDialog(ProviderContainer* container, QString tag, std::any args) {
  auto shown = container->read<DeviceDialogBuilders>().show(std::move(tag), std::move(args));
  co_await std::move(shown);
}

// The action runs before this returns or not at all: it is not kept for after the login, so the
// user has to repeat the click.
void whenLoggedIn(ProviderContainer& container, const std::function<void()>& action) {
  if (container.read<UserDataNotifier>().state().isLoggedIn()) {
    action();
  } else {
    login_dialog::show();
  }
}

QPushButton* iconButton(const QString& asset, const QString& toolTip, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setIcon(iconOf(asset, 16));
  button->setIconSize(QSize(16, 16));
  button->setFixedSize(24, 24);
  button->setToolTip(toolTip);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(
      QStringLiteral("QPushButton { border: none; background: transparent; }"
                     "QPushButton:hover { background: #F4F3F8;"
                     " border-radius: 4px; }"));
  return button;
}

QPushButton* saveOrderButton(ProviderContainer& container, QWidget* parent) {
  auto* button = new QPushButton(QStringLiteral("保存排序"), parent);
  button->setIcon(iconOf(QStringLiteral("assets/svg/devices_save.svg"), 12));
  button->setFixedHeight(22);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(
      QStringLiteral("QPushButton { border: 0.6px solid %1; border-radius: 4px; color: %1;"
                     " background: white; font-size: 12px; padding: 0 6px; }")
          .arg(QColor::fromRgba(VarnoColors::accent).name()));
  // The button is also the connection's context, so the handler goes away with it.
  QObject::connect(button, &QPushButton::clicked, button, [&container] {
    startDetached(container.read<DeviceDataNotifier>().saveServerDeviceListOrder());
  });
  return button;
}

VarnoPopupMenu* sortMenu(const std::vector<SortItem>& choices, const QString& field,
                         const QString& type, std::function<void(const SortItem&)> onChosen,
                         QWidget* parent) {
  VarnoPopupMenuOptions options;
  options.key = QStringLiteral("devicesSort");
  options.width = 120;
  options.itemHeight = 32;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const SortItem& choice = choices[i];
    // The first match wins, as a later one finds the index no longer negative. Both field and
    // direction must agree, otherwise nothing is selected here.
    if (options.selectedIndex < 0 && choice.sortField == field && choice.sortType == type) {
      options.selectedIndex = int(i);
    }
    options.items.append(VarnoMenuItem{
        .child =
            [choice] {
              auto* row = new QWidget();
              auto* layout = new QHBoxLayout(row);
              layout->setContentsMargins(10, 0, 10, 0);
              layout->setSpacing(6);
              auto* icon = new QLabel(row);
              icon->setPixmap(iconOf(choice.icon, 14).pixmap(14, 14));
              layout->addWidget(icon);
              layout->addWidget(new QLabel(choice.label, row), 1);
              return row;
            },
        .value = true,
        .onTap =
            [choice, onChosen] {
              // The application is the context instead of the menu, so the queued call still
              // arrives if the menu is deleted in between. The choice is captured by value since
              // `choices` is only borrowed for the length of sortMenu.
              QMetaObject::invokeMethod(
                  qApp, [choice, onChosen] { onChosen(choice); }, Qt::QueuedConnection);
            }});
  }
  auto* anchor = iconButton(QStringLiteral("assets/svg/devices_sort.svg"), QString(), nullptr);
  return new VarnoPopupMenu(anchor, std::move(options), parent);
}

// The owner must not have a layout yet, since Qt refuses to install a second one. Both callbacks
// are moved into the widgets that call them, the tick into the box and the drop into the column.
ListPageFrame buildListPageFrame(QWidget* owner, ProviderContainer& container,
                                 std::function<void(bool)> onTick, ReorderColumn::OnDrop onDrop) {
  ListPageFrame frame;
  frame.layout = new QVBoxLayout(owner);
  frame.layout->setContentsMargins(0, 0, 0, 0);
  frame.layout->setSpacing(0);
  frame.content = new QWidget(owner);
  auto* content = new QVBoxLayout(frame.content);
  content->setContentsMargins(0, 0, 0, 0);
  content->setSpacing(0);

  auto* header = new QWidget(frame.content);
  header->setFixedHeight(40);
  frame.headerRow = new QHBoxLayout(header);
  frame.headerRow->setContentsMargins(10, 0, 10, 0);
  frame.headerRow->setSpacing(6);
  frame.box = new TreeTickBox(std::move(onTick), header);
  frame.headerRow->addWidget(frame.box);
  frame.count = new QLabel(header);
  frame.headerRow->addWidget(frame.count);
  frame.save = saveOrderButton(container, header);
  frame.headerRow->addWidget(frame.save);
  // Whatever a page appends to headerRow lands behind this stretch, and so at the right edge.
  frame.headerRow->addStretch(1);
  content->addWidget(header);

  auto* scroll = new QScrollArea(frame.content);
  // The scrolled widget follows the viewport's width, which is why rows need no horizontal bar.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* scrolled = new QWidget();
  auto* scrolledColumn = new QVBoxLayout(scrolled);
  scrolledColumn->setContentsMargins(0, 0, 0, 0);
  scrolledColumn->setSpacing(0);
  frame.column = new ReorderColumn(std::move(onDrop), scrolled);
  scrolledColumn->addWidget(frame.column);
  // Takes up the spare height, so a short list stays at the top instead of being spread out.
  scrolledColumn->addStretch(1);
  scroll->setWidget(scrolled);
  content->addWidget(scroll, 1);
  // Sits outside the scroll area, so what a page puts here stays visible while the rows scroll.
  frame.foot = new QVBoxLayout();
  content->addLayout(frame.foot);
  frame.layout->addWidget(frame.content);
  return frame;
}

void placeOrTakeOut(ProviderContainer& container, const std::vector<Device>& listed, bool tick) {
  DeviceDataNotifier& data = container.read<DeviceDataNotifier>();
  // With A, B and C listed and B placed, ticking sends only A and C, while unticking sends all
  // three.
  const TickSummary summary = summarizeTicks(listed, data.state().selectedDeviceIds());
  startDetached(data.selectDevices(tick ? summary.unticked : listed, tick));
}

QPushButton* refreshButton(ProviderContainer& container, QWidget* parent) {
  QPushButton* button =
      iconButton(QStringLiteral("assets/svg/devices_refresh.svg"), QStringLiteral("刷新"), parent);
  QObject::connect(button, &QPushButton::clicked, button, [&container] {
    whenLoggedIn(container, [&container] {
      startDetached(container.read<DeviceDataNotifier>().syncDevicesData());
    });
  });
  return button;
}

// Taking the item out shifts everything behind it down by one. In A B C D, dropping B (1) at 3
// gives 2, so A C B D; dropping D (3) at 1 stays 1, so A D B C. A drop at `from` or `from + 1`
// changes nothing.
int dropTarget(int from, int to) { return from < to ? to - 1 : to; }

}  // namespace device_list
