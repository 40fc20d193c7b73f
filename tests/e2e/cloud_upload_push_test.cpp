// Road: on the cloud-disk page a user adds a file and an APK through the file dialog; the runner
// uploads both to s3rver's bucket (the same bytes), the page lists them, and the APK, ticked and
// sent "上传至云机" to two phones picked in the selection tree, is recorded by the demo service
// as pushed to both.
//
// Stand-in: the APK facts come from a stand-in "aapt2" (a shell script answering "version" and
// "dump badging") in the application folder. Debian ships only aapt 1 (no aapt2) and no Android
// platform library to build a real APK with, so the real tool cannot run here.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "e2e_ui.h"
#include "e2e_world.h"
#include "road_steps.h"

namespace e2e {
namespace {

const QString kPhones[] = {"直播01", "直播02"};

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
  file.close();
  if (executable) file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The stand-in tool beside the client, where the client looks for it first.
void installApkTool(const QString& appFolder) {
  writeFile(appFolder + "/badging.txt",
            "package: name='com.veyra.e2e' versionCode='7' versionName='1.7'\n"
            "application-label:'E2E Game'\n");
  writeFile(appFolder + "/aapt2",
            "#!/bin/sh\nPATH=/usr/bin:/bin\n"
            "if [ \"$1\" = version ]; then\n"
            "  echo 'Android Asset Packaging Tool (aapt) 2.19-e2e' >&2\n  exit 0\nfi\n"
            "if [ \"$1\" = dump ] && [ \"$2\" = badging ]; then\n"
            "  cat \"$(dirname \"$0\")/badging.txt\"\n  exit 0\nfi\nexit 2\n",
            true);
}

// Picks a file in the file dialog as a user does: its path typed into the name field, then
// "Open" (enabled once the name is a file that exists).
::testing::AssertionResult pickInFileDialog(const QString& path) {
  auto* dialog = qobject_cast<QFileDialog*>(ui::waitForShown("QFileDialog"));
  if (dialog == nullptr) return ::testing::AssertionFailure() << "no file dialog";
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
  if (name == nullptr || buttons == nullptr)
    return ::testing::AssertionFailure() << "no name field";
  // The whole path at once, as pasted: typed key by key, the name completer's popup takes keys.
  ui::click(name);
  name->selectAll();
  QInputMethodEvent paste;
  paste.setCommitString(path);
  QApplication::sendEvent(name, &paste);
  QPushButton* open = buttons->button(QDialogButtonBox::Open);
  if (open == nullptr || !ui::waitFor([open] { return open->isEnabled(); })) {
    return ::testing::AssertionFailure()
           << "Open stayed disabled with " << name->text().toStdString();
  }
  ui::click(open);
  const QPointer<QFileDialog> shown(dialog);
  if (!ui::waitFor([shown] { return !shown || !shown->isVisible(); })) {
    return ::testing::AssertionFailure() << "the dialog stayed with " << name->text().toStdString();
  }
  return ::testing::AssertionSuccess();
}

// The objects of the bucket by key.
std::map<std::string, std::string> bucketObjects(std::uint16_t port) {
  std::map<std::string, std::string> objects;
  httplib::Client s3("127.0.0.1", port);
  const auto listing = s3.Get(std::string("/") + World::kBucket + "?list-type=2");
  if (!listing || listing->status != 200) return objects;
  static const QRegularExpression key("<Key>([^<]+)</Key>");
  auto keys = key.globalMatch(QString::fromStdString(listing->body));
  while (keys.hasNext()) {
    const std::string name = keys.next().captured(1).toStdString();
    const auto object = s3.Get(std::string("/") + World::kBucket + "/" + name);
    if (object && object->status == 200) objects[name] = object->body;
  }
  return objects;
}

QStringList cardNames() {
  QStringList names;
  for (QWidget* card : ui::shown("CloudFileItem")) names << card->accessibleName();
  return names;
}

class CloudUploadPushRoad : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { World::stop(); }
};

TEST_F(CloudUploadPushRoad, AFileAndAnApkReachTheBucketAreListedAndTheApkIsPushedToTwoPhones) {
  World& world = World::get();
  ASSERT_TRUE(ui::waitFor([&] { return world.frame()->isVisible(); }));
  installApkTool(world.appFolder());
  QTemporaryDir picked;
  const QByteArray note = "notes for the cloud disk\n" + QByteArray(70000, 'n');
  QByteArray apk("PK\x03\x04", 4);
  for (int i = 0; i < 50000; ++i) apk.append(char(i * 31 % 251));
  writeFile(picked.filePath("notes.txt"), note);
  writeFile(picked.filePath("game.apk"), apk);

  ASSERT_TRUE(ui::logInWithPassword(kDemoAccount));
  ASSERT_TRUE(road_steps::showHomePage(2));
  QWidget* page = ui::waitForShown("QWidget", "CloudScreen");
  ASSERT_NE(page, nullptr);

  for (const QString& name : {QString("notes.txt"), QString("game.apk")}) {
    QWidget* add = road_steps::waitForAccessible("CloudIconButton", "添加文件", page);
    ASSERT_NE(add, nullptr);
    ui::click(add);
    ASSERT_TRUE(pickInFileDialog(picked.filePath(name))) << name.toStdString();
    ASSERT_TRUE(ui::waitFor([&] { return cardNames().contains(name); }))
        << name.toStdString() << " never listed; listed: " << cardNames().join(',').toStdString();
  }
  // The APK is listed as an app with the package the tool read.
  QWidget* apkCard = road_steps::waitForAccessible("CloudFileItem", "game.apk", page);
  ASSERT_NE(apkCard, nullptr);
  EXPECT_TRUE(apkCard->accessibleDescription().contains("com.veyra.e2e"))
      << apkCard->accessibleDescription().toStdString();

  // Both files are in the bucket byte for byte, named by their content's MD5; the plain file
  // also as the tar the phones unpack.
  const auto objects = bucketObjects(world.s3Port());
  const auto objectNamed = [&objects](const std::string& suffix) {
    return std::find_if(objects.begin(), objects.end(), [&](const auto& object) {
      return object.first.size() >= suffix.size() &&
             object.first.compare(object.first.size() - suffix.size(), suffix.size(), suffix) == 0;
    });
  };
  const auto md5Of = [](const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
  };
  const auto noteObject = objectNamed("/" + md5Of(note) + ".txt");
  ASSERT_NE(noteObject, objects.end()) << "no object of notes.txt";
  EXPECT_TRUE(noteObject->second == note.toStdString()) << noteObject->first << " differs";
  const auto apkObject = objectNamed("/" + md5Of(apk) + ".apk");
  ASSERT_NE(apkObject, objects.end()) << "no object of game.apk";
  EXPECT_TRUE(apkObject->second == apk.toStdString()) << apkObject->first << " differs";
  const auto tar = objectNamed("files/" + md5Of(note) + ".tar");
  ASSERT_NE(tar, objects.end()) << "no tar of notes.txt";
  EXPECT_NE(tar->second.find(note.toStdString()), std::string::npos);

  // Push the APK: tick its card, "上传至云机", tick two phones in the tree, "上传".
  QWidget* box = ui::shown("CloudCheckBox", apkCard).value(0);
  ASSERT_NE(box, nullptr);
  ui::click(box);
  QWidget* push = road_steps::waitForAccessible("CloudIconButton", "上传至云机", page);
  ASSERT_NE(push, nullptr);
  ui::click(push);
  QWidget* dialog = ui::waitForShown("QWidget", "CloudSelectDialog");
  ASSERT_NE(dialog, nullptr);
  for (const QString& phone : kPhones) {
    ASSERT_TRUE(road_steps::tickInTree("CloudSelectDialog", phone)) << phone.toStdString();
  }
  QWidget* send = nullptr;
  for (QWidget* button : ui::shown("QAbstractButton", dialog)) {
    if (button->property("text").toString() == "上传") send = button;
  }
  ASSERT_NE(send, nullptr);
  ui::click(send);

  std::set<std::string> expected;
  for (const QString& phone : kPhones) expected.insert(world.podOf(phone).value_or("?"));
  ASSERT_TRUE(ui::waitFor([&] {
    for (const Json& record : road_steps::recordedByService(world.serviceOutput())) {
      if (!record.contains("push")) continue;
      std::set<std::string> pods;
      for (const Json& pod : record["pods"]) pods.insert(pod.get<std::string>());
      if (pods == expected) return true;
    }
    return false;
  })) << "the demo service recorded no push to both phones";
}

}  // namespace
}  // namespace e2e
