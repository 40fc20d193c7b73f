#pragma once

#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "control/control_window_input.h"
#include "control/frame_store.h"
#include "sessions/session_window.h"

class CImageButton;
class PictureArea;
class PodRegistry;
class QComboBox;
class SessionHost;
class brix_item;
struct WindowMessage;

// The window in which the user controls one cloud phone: the phone's screen fills the picture
// area, a column of skinned buttons on the right and a row at the bottom press the phone's side
// keys, turn the view and take a screenshot, and a box picks the stream quality. The pod
// registry creates one per controlled phone, binds it to the phone's session and destroys it
// when it closes. Main thread, except where an operation says otherwise.
class CDialogLumoForm : public SessionWindow {
 public:
  // Control ids of the window's controls.
  enum ControlId {
    kPictureArea = 1017,
    kVolumeUpButton = 1018,
    kVolumeDownButton = 1019,
    kRotateButton = 1020,
    kKeyboardButton = 1021,
    kScreenshotButton = 1022,
    kBackButton = 1024,
    kHomeButton = 1025,
    kAppSwitchButton = 1026,
    kQualityBox = 1028,
  };
  static constexpr int kDefaultWidth = 490;
  static constexpr int kDefaultHeight = 839;

  CDialogLumoForm(PodRegistry* registry, SessionHost& host);
  ~CDialogLumoForm() override;

  // The size the window takes when it is created, frame included.
  void SetInitialSize(int width, int height) override;
  // Gives the window this outer size, frame included. The frame is known only once the window
  // system has framed the window, so the size is applied again as soon as it is.
  void ResizeOuter(QSize outer) override;
  // Builds the controls, loads the button skins, places the window at the screen's top-left
  // corner with its initial size and lays the controls out.
  void Create() override;
  // Unbinds the window and hides it for good; the registry lets it go afterwards. No close
  // steps, no events.
  void Destroy() override;

  void SetDeviceInfo(const std::string& id, const std::string& name,
                     const std::string& code) override;
  const std::string& device_id() const { return _deviceId; }
  void SetTitleText(const std::string& text) override;

  // The window's session; none while unbound.
  void BindSession(brix_item* session) override { _session = session; }
  brix_item* session() const override { return _session; }
  PodRegistry* registry() const { return _registry; }
  SessionHost& host() const { return _host; }

  // Holds the window's show until the first frame is stored (or kFirstFrameWait has passed).
  void ShowWithFirstFrame() override;
  // Shows the window unless its show is held for the first frame.
  void setVisible(bool visible) override;
  // The session's frames go to this window from now on: the session's preview frame, when it is
  // the phone's current picture, is shown at once, and the client streams at the window's
  // quality.
  void TakeOverFrames() override;
  // Waits (100 ms ticks) for the session's first preview frame, then takes over.
  void StartTakeoverTimer() override;
  // The client streams at the quality of the quality box.
  void ApplyQuality() override;
  void ShowLandscape() override;
  void ShowPortrait() override;
  // The phone reported a rotation (display modes 1 and 2).
  void OnRemoteRotation(std::int32_t rotation);
  // A frame of the other orientation began to arrive.
  void OnFrameOrientation(int width, int height);
  void FocusCanvas() override;
  void BringForward() override;
  // Presses that come now are the rest of a click that began before the window appeared or
  // came forward: they are not taken as input to the phone.
  bool holds_clicks() const { return _input.holds_clicks(); }
  // Whether a press with that time stamp (on the clock of the platform's input events) is the
  // rest of such a click.
  bool holds_press_at(std::uint64_t timestamp) const { return _input.holds_press_at(timestamp); }

  // From the session's frame thread: queued to this window.
  void PostRemoteRotation(std::int32_t rotation) override;
  void PostFrameOrientation(int width, int height) override;
  // From the session's frame thread: keeps the frame for the picture area and repaints it.
  void StoreFrame(int width, int height, const std::uint8_t* pixels) override;

  bool IsActive() const override;
  // Keys and characters that the main thread's message hook offers; always reported handled,
  // and the message goes on to its target as usual.
  bool PreTranslateMessage(const WindowMessage& message) override;

  // Read and cleared by the session's frame thread.
  bool screenshot_pending() const override { return _screenshotPending.load(); }
  void RequestScreenshot() override { _screenshotPending = true; }
  void ClearScreenshotPending() override { _screenshotPending = false; }
  std::int32_t quality_index() const override { return _qualityIndex.load(); }

  bool rotated() const { return _rotated; }
  bool landscape_frame() const { return _landscapeFrame; }
  bool was_maximized() const { return _wasMaximized; }
  QSize initial_size() const { return _initialSize; }
  // The picture area's size: the touch canvas.
  QSize picture_size() const;
  PictureArea* picture_area() const { return _picture; }
  CImageButton* button(ControlId id) const;
  QComboBox* quality_box() const { return _qualityBox; }
  const FrameStore& stored_frame() const { return _frame; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateButtons();
  void CreateQualityBox();
  void LayOut();
  void OnQualityChanged(int index);
  void OnScreenshot();
  void OnTakeoverTick();
  void RotateView();
  // Gives the window the proportions of the other orientation, keeping its centre (or
  // centring it on the screen), or maximizes it when that would not fit. A window still where
  // the last turn put it turns back to where it was before that turn.
  void SwapProportions(bool centre_on_screen);
  void FitRotatedWindow();
  void SetRotated(bool rotated);
  void RepaintCanvas();
  // Ends the hold on the window's show, showing it when a show was asked for.
  void ReleaseShow();
  // Applies the pending outer size with the frame as now known.
  void ApplyOuterSize();

  PodRegistry* _registry;
  SessionHost& _host;
  brix_item* _session = nullptr;
  std::string _deviceId;
  std::string _name;
  std::string _code;
  QSize _initialSize{kDefaultWidth, kDefaultHeight};
  // The outer size still to be applied once the frame is known; empty when none.
  QSize _pendingOuterSize;
  // Where the last turn put the window, and where it would have put it without the shift that
  // kept the window on the screen; empty before the first turn.
  QRect _turnPlaced;
  QRect _turnAimed;

  std::atomic<std::int32_t> _qualityIndex;
  std::atomic<bool> _screenshotPending{false};
  std::atomic<bool> _repaintQueued{false};
  bool _rotated = false;
  bool _landscapeFrame = false;
  bool _initialized = false;
  bool _wasMaximized = false;
  bool _destroyed = false;
  bool _showHeld = false;   // the window appears with its first frame
  bool _showAsked = false;  // a show waits for the first frame

  FrameStore _frame;
  PictureArea* _picture = nullptr;
  std::array<CImageButton*, 8> _buttons{};
  QComboBox* _qualityBox = nullptr;
  QTimer _takeoverTimer;
  ControlWindowInput _input;
};
