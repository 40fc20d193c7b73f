#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>

#include "commons/network/model/json_reader.h"
#include "screen/commons/page_frame.h"

class ProviderContainer;
class QLabel;
class QVBoxLayout;

// The customer service page of the home frame, titled "客服": the help articles the server
// provides (up to two groups, each article a link opened in the browser) and the service's
// contact data with two QR pictures. Every time the page is shown it asks for the help again.
class CustomerScreen : public PageFrame {
  Q_OBJECT

 public:
  explicit CustomerScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // The left part: a spinner while the help is requested, then the panels or the error text.
  QWidget* helpArea() const { return _help; }
  // Requests the help content and shows it.
  QCoro::Task<void> load();

  // Opens an address in the browser; fails with "无法打开网址： " and the address.
  static QCoro::Task<void> _launchUrl(QString address);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showHelp(QWidget* content);
  QWidget* helpPanels(const Json& groups);
  QWidget* _helpPanel(const Json& group, const QString& defaultUrl, const QString& picture);
  QWidget* _box(QWidget* content, std::optional<int> width = std::nullopt);
  QLabel* _title(const QString& text);
  QWidget* _icText(const QString& icon, const QString& label, QWidget* content);
  QLabel* _url(const QString& address, std::optional<QString> text = std::nullopt,
               int fontSize = 14, QColor color = QColor());
  QWidget* _qrCode(const QString& picture, const QString& caption, const QString& subCaption);
  QWidget* contactColumn();

  QWidget* _help = nullptr;
  QVBoxLayout* _helpLayout = nullptr;
  std::uint64_t _generation = 0;
};
