#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// The application's images, compiled into it as Qt resources under the names the screens use
// ("assets/svg/loading.svg" is the resource ":/assets/svg/loading.svg").
namespace assets {

// The resource path of an asset name.
QString resourcePath(const QString& assetName);

// The asset drawn at `logicalSize` (times `devicePixelRatio` in pixels), optionally tinted:
// every pixel takes `tint`'s colour and keeps its own opacity. A missing asset draws nothing
// (a transparent image).
QImage render(const QString& assetName, QSize logicalSize, qreal devicePixelRatio = 1.0,
              std::optional<QColor> tint = std::nullopt);

}  // namespace assets
