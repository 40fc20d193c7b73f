#include "control/dialog_lumo_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

#include "control/image_button.h"
#include "control/picture_area.h"
#include "i_uni_brix_client.h"
#include "sessions/brix_item.h"
#include "sessions/pod_registry.h"
#include "sessions/screenshot.h"
#include "sessions/session_host.h"
#include "sessions/stream_levels.h"
#include "thread_handoff/queued_call.h"
#include "utils/app_path.h"

namespace {

constexpr char kSkinFolder[] = "resources/themes/default/public/button/";
constexpr std::chrono::milliseconds kTakeoverPoll{100};
constexpr std::chrono::milliseconds kRestoreDelay{100};
constexpr std::chrono::milliseconds kFrameWait{1000};
// How long a window whose show waits for its first frame stays unshown when no frame comes.
constexpr std::chrono::milliseconds kFirstFrameWait{1000};

struct ButtonSpec {
  CDialogLumoForm::ControlId id;
  const char* text;
  const char* image;
  const char* alternate;  // null: none
  const char* tooltip;
};

// The eight buttons in the order of the window's button slots.
constexpr ButtonSpec kButtons[] = {
    {CDialogLumoForm::kVolumeUpButton, "音量+", "big_hovered.png", nullptr, "增大音量"},
    {CDialogLumoForm::kVolumeDownButton, "音量-", "small_hovered.png", nullptr, "减小音量"},
    {CDialogLumoForm::kRotateButton, "屏幕方向", "change_hovered.png", "change_pushed.png", "横屏"},
    {CDialogLumoForm::kKeyboardButton, "键盘输入", "ic_keyboard_hovered.png",
     "ic_keyboard_close_hovered.png", "启用PC键盘输入"},
    {CDialogLumoForm::kScreenshotButton, "屏幕截图", "ic_screen_hovered.png", nullptr, "截屏"},
    {CDialogLumoForm::kBackButton, "返回键", "btn_back_white_80x30_hovered.png", nullptr, "返回键"},
    {CDialogLumoForm::kHomeButton, "主页键", "btn_home_white_80x30_hovered.png", nullptr, "主页键"},
    {CDialogLumoForm::kAppSwitchButton, "任务键", "btn_menu_white_80x30_hovered.png", nullptr,
     "任务键"},
};

// Right column: 40 × 40 buttons at these heights, 41 pixels from the right edge.
constexpr int kColumnButtons = 5;
constexpr int kColumnTops[kColumnButtons] = {0, 50, 100, 150, 200};
// Bottom row: 80 × 30 buttons at these positions, 31 pixels from the bottom edge.
constexpr int kRowLefts[] = {0, 82, 164};
constexpr int kQualityBoxLeft = 246;
constexpr QSize kQualityBoxSize{80, 24};

// How far `outer` must move to lie inside `area` (nothing when it does); a rectangle larger
// than the area keeps its top-left corner inside it.
QPoint ShiftInside(const QRect& outer, const QRect& area) {
  const auto shift = [](int low, int high, int areaLow, int areaHigh) {
    if (high > areaHigh) return std::max(areaHigh - high, areaLow - low);
    return low < areaLow ? areaLow - low : 0;
  };
  return {shift(outer.left(), outer.right(), area.left(), area.right()),
          shift(outer.top(), outer.bottom(), area.top(), area.bottom())};
}

}  // namespace

CDialogLumoForm::CDialogLumoForm(PodRegistry* registry, SessionHost& host)
    : SessionWindow(nullptr, Qt::Window),
      _registry(registry),
      _host(host),
      _qualityIndex(kDefaultQualityLevel),
      _input(*this) {
  // A control window never ends the program, even when it is the last one shown.
  setAttribute(Qt::WA_QuitOnClose, false);
  _takeoverTimer.setInterval(kTakeoverPoll);
  connect(&_takeoverTimer, &QTimer::timeout, this, [this] { OnTakeoverTick(); });
}

CDialogLumoForm::~CDialogLumoForm() = default;

void CDialogLumoForm::SetInitialSize(int width, int height) { _initialSize = {width, height}; }

void CDialogLumoForm::ResizeOuter(QSize outer) {
  _pendingOuterSize = outer;
  ApplyOuterSize();
}

