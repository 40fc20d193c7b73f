/*
 * Keeps one replaceable builder for the whole process and hands it to the dialog service, so
 * setBuilder must run before show.
 */
#include "provider/login_dialog.h"

#include <stdexcept>

namespace login_dialog {

namespace {
DialogService::Builder& builder() {
  static DialogService::Builder installed;
  return installed;
}
}  // namespace

void setBuilder(DialogService::Builder next) { builder() = std::move(next); }

void show() {
  if (!builder()) throw std::logic_error("no login dialog builder installed");
  DialogService::instance().show(builder(), tag);
}

}  // namespace login_dialog
