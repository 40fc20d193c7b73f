// Road: on the cloud-disk page a user adds a file and an APK through the file dialog (in Chinese,
// as the program speaks); the runner uploads both to s3rver's bucket (the same bytes), the page
// lists them, and the APK, ticked and sent "上传至云机" to two phones picked in the selection
// tree, is recorded by the demo service as pushed to both.
//
// The APK is a real one, linked at the start of the road by Debian's aapt tools (installed by
// scripts/setup) against a small framework package that defines the three manifest attributes
// it uses; the client reads its facts with the real aapt2.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <optional>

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

// Runs a tool to its end; its output when it failed.
std::optional<QString> runTool(const QString& program, const QStringList& arguments) {
  QProcess tool;
  tool.setProcessChannelMode(QProcess::MergedChannels);
  tool.start(program, arguments);
  if (!tool.waitForFinished(60000)) return program + " did not finish";
  if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
    return program + ": " + QString::fromUtf8(tool.readAll());
  }
  return std::nullopt;
}

// A real APK (package com.veyra.e2e, version 7 "1.7"), linked in `folder`.
QByteArray buildApk(const QString& folder) {
  QDir(folder).mkpath("framework/res/values");
  writeFile(folder + "/framework/AndroidManifest.xml", "<manifest package=\"android\"/>\n");
  // The manifest attributes at the identifiers the platform gives them.
  writeFile(folder + "/framework/res/values/attrs.xml",
            "<resources>\n"
            "  <attr name=\"label\" format=\"string|reference\"/>\n"
            "  <attr name=\"versionCode\" format=\"integer\"/>\n"
            "  <attr name=\"versionName\" format=\"string\"/>\n"
            "  <public type=\"attr\" name=\"label\" id=\"0x01010001\"/>\n"
            "  <public type=\"attr\" name=\"versionCode\" id=\"0x0101021b\"/>\n"
            "  <public type=\"attr\" name=\"versionName\" id=\"0x0101021c\"/>\n"
            "</resources>\n");
  writeFile(folder + "/AndroidManifest.xml",
            "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\"\n"
            "    package=\"com.veyra.e2e\" android:versionCode=\"7\" android:versionName=\"1.7\">\n"
            "  <application android:label=\"E2E Game\"/>\n"
            "</manifest>\n");
  // aapt 1 builds a package with the framework's identifiers (-x); aapt2 links the app to it.
  if (auto failed =
          runTool("aapt", {"package", "-f", "-x", "-M", folder + "/framework/AndroidManifest.xml",
                           "-S", folder + "/framework/res", "-F", folder + "/framework.apk"})) {
    ADD_FAILURE() << failed->toStdString();
    return {};
  }
  if (auto failed = runTool("aapt2", {"link", "--manifest", folder + "/AndroidManifest.xml", "-I",
                                      folder + "/framework.apk", "-o", folder + "/game.apk"})) {
    ADD_FAILURE() << failed->toStdString();
    return {};
  }
  QFile apk(folder + "/game.apk");
  return apk.open(QIODevice::ReadOnly) ? apk.readAll() : QByteArray();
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
  // Qt's own dialog speaks the program's language.
  const QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
  if (cancel == nullptr || cancel->text() != QStringLiteral("取消")) {
    return ::testing::AssertionFailure()
           << "the file dialog is not in Chinese: "
           << (cancel ? cancel->text().toStdString() : std::string("no cancel button"));
  }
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
  QTemporaryDir picked;
  const QByteArray note = "notes for the cloud disk\n" + QByteArray(70000, 'n');
  const QByteArray apk = buildApk(picked.path() + "/build");
  ASSERT_FALSE(apk.isEmpty());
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
