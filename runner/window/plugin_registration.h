#pragma once

namespace engine {
class PluginRegistry;
}

// Registers the plug-ins with the engine, each under its own registrar name, in this order: the
// window frame, connectivity, the desktop context menu, the engine context, sharing, the SQLite
// libraries, native menus with drag and drop, the system tray and the URL launcher.
void RegisterAllPlugins(engine::PluginRegistry* engine);
