#pragma once

#include <QMessageBox>
#include <cstdint>
#include <string>
#include <vector>

// The notice "系统提示" that tells the user which phones' screenshots were not saved because the
// disk is full (ScreenshotFailures). Not modal: it shows while the list is not empty, takes in
// later failures while it is open, and "OK" empties the list. Main thread.
class ScreenshotNotice : public QMessageBox {
  Q_OBJECT

 public:
  explicit ScreenshotNotice(QWidget* parent = nullptr);
  ~ScreenshotNotice() override;

  // The text for the phones' names.
  static QString TextFor(const std::vector<std::string>& names);

 private:
  void Redraw();

  std::uint64_t _subscription = 0;
};
