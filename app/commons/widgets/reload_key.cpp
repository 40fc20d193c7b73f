#include "commons/widgets/reload_key.h"

Subscription ReloadKey::attach(std::function<void()> reload) {
  *_reload = std::move(reload);
  const int generation = ++*_generation;
  std::weak_ptr<std::function<void()>> target = _reload;
  std::weak_ptr<int> current = _generation;
  return Subscription([target, current, generation] {
    auto reload = target.lock();
    auto latest = current.lock();
    // Only the view attached last detaches the key.
    if (reload && latest && *latest == generation) *reload = nullptr;
  });
}

bool ReloadKey::reload() const {
  if (!*_reload) return false;
  const std::function<void()> reload = *_reload;  // the reload may detach the view
  reload();
  return true;
}
