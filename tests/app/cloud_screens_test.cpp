// The cloud disk's screens on the offscreen platform: the upload progress dialog, the cloud page
// with its toolbar, grid and dialogs, and the cloud-file select dialog, each over the real
// cloud-disk state and a loopback fake service.
#include <QLabel>
#include <QTest>
#include <functional>

#include "cloud_fixture.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_text_button.h"
#include "provider/cloud_device_services.h"
#include "provider/device_dialog_builders.h"
#include "screen/cloud/cloud_device_dialogs.h"
#include "screen/cloud/cloud_file_list.h"
#include "screen/cloud/cloud_file_operate.h"
#include "screen/cloud/cloud_file_select.h"
#include "screen/cloud/cloud_page_dialogs.h"
#include "screen/cloud/cloud_screen.h"
#include "screen/cloud/cloud_widgets.h"
#include "screen/cloud/file_upload_process_dialog.h"

namespace cloud_test {
namespace {

// The device management as the cloud screens see it.
class FakeDevices : public CloudDeviceServices {
 public:
  std::vector<QString> cloudIds;
  std::vector<Device> devices;
  // The phones ticked in the dialog's tree. select() leaves them alone, so a test can tell whether
  // a screen read these or the device screen's phones.
  std::vector<Device> ticked;
  // Records the switches of the tree's mode in call order.
  QStringList log;
  using Listeners = std::vector<std::shared_ptr<std::function<void()>>>;
  // Held by a shared pointer so that a Subscription can keep a weak one: cancelling after this
  // object is gone then does nothing.
  std::shared_ptr<Listeners> listeners = std::make_shared<Listeners>();

  std::vector<QString> selectedDeviceCloudIds() const override { return cloudIds; }
  std::vector<Device> selectedDevices() const override { return devices; }
  Subscription listenSelection(std::function<void()> listener) override {
    // std::function objects cannot be compared with each other, so the listener is wrapped in a
    // shared pointer and erased by that pointer's identity.
    auto shared = std::make_shared<std::function<void()>>(std::move(listener));
    listeners->push_back(shared);
    std::weak_ptr<Listeners> weak = listeners;
    return Subscription([weak, shared] {
      if (auto alive = weak.lock()) std::erase(*alive, shared);
    });
  }
  void setNetdiskTreeType() override { log << "netdisk"; }
  void unsetTreeType() override { log << "unset"; }
  std::vector<Device> treeSelectedDevices() const override { return ticked; }
  QWidget* buildNetdiskTree() override { return new QLabel("tree"); }

