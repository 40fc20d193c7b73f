#pragma once

#include "commons/widgets/varno_dialog_box.h"

class ProviderContainer;
class VarnoTextButton;

// The cloud page's question before it deletes the selected files.
class DeleteFileDialog : public VarnoDialogBox {
  Q_OBJECT

 public:
  static constexpr const char* tag = "DeleteFileDialog";

  explicit DeleteFileDialog(ProviderContainer& container);

  VarnoTextButton* confirmButton() const { return _confirm; }
  VarnoTextButton* cancelButton() const { return _cancel; }

 private:
  void confirm();

  ProviderContainer& _container;
  VarnoTextButton* _confirm = nullptr;
  VarnoTextButton* _cancel = nullptr;
};

// The cloud page's choice of phones in the device tree (netdisk mode), to push the selected
// files to them or to uninstall the selected files from them. It closes as soon as its button is
// pressed; the requests report by themselves.
class CloudSelectDialog : public VarnoDialogBox {
  Q_OBJECT

 public:
  enum class Mode { push = 0, uninstall = 1 };
  static constexpr const char* tag = "CloudSelectDialog";

  CloudSelectDialog(ProviderContainer& container, Mode mode);

  VarnoTextButton* actionButton() const { return _action; }

 private:
  void act();

  ProviderContainer& _container;
  Mode _mode;
  VarnoTextButton* _action = nullptr;
};

// Opens the dialogs under their tags; not waited for.
void showDeleteFileDialog(ProviderContainer& container);
void showCloudSelectDialog(ProviderContainer& container, CloudSelectDialog::Mode mode);
