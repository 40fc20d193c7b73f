#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <chrono>
#include <functional>

#include "commons/utils/clock_timer.h"
#include "commons/widgets/tappable_widget.h"
#include "commons/widgets/varno_text_field/varno_text_field.h"

class CodeRequestControl;

// A field for a six-digit verification code with the request link at its end: pressing the link
// awaits `onGetCode`; false returns to the link at once, anything else starts the countdown
// ("60s重新获取" down to "0s重新获取"), after which the link returns.
class CodeVarnoTextField : public VarnoTextField {
  Q_OBJECT

 public:
  enum class Phase { idle, requesting, counting };

  CodeVarnoTextField(VarnoTextFieldOptions options, const QString& buttonText,
                     std::chrono::seconds countdown, std::function<QCoro::Task<bool>()> onGetCode,
                     QWidget* parent = nullptr);

  QList<ValidationRule> validationRules() const override;
  TextInputFormatters inputFormatters() const override;

  Phase phase() const { return _phase; }
  int remainingSeconds() const { return _remaining; }
  // What the control at the end reads: the link text, nothing while requesting, or the
  // countdown text.
  QString suffixText() const;
  CodeRequestControl* requestControl() const { return _control; }

 private:
  friend class CodeRequestControl;

  // The divider and the control of the phases at the field's end.
  void _buildSuffixWidget();
  void _startCountdown();
  QCoro::Task<> requestCode();
  void setPhase(Phase phase);

  QString _buttonText;
  std::chrono::seconds _countdown;
  std::function<QCoro::Task<bool>()> _onGetCode;
  Phase _phase = Phase::idle;
  int _remaining = 0;
  ClockTimer _timer;
  CodeRequestControl* _control = nullptr;
  TextInputFormatters _own;
};

// The control at the code field's end: the link, the spinning ring or the countdown.
class CodeRequestControl : public TappableWidget {
  Q_OBJECT

 public:
  explicit CodeRequestControl(CodeVarnoTextField* field);

  QSize sizeHint() const override;

  static constexpr int maxLinkWidth = 120;
  static constexpr int ringSize = 16;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void onTap() override;

 private:
  friend class CodeVarnoTextField;
  void phaseChanged();

  CodeVarnoTextField* _field;
  std::chrono::milliseconds _spinStart{0};
  ClockTimer _frames;  // turns the ring while requesting
};
