#pragma once

#include <QMessageBox>
#include <cstdint>
#include <string>
#include <vector>

// The notice "系统提示" that tells the user which phones' screenshots were not saved, under the
// cause of each (ScreenshotFailures). Not modal: it shows while the list is not empty, takes in
// later failures while it is open, and "OK" empties the list. Main thread.
class ScreenshotNotice : public QMessageBox {
  Q_OBJECT

 public:
  explicit ScreenshotNotice(QWidget* parent = nullptr);
  ~ScreenshotNotice() override;

  // The text for the phones' names: those the full disk refused, then those refused otherwise;
  // a cause without phones is left out.
  static QString TextFor(const std::vector<std::string>& disk_full,
                         const std::vector<std::string>& not_writable);

 private:
  void Redraw();

  std::uint64_t _subscription = 0;
};
