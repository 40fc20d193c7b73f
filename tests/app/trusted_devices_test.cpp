// The trusted login devices against the loopback service: this PC first, the activity of the
// selected device, the removal of another device behind its confirmation, and the page's layout.
#include <QFontMetrics>
#include <map>
#include <optional>

#include "account_fixture.h"
#include "commons/detached_task.h"
#include "commons/widgets/varno_divider_line.h"
#include "screen/user/hosts_management.h"
#include "screen/user/remove_trust_host_confirmation_dialog.h"

namespace {

using namespace account_test;

// Builds one entry of the service's device list. Fields in extra are written last, so they replace
// a default of the same name or add a new one.
Json device(const char* id, const char* deviceNo, Json extra = Json::object()) {
  // The made-up name, such as "name-a", contains a hyphen and is six characters long, so
  // displayName does not take it for Base64 and shows it unchanged.
  Json entry{{"id", id},
             {"deviceNo", deviceNo},
             {"deviceName", std::string("name-") + id},
             {"clientType", 5},
             {"isOnLine", 1}};
  for (const auto& [key, value] : extra.items()) entry[key] = value;
  return entry;
}

// Wraps entries in the service's paged envelope. The total is the number of entries given, so the
// answer describes a list that fits on one page.
Json page(const Json& data) {
  return {{"code", 200}, {"msg", "ok"}, {"total", data.size()}, {"data", data}};
}

class TrustedDevicesTest : public AccountTest {
 protected:
  // The activity route looks up emptyHistory and historyLength when a request arrives, not when it
  // is registered. A test can therefore fill them after SetUp, as long as it does so before the
  // page asks for that device's activity.
  void SetUp() override {
    AccountTest::SetUp();
    open({}, QStringLiteral("13800000001"));
    // Each device's activity names the device, so a test sees whose history is shown.
    service.route(
        "GET", "/api/user/login/device/detail/page",
        [this](const fake_service::RecordedRequest& request) {
          // The 6 is the length of "uldId=". From "uldId=d&pageNum=1&pageSize=10" this leaves
          // "d&pageNum=1&pageSize=10", and the next line cuts it at the first ampersand to get
          // "d".
          const std::string from = request.query.substr(request.query.find("uldId=") + 6);
          const std::string id = from.substr(0, from.find('&'));
          // An id in emptyHistory wins over any length set for it in historyLength.
          if (emptyHistory.count(id) > 0) return Reply::json(page(Json::array()));
          const auto longer = historyLength.find(id);
          Json entries = Json::array();
          for (int i = 0; i < (longer == historyLength.end() ? 1 : longer->second); ++i) {
            entries.push_back(
                {{"createTime", "2024-03-01T10:00:00.000Z"}, {"province", "广东"}, {"city", id}});
          }
          return Reply::json(page(entries));
        });
  }
  // The page goes first, while the service and the rest of the base fixture are still up. Left to
  // the member's own destructor, it would outlive the base TearDown.
  void TearDown() override {
    hosts.reset();
    settle();
    AccountTest::TearDown();
  }
  // Sets the answer for the device list. A later call changes what the next load sees, which is
  // how the removal test makes a device disappear on reload.
  void listDevices(const Json& data) {
    service.reply("GET", "/api/user/login/device/page", Reply::json(page(data)));
  }
  void openPage() {
    hosts = std::make_unique<HostsManagement>();
    hosts->show();
    // A toast also ends the wait, because a refused list leaves the devices empty for good. A
    // failed ASSERT here leaves this helper but not the calling test, which carries on.
    ASSERT_TRUE(waitUntil([this] { return !hosts->devices().empty() || !toast().isEmpty(); }));
    ASSERT_TRUE(waitUntil([] { return !loading(); }));
    settle();
  }
  std::vector<std::string> ids() const {
    std::vector<std::string> list;
    for (const Json& entry : hosts->devices()) list.push_back(entry["id"].get<std::string>());
    return list;
  }
  // Names the device whose activity is shown, since the route puts the device id in the city
  // field. Empty while there is no activity, so it can be polled in waitUntil.
  QString historyCity() const {
    return hosts->history().empty()
               ? QString()
               : QString::fromStdString(hosts->history()[0]["city"].get<std::string>());
  }
  // The index is the row's position on the page, not in the service's answer: with this PC listed
  // last, entry(0) is still this PC.
  QWidget* entry(int index) {
    return hosts->findChild<QWidget*>(QStringLiteral("device%1").arg(index));
  }

