#pragma once

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <functional>

#include "commons/utils/clock_timer.h"
#include "commons/widgets/varno_style.h"

class QAction;

enum class Brightness { light, dark };

// The state of one context-menu entry as the theme sees it.
struct MenuItemState {
  bool disabled = false;
  bool destructive = false;
  bool selected = false;
  bool menuFocused = false;
};

// The look of the right-click menus: the frame, the body, the separators and, by state, the
// entries' text and background. One light theme whatever the brightness.
struct VarnoDesktopMenuTheme {
  // The frame: a one-pixel outline in black at 20 % and a shadow in black at 25 %, blur 12.
  QColor outlineColor = QColor(0, 0, 0, 51);
  QColor shadowColor = QColor(0, 0, 0, 64);
  int shadowBlur = 12;
  // The body: white with corner radius 6, padded 6 at top and bottom.
  QColor bodyColor = Qt::white;
  qreal bodyRadius = 6;
  int bodyPadding = 6;
  QColor separatorColor = QColor::fromRgba(0xFFE0E0E0);

  static VarnoDesktopMenuTheme themeForBrightness(Brightness brightness);

  // Size 14, "NotoSansSC"; black when selected in the focused menu, else grey when disabled,
  // else 0xFF333333.
  VarnoTextStyle textStyle(const MenuItemState& state) const;
  // Radius 4: 0xFFF4F3F8 when selected in the focused menu, the standard blue at 30 % when
  // selected in another menu, else transparent.
  QColor itemBackground(const MenuItemState& state) const;

  static constexpr qreal itemRadius = 4;
  static constexpr QRgb disabledText = 0xFF9E9E9E;
  static constexpr QRgb unfocusedBlue = 0xFF2196F3;
};

// Builds the context menus with the theme, at most `maxWidth` wide.
struct VarnoDesktopMenuWidgetBuilder {
  qreal maxWidth = 450;
  Brightness brightness = Brightness::light;
};

// Draws QMenu with the theme: the framed rounded body, the entries (text on one line, cut with
// an ellipsis; a spinner for entries still loading; a chevron for submenus) and separators 1
// high with margins 10, 5, 10, 6.
class VarnoMenuStyle : public QProxyStyle {
  Q_OBJECT

 public:
  explicit VarnoMenuStyle(VarnoDesktopMenuWidgetBuilder builder);

  const VarnoDesktopMenuTheme& theme() const { return _theme; }
  // The frame around the body: the shadow's room and the one-pixel outline.
  int frameWidth() const { return _theme.shadowBlur + 1; }

  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;

  static constexpr int itemOuterPadding = 4;  // left and right
  static constexpr int itemPadding = 5;
  static constexpr int labelPadding = 2;  // left and right
  static constexpr int chevronGap = 6;
  static constexpr int chevronSize = 18;
  static constexpr int spinnerSize = 16;
  static constexpr int fontSize = 14;

 private:
  VarnoDesktopMenuWidgetBuilder _builder;
  VarnoDesktopMenuTheme _theme;
};

// A right-click menu with the kit's look. Entries are QActions; a deferred entry shows a loading
// spinner until its loader has given the entries that take its place.
class VarnoContextMenu : public QMenu {
  Q_OBJECT

 public:
  using Loader = std::function<QCoro::Task<QList<QAction*>>()>;

  explicit VarnoContextMenu(VarnoDesktopMenuWidgetBuilder builder = {}, QWidget* parent = nullptr);
  ~VarnoContextMenu() override;

  // A submenu with the same look.
  VarnoContextMenu* addVarnoMenu(const QString& title);
  // An entry that loads the entries taking its place when the menu first opens.
  QAction* addDeferred(Loader loader);

  // Whether `action` is a deferred entry still loading.
  static bool isLoading(const QAction* action);
  // Whether this menu has the focus: it is the popup that takes the keys and the pointer.
  bool isFocusedMenu() const;
  const VarnoDesktopMenuWidgetBuilder& builder() const { return _builder; }

 private:
  void startLoading();
  QCoro::Task<> load(QPointer<QAction> placeholder, Loader loader);

  VarnoDesktopMenuWidgetBuilder _builder;
  VarnoMenuStyle* _style;
  QList<std::pair<QPointer<QAction>, Loader>> _deferred;
  ClockTimer _spinnerFrames;  // redraws the spinners while entries load
};
