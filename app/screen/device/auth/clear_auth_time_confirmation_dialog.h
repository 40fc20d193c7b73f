#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <vector>

#include "commons/widgets/varno_dialog_box.h"

class ProviderContainer;

// Ends authorisations this account granted (direction 0) or gives back phones lent to it
// (direction 1): the given records, or all of them. Shown under the tag
// "ClearAuthTimeConfirmationDialog" and closed with true once the server ended them and the
// device list was synced.
class ClearAuthTimeConfirmationDialog : public VarnoDialogBox {
  Q_OBJECT

 public:
  static constexpr const char* tag = "ClearAuthTimeConfirmationDialog";

  // An empty `ids` with `all` set ends every authorisation of the direction.
  ClearAuthTimeConfirmationDialog(ProviderContainer& container, int direction, bool all,
                                  std::vector<QString> ids);

  // The title and the text by direction and scope.
  static QString titleFor(int direction, bool all, std::size_t count);
  static QString textFor(int direction, bool all, std::size_t count);

  QCoro::Task<void> confirm();

 private:
  ProviderContainer& _container;
  int _direction;
  bool _all;
  std::vector<QString> _ids;
};