  std::set<std::string> emptyHistory;
  std::map<std::string, int> historyLength;  // entries of a device's activity; 1 when not named
  std::unique_ptr<HostsManagement> hosts;
};

TEST_F(TrustedDevicesTest, ThisPcComesFirstAndCarriesTheCurrentTag) {
  // The number "dev-uuid-1" is what marks this PC. Device d arrives last and moves to the front,
  // while a, b and c keep their order behind it.
  listDevices(Json::array(
      {device("a", "x1"), device("b", "x2"), device("c", "x3"), device("d", "dev-uuid-1")}));
  openPage();
  EXPECT_EQ(ids(), std::vector<std::string>({"d", "a", "b", "c"}));
  EXPECT_EQ(hosts->selectedIndex(), 0);
  EXPECT_NE(entry(0)->findChild<QLabel*>("currentTag"), nullptr);
  EXPECT_EQ(entry(0)->findChild<QLabel*>("remove"), nullptr);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(entry(i)->findChild<QLabel*>("currentTag"), nullptr);
    EXPECT_NE(entry(i)->findChild<QLabel*>("remove"), nullptr);
  }
  // The activity must have arrived before the last request is examined; earlier, the last one
  // recorded could still be the device list's.
  ASSERT_TRUE(waitUntil([this] { return historyCity() == "d"; }));
  EXPECT_EQ(service.requests().back().target,
            "/api/user/login/device/detail/page?uldId=d&pageNum=1&pageSize=10");
}

TEST_F(TrustedDevicesTest, WithoutThisPcTheServerOrderStays) {
  listDevices(Json::array({device("a", "x1"), device("b", "x2")}));
  openPage();
  EXPECT_EQ(ids(), std::vector<std::string>({"a", "b"}));
  // The tag goes to the first row even though neither device number is this PC's.
  EXPECT_NE(entry(0)->findChild<QLabel*>("currentTag"), nullptr);
}

TEST_F(TrustedDevicesTest, SelectingADeviceShowsItsOwnActivity) {
  listDevices(Json::array({device("a", "dev-uuid-1"), device("b", "x2")}));
  emptyHistory.insert("b");
  openPage();
  // Waiting for a's activity first gives the later check its meaning: the history is then known to
  // be filled, so finding it empty shows that b's answer replaced it.
  ASSERT_TRUE(waitUntil([this] { return historyCity() == "a"; }));
  tap(entry(1));
  EXPECT_EQ(hosts->selectedIndex(), 1);
  ASSERT_TRUE(waitUntil([this] { return hosts->history().empty(); }));
  settle();
  EXPECT_EQ(hosts->findChild<QLabel*>("selectedName")->text(), "name-b");
}

TEST_F(TrustedDevicesTest, HeadingsAndActivityEntriesTakeOneLineEach) {
  historyLength["a"] = 3;
  listDevices(Json::array({device("a", "dev-uuid-1"), device("b", "x2")}));
  openPage();
  ASSERT_TRUE(waitUntil([this] { return hosts->history().size() == 3; }));
  // As wide as the user centre shows it, and much narrower.
  for (const int width : {1100, 560}) {
    SCOPED_TRACE(width);
    hosts->resize(width, 700);
    settle();
    // Each heading: its title, then its note beside it on the same line.
    for (const QString name : {"pageHeading", "historyHeading"}) {
      SCOPED_TRACE(name.toStdString());
      auto* title = hosts->findChild<QLabel*>(name + "Title");
      auto* note = hosts->findChild<QWidget*>(name + "Note");
      ASSERT_TRUE(title != nullptr && note != nullptr);
      // Title and note may have different parents, so both boxes are mapped to the page's
      // coordinates before they are compared.
      const QRect titleBox(title->mapTo(hosts.get(), QPoint()), title->size());
      const QRect noteBox(note->mapTo(hosts.get(), QPoint()), note->size());
      const int titleLine = QFontMetrics(title->font()).height();
      const int noteLine = QFontMetrics(note->font()).height();
      // Text that wraps needs at least two line heights, so staying below that proves a single
      // line and still leaves room for padding.
      EXPECT_LT(title->height(), 2 * titleLine) << "the title wraps";
      EXPECT_LT(note->height(), 2 * noteLine) << "the note wraps";
      EXPECT_GT(noteBox.left(), titleBox.right()) << "the note is not beside the title";
      EXPECT_TRUE(noteBox.top() >= titleBox.top() && noteBox.bottom() <= titleBox.bottom())
          << "the note is not on the title's line";
    }
    // The activity: one line an entry, entries one under the other.
    const int line = QFontMetrics(hosts->findChild<QLabel*>("activityTime")->font()).height();
    // Declared inside the width loop, so the first entry at each width has no predecessor and a
    // box from the former layout is never compared.
    std::optional<QRect> previous;
    for (int i = 0; i < 3; ++i) {
      auto* row = hosts->findChild<QWidget*>(QStringLiteral("activity%1").arg(i));
      ASSERT_NE(row, nullptr) << i;
      const QRect box(row->mapTo(hosts.get(), QPoint()), row->size());
      EXPECT_LE(box.height(), line + 16) << "entry " << i << " is " << box.height() << " high";
      // Only a thin line between entries.
      if (previous) {
        // QRect::bottom() is the last row of pixels inside the box, so touching entries already
        // differ by 1. A limit of 4 leaves at most 3 pixels between them.
        EXPECT_LE(box.top() - previous->bottom(), 4) << "a gap above entry " << i;
      }
      previous = box;
    }
  }
}

