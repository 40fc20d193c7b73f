/*
 * Binds a widget to one texture id. The registrar's frame callback only schedules a repaint, and
 * the paint then fetches the newest image, so frames that arrive before a paint share it.
 * Listening follows visibility: showing starts it, hiding or destruction ends it, and a new id
 * restarts it.
 */
#include "engine/textures/texture_view.h"

#include <QPainter>
#include <QPointer>
#include <cmath>

#include "engine/textures/texture_registrar.h"

namespace engine {

TextureView::TextureView(TextureRegistrar* registrar, std::int64_t textureId, QWidget* parent)
    : QWidget(parent), _registrar(registrar), _textureId(textureId) {}

TextureView::~TextureView() { stopListening(); }

void TextureView::setTextureId(std::int64_t textureId) {
  if (textureId == _textureId) return;
  _textureId = textureId;
  listen();
  reportSize();
  update();
}

void TextureView::stopListening() {
  if (_listener != 0) _registrar->RemoveFrameListener(_listener);
  _listener = 0;
}

void TextureView::listen() {
  // Without this, the earlier registration would stay behind with its token overwritten and no way
  // to remove it.
  stopListening();
  if (_textureId < 0 || !isVisible()) return;
  // QPointer turns null when the widget is destroyed, so a late callback does nothing.
  QPointer<TextureView> self(this);
  _listener = _registrar->AddFrameListener(_textureId, [self] {
    if (self) self->update();
  });
}

void TextureView::reportSize() {
  if (_textureId < 0) return;
  // Converts logical to device pixels: a width of 200 at ratio 1.5 asks for 300.
  const qreal ratio = devicePixelRatioF();
  _registrar->SetRequestedSize(_textureId, static_cast<std::size_t>(std::lround(width() * ratio)),
                               static_cast<std::size_t>(std::lround(height() * ratio)));
}

void TextureView::paintEvent(QPaintEvent*) {
  if (_textureId < 0) return;
  const QImage frame = _registrar->LatestFrame(_textureId);
  if (frame.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), frame);
}

void TextureView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  listen();
}

void TextureView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  stopListening();
}

void TextureView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  reportSize();
}

}  // namespace engine