void CDialogLumoForm::ApplyOuterSize() {
  if (_pendingOuterSize.isEmpty()) return;
  const QSize frame = frameGeometry().size() - geometry().size();
  resize((_pendingOuterSize - frame).expandedTo(QSize(1, 1)));
  // Until the window is shown and framed, the frame reads as nothing: try again then.
  if (isVisible() && (frame.width() > 0 || frame.height() > 0)) _pendingOuterSize = QSize();
}

void CDialogLumoForm::Create() {
  setWindowTitle(QStringLiteral("Dialog"));
  _picture = new PictureArea(_frame, this);
  CreateButtons();
  CreateQualityBox();
  _input.AttachSideKeys();
  const QSize size =
      _initialSize.width() > 100 && _initialSize.height() > 100 ? _initialSize : this->size();
  move(0, 0);
  ResizeOuter(size);
  LayOut();
  _initialized = true;
  setAcceptDrops(true);
}

void CDialogLumoForm::CreateButtons() {
  // The skins ship with the program: beside the executable, not among the user's files.
  const std::string folder = MakeProgramPath({kSkinFolder});
  for (std::size_t slot = 0; slot < _buttons.size(); ++slot) {
    const ButtonSpec& spec = kButtons[slot];
    auto* button = new CImageButton(this);
    button->setText(QString::fromUtf8(spec.text));
    button->LoadStdImage(QString::fromStdString(folder + spec.image));
    if (spec.alternate != nullptr) {
      button->LoadAltImage(QString::fromStdString(folder + spec.alternate));
    }
    button->SetToolTipText(QString::fromUtf8(spec.tooltip));
    _buttons[slot] = button;
  }
  // The keyboard button shows its alternate picture from the start and does nothing.
  button(kKeyboardButton)->SetImage(1);

  connect(button(kRotateButton), &QAbstractButton::clicked, this, [this] { RotateView(); });
  connect(button(kScreenshotButton), &QAbstractButton::clicked, this, [this] { OnScreenshot(); });
}

void CDialogLumoForm::CreateQualityBox() {
  _qualityBox = new QComboBox(this);
  for (const char* name : kQualityNames) _qualityBox->addItem(QString::fromUtf8(name));
  _qualityBox->setMaxVisibleItems(static_cast<int>(kQualityNames.size()));
  _qualityBox->setCurrentIndex(_qualityIndex.load());
  _qualityBox->setFixedSize(kQualityBoxSize);
  connect(_qualityBox, &QComboBox::activated, this, [this](int index) { OnQualityChanged(index); });
}

CImageButton* CDialogLumoForm::button(ControlId id) const {
  for (std::size_t slot = 0; slot < _buttons.size(); ++slot) {
    if (kButtons[slot].id == id) return _buttons[slot];
  }
  return nullptr;
}

void CDialogLumoForm::LayOut() {
  const int width = this->width();
  const int height = this->height();
  _picture->setGeometry(0, 0, std::max(0, width - 42), std::max(0, height - 32));
  for (int slot = 0; slot < kColumnButtons; ++slot) {
    _buttons[slot]->setGeometry(width - 41, kColumnTops[slot], 40, 40);
  }
  for (int slot = 0; slot < 3; ++slot) {
    _buttons[kColumnButtons + slot]->setGeometry(kRowLefts[slot], height - 31, 80, 30);
  }
  _qualityBox->move(kQualityBoxLeft, height - 27);
  RepaintCanvas();
}

void CDialogLumoForm::ShowWithFirstFrame() {
  _showHeld = true;
  QTimer::singleShot(kFirstFrameWait, this, [this] { ReleaseShow(); });
}

void CDialogLumoForm::setVisible(bool visible) {
  if (visible && _showHeld) {
    _showAsked = true;
    return;
  }
  if (!visible) _showAsked = false;
  SessionWindow::setVisible(visible);
}

void CDialogLumoForm::ReleaseShow() {
  if (!_showHeld) return;
  _showHeld = false;
  if (_showAsked && !_destroyed) {
    _showAsked = false;
    SessionWindow::setVisible(true);
  }
}

void CDialogLumoForm::Destroy() {
  _destroyed = true;
  _takeoverTimer.stop();
  _input.Cancel();
  _session = nullptr;
  hide();
}

void CDialogLumoForm::SetDeviceInfo(const std::string& id, const std::string& name,
                                    const std::string& code) {
  _deviceId = id;
  _name = name;
  _code = code;
}