TEST_F(TrustedDevicesTest, AnEntrysNameAndClientTypeAreSeparatedByAShortLineThatShows) {
  listDevices(Json::array({device("a", "dev-uuid-1"), device("b", "x2")}));
  openPage();
  hosts->resize(1100, 700);
  settle();
  // The box of a widget of the entry, in the entry's coordinates.
  const auto boxIn = [](QWidget* item, QWidget* part) {
    return QRect(part->mapTo(item, QPoint()), part->size());
  };
  // The selected entry is highlighted, the other is not: the line must show on both.
  for (const int index : {0, 1}) {
    SCOPED_TRACE(index);
    QWidget* item = entry(index);
    const QRect name = boxIn(item, item->findChild<QLabel*>("name"));
    const QRect type = boxIn(item, item->findChild<QLabel*>("clientType"));
    std::vector<QRect> between;
    for (VarnoDividerLine* line : item->findChildren<VarnoDividerLine*>()) {
      const QRect box = boxIn(item, line);
      // A divider counts when it lies strictly between the two labels and within the name's
      // height, which leaves out lines that border the entry or belong elsewhere in it.
      if (line->isVisible() && box.left() > name.right() && box.right() < type.left() &&
          box.top() >= name.top() && box.bottom() <= name.bottom()) {
        between.push_back(box);
      }
    }
    ASSERT_EQ(between.size(), 1u) << "no divider between the name and the client type";
    const QRect line = between.front();
    EXPECT_GT(line.height(), line.width()) << "the divider is not upright";
    // Drawn in a colour of its own against the entry's background just beside it.
    const QImage shown = item->grab().toImage();
    // The background is sampled two pixels right of the divider. That point must come before the
    // client type, or the colour compared could be that of its text.
    ASSERT_LT(line.right() + 2, type.left());
    EXPECT_NE(shown.pixel(line.center()), shown.pixel(line.right() + 2, line.center().y()))
        << "the divider does not show on the entry";
  }
}

// The name is decoded only when it passes as Base64: twenty characters give fifteen bytes, five
// Chinese characters. "abc" fails on length, while "ab-d" has a fitting length and fails on the
// hyphen alone. Empty and null names get the placeholder.
TEST_F(TrustedDevicesTest, NamesAndClientTypes) {
  const struct {
    Json name;
    const char* shown;
  } names[] = {
      {"5bCP5piO55qE55S16ISR", "小明的电脑"},  // Base64 of UTF-8
      {"abc", "abc"},                          // length not a multiple of four
      {"ab-d", "ab-d"},                        // outside the alphabet
      {"", "未知设备"},
      {nullptr, "未知设备"},
  };
  for (const auto& n : names) {
    EXPECT_EQ(HostsManagement::displayName({{"deviceName", n.name}}), n.shown) << n.name.dump();
  }
  // The type must be a JSON number: 5 is the PC client, but the string "5" is not converted and
  // counts as unknown, as do 0 and null.
  const struct {
    Json type;
    const char* label;
  } types[] = {{1, "iOS客户端"},        {2, "Android客户端"}, {3, "小程序客户端"},
               {4, "H5版客户端"},       {5, "PC客户端"},      {0, "未知客户端"},
               {nullptr, "未知客户端"}, {"5", "未知客户端"}};
  for (const auto& t : types) EXPECT_EQ(HostsManagement::clientTypeLabel(t.type), t.label);
}

