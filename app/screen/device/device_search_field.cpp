/*
 * Assembles the search field from an options struct and routes its changes through a debounce, so
 * that the filter runs once typing pauses rather than on each keystroke.
 */
#include "screen/device/device_search_field.h"

#include <QLabel>
#include <chrono>

#include "commons/utils/assets.h"
#include "commons/utils/debounce_throttle.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"

using namespace std::chrono_literals;

NormalVarnoTextField* deviceSearchField(int height, const QString& text,
                                        std::function<void(const QString&)> filter,
                                        QWidget* parent) {
  VarnoTextFieldOptions options;
  options.height = height;
  options.hint = QStringLiteral("搜索云手机名称");
  options.text = text;
  auto* icon = new QLabel();
  QPixmap pixmap =
      QPixmap::fromImage(assets::render(QStringLiteral("assets/svg/ic_search.svg"), QSize(14, 14),
                                        2.0, QColor::fromRgba(0xFF999999)));
  // Qt divides the pixel size by this ratio when drawing, so 28 pixels take up 14 and stay sharp
  // on dense screens.
  pixmap.setDevicePixelRatio(2.0);
  icon->setPixmap(pixmap);
  options.prefix = icon;
  options.clearIcon = QStringLiteral("assets/svg/kit_clear.svg");
  options.onChanged = [filter = std::move(filter)](bool, const QString& changed) {
    // The pending call owns copies of the filter and the text and needs nothing from the field.
    Debounce::debounce(QStringLiteral("filterDevices"), 500ms,
                       [filter, changed] { filter(changed); });
  };
  return new NormalVarnoTextField(std::move(options), parent);
}
