/*
 * Builds the customer-service page from two parts: a help area on the left that is loaded from the
 * server, and a fixed column of contact data on the right. The contact column is built once in the
 * constructor, while the help area is requested again whenever the page is shown. Each load puts a
 * spinner, then either an error text or the help panels, into the same holder widget. A counter
 * makes sure that only the latest load may fill it.
 */
#include "screen/customer/customer_screen.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <stdexcept>

#include "commons/detached_task.h"
#include "commons/methods.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/utils/assets.h"
#include "commons/widgets/layout_content.h"
#include "commons/widgets/varno_circular_progress.h"
#include "commons/widgets/varno_divider_line.h"
#include "commons/widgets/varno_style.h"
#include "screen/customer/customer_contact.h"

namespace {

constexpr QRgb accent = 0xFF5F2FF9;
constexpr QRgb grey = 0xFF999999;
constexpr QRgb black = 0xFF000000;

// A value of another type is not converted: the number 5 gives an empty text, not "5".
QString jsonText(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// An entry that is no object, an absent key and a value that is no string all give an empty text,
// so callers can read server data without checking its shape first.
QString member(const Json& entry, const char* key) {
  if (!entry.is_object()) return {};
  const auto found = entry.find(key);
  return found != entry.end() ? jsonText(*found) : QString();
}

// The label has no parent yet; the layout it is added to gives it one. Plain text format makes
// markup in the text appear literally.
QLabel* label(const QString& text, int size, QRgb color, bool bold = false) {
  auto* shown = new QLabel(text);
  shown->setTextFormat(Qt::PlainText);
  shown->setFont(varnoFont(size, bold ? QFont::Bold : QFont::Normal));
  shown->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(color).name()));
  return shown;
}

QLabel* picture(const QString& asset, QSize size) {
  auto* shown = new QLabel;
  shown->setObjectName(asset);
  shown->setFixedSize(size);
  // Rendered once, for the pixel ratio the label reports at creation.
  shown->setPixmap(QPixmap::fromImage(assets::render(asset, size, shown->devicePixelRatioF())));
  return shown;
}

QWidget* _divider(bool vertical = false) {
  return new VarnoDividerLine(
      {.margin = vertical ? QMargins(0, 0, 0, 0) : QMargins(0, 8, 0, 8), .vertical = vertical});
}

}  // namespace

CustomerScreen::CustomerScreen(ProviderContainer&, QWidget* parent)
    : PageFrame(QStringLiteral("客服"), parent) {
  setObjectName(QStringLiteral("CustomerScreen"));
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  // This holder stays in place for the life of the page; only the content of its layout is
  // exchanged.
  _help = new QWidget;
  _help->setObjectName(QStringLiteral("help"));
  _helpLayout = new QVBoxLayout(_help);
  _helpLayout->setContentsMargins(0, 0, 0, 0);
  // The help box takes the width that the fixed contact column leaves.
  row->addWidget(_box(_help), 1);
  row->addWidget(contactColumn());
  body()->addLayout(row, 1);
}

void CustomerScreen::showEvent(QShowEvent* event) {
  PageFrame::showEvent(event);
  // Runs on every show event, not only the first, so returning to the page fetches the help again.
  startDetached(load());
}

void CustomerScreen::showHelp(QWidget* content) { replaceLayoutContent(_helpLayout, content); }

