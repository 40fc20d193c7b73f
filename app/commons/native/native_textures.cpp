/*
 * Holds one process-wide registrar pointer, which install() overwrites and get() returns without
 * any check.
 */
#include "commons/native/native_textures.h"

namespace native_textures {
namespace {
engine::TextureRegistrar* installed = nullptr;
}

void install(engine::TextureRegistrar* registrar) { installed = registrar; }

engine::TextureRegistrar* get() { return installed; }

}  // namespace native_textures