  // Stands for a new choice on the device screen. Both lists are updated before the listeners run,
  // because a listener reads them back through the interface. A phone without a cloudId adds an
  // empty string, which keeps the two lists equally long.
  void select(std::vector<Device> chosen) {
    devices = std::move(chosen);
    cloudIds.clear();
    for (const Device& device : devices) cloudIds.push_back(device.cloudId.value_or(QString()));
    // Walks a copy, since a listener may subscribe or cancel while it runs and so change the
    // original vector.
    for (const auto& listener : Listeners(*listeners)) (*listener)();
  }
};

// Leaves the authorization fields at their defaults, which the requests accept as operable: the
// tests below expect such phones in the bodies.
Device phone(const char* cloudId) {
  Device made;
  made.id = QString("id-") + cloudId;
  made.cloudId = cloudId;
  return made;
}

// Builds one record of the service's list answer. The storage of 2048 is what the screens show as
// "2.00MB". Keys in `extra` are written last, so they add to the basic fields or replace them.
Json listed(const char* id, int fileType, const char* appName, Json extra = Json::object()) {
  Json file = {{"id", id}, {"appName", appName}, {"fileType", fileType}, {"storage", 2048}};
  for (auto& [key, value] : extra.items()) file[key] = value;
  return file;
}

// A failed ASSERT here leaves this helper, not the test that called it, so the test goes on
// without the click. Waiting for visibility matters because dialogs and rows may appear some time
// after the call that asks for them.
void tap(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(eventually([widget] { return widget->isVisible(); }));
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Taps the widget `find` names once it is shown. For a row's button: the list may be drawn
// again (a late answer of the service) while the test waits, so the widget is looked up anew.
void tap(const std::function<QWidget*()>& find) {
  ASSERT_TRUE(eventually([&] {
    QWidget* widget = find();
    return widget != nullptr && widget->isVisible();
  }));
  QWidget* widget = find();
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

class CloudScreens : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    // The container owns the fake; `devices` is a plain pointer for the tests to steer it with and
    // is valid as long as the container keeps the object.
    providers->container.overrideWith<CloudDeviceServices>([this](ProviderContainer&) {
      auto made = std::make_unique<FakeDevices>();
      devices = made.get();
      return made;
    });
    // Makes sure the factory has run, since `devices` stays null until then.
    providers->container.read<CloudDeviceServices>();
    // Figures in KB: 524288 / 1048576 gives 0.50GB and 2097152 / 1048576 gives 2.00GB, so a
    // quarter of the disk is in use.
    reply("GET", "/api/cloudDisk/sumStorage", 200,
          {{"storage", 524288}, {"storageTotal", 2097152}});
    // Two apps, one document and one image. "Game.Pro.apk" has two dots, to show where a name is
    // cut, and "Tool.apk" has neither appStore nor versionName, to show the text without them.
    reply("GET", "/api/cloudDisk/userFile/page", 200,
          Json::array(
              {listed("a1", 1, "Game.Pro.apk", {{"appStore", "com.game"}, {"versionName", "2.1"}}),
               listed("f1", 2, "notes.v1.txt"), listed("i1", 3, "photo.png"),
               listed("a2", 1, "Tool.apk")}));
  }

  void TearDown() override {
    window.reset();  // the screens go before the state they watch
    CloudTest::TearDown();
  }

  // Shows `widget` in a window and waits until the cloud-disk list has arrived.
  template <typename W>
  W* shownWithList(W* widget) {
    window = std::make_unique<QWidget>();
    widget->setParent(window.get());
    window->resize(1300, 800);
    widget->resize(1300, 800);
    window->show();
    EXPECT_TRUE(eventually([this] { return cloud().state().userCloudFiles.size() == 4; }));
    EXPECT_TRUE(eventually([] { return OverlayHost::instance().loadingContent() == nullptr; }));
    return widget;
  }

  // A record with nothing but an id, enough where the selection is compared by id. It can also
  // stand for a file that the list does not hold.
  static UserFileData fileWithId(const char* id) {
    UserFileData file;
    file.id = id;
    return file;
  }
  // The listed record with the id.
  UserFileData listedFile(const char* id) {
    for (const UserFileData& file : cloud().state().userCloudFiles) {
      if (file.id == QString(id)) return file;
    }
    ADD_FAILURE() << "not listed: " << id;
    return {};
  }
  // Loads the list without a screen.
  void loadList() {
    test_support::runTask(cloud().loadUserCloudFiles());
    EXPECT_TRUE(eventually([] { return OverlayHost::instance().loadingContent() == nullptr; }));
    // Waits for the disk request that follows the list, so that a later clearRequests() does not
    // let it slip into the next count.
    EXPECT_TRUE(requestsArrived(2));  // the list and the disk
  }

  FakeDevices* devices = nullptr;
  // Owns the widget under test through Qt's parent relation.
  std::unique_ptr<QWidget> window;
};

TEST_F(CloudScreens, ProgressRowsShowTheShareOfAllPartsAndCompletionClosesTheDialog) {
  // The share is the sum transferred over the sum of the totals, not an average of the parts: (100
  // + 0) / (100 + 300) gives 25.00%, where an average would give 50.00%. A total of zero gives
  // 0.00% instead of a division. More than the total is neither capped nor taken as complete, so
  // 150 of 100 stays a percentage.
  const struct {
    const char* name;
    std::vector<std::pair<double, double>> parts;  // transferred, total
    const char* text;
  } cases[] = {
      {"no parts", {}, "0.00%"},
      {"nothing transferred", {{0, 100}}, "0.00%"},
      {"a total of zero", {{5, 0}}, "0.00%"},
      {"tar not reported yet", {{100, 100}, {0, 300}}, "25.00%"},
      {"more than the total", {{150, 100}}, "150.00%"},
      {"complete", {{100, 100}, {300, 300}}, "上传完成！"},
  };
  for (const auto& c : cases) {
    std::vector<FileProgressChannel> parts;
    for (const auto& [done, total] : c.parts) {
      parts.push_back({.totalSize = total, .transferredSize = done});
    }
    EXPECT_EQ(uploadProgressOf(parts).text, c.text) << c.name;
  }

  const FileChannel running{
      .fileName = "files/a.txt", .appName = "a.txt", .fileSize = 10, .fileType = 1};
  showUploadProgressDialog(providers->container, false);
  ASSERT_TRUE(eventually([] { return OverlayHost::instance().dialogTags().size() == 1; }));
  // Index 0 may be read because the line above waited until one dialog was open.
  auto* dialog =
      qobject_cast<FileUploadProcessDialog*>(OverlayHost::instance().dialogContents()[0]);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->rows().isEmpty());
  EXPECT_NE(dialog->findChild<VarnoTextButton*>(), nullptr);

