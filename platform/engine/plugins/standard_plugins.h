#pragma once

#include "engine/engine_export.h"
#include "engine/plugins/window_frame.h"

namespace engine {

class PluginRegistrar;

// Registrar names of the plug-ins the runner registers, in its registration order.
inline constexpr const char kWindowFramePluginName[] = "WindowFramePlugin";
inline constexpr const char kConnectivityPluginName[] = "ConnectivityPlugin";
inline constexpr const char kContextMenuPluginName[] = "DesktopContextMenuPlugin";
inline constexpr const char kEngineContextPluginName[] = "EngineContextPlugin";
inline constexpr const char kSharePluginName[] = "SharePlugin";
inline constexpr const char kSqlitePluginName[] = "SqliteLibrariesPlugin";
inline constexpr const char kMenusDragDropPluginName[] = "NativeMenusDragDropPlugin";
inline constexpr const char kSystemTrayPluginName[] = "SystemTrayPlugin";
inline constexpr const char kUrlLauncherPluginName[] = "UrlLauncherPlugin";

// The plug-in libraries of the original platform whose services Qt itself provides here
// (connectivity notices, context and native menus, drag and drop, sharing, SQLite, the tray
// icon, opening URLs): the UI application uses the Qt facilities directly, so registering
// one only records it with its registrar, in order. The window-frame plug-in, which does
// real work, is declared in window_frame.h.
VEYRA_ENGINE_EXPORT void RegisterConnectivityPlugin(PluginRegistrar* registrar);
VEYRA_ENGINE_EXPORT void RegisterContextMenuPlugin(PluginRegistrar* registrar);
VEYRA_ENGINE_EXPORT void RegisterEngineContextPlugin(PluginRegistrar* registrar);
VEYRA_ENGINE_EXPORT void RegisterSharePlugin(PluginRegistrar* registrar);
VEYRA_ENGINE_EXPORT void RegisterSqlitePlugin(PluginRegistrar* registrar);
VEYRA_ENGINE_EXPORT void RegisterMenusDragDropPlugin(PluginRegistrar* registrar);
VEYRA_ENGINE_EXPORT void RegisterSystemTrayPlugin(PluginRegistrar* registrar);
VEYRA_ENGINE_EXPORT void RegisterUrlLauncherPlugin(PluginRegistrar* registrar);

}  // namespace engine