void CDialogLumoForm::SetTitleText(const std::string& text) {
  if (!_destroyed) setWindowTitle(QString::fromStdString(text));
}

void CDialogLumoForm::TakeOverFrames() {
  if (_session == nullptr) return;
  // The phone's current picture, when a view painted it, is shown until the window's own frames
  // arrive; an older one is never shown.
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
  if (_session->CopyLastPreviewFrame(pixels, width, height)) {
    _frame.Store(width, height, pixels.data());
  }
  ApplyQuality();
  _session->SetPreviewMode(false);
  RepaintCanvas();
}

void CDialogLumoForm::StartTakeoverTimer() { _takeoverTimer.start(); }

void CDialogLumoForm::OnTakeoverTick() {
  if (_session == nullptr || !_session->HasPreviewFrame()) return;
  _takeoverTimer.stop();
  TakeOverFrames();
}

void CDialogLumoForm::ApplyQuality() {
  if (_session == nullptr) return;
  if (IUniBrixClient* client = _session->client()) client->setQuality(_qualityIndex.load());
}

void CDialogLumoForm::OnQualityChanged(int index) {
  if (!IsQualityLevel(index)) return;
  _qualityIndex = index;
  ApplyQuality();
  FocusCanvas();
}

void CDialogLumoForm::OnScreenshot() {
  if (_session == nullptr || _session->client() == nullptr) return;
  _session->client()->setQuality(kScreenshotQualityLevel);
  // The stream gets time to switch to full size before the next frame is marked.
  QTimer::singleShot(kScreenshotSwitchDelay, this, [this] {
    if (_destroyed) return;
    _screenshotPending = true;
    ShowScreenshotFolder();
  });
}

void CDialogLumoForm::ShowLandscape() {
  if (!_rotated) RotateView();
}

void CDialogLumoForm::ShowPortrait() {
  if (_rotated) RotateView();
}

void CDialogLumoForm::RotateView() {
  if (isMaximized()) return;
  SetRotated(!_rotated);
  SwapProportions(false);
  FocusCanvas();
  RepaintCanvas();
}

void CDialogLumoForm::SetRotated(bool rotated) {
  _rotated = rotated;
  if (_picture != nullptr) _picture->SetRotated(rotated);
}

void CDialogLumoForm::SwapProportions(bool centre_on_screen) {
  // The picture area keeps its size with width and height exchanged.
  const QRect current = geometry();
  // Kept about its centre, a window still where the last turn put it turns about the centre
  // that turn aimed at before shifting the window onto the screen: turning back then undoes
  // the shift as well, and two turns bring the window back to where it was.
  const QRect base = !_turnPlaced.isEmpty() && current == _turnPlaced ? _turnAimed : current;
  const QSize next(current.height() + 10, current.width() - 10);
  const QSize frame = frameGeometry().size() - current.size();
  const QScreen* screen = this->screen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
  if (next.width() + frame.width() >= available.width() - 2 ||
      next.height() + frame.height() >= available.height() - 2) {
    _pendingOuterSize = QSize();
    showMaximized();
    return;
  }
  QRect target(base.x() + static_cast<int>((current.width() - next.width()) * 0.5),
               base.y() + static_cast<int>((current.height() - next.height()) * 0.5), next.width(),
               next.height());
  if (centre_on_screen) target.moveCenter(available.center());
  _turnAimed = target;
  // Kept about its centre, a window near a screen edge would reach past it: the whole window,
  // frame included, is shifted back onto the screen, no further than needed.
  const QMargins margins(
      current.left() - frameGeometry().left(), current.top() - frameGeometry().top(),
      frameGeometry().right() - current.right(), frameGeometry().bottom() - current.bottom());
  target.translate(ShiftInside(target.marginsAdded(margins), available));
  // A window not framed yet keeps the turned size for when its frame comes.
  if (!_pendingOuterSize.isEmpty()) _pendingOuterSize = next + frame;
  setGeometry(target);
  _turnPlaced = target;
  show();
}

void CDialogLumoForm::FitRotatedWindow() { SwapProportions(true); }