  test_support::runTask(transfers().addUploadTask(running));
  ASSERT_EQ(dialog->rows().size(), 1);
  EXPECT_EQ(dialog->rows()[0]->progress().text, "0.00%");
  // The event carries the task's fileName as its taskId too. 4 of 10 bytes gives 40.00%, and the
  // row shows it without any wait.
  transfers().onUploadProgress({{"taskId", "files/a.txt"},
                                {"fileName", "files/a.txt"},
                                {"transferredSize", 4},
                                {"totalSize", 10}});
  EXPECT_EQ(dialog->rows()[0]->progress().text, "40.00%");

  // Cancelling takes the task out of the transfer state, and the row disappears with it. The
  // dialog stays open, as an empty list is not a completed one.
  tap(dialog->rows()[0]->cancelButton());
  EXPECT_TRUE(transfers().state().uploadFileList.empty());
  EXPECT_TRUE(dialog->rows().isEmpty());

  // The same file can be added again after its cancellation. This time 10 of 10 arrives, and the
  // completion closes the dialog.
  test_support::runTask(transfers().addUploadTask(running));
  transfers().onUploadProgress({{"taskId", "files/a.txt"},
                                {"fileName", "files/a.txt"},
                                {"transferredSize", 10},
                                {"totalSize", 10}});
  EXPECT_TRUE(eventually([] { return OverlayHost::instance().dialogTags().isEmpty(); }));