// Loads the help and shows the outcome, unless a newer load has begun meanwhile. If the page is
// shown twice quickly, the first load holds generation 1 and the second raises the counter to 2;
// when the first answer arrives, 1 differs from 2 and it is dropped, whichever answer comes first.
QCoro::Task<void> CustomerScreen::load() {
  const std::uint64_t generation = ++_generation;
  // The screen can be destroyed while the coroutine is suspended, and this pointer then becomes
  // null.
  QPointer<CustomerScreen> self(this);
  auto* spinner = new VarnoCircularProgress(36, QColor::fromRgba(accent), 3);
  spinner->setObjectName(QStringLiteral("helpLoading"));
  auto* centred = new QWidget;
  auto* centre = new QVBoxLayout(centred);
  centre->addWidget(spinner, 0, Qt::AlignCenter);
  // Shown before the request starts, so it also replaces the panels or error of an earlier load.
  showHelp(centred);

  Json groups = Json::array();
  // The error is only noted in the handler; it must pass the check below before anything on the
  // page is touched.
  std::optional<QString> failure;
  try {
    auto request = user_module::getHelpContent();
    const ApiResponse<BaseResponse> response = co_await std::move(request);
    // A response without data, or with data that is no array, leaves the list empty and so gives
    // an empty area instead of an error text.
    if (response.data && response.data->data.is_array()) groups = response.data->data;
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
  }
  // The null test must come first: _generation is a member and may not be read once the screen is
  // gone.
  if (self == nullptr || generation != _generation) co_return;  // gone, or asked again
  if (failure) {
    QLabel* text =
        label(QStringLiteral("请求数据出错: 【") + *failure + QStringLiteral("】，请稍后再来..."),
              14, grey);
    text->setObjectName(QStringLiteral("helpError"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    showHelp(text);
  } else {
    showHelp(helpPanels(groups));
  }
}

// Shows at most two groups side by side, by position: the first with the help address as its
// default, the second with the guide address. Further groups are ignored, and an empty array gives
// a widget without panels.
QWidget* CustomerScreen::helpPanels(const Json& groups) {
  auto* panels = new QWidget;
  panels->setObjectName(QStringLiteral("helpPanels"));
  auto* row = new QHBoxLayout(panels);
  row->setContentsMargins(0, 0, 0, 0);
  // Read again for each load, so a changed default address takes effect the next time the page is
  // shown.
  const customer_contact::Contact contact = customer_contact::configured();
  if (!groups.empty()) {
    row->addWidget(_helpPanel(groups[0], contact.helpPageUrl,
                              QStringLiteral("assets/images/help_tutorials.png")),
                   1);
  }
  if (groups.size() >= 2) {
    QWidget* between = _divider(true);
    between->setObjectName(QStringLiteral("panelDivider"));
    row->addWidget(between);
    row->addWidget(_helpPanel(groups[1], contact.guidePageUrl,
                              QStringLiteral("assets/images/help_promotions.png")),
                   1);
  }
  return panels;
}

QWidget* CustomerScreen::_helpPanel(const Json& group, const QString& defaultUrl,
                                    const QString& pictureAsset) {
  // An entry's own address wins over the default. If both are empty, the result is empty and _url
  // shows the entry as plain text. The default is captured by reference, which holds because the
  // lambda is used only within this call.
  const auto addressOf = [&defaultUrl](const Json& entry) {
    const QString address = member(entry, "contentUrl");
    return address.isEmpty() ? defaultUrl : address;
  };
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("helpPanel"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(16, 8, 16, 8);
  auto* header = new QHBoxLayout;
  QLabel* title = _title(member(group, "title"));
  title->setObjectName(QStringLiteral("groupTitle"));
  header->addWidget(title);
  header->addStretch();
  QLabel* more =
      _url(addressOf(group), QStringLiteral("了解更多Veyra资讯"), 14, QColor::fromRgba(accent));
  more->setObjectName(QStringLiteral("more"));
  header->addWidget(more);
  column->addLayout(header);
  column->addWidget(_divider());

  auto* list = new QWidget;
  auto* articles = new QVBoxLayout(list);
  articles->setContentsMargins(0, 0, 0, 0);
  // A group that is no object, or has no array of articles, still gets its header and picture,
  // with an empty list between them.
  const auto found = group.is_object() ? group.find("childHelps") : group.end();
  if (group.is_object() && found != group.end() && found->is_array()) {
    for (const Json& article : *found) {
      auto* line = new QHBoxLayout;
      auto* dot = label(QStringLiteral("●"), 8, black);
      line->addWidget(dot);
      QLabel* link = _url(addressOf(article), member(article, "title"), 15, QColor(Qt::black));
      link->setObjectName(QStringLiteral("article"));
      line->addWidget(link, 1);
      articles->addLayout(line);
      articles->addWidget(_divider());
    }
  }
  // Keeps a short list at the top of the scroll area.
  articles->addStretch();
  auto* scroll = new QScrollArea;
  // The list follows the width of the visible area; without this it would keep its own size.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
  column->addWidget(picture(pictureAsset, {177, 134}), 0, Qt::AlignRight);
  return panel;
}

QWidget* CustomerScreen::_box(QWidget* content, std::optional<int> width) {
  auto* box = new QWidget;
  box->setAttribute(Qt::WA_StyledBackground);
  box->setObjectName(QStringLiteral("card"));
  // The selector names the box by its object name, so the background and rounded corners do not
  // pass on to the widgets inside it.
  box->setStyleSheet(QStringLiteral("#card { background: white; border-radius: 8px; }"));
  auto* shadow = new QGraphicsDropShadowEffect(box);
  shadow->setBlurRadius(12);
  shadow->setOffset(0, 2);
  shadow->setColor(QColor(0, 0, 0, 20));
  box->setGraphicsEffect(shadow);
  if (width) box->setFixedWidth(*width);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->addWidget(content);
  return box;
}

QLabel* CustomerScreen::_title(const QString& text) { return label(text, 16, black, true); }

QWidget* CustomerScreen::_icText(const QString& icon, const QString& text, QWidget* content) {
  auto* entry = new QWidget;
  auto* column = new QVBoxLayout(entry);
  column->setContentsMargins(0, 4, 0, 4);
  auto* head = new QHBoxLayout;
  head->addWidget(picture(icon, {16, 16}));
  head->addWidget(label(text, 13, grey));
  head->addStretch();
  column->addLayout(head);
  column->addWidget(content);
  return entry;
}

// Makes a label that opens the address when clicked, or a plain one when there is no address.
// Without a text the address itself is shown, and an invalid colour falls back to the accent. Both
// forms keep the address in the "address" property.
QLabel* CustomerScreen::_url(const QString& address, std::optional<QString> text, int fontSize,
                             QColor color) {
  const QColor shown = color.isValid() ? color : QColor::fromRgba(accent);
  if (address.isEmpty()) {  // nowhere to go (no default address configured): plain text
    auto* plain = new QLabel(text.value_or(address));
    plain->setFont(varnoFont(fontSize));
    plain->setStyleSheet(QStringLiteral("color: %1;").arg(shown.name()));
    plain->setProperty("address", address);
    return plain;
  }
  // The link target is only a placeholder that makes the text clickable; the click handler uses
  // the captured address instead. The text is escaped because the label reads it as rich text: "A
  // < B" would otherwise be taken as markup.
  auto* link = new QLabel(
      QStringLiteral("<a href=\"#\" style=\"color:%1; text-decoration:none;\">").arg(shown.name()) +
      text.value_or(address).toHtmlEscaped() + QStringLiteral("</a>"));
  link->setTextFormat(Qt::RichText);
  link->setFont(varnoFont(fontSize));
  link->setProperty("address", address);
  connect(link, &QLabel::linkActivated, link,
          [address](const QString&) { startDetached(_launchUrl(address)); });
  return link;
}

// The address is taken by value, so the coroutine holds its own copy and does not depend on the
// label while it is suspended. A failed launch ends in an error whose message names the address,
// and it leaves through the returned task.
QCoro::Task<void> CustomerScreen::_launchUrl(QString address) {
  bool opened = true;
  try {
    auto launching = methods::launchOuterUrl(address);
    co_await std::move(launching);
  } catch (const std::exception&) {
    opened = false;
  }
  if (!opened) throw std::runtime_error(("无法打开网址： " + address).toStdString());
}

QWidget* CustomerScreen::_qrCode(const QString& pictureAsset, const QString& caption,
                                 const QString& subCaption) {
  auto* code = new QWidget;
  auto* column = new QVBoxLayout(code);
  column->setAlignment(Qt::AlignHCenter);
  // The picture keeps its fixed 128×128 size and is centred above its two captions.
  column->addWidget(picture(pictureAsset, {128, 128}), 0, Qt::AlignHCenter);
  column->addWidget(label(caption, 14, black), 0, Qt::AlignHCenter);
  column->addWidget(label(subCaption, 12, grey), 0, Qt::AlignHCenter);
  return code;
}

// Stacks two boxes: the contact data, of which only the service hours are certain to appear, and
// the codes to follow. It runs once, from the constructor, so changed contact data appears here
// only in a newly created page.
QWidget* CustomerScreen::contactColumn() {
  auto* contacts = new QWidget;
  auto* list = new QVBoxLayout(contacts);
  list->setContentsMargins(0, 0, 0, 0);
  list->addWidget(_title(QStringLiteral("联系方式")));
  list->addWidget(_divider());
  list->addWidget(_icText(
      QStringLiteral("assets/svg/ic_times.svg"), QStringLiteral("服务时间"),
      label(QStringLiteral("【周一】至【周日】8:30-次日1:30\n（法定节假日至23:30）"), 14, black)));
  // The operator's entries, each only when it has a value.
  const customer_contact::Contact contact = customer_contact::configured();
  if (!contact.qqGroups.isEmpty()) {
    QLabel* groups = label(contact.qqGroups, 14, black);
    groups->setObjectName(QStringLiteral("qqGroups"));
    list->addWidget(_icText(QStringLiteral("assets/svg/ic_conncet_qq.svg"),
                            QStringLiteral("QQ交流群"), groups));
  }
  if (!contact.officeAddress.isEmpty()) {
    QLabel* address = label(contact.officeAddress, 14, black);
    address->setObjectName(QStringLiteral("officeAddress"));
    list->addWidget(
        _icText(QStringLiteral("assets/svg/ic_address.svg"), QStringLiteral("公司地址"), address));
  }
  if (!contact.webSite.isEmpty()) {
    // With no text given, the link shows the web address itself.
    QLabel* site = _url(contact.webSite);
    site->setObjectName(QStringLiteral("webSite"));
    list->addWidget(
        _icText(QStringLiteral("assets/svg/ic_webs.svg"), QStringLiteral("官方网址"), site));
  }

  auto* follow = new QWidget;
  auto* followColumn = new QVBoxLayout(follow);
  followColumn->setContentsMargins(0, 0, 0, 0);
  followColumn->addWidget(_title(QStringLiteral("关注我们")));
  followColumn->addWidget(_divider());
  auto* codes = new QHBoxLayout;
  codes->addWidget(_qrCode(QStringLiteral("assets/images/image_kf_qrcode.png"),
                           QStringLiteral("微信客服"), QStringLiteral("Veyra")));
  codes->addWidget(_qrCode(QStringLiteral("assets/images/ic_wechat_public.png"),
                           QStringLiteral("微信公众号"), QStringLiteral("获取最新资讯")));
  followColumn->addLayout(codes);
  // The lower box takes the spare height of the column, and this stretch keeps its title and codes
  // at the top of it.
  followColumn->addStretch();

  auto* column = new QWidget;
  column->setFixedWidth(360);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  layout->addWidget(_box(contacts));
  layout->addWidget(_box(follow), 1);
  return column;
}
