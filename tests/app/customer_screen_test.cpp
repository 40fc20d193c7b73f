// The customer-service page against the loopback service: the help panels from the server's
// groups, their link addresses, and the error text of a reply that cannot be read.
#include <QFile>
#include <QUrl>

#include "account_fixture.h"
#include "commons/methods.h"
#include "screen/customer/customer_screen.h"

namespace {

using namespace account_test;

// Builds one group of the reply. A null title or contentUrl leaves the key out instead of sending
// a JSON null, which is how the tests produce groups without a title or an address; childHelps is
// always present.
Json group(Json title, Json articles, Json contentUrl = nullptr) {
  Json entry{{"childHelps", std::move(articles)}};
  if (!title.is_null()) entry["title"] = std::move(title);
  if (!contentUrl.is_null()) entry["contentUrl"] = std::move(contentUrl);
  return entry;
}

class CustomerScreenTest : public AccountTest {
 protected:
  void SetUp() override {
    AccountTest::SetUp();
    open();
    // From here on, addresses are recorded in opened instead of reaching a browser, and true
    // reports them as opened.
    previousOpener = methods::setUrlOpener([this](const QUrl& url) {
      opened << url.toString();
      return true;
    });
  }
  void TearDown() override {
    // The screen goes before the opener is restored, and the opener before the fixture ends,
    // because the lambda captures this.
    screen.reset();
    methods::setUrlOpener(previousOpener);
    AccountTest::TearDown();
  }
  // The reply is registered before the screen exists, so that it is ready for the screen's
  // request. A second call replaces the earlier screen, so label pointers taken from that one must
  // not be used afterwards. A failed wait leaves only this helper, and the calling test runs on.
  void showWith(Reply reply) {
    service.reply("GET", "/api/help/get/helpContent", std::move(reply));
    screen = std::make_unique<CustomerScreen>(container());
    screen->resize(1400, 800);
    screen->show();
    ASSERT_TRUE(waitUntil(
        [this] { return screen->helpArea()->findChild<QWidget*>("helpLoading") == nullptr; }));
    settle();
  }
  QList<QWidget*> panels() const { return screen->helpArea()->findChildren<QWidget*>("helpPanel"); }
  // Emits the label's signal directly, with "#" in place of an address, so the address that
  // arrives must come from the screen. The result of the wait is ignored: if nothing opens, the
  // caller's comparison fails. Callers clear opened first, or the wait would end at once on an old
  // entry.
  void follow(QLabel* link) {
    emit link->linkActivated("#");
    waitUntil([this] { return !opened.isEmpty(); });
  }

  QStringList opened;
  methods::UrlOpener previousOpener;
  std::unique_ptr<CustomerScreen> screen;
};

TEST_F(CustomerScreenTest, AtMostTwoPanels) {
  const struct {
    int groups;
    int panels;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.groups);
    Json groups = Json::array();
    for (int i = 0; i < c.groups; ++i)
      groups.push_back(group("g" + std::to_string(i), Json::array()));
    showWith(Reply::envelope(200, groups));
    EXPECT_EQ(panels().size(), c.panels);
    // The divider stands only between two panels: one group gives none, while three groups are cut
    // to two panels and give one.
    EXPECT_EQ(screen->helpArea()->findChild<QWidget*>("panelDivider") != nullptr, c.panels == 2);
  }
  // The reply is registered under the bare path, so only this check covers the type=1 query.
  EXPECT_EQ(service.requests().back().target, "/api/help/get/helpContent?type=1");
}

TEST_F(CustomerScreenTest, LinksOpenTheirAddressOrThePanelsDefault) {
  folder.app.write("config.ini",
                   "[Common]\nchannel=pc\n[Contact]\nwebSite=https://operator.example\n"
                   "helpPageUrl=https://operator.example/help\n"
                   "guidePageUrl=https://operator.example/guide\n");
  // The second group has neither title nor address. Its title label must still exist with empty
  // text, and its "more" link must still be there.
  showWith(Reply::envelope(
      200, Json::array({group("帮助", Json::array({{{"title", "a1"}}}), "https://h.example/g1"),
                        group(nullptr, Json::array({{{"title", "b1"}},
                                                    {{"title", "b2"},
                                                     {"contentUrl", "https://h.example/b2"}}}))})));
  const QList<QWidget*> shown = panels();
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0]->findChild<QLabel*>("groupTitle")->text(), "帮助");
  EXPECT_EQ(shown[1]->findChild<QLabel*>("groupTitle")->text(), "");
  EXPECT_NE(shown[1]->findChild<QLabel*>("more"), nullptr);

  // An entry's own address wins, as for b2. Otherwise the panel's position decides: a1 in the
  // first panel gets helpPageUrl, not its group's g1 address, while "more" and b1 in the second
  // get guidePageUrl.
  const struct {
    QLabel* link;
    QString address;
  } cases[] = {
      {shown[0]->findChild<QLabel*>("more"), "https://h.example/g1"},
      {shown[0]->findChildren<QLabel*>("article").at(0), "https://operator.example/help"},
      {shown[1]->findChild<QLabel*>("more"), "https://operator.example/guide"},
      {shown[1]->findChildren<QLabel*>("article").at(0), "https://operator.example/guide"},
      {shown[1]->findChildren<QLabel*>("article").at(1), "https://h.example/b2"},
      {screen->findChild<QLabel*>("webSite"), "https://operator.example"},
  };
  for (const auto& c : cases) {
    opened.clear();
    follow(c.link);
    EXPECT_EQ(opened, QStringList({c.address}));
  }
}

