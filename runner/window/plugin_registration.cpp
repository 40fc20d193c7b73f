/*
 * Registers a fixed table of plugins with the engine, pairing each plugin's name with its
 * registration function. The loop asks the registry for a registrar under that name and passes it
 * to the function, in table order. Adding a plugin takes one more row.
 */
#include "window/plugin_registration.h"

#include "engine/plugins/plugin_registrar.h"
#include "engine/plugins/standard_plugins.h"
#include "engine/plugins/window_frame.h"

void RegisterAllPlugins(engine::PluginRegistry* engine) {
  struct Registration {
    const char* name;
    void (*registration)(engine::PluginRegistrar*);
  };
  // The two columns of a row must belong to the same plugin, since the name selects the registrar
  // its function receives.
  static constexpr Registration kPlugins[] = {
      {engine::kWindowFramePluginName, engine::RegisterWindowFramePlugin},
      {engine::kConnectivityPluginName, engine::RegisterConnectivityPlugin},
      {engine::kContextMenuPluginName, engine::RegisterContextMenuPlugin},
      {engine::kEngineContextPluginName, engine::RegisterEngineContextPlugin},
      {engine::kSharePluginName, engine::RegisterSharePlugin},
      {engine::kSqlitePluginName, engine::RegisterSqlitePlugin},
      {engine::kMenusDragDropPluginName, engine::RegisterMenusDragDropPlugin},
      {engine::kSystemTrayPluginName, engine::RegisterSystemTrayPlugin},
      {engine::kUrlLauncherPluginName, engine::RegisterUrlLauncherPlugin},
  };
  for (const auto& plugin : kPlugins) {
    plugin.registration(engine->GetRegistrarForPlugin(plugin.name));
  }
}
