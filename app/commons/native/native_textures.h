#pragma once

namespace engine {
class TextureRegistrar;
}

// The engine's textures, through which the device tiles show the runner's previews. The entry
// point installs the registrar; without one (tests of screens alone) tiles draw no preview.
namespace native_textures {

// Installs the registrar (not owned; it lives as long as the engine). Null uninstalls it.
void install(engine::TextureRegistrar* registrar);
// The installed registrar, or null.
engine::TextureRegistrar* get();

}  // namespace native_textures