// The contact entries come from the operator's configuration: each one shown only with a value,
// none without the file; a help link without any address is plain text.
TEST_F(CustomerScreenTest, ContactEntriesAreTheConfiguredOnesOnly) {
  // A nullptr expectation means that the label must be absent, not merely empty. In "some values"
  // the indented second line continues qqGroups, giving two lines of text, and an officeAddress of
  // blanks counts as not configured.
  const struct {
    const char* name;
    const char* ini;  // nullptr: no file
    const char* qqGroups;
    const char* officeAddress;
    const char* webSite;
  } cases[] = {
      {"no file", nullptr, nullptr, nullptr, nullptr},
      {"no section", "[Common]\nchannel=pc\n", nullptr, nullptr, nullptr},
      {"some values",
       "[Contact]\nqqGroups=1群：100\n  2群：200\nofficeAddress=  \nwebSite=https://op.example\n",
       "1群：100\n2群：200", nullptr, "https://op.example"},
      {"all values",
       "[Contact]\nqqGroups=1群：100\nofficeAddress=某路1号\nwebSite=https://op.example\n",
       "1群：100", "某路1号", "https://op.example"},
  };
  // A link label's text is markup, so its address is read from the "address" property; other
  // labels give their text. A label that was not found gives nullopt, which matches a nullptr
  // expectation.
  const auto text = [this](const char* name) -> std::optional<QString> {
    auto* found = screen->findChild<QLabel*>(name);
    if (found == nullptr) return std::nullopt;
    return found->text().contains("href") ? QString(found->property("address").toString())
                                          : found->text();
  };
  const auto optional = [](const char* value) -> std::optional<QString> {
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file of the previous case, so that a case without ini text really runs without
    // one.
    QFile::remove(folder.app.file("config.ini"));
    if (c.ini) folder.app.write("config.ini", c.ini);
    showWith(Reply::envelope(200, Json::array({group("帮助", Json::array({{{"title", "a1"}}}))})));
    EXPECT_EQ(text("qqGroups"), optional(c.qqGroups));
    EXPECT_EQ(text("officeAddress"), optional(c.officeAddress));
    EXPECT_EQ(text("webSite"), optional(c.webSite));
    QStringList titles;
    // Headings are looked up by text among all labels, since a heading must disappear together
    // with its value.
    for (QLabel* shownLabel : screen->findChildren<QLabel*>()) titles << shownLabel->text();
    EXPECT_EQ(titles.contains("QQ交流群"), c.qqGroups != nullptr);
    EXPECT_EQ(titles.contains("公司地址"), c.officeAddress != nullptr);
    EXPECT_EQ(titles.contains("官方网址"), c.webSite != nullptr);
    // No default help address configured: the article without one cannot be followed.
    EXPECT_EQ(panels().at(0)->findChildren<QLabel*>("article").at(0)->text(), "a1");
  }
}

TEST_F(CustomerScreenTest, UnreadableReplyShowsTheErrorAndAFailedRequestNothing) {
  // The body is valid JSON, but an array instead of the usual envelope object. Only the start and
  // end of the message are compared, which leaves the detail between the brackets open.
  showWith(Reply::json(Json::array({1, 2})));
  auto* error = screen->helpArea()->findChild<QLabel*>("helpError");
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->text().startsWith("请求数据出错: 【"));
  EXPECT_TRUE(error->text().endsWith("】，请稍后再来..."));

  // Here the request itself fails with status 500: loading still ends, but neither an error text
  // nor a panel appears.
  showWith(Reply::json({{"code", 500}, {"msg", "x"}}, 500));
  EXPECT_EQ(screen->helpArea()->findChild<QLabel*>("helpError"), nullptr);
  EXPECT_TRUE(panels().isEmpty());
}

}  // namespace
