/*
 * Registers each of these plug-ins by adding one empty marker object to its registrar, without
 * touching the messenger, view or frame.
 */
#include "engine/plugins/standard_plugins.h"

#include "engine/plugins/plugin_registrar.h"

namespace engine {

namespace {

// A plug-in whose service is a Qt facility: nothing to set up beyond being registered.
class QtFacilityPlugin : public Plugin {};

// The marker carries no name, so which plug-in it stands for follows only from the registrar
// holding it. Registering twice with one registrar adds a second marker. The registrar must not be
// null.
void RegisterFacility(PluginRegistrar* registrar) {
  registrar->AddPlugin(std::make_unique<QtFacilityPlugin>());
}

}  // namespace

void RegisterConnectivityPlugin(PluginRegistrar* registrar) { RegisterFacility(registrar); }
void RegisterContextMenuPlugin(PluginRegistrar* registrar) { RegisterFacility(registrar); }
void RegisterEngineContextPlugin(PluginRegistrar* registrar) { RegisterFacility(registrar); }
void RegisterSharePlugin(PluginRegistrar* registrar) { RegisterFacility(registrar); }
void RegisterSqlitePlugin(PluginRegistrar* registrar) { RegisterFacility(registrar); }
void RegisterMenusDragDropPlugin(PluginRegistrar* registrar) { RegisterFacility(registrar); }
void RegisterSystemTrayPlugin(PluginRegistrar* registrar) { RegisterFacility(registrar); }
void RegisterUrlLauncherPlugin(PluginRegistrar* registrar) { RegisterFacility(registrar); }

}  // namespace engine
