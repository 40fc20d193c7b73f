#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "commons/utils/subscription.h"

// A global handle on a list view through which other parts reload it while it is shown: the
// view attaches its reload when it is built and detaches when it goes.
class ReloadKey {
 public:
  // Makes `reload` the key's reload until the subscription ends; a later attach replaces it.
  [[nodiscard]] Subscription attach(std::function<void()> reload);
  // Runs the attached reload; false when no view is attached.
  bool reload() const;
  bool attached() const { return static_cast<bool>(*_reload); }

 private:
  std::shared_ptr<std::function<void()>> _reload = std::make_shared<std::function<void()>>();
  std::shared_ptr<int> _generation = std::make_shared<int>(0);
};