TEST_F(TrustedDevicesTest, RemovingADeviceAsksThenReloads) {
  listDevices(Json::array({device("a", "dev-uuid-1"), device("b", "x2"), device("c", "x3")}));
  openPage();
  // Selecting the last row makes both outcomes visible: a refused removal must leave index 2
  // selected, and a successful one must bring the selection back to 0.
  tap(entry(2));
  ASSERT_TRUE(waitUntil([this] { return historyCity() == "c"; }));

  // A refused removal keeps the list as it is.
  answer("POST", "/api//user/login/device/remove", 1001, nullptr, "不能移除");
  // Emitting the label's signal stands for a click on its link, without having to find where the
  // link text lies.
  emit entry(1)->findChild<QLabel*>("remove")->linkActivated("#");
  settle();
  auto* confirm = dialog<RemoveTrustHostConfirmationDialog>(RemoveTrustHostConfirmationDialog::tag);
  ASSERT_NE(confirm, nullptr);
  service.clearRequests();
  button(confirm, "remove")->click();
  ASSERT_TRUE(waitUntil([] { return toast() == "不能移除"; }));
  advance(1s);
  settle();
  EXPECT_TRUE(tags().isEmpty());
  // The one request is the removal itself, so a refusal triggers no reload of the list.
  EXPECT_EQ(service.requestCount(), 1u);
  EXPECT_EQ(hosts->selectedIndex(), 2);
  advance(3s);

  answer("POST", "/api//user/login/device/remove", 200);
  emit entry(1)->findChild<QLabel*>("remove")->linkActivated("#");
  settle();
  confirm = dialog<RemoveTrustHostConfirmationDialog>(RemoveTrustHostConfirmationDialog::tag);
  ASSERT_NE(confirm, nullptr);
  // The shorter list must be in place before the click, because the page reloads as soon as the
  // removal succeeds.
  listDevices(Json::array({device("a", "dev-uuid-1"), device("c", "x3")}));
  service.clearRequests();
  button(confirm, "remove")->click();
  ASSERT_TRUE(waitUntil([] { return toast() == "移除设备成功"; }));
  // The activity showed "c" until now, so "a" appearing proves that it was loaded again for the
  // newly selected first row.
  ASSERT_TRUE(waitUntil([this] { return ids().size() == 2 && historyCity() == "a"; }));
  EXPECT_EQ(hosts->selectedIndex(), 0);
  const auto sent = received();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[0], R"(POST /api//user/login/device/remove {"id":"b"})");
  EXPECT_EQ(sent[1], "GET /api/user/login/device/page?pageNum=1&pageSize=10");
  ASSERT_TRUE(waitUntil([] { return !loading(); }));
}

TEST_F(TrustedDevicesTest, CancelRemovesNothing) {
  listDevices(Json::array({device("a", "dev-uuid-1"), device("b", "x2")}));
  openPage();
  emit entry(1)->findChild<QLabel*>("remove")->linkActivated("#");
  settle();
  auto* confirm = dialog<RemoveTrustHostConfirmationDialog>(RemoveTrustHostConfirmationDialog::tag);
  ASSERT_NE(confirm, nullptr);
  // Forgets the requests made while opening the page, so the count of 0 below speaks for the
  // cancel alone.
  service.clearRequests();
  button(confirm, "cancel")->click();
  advance(1s);
  settle();
  EXPECT_TRUE(tags().isEmpty());
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(TrustedDevicesTest, FailuresAreToastsAndKeepTheList) {
  service.reply("GET", "/api/user/login/device/page",
                Reply::json({{"code", 403}, {"msg", "无权限"}, {"total", 0}}));
  // The answer carries no data, so openPage gets past its first wait through the toast and not
  // through a filled list.
  openPage();
  EXPECT_EQ(toast(), "无权限");
  EXPECT_TRUE(hosts->devices().empty());
  EXPECT_FALSE(loading());
}

}  // namespace
