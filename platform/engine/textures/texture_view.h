#pragma once

#include <QWidget>
#include <cstdint>

#include "engine/engine_export.h"

namespace engine {

class TextureRegistrar;

// Shows one engine texture in the UI application: paints the latest copy of the texture's
// frame scaled to the widget, and repaints when the engine has copied a new frame (that is,
// only after the texture's owner handed one over). Paints nothing while the texture has no
// frame. It listens for frames only while it is shown, so the engine copies no frame for a
// hidden view. The registrar must outlive the view.
class VEYRA_ENGINE_EXPORT TextureView : public QWidget {
 public:
  explicit TextureView(TextureRegistrar* registrar, std::int64_t textureId = -1,
                       QWidget* parent = nullptr);
  ~TextureView() override;

  std::int64_t textureId() const { return _textureId; }
  void setTextureId(std::int64_t textureId);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void listen();
  void stopListening();
  void reportSize();

  TextureRegistrar* _registrar;
  std::int64_t _textureId;
  std::uint64_t _listener = 0;
};

}  // namespace engine
