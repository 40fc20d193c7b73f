// Image buttons: the state pictures (hover, pressed, grey, alternate) drawn over the parent,
// and a double click counted as two presses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include "control/image_button.h"

namespace {

// Checks an image button by painting it and comparing exact pixels, then by feeding it mouse
// events. The fixture puts the button on a black parent, so any pixel the button leaves undrawn
// reads as black. The first test walks one button through its states in order, each step building
// on the flags left by the one before. The last test calls the picture functions directly, without
// a widget.
constexpr QRgb kSkin = qRgb(100, 150, 200);
constexpr QRgb kAlternateSkin = qRgb(20, 200, 40);
constexpr QRgb kBackground = qRgb(0, 0, 0);

// PNG is lossless, so the colour loaded back equals the one filled in and exact comparisons hold.
QString WriteSkin(const QTemporaryDir& folder, const QString& name, QRgb colour) {
  QImage skin(40, 40, QImage::Format_ARGB32);
  skin.fill(colour);
  const QString path = folder.filePath(name);
  skin.save(path);
  return path;
}

// A button on a black parent; what the parent shows where the button is.
class ImageButtonTest : public ::testing::Test {
 protected:
  // The parent owns the button and deletes it, so the raw pointer needs no cleanup.
  ImageButtonTest() {
    parent.resize(60, 60);
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(kBackground));
    parent.setPalette(palette);
    button = new CImageButton(&parent);
    button->setGeometry(10, 10, 40, 40);
  }

  // Coordinates are the parent's: (30, 30) is the button's own (20, 20), and (10, 10) is its
  // top-left pixel.
  QRgb Centre() { return parent.grab().toImage().pixel(30, 30); }
  QRgb Corner() { return parent.grab().toImage().pixel(10, 10); }

  QTemporaryDir folder;
  QWidget parent;
  CImageButton* button;
};

TEST_F(ImageButtonTest, EachStateDrawsItsOwnPicture) {
  ASSERT_TRUE(button->LoadStdImage(WriteSkin(folder, "normal.png", kSkin)));
  EXPECT_EQ(Centre(), kSkin);
  EXPECT_EQ(Corner(), kSkin);

  // Hover: every colour × 1.05 + 0.05.
  QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
  QApplication::sendEvent(button, &enter);
  EXPECT_EQ(button->CurrentState(), CImageButton::State::kNormalHover);
  // The 0.05 is of full scale, 12.75: 100 × 1.05 + 12.75 = 117.75, rounded to 118.
  EXPECT_EQ(Centre(), qRgb(118, 170, 223));

  // Pressed: one pixel smaller on every side.
  button->setDown(true);
  EXPECT_EQ(button->CurrentState(), CImageButton::State::kNormalPressed);
  EXPECT_EQ(Centre(), kSkin);
  EXPECT_EQ(Corner(), kBackground);

  // Disabled: grey, whatever else holds.
  button->SetImage(2);
  EXPECT_EQ(button->CurrentState(), CImageButton::State::kGrey);
  // 0.3 × 100 + 0.59 × 150 + 0.11 × 200 = 140.5, rounded up to 141. The button is still down here,
  // so grey wins over pressed.
  EXPECT_EQ(Centre(), qRgb(141, 141, 141));
  button->setDown(false);

  // No alternate picture: nothing of its own.
  button->SetImage(1);
  // With the press released above and the pointer gone, the plain alternate state is left.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(button, &leave);
  EXPECT_EQ(button->CurrentState(), CImageButton::State::kAlternate);
  EXPECT_EQ(Centre(), kBackground);

  ASSERT_TRUE(button->LoadAltImage(WriteSkin(folder, "alternate.png", kAlternateSkin)));
  EXPECT_EQ(Centre(), kAlternateSkin);
}

TEST_F(ImageButtonTest, AMissingPictureLeavesTheButtonEmpty) {
  EXPECT_FALSE(button->LoadStdImage(folder.filePath("missing.png")));
  EXPECT_EQ(Centre(), kBackground);
  button->SetToolTipText(QString());
  EXPECT_TRUE(button->toolTip().isEmpty());
  button->SetToolTipText(QStringLiteral("截屏"));
  EXPECT_EQ(button->toolTip(), QStringLiteral("截屏"));
}

TEST_F(ImageButtonTest, ADoubleClickIsTwoPresses) {
  int clicks = 0;
  QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
  const QPointF at(20, 20);
  const QPointF global = button->mapToGlobal(at);
  // Qt sends a double click in place of the second press, so the sequence holds one press but two
  // releases.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    // The held buttons are those after the event, so a release reports none.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(button, &event);
  }
  EXPECT_EQ(clicks, 2);
}

TEST(StatePictures, HoverLightensAndGreyWeighsTheColoursKeepingAlpha) {
  QImage picture(1, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, qRgba(200, 10, 250, 77));
  // Blue would reach 250 × 1.05 + 12.75 = 275.25 and is capped at 255.
  EXPECT_EQ(HoverPicture(picture).pixel(0, 0), qRgba(223, 23, 255, 77));
  // 0.3 × 200 + 0.59 × 10 + 0.11 × 250 = 93.4
  EXPECT_EQ(GreyPicture(picture).pixel(0, 0), qRgba(93, 93, 93, 77));
}

}  // namespace
