#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

#include "commons/widgets/fitted_text.h"

class VarnoRotatingSvg;

// The kind of a notice; it chooses the notice's icon and the colour of its glow.
enum class NotifyKind { success, failure, error, warning, alert };

// The icon asset of a kind, none for alert.
std::optional<QString> notifyIcon(NotifyKind kind);
// The glow colour of a kind (alert glows in the notice's own background colour).
QColor notifyGlowColor(NotifyKind kind);

// A toast: an optional icon (tinted white) over the message, on a dark rounded box 200 to 360
// wide.
class VarnoToastWidget : public QWidget {
  Q_OBJECT

 public:
  VarnoToastWidget(const QString& message, std::optional<QString> iconAsset,
                   QWidget* parent = nullptr);

  // The icon for a caller's success flag: success or failure icon, none without a flag.
  static std::optional<QString> iconFor(std::optional<bool> success);

  QString message() const { return _message; }
  std::optional<QString> iconAsset() const { return _iconAsset; }
  bool showsMessage() const;
  const FittedText& text() const { return _text; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _message;
  std::optional<QString> _iconAsset;
  FittedText _text;
};

// A notice: the kind's icon and the message in one row, on a dark box with a glow of the
// kind's colour. The widget's bounds include the glow.
class VarnoNotifyWidget : public QWidget {
  Q_OBJECT

 public:
  VarnoNotifyWidget(const QString& message, NotifyKind kind, QWidget* parent = nullptr);

  QString message() const { return _message; }
  NotifyKind kind() const { return _kind; }
  const FittedText& text() const { return _text; }
  // The box without its glow, in widget coordinates.
  QRect boxRect() const;

  QSize sizeHint() const override;

  static constexpr int glowExtent = 8;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _message;
  NotifyKind _kind;
  FittedText _text;
};

// The loading overlay's box: the spinner and, when given, the text under it.
class VarnoLoadingWidget : public QWidget {
  Q_OBJECT

 public:
  explicit VarnoLoadingWidget(const QString& text, QWidget* parent = nullptr);

  QString text() const { return _textValue; }
  VarnoRotatingSvg* spinner() const { return _spinner; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool showsText() const;

  QString _textValue;
  FittedText _text;
  VarnoRotatingSvg* _spinner;
};
