#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <chrono>

#include "commons/widgets/tappable_widget.h"

class VarnoLocalCaptcha;

// The outcome of checking a typed code.
enum class CaptchaCheck { valid, wrongCode, expired };

struct VarnoLocalCaptchaOptions {
  // No I, L, O, Q, 0 or 1: nothing that reads as another character.
  QString characters = QStringLiteral("ABCDEFGHJKMNPRSTUVWXYZ23456789");
  int length = 4;
  int width = 130;
  int height = 46;
  QColor background = QColor::fromRgba(0xFFD8D8D8);
  QList<QColor> textColors = defaultTextColors();
  bool caseSensitive = false;
  std::chrono::seconds expiry{600};

  // Black, green, blue, red accent, teal, amber, deep-purple accent, black at 54 %, blue grey,
  // brown.
  static QList<QColor> defaultTextColors();
};

// The screen's handle on its captcha: refreshes the code and checks a typed one. It works on
// the view attached to it; without one every check is a wrong code.
class VarnoLocalCaptchaController : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~VarnoLocalCaptchaController() override;

  void refresh();
  CaptchaCheck check(const QString& typed) const;
  bool isAttached() const { return _view != nullptr; }

 private:
  friend class VarnoLocalCaptcha;
  QPointer<VarnoLocalCaptcha> _view;
};

// A picture code that the client alone makes and tests: a code of random characters drawn in
// random colours, turned a little, over a plain background with some noise. A new code is drawn
// when the view first appears and at each refresh; each code lives for `expiry`. A tap emits
// tapped (the screens refresh then).
class VarnoLocalCaptcha : public TappableWidget {
  Q_OBJECT
  // Readable through the meta-object system for automated runs of the whole application, which
  // cannot read the drawn picture; never shown as text.
  Q_PROPERTY(QString code READ code)

 public:
  VarnoLocalCaptcha(VarnoLocalCaptchaController* controller, VarnoLocalCaptchaOptions options = {},
                    QWidget* parent = nullptr);
  ~VarnoLocalCaptcha() override;

  // Draws a new code and restarts its lifetime.
  void refresh();
  // Expired once more than `expiry` has passed since the last refresh, else valid when the
  // typed text is the code (ignoring letter case unless caseSensitive), else a wrong code.
  CaptchaCheck check(const QString& typed) const;

  QString code() const { return _code; }
  const VarnoLocalCaptchaOptions& options() const { return _options; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class VarnoLocalCaptchaController;

  // How one character is drawn; fixed for the life of a code so the picture does not change.
  struct Glyph {
    QChar character;
    QColor color;
    qreal angle = 0;
    QPointF centre;
  };
  struct NoiseLine {
    QPointF from;
    QPointF to;
    QColor color;
  };

  QPointer<VarnoLocalCaptchaController> _controller;
  VarnoLocalCaptchaOptions _options;
  QString _code;
  std::chrono::milliseconds _refreshedAt{0};
  QList<Glyph> _glyphs;
  QList<NoiseLine> _noise;
};
