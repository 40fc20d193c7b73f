#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>
#include <array>
#include <memory>

// One skin picture of an image button, loaded from a file.
class CImageButtonResource {
 public:
  // Replaces the picture by the file's; on failure none is left and the result is false.
  bool Load(const QString& path);
  bool loaded() const { return !_picture.isNull(); }
  const QImage& picture() const { return _picture; }

 private:
  QImage _picture;
};

// A button that shows PNG skins over its parent's background: a lighter picture while the
// pointer hovers, a slightly smaller one while pressed, a grey one when disabled, and an
// optional alternate picture with the same three states. The state pictures are rendered once
// for the button's size; each paint draws one of them.
class CImageButton : public QAbstractButton {
 public:
  // Which picture a paint draws.
  enum class State {
    kNormal,
    kNormalPressed,
    kNormalHover,
    kAlternate,
    kAlternatePressed,
    kAlternateHover,
    kGrey,
  };

  explicit CImageButton(QWidget* parent = nullptr);
  ~CImageButton() override;

  bool LoadStdImage(const QString& path);
  bool LoadAltImage(const QString& path);
  // 0 normal, 1 alternate, 2 disabled (grey).
  void SetImage(int type);
  // An empty text does nothing.
  void SetToolTipText(const QString& text, bool activate = true);

  // The picture the next paint draws.
  State CurrentState() const;
  bool hovering() const { return _hovering; }
  // Whether a normal (and an alternate) picture was loaded: without one the button is blank.
  bool has_picture() const { return _normal && _normal->loaded(); }
  bool has_alternate_picture() const { return _alternate && _alternate->loaded(); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Prepare();

  std::unique_ptr<CImageButtonResource> _normal;
  std::unique_ptr<CImageButtonResource> _alternate;
  int _type = 0;
  bool _disabled = false;
  bool _hovering = false;
  QSize _preparedSize;
  std::array<QPixmap, 7> _states;
  QString _toolTip;
};

// The colour matrices of the state pictures, applied to every pixel of a picture (alpha kept):
// hover multiplies red, green and blue by 1.05 and adds 0.05; grey gives every colour
// 0.3 red + 0.59 green + 0.11 blue.
QImage HoverPicture(const QImage& picture);
QImage GreyPicture(const QImage& picture);
