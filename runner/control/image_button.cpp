/*
 * Draws a button from pictures rendered ahead of painting. Loading a skin only marks the rendered
 * set as stale; the next paint rebuilds the set for the current size, then picks one picture from
 * the type, the pressed state and the hover flag. Setters and pointer events change those inputs
 * and ask for a repaint, so the choice itself is made in one place.
 */
#include "control/image_button.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Rounds before clamping, so bright colours saturate instead of wrapping: a hovered 240 gives
// 264.75, then 265, then 255.
int Channel(double value) { return std::clamp(static_cast<int>(std::lround(value)), 0, 255); }

template <typename Transform>
QImage Recoloured(const QImage& picture, Transform transform) {
  // This format is not premultiplied, so the transform sees the true colours and can keep alpha
  // unchanged.
  QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] = transform(row[x]);
  }
  return image;
}

// The state picture: the skin stretched into `target` over a transparent button.
QPixmap Compose(const QSize& size, const QImage& picture, const QRect& target) {
  QPixmap state(size);
  state.fill(Qt::transparent);
  QPainter painter(&state);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture);
  return state;
}

}  // namespace

QImage HoverPicture(const QImage& picture) {
  return Recoloured(picture, [](QRgb pixel) {
    auto lighter = [](int channel) { return Channel(channel * 1.05 + 0.05 * 255); };
    return qRgba(lighter(qRed(pixel)), lighter(qGreen(pixel)), lighter(qBlue(pixel)),
                 qAlpha(pixel));
  });
}

QImage GreyPicture(const QImage& picture) {
  return Recoloured(picture, [](QRgb pixel) {
    const int grey = Channel(0.3 * qRed(pixel) + 0.59 * qGreen(pixel) + 0.11 * qBlue(pixel));
    return qRgba(grey, grey, grey, qAlpha(pixel));
  });
}

bool CImageButtonResource::Load(const QString& path) {
  _picture = QImage();
  QImage loaded(path);
  if (loaded.isNull()) return false;
  _picture = std::move(loaded);
  return true;
}

CImageButton::CImageButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
}

CImageButton::~CImageButton() = default;

bool CImageButton::LoadStdImage(const QString& path) {
  if (!_normal) _normal = std::make_unique<CImageButtonResource>();
  // An invalid size never equals a widget's size, which forces the next paint to render again.
  _preparedSize = QSize();
  return _normal->Load(path);
}

bool CImageButton::LoadAltImage(const QString& path) {
  if (!_alternate) _alternate = std::make_unique<CImageButtonResource>();
  _preparedSize = QSize();
  return _alternate->Load(path);
}

// Type 2 changes only the picture; Qt's own enabled state is left alone.
void CImageButton::SetImage(int type) {
  _type = type;
  _disabled = type == 2;
  update();
}

void CImageButton::SetToolTipText(const QString& text, bool activate) {
  if (text.isEmpty()) return;
  _toolTip = text;
  setToolTip(activate ? _toolTip : QString());
}

QSize CImageButton::sizeHint() const {
  if (_normal && _normal->loaded()) return _normal->picture().size();
  return {40, 40};
}

void CImageButton::Prepare() {
  _states = {};
  // Recorded even when no skin is loaded, so a blank button doesn't come back here on each paint.
  _preparedSize = size();
  if (!_normal || !_normal->loaded()) return;
  const QRect full = rect();
  // One pixel less on each side: a 40×40 button draws its pressed skin at 38×38, which looks
  // pushed in.
  const QRect inset = full.adjusted(1, 1, -1, -1);
  auto compose = [&](const CImageButtonResource& skin, State normal, State pressed, State hover) {
    const QImage& picture = skin.picture();
    _states[static_cast<int>(normal)] = Compose(size(), picture, full);
    _states[static_cast<int>(pressed)] = Compose(size(), picture, inset);
    _states[static_cast<int>(hover)] = Compose(size(), HoverPicture(picture), full);
  };
  compose(*_normal, State::kNormal, State::kNormalPressed, State::kNormalHover);
  _states[static_cast<int>(State::kGrey)] = Compose(size(), GreyPicture(_normal->picture()), full);
  if (_alternate && _alternate->loaded()) {
    compose(*_alternate, State::kAlternate, State::kAlternatePressed, State::kAlternateHover);
  }
}

// Grey wins over pressed, and pressed over hover. Type 1 doesn't fall back to the normal skin:
// without an alternate picture its state is null and nothing is drawn.
CImageButton::State CImageButton::CurrentState() const {
  if (_disabled) return State::kGrey;
  const bool alternate = _type == 1;
  if (isDown()) return alternate ? State::kAlternatePressed : State::kNormalPressed;
  if (_hovering) return alternate ? State::kAlternateHover : State::kNormalHover;
  return alternate ? State::kAlternate : State::kNormal;
}

void CImageButton::paintEvent(QPaintEvent*) {
  if (_preparedSize != size()) Prepare();
  const QPixmap& state = _states[static_cast<int>(CurrentState())];
  if (state.isNull()) return;  // no picture for this state: nothing of its own
  QPainter painter(this);
  painter.drawPixmap(0, 0, state);
}

void CImageButton::enterEvent(QEnterEvent* event) {
  _hovering = true;
  update();
  QAbstractButton::enterEvent(event);
}

void CImageButton::leaveEvent(QEvent* event) {
  _hovering = false;
  update();
  QAbstractButton::leaveEvent(event);
}