void CDialogLumoForm::OnRemoteRotation(std::int32_t rotation) {
  if (_destroyed) return;
  if (rotation == 1) {
    if (!_rotated) {
      // The phone's rotation and its frames come on different threads: when the landscape
      // frames were reported first, they gave the window its landscape proportions already,
      // and only the view turns.
      const bool fitted = _landscapeFrame && !isMaximized() && width() > height();
      _landscapeFrame = true;
      if (!fitted) {
        RotateView();
        return;
      }
      SetRotated(true);
      FocusCanvas();
      RepaintCanvas();
    }
    return;
  }
  // Back upright: a turned view turns back; an upright one stays as it is.
  _landscapeFrame = false;
  if (_rotated) RotateView();
}

void CDialogLumoForm::OnFrameOrientation(int width, int height) {
  if (_destroyed) return;
  if (width > height) {
    _landscapeFrame = true;
    if (_rotated) return;
  } else {
    if (!_landscapeFrame) return;
    SetRotated(false);
    _landscapeFrame = false;
  }
  if (isMaximized()) {
    RepaintCanvas();
  } else {
    FitRotatedWindow();
  }
}

void CDialogLumoForm::FocusCanvas() {
  if (_picture != nullptr) _picture->setFocus();
}

void CDialogLumoForm::BringForward() {
  if (isMinimized()) {
    showNormal();
  } else {
    show();
    raise();
    activateWindow();
  }
  _input.HoldClicks();
}

void CDialogLumoForm::PostRemoteRotation(std::int32_t rotation) {
  thread_handoff::PostQueued(this, [this, rotation] { OnRemoteRotation(rotation); });
}

void CDialogLumoForm::PostFrameOrientation(int width, int height) {
  thread_handoff::PostQueued(this, [this, width, height] { OnFrameOrientation(width, height); });
}

void CDialogLumoForm::StoreFrame(int width, int height, const std::uint8_t* pixels) {
  _frame.Store(width, height, pixels);
  // One repaint waits at a time; frames that arrive meanwhile are painted by it.
  if (!_repaintQueued.exchange(true)) {
    thread_handoff::PostQueued(this, [this] {
      _repaintQueued = false;
      ReleaseShow();
      RepaintCanvas();
    });
  }
}

void CDialogLumoForm::RepaintCanvas() {
  if (_picture != nullptr) _picture->update();
}

QSize CDialogLumoForm::picture_size() const {
  return _picture != nullptr ? _picture->size() : QSize();
}

bool CDialogLumoForm::IsActive() const { return !_destroyed && isActiveWindow(); }

bool CDialogLumoForm::PreTranslateMessage(const WindowMessage& message) {
  if (!_destroyed) _input.PreTranslate(message);
  return true;
}

void CDialogLumoForm::closeEvent(QCloseEvent* event) {
  event->accept();
  if (_destroyed) return;
  if (_session != nullptr) {
    if (IUniBrixClient* client = _session->client()) {
      client->sendStreamLevel(kPreviewWidth, kPreviewHeight, kPreviewBitrate, kPreviewFps);
      client->setControlMode(false);
    }
    _session->SetPreviewMode(true);
  }
  _host.NotifyControllerVisible(_deviceId, false);
  if (_registry != nullptr && _registry->FindController(_deviceId).get() == this) {
    _registry->CloseController(_deviceId);
  } else {
    Destroy();
  }
}

void CDialogLumoForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_initialized) LayOut();
}

void CDialogLumoForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || _destroyed) return;
  if (isMaximized()) {
    _wasMaximized = true;
  } else if (_wasMaximized && !isMinimized()) {
    QTimer::singleShot(kRestoreDelay, this, [this] {
      if (_destroyed) return;
      show();
      _wasMaximized = false;
      if (_landscapeFrame && width() < height()) FitRotatedWindow();
    });
  }
}

void CDialogLumoForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ApplyOuterSize();
  if (!_pendingOuterSize.isEmpty()) {
    // Some window systems frame the window a moment after it is shown (the move that follows
    // applies the size); where no frame ever comes, the size stands as it is.
    QTimer::singleShot(kFrameWait, this, [this] { _pendingOuterSize = QSize(); });
  }
}

void CDialogLumoForm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  ApplyOuterSize();
}

void CDialogLumoForm::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

void CDialogLumoForm::dropEvent(QDropEvent* event) {
  // Dropped files are taken and ignored.
  event->acceptProposedAction();
}