  // Opened while a complete task is still listed, it closes again at once.
  showUploadProgressDialog(providers->container, true);
  EXPECT_TRUE(eventually([] { return OverlayHost::instance().dialogTags().isEmpty(); }));
}

TEST_F(CloudScreens, TheLeftColumnCountsTheWholeListAndTheGridFollowsTheFilter) {
  // The highlighted entry is held outside the page, so it is set here and put back at the end of
  // the test.
  cloud_screen::setCloudLeftActive(0);
  // Built apart from shownWithList() so that the texts can be read before any answer of the
  // service has been handled.
  auto* built = new CloudScreen(providers->container);
  EXPECT_EQ(built->diskText(), "0.00GB/ 0.00GB");  // before the first disk answer
  EXPECT_DOUBLE_EQ(built->diskBar()->fraction(), 0.0);
  CloudScreen* page = shownWithList(built);
  // The disk answer is not part of the waits in shownWithList(), so the text has to be awaited.
  // The bar then shows 0.50 / 2.00 = 0.25.
  ASSERT_TRUE(eventually([&] { return page->diskText() == "0.50GB/ 2.00GB"; }));
  EXPECT_DOUBLE_EQ(page->diskBar()->fraction(), 0.25);
  auto* grid = page->findChild<CloudFileList*>();
  ASSERT_EQ(grid->cards().size(), 4);
  QStringList buttons;
  for (const auto* button : page->findChildren<CloudIconButton*>())
    buttons << button->accessibleName();
  EXPECT_TRUE(buttons.contains("添加文件") && buttons.contains("上传至云机"))
      << buttons.join(',').toStdString();

  // The entry changes the filter and the highlight. The counts keep describing the whole list, 2 +
  // 1 + 1 = 4, while the grid falls to the two apps.
  tap(page->typeEntries()[1]);
  EXPECT_EQ(cloud().state().activeFileTypeIdx, 1);
  QStringList texts;
  for (CloudLeftBar* entry : page->typeEntries()) {
    // The star marks the active entry, so one comparison covers texts, counts and highlight.
    texts << entry->text() + (entry->entry().active ? "*" : "");
  }
  EXPECT_EQ(texts, (QStringList{"全部(4)", "应用(2)*", "文件(1)", "图片(1)"}));
  ASSERT_EQ(grid->cards().size(), 2);
  EXPECT_EQ(grid->cards()[0]->lines(),
            (QStringList{"Game.Pro.apk", "com.game", "2.00MB  |  V2.1"}));
  // What the card paints is what assistive tools read.
  EXPECT_EQ(grid->cards()[0]->accessibleName(), "Game.Pro.apk");
  EXPECT_EQ(grid->cards()[0]->accessibleDescription(), "Game.Pro.apk\ncom.game\n2.00MB  |  V2.1");
  // The card's text is written with 裝, while the rows of the select dialog use 装, so the two
  // expected strings are not interchangeable.
  EXPECT_EQ(grid->cards()[0]->actionButton()->text(), "安裝");

  // A filter set elsewhere moves the grid, not the highlight.
  cloud().setFileTypeFilter(3);
  EXPECT_EQ(grid->cards().size(), 1);
  EXPECT_EQ(grid->cards()[0]->lines(), (QStringList{"photo.png", "2.00MB"}));
  EXPECT_EQ(grid->cards()[0]->actionButton()->text(), "推送");
  EXPECT_TRUE(page->typeEntries()[1]->entry().active);

  // A card pushes to the phones ticked on the device screen; none ticked: it asks for phones.
  tap(grid->cards()[0]->actionButton());
  EXPECT_EQ(shown.drain(1), QStringList{"toast ✗ 请选择需要推送的云机"});
  reply("POST", "/api/cloudDisk/filePush", 200, nullptr);
  service.clearRequests();
  // Updates the chosen phones and tells the listeners, so the same button now finds its targets.
  devices->select({phone("p1"), phone("p2")});
  tap(grid->cards()[0]->actionButton());
  ASSERT_TRUE(requestsArrived(1));
  EXPECT_TRUE(served().contains(
      R"(POST /api/cloudDisk/filePush {"bdyCode":null,"bdyCodeList":["p1","p2"],"id":"i1"})"));
  EXPECT_TRUE(shown.drain(2).contains("notice success 所有任务添加成功"));  // after the toast
  cloud_screen::setCloudLeftActive(0);
}

TEST_F(CloudScreens, SelectAllWorksOverTheWholeListAndTheBatchButtonsFollowTheSelection) {
  CloudScreen* page = shownWithList(new CloudScreen(providers->container));
  auto* toolbar = page->findChild<CloudFileOperate*>();
  auto* grid = page->findChild<CloudFileList*>();
  EXPECT_EQ(toolbar->selectAllBox()->checkState(), Qt::Unchecked);
  EXPECT_FALSE(toolbar->pushButton()->isVisible());

  // Leaves one card in the grid, yet the box below selects four files.
  cloud().setFileTypeFilter(2);
  tap(toolbar->selectAllBox());  // hidden files are selected too
  EXPECT_EQ(cloud().state().selectedFiles.size(), 4u);
  EXPECT_EQ(toolbar->selectAllBox()->checkState(), Qt::Checked);
  EXPECT_TRUE(toolbar->pushButton()->isVisible());
  EXPECT_TRUE(toolbar->uninstallButton()->isVisible());

  // The first card under this filter is "f1". Taking it out leaves three of the four listed files
  // selected, hence the mixed state.
  tap(grid->cards()[0]->checkBox());
  EXPECT_EQ(cloud().state().selectedFiles.size(), 3u);
  EXPECT_EQ(toolbar->selectAllBox()->checkState(), Qt::PartiallyChecked);
  tap(toolbar->selectAllBox());  // mixed counts as empty: everything goes
  EXPECT_TRUE(cloud().state().selectedFiles.empty());
  EXPECT_FALSE(toolbar->pushButton()->isVisible());

  // Selected files the list no longer holds do not count.
  cloud().selectFiles({fileWithId("gone")}, true);
  // The box compares the selection with the list, while the buttons ask only whether something is
  // selected. With "gone" as the single selected file the two therefore disagree.
  EXPECT_EQ(toolbar->selectAllBox()->checkState(), Qt::Unchecked);
  EXPECT_TRUE(toolbar->uninstallButton()->isVisible());

  tap(toolbar->pushButton());
  // The toolbar puts the tree into its cloud-disk mode; opening the dialog directly, as the next
  // test does, leaves the log empty.
  EXPECT_EQ(devices->log, QStringList{"netdisk"});
  ASSERT_TRUE(eventually(
      [] { return OverlayHost::instance().dialogTags() == QStringList{CloudSelectDialog::tag}; }));
  // With an empty list nothing is missing from the selection, and the box must still not appear
  // checked.
  cloud().updateCloudFiles({});
  EXPECT_EQ(toolbar->selectAllBox()->checkState(), Qt::Unchecked);
  cloud().clearSelected();
}

TEST_F(CloudScreens, ThePhoneChoiceClosesAtOnceAndLeavesTheRequestsToReport) {
  reply("POST", "/api/cloudDisk/filePush", 200, nullptr);
  loadList();
  service.clearRequests();
  // Two files, so that one confirmation leads to two push requests.
  cloud().selectFiles({fileWithId("a1"), fileWithId("f1")}, true);

  showCloudSelectDialog(providers->container, CloudSelectDialog::Mode::push);
  ASSERT_TRUE(eventually([] { return OverlayHost::instance().dialogTags().size() == 1; }));
  auto* choice = qobject_cast<CloudSelectDialog*>(OverlayHost::instance().dialogContents()[0]);
  EXPECT_EQ(choice->actionButton()->text(), "上传");
  // No phone is ticked, and still the dialog closes: it does not check the choice itself, the push
  // reports the problem afterwards.
  tap(choice->actionButton());
  EXPECT_TRUE(eventually([] { return OverlayHost::instance().dialogTags().isEmpty(); }));
  EXPECT_EQ(shown.drain(1), QStringList{"toast ✗ 请选择需要推送的云机"});

  // Sets the tree's ticks without select(), so the device screen's choice stays empty. The ids in
  // the body can then come from the tree alone.
  devices->ticked = {phone("p1"), phone("p2")};
  showCloudSelectDialog(providers->container, CloudSelectDialog::Mode::push);
  ASSERT_TRUE(eventually([] { return OverlayHost::instance().dialogTags().size() == 1; }));
  tap(qobject_cast<CloudSelectDialog*>(OverlayHost::instance().dialogContents()[0])
          ->actionButton());
  // One request for each selected file, both with the full phone list.
  ASSERT_TRUE(requestsArrived(2));
  EXPECT_TRUE(served().contains(
      R"(POST /api/cloudDisk/filePush {"bdyCode":null,"bdyCodeList":["p1","p2"],"id":"f1"})"));
  EXPECT_TRUE(shown.drain(2).contains("notice success 所有任务添加成功"));

  // The cross resets the tree's mode.
  showCloudSelectDialog(providers->container, CloudSelectDialog::Mode::uninstall);
  ASSERT_TRUE(eventually([] { return OverlayHost::instance().dialogTags().size() == 1; }));
  choice = qobject_cast<CloudSelectDialog*>(OverlayHost::instance().dialogContents()[0]);
  EXPECT_EQ(choice->actionButton()->text(), "卸载");
  tap(choice->closeButton());
  EXPECT_TRUE(eventually([] { return OverlayHost::instance().dialogTags().isEmpty(); }));
  // The log holds this one entry, so neither of the two confirmed dialogs above touched the tree's
  // mode.
  EXPECT_EQ(devices->log, QStringList{"unset"});
}

TEST_F(CloudScreens, DeletingAsksFirstThenRemovesEverySelectedFileAndReloadsTheGrid) {
  reply("POST", "/api/cloudDisk/remove", 200, nullptr);
  CloudScreen* page = shownWithList(new CloudScreen(providers->container));
  (void)page;

  showDeleteFileDialog(providers->container);
  ASSERT_TRUE(eventually([] { return OverlayHost::instance().dialogTags().size() == 1; }));
  auto* question = qobject_cast<DeleteFileDialog*>(OverlayHost::instance().dialogContents()[0]);
  // With nothing selected the confirmation shows a toast and the question stays open, so the same
  // dialog is used again below.
  tap(question->confirmButton());
  EXPECT_EQ(shown.drain(1), QStringList{"toast ✗ 请选择需要删除的文件"});
  EXPECT_EQ(OverlayHost::instance().dialogTags().size(), 1);

  // The filter hides "a1" while it is selected. The body below still names it, so deletion follows
  // the selection and not what the grid shows.
  cloud().setFileTypeFilter(3);
  cloud().selectFiles({fileWithId("a1"), fileWithId("i1")}, true);
  ASSERT_TRUE(requestsArrived(4));  // the list and the disk, for the toolbar and the grid
  service.clearRequests();
  tap(question->confirmButton());
  EXPECT_TRUE(eventually([] { return OverlayHost::instance().dialogTags().isEmpty(); }));
  ASSERT_TRUE(eventually([&] { return cloud().state().selectedFiles.empty(); }));
  ASSERT_TRUE(requestsArrived(2));
  EXPECT_EQ(served()[0], R"(POST /api/cloudDisk/remove ["a1","i1"])");
  // The reload leaves fileType empty although the filter is 3: the whole list is fetched and
  // filtered on this side.
  EXPECT_EQ(served()[1], "GET /api/cloudDisk/userFile/page?bdyCode&fileType");
  EXPECT_TRUE(eventually([] { return OverlayHost::instance().loadingContent() == nullptr; }));
  cloud().setFileTypeFilter(0);
}

TEST_F(CloudScreens, RefreshAndDeleteNeedALoggedInUser) {
  CloudScreen* page = shownWithList(new CloudScreen(providers->container));
  ASSERT_TRUE(requestsArrived(4));  // the list and the disk, for the toolbar and the grid
  service.clearRequests();
  auto* toolbar = page->findChild<CloudFileOperate*>();
  tap(toolbar->refreshButton());
  tap(toolbar->deleteButton());
  // QStringList(2, text) is a list of two equal texts, one for each button. The delete button
  // stops at the login check, before its question opens.
  EXPECT_EQ(shown.drain(2), QStringList(2, "toast ✗ 请登录后操作"));
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_TRUE(OverlayHost::instance().dialogTags().isEmpty());
}

TEST_F(CloudScreens, TheSelectDialogActsOnTheDeviceScreensPhones) {
  cloud().setFileTypeFilter(3);  // set on the cloud page before
  CloudFileSelect* dialog = shownWithList(new CloudFileSelect(providers->container));
  ASSERT_TRUE(eventually([&] { return dialog->diskText() == "0.50GB / 2.00GB"; }));
  CloudFileScreen* list = dialog->fileScreen();
  EXPECT_EQ(list->currentTab(), 0);
  ASSERT_EQ(list->rows().size(), 1);  // only images, though the first tab is shown
  EXPECT_EQ(list->rows()[0]->lines(), (QStringList{"photo.png", "2.00MB"}));

  // A tab writes the shared filter, so from here on the tab and the rows agree.
  tap(list->tabs()[1]);
  EXPECT_EQ(cloud().state().activeFileTypeIdx, 1);
  ASSERT_EQ(list->rows().size(), 2);
  // These rows cut the name at the first dot, so "Game.Pro.apk" becomes "Game", unlike the card on
  // the cloud page. A missing appStore drops its line, whereas a missing versionName leaves a bare
  // "V".
  EXPECT_EQ(list->rows()[0]->lines(), (QStringList{"Game", "com.game", "2.00MB  |  V2.1"}));
  EXPECT_EQ(list->rows()[1]->lines(), (QStringList{"Tool", "2.00MB  |  V"}));
  EXPECT_EQ(list->rows()[0]->firstButton()->text(), "安装");
  EXPECT_EQ(list->rows()[0]->secondButton()->text(), "卸载");

  // Without phones on the device screen: no batch buttons, and the row buttons ask for phones.
  cloud().selectFiles({listedFile("a1")}, true);
  EXPECT_FALSE(dialog->button("批量推送")->isVisible());
  tap([&]() -> QWidget* {
    return list->rows().empty() ? nullptr : list->rows()[0]->firstButton();
  });
  tap([&]() -> QWidget* {
    return list->rows().empty() ? nullptr : list->rows()[0]->secondButton();
  });
  EXPECT_EQ(shown.drain(2),
            (QStringList{"toast ✗ 请选择需要推送的云机", "toast ✗ 请选择需要卸载的云机"}));

  // The dialog listens to the device screen's choice, so the buttons appear within this call and
  // need no wait.
  devices->select({phone("p1")});
  EXPECT_TRUE(dialog->button("批量推送")->isVisible());
  EXPECT_TRUE(dialog->button("批量卸载")->isVisible());
  // Swaps the selected app for a document. Pushing is offered for either, uninstalling needs an
  // app in the selection, which is why the full records with their types are used.
  cloud().selectFiles({listedFile("a1")}, false);
  cloud().selectFiles({listedFile("f1")}, true);
  EXPECT_TRUE(dialog->button("批量推送")->isVisible());
  EXPECT_FALSE(dialog->button("批量卸载")->isVisible());

  // Deleting an ordinary file from its row drops it from the selection at once.
  tap(list->tabs()[2]);
  ASSERT_EQ(list->rows().size(), 1);
  EXPECT_EQ(list->rows()[0]->secondButton()->text(), "删除");
  reply("POST", "/api/cloudDisk/remove", 200, nullptr);
  ASSERT_TRUE(requestsArrived(3));  // the disk, the list and the disk again
  service.clearRequests();
  tap([&]() -> QWidget* {
    return list->rows().empty() ? nullptr : list->rows()[0]->secondButton();
  });
  // Checked without waiting: the selection must not depend on the service's answer.
  EXPECT_TRUE(cloud().state().selectedFiles.empty());
  ASSERT_TRUE(requestsArrived(1));
  EXPECT_EQ(served()[0], R"(POST /api/cloudDisk/remove ["f1"])");
  EXPECT_TRUE(eventually([] { return OverlayHost::instance().loadingContent() == nullptr; }));
}

TEST_F(CloudScreens, TheSelectDialogsBatchButtonsAndDeleteActOnEverySelectedFile) {
  reply("POST", "/api/cloudDisk/filePush", 200, nullptr);
  reply("POST", "/api/cloudDisk/file/uninstall", 200, nullptr);
  reply("POST", "/api/cloudDisk/remove", 200, nullptr);
  CloudFileSelect* dialog = shownWithList(new CloudFileSelect(providers->container));
  // Lets the opening requests finish first, so that the counts after each clearRequests() start
  // from zero.
  ASSERT_TRUE(requestsArrived(3));  // the disk, the list and the disk again
  tap(dialog->button("删除"));
  EXPECT_EQ(shown.drain(1), QStringList{"toast ✗ 请选择需要删除的文件"});

  devices->select({phone("p1")});
  cloud().selectFiles({listedFile("a1"), listedFile("f1")}, true);
  service.clearRequests();
  tap(dialog->button("批量卸载"));  // offered for the app, sends every selected file
  ASSERT_TRUE(requestsArrived(1));
  EXPECT_EQ(served()[0],
            R"(POST /api/cloudDisk/file/uninstall {"ids":["a1","f1"],"bdyCodeList":["p1"]})");
  service.clearRequests();
  tap(dialog->button("批量推送"));
  // Uninstalling sent both ids in one request; pushing sends one request for each file.
  ASSERT_TRUE(requestsArrived(2));
  EXPECT_EQ(
      served(),
      (QStringList{
          R"(POST /api/cloudDisk/filePush {"bdyCode":null,"bdyCodeList":["p1"],"id":"a1"})",
          R"(POST /api/cloudDisk/filePush {"bdyCode":null,"bdyCodeList":["p1"],"id":"f1"})"}));
  EXPECT_TRUE(shown.drain(3).contains("notice success 所有任务添加成功"));

  // Adds to the two files already selected, so the removal lists three ids in the order in which
  // they were selected.
  cloud().selectFiles({listedFile("i1")}, true);
  service.clearRequests();
  tap(dialog->button("删除"));
  ASSERT_TRUE(requestsArrived(1));
  EXPECT_EQ(served()[0], R"(POST /api/cloudDisk/remove ["a1","f1","i1"])");
  ASSERT_TRUE(eventually([this] { return cloud().state().selectedFiles.empty(); }));
  EXPECT_TRUE(shown.drain(4).contains("toast ✓ 删除成功"));
  ASSERT_TRUE(requestsArrived(3));  // the list reloaded through the key and directly
  EXPECT_TRUE(served().contains("GET /api/cloudDisk/userFile/page?bdyCode&fileType"));
  // A phone is still chosen, so it is the emptied selection that hides the button.
  EXPECT_FALSE(dialog->button("批量推送")->isVisible());
  EXPECT_TRUE(eventually([] { return OverlayHost::instance().loadingContent() == nullptr; }));
}

TEST_F(CloudScreens, TheDeviceScreensOpenTheSelectDialogByTagAndItsCrossAnswersFalse) {
  loadList();
  // Set to something other than 0 so that the last check can see the filter being reset.
  cloud().setFileTypeFilter(2);
  DeviceDialogBuilders builders;
  registerCloudDiskDialogs(builders, providers->container);
  // The returned task finishes with the dialog's answer. It is kept and run after the cross has
  // been tapped, since nothing would close the dialog if the test waited for it here.
  auto closed = builders.show("cloudFileSelect", std::any(QStringLiteral("installApp")));
  ASSERT_TRUE(eventually([] { return OverlayHost::instance().dialogTags().size() == 1; }));
  EXPECT_EQ(OverlayHost::instance().dialogTags()[0], "cloudFileSelect");
  auto* dialog = qobject_cast<CloudFileSelect*>(OverlayHost::instance().dialogContents()[0]);
  ASSERT_NE(dialog, nullptr);
  tap(dialog->closeButton());
  const QVariant result = test_support::runTask(std::move(closed));
  // The cross answers an explicit false, which is not the same as an empty QVariant.
  EXPECT_EQ(result, QVariant(false));
  EXPECT_EQ(cloud().state().activeFileTypeIdx, 0);
}

}  // namespace
}  // namespace cloud_test
