#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

class PodRegistry;
class SessionHost;
class brix_item;
struct WindowMessage;

// The window that shows a controlled phone's session, as the session and the pod registry drive
// it (the control window, CDialogLumoForm, is the one implementation). The registry creates one
// per controlled phone through its window maker, binds it to the phone's session and destroys
// it when it closes. Main thread, except where an operation says otherwise.
class SessionWindow : public QWidget {
 public:
  explicit SessionWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {})
      : QWidget(parent, flags) {}

  // The size the window takes when it is created, frame included.
  virtual void SetInitialSize(int width, int height) = 0;
  // Gives the window this outer size, frame included.
  virtual void ResizeOuter(QSize outer) = 0;
  // Builds the window's controls, places it and lays them out.
  virtual void Create() = 0;
  // Unbinds the window and hides it for good; the registry lets it go afterwards.
  virtual void Destroy() = 0;

  virtual void SetDeviceInfo(const std::string& id, const std::string& name,
                             const std::string& code) = 0;
  virtual void SetTitleText(const std::string& text) = 0;

  // The window's session; none while unbound.
  virtual void BindSession(brix_item* session) = 0;
  virtual brix_item* session() const = 0;

  // The window appears with the first frame it is handed (or after a short while when none
  // comes): a show asked for until then waits for it.
  virtual void ShowWithFirstFrame() = 0;
  // The session's frames go to this window from now on.
  virtual void TakeOverFrames() = 0;
  // Waits for the session's first preview frame, then takes over.
  virtual void StartTakeoverTimer() = 0;
  // The client streams at the window's quality.
  virtual void ApplyQuality() = 0;
  virtual void ShowLandscape() = 0;
  virtual void ShowPortrait() = 0;
  virtual void FocusCanvas() = 0;
  // Restores the window when minimized, else shows it over the others and activates it. A click
  // under way as it comes forward is not taken as input to the phone.
  virtual void BringForward() = 0;

  // From the session's frame thread: queued to the window.
  virtual void PostRemoteRotation(std::int32_t rotation) = 0;
  virtual void PostFrameOrientation(int width, int height) = 0;
  // From the session's frame thread: keeps the frame for the window and repaints it.
  virtual void StoreFrame(int width, int height, const std::uint8_t* pixels) = 0;

  virtual bool IsActive() const = 0;
  // Keys and characters that the main thread's message hook offers.
  virtual bool PreTranslateMessage(const WindowMessage& message) = 0;

  // Read and cleared by the session's frame thread.
  virtual bool screenshot_pending() const = 0;
  virtual void RequestScreenshot() = 0;
  virtual void ClearScreenshotPending() = 0;
  virtual std::int32_t quality_index() const = 0;
};

// Makes the window of a newly controlled phone for the registry (not yet created or shown).
using SessionWindowMaker = std::function<SessionWindow*(PodRegistry* registry, SessionHost& host)>;
