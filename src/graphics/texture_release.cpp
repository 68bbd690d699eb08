#include "graphics/texture_release.h"

#include "graphics/render_state_manager.h"

namespace {
constexpr int kMaxListeners = 8;
TextureReleaseListener s_listeners[kMaxListeners] = {};
}  // namespace

bool GR_Texture_AddReleaseListener(TextureReleaseListener listener)
{
    if (listener == nullptr) return false;
    for (TextureReleaseListener l : s_listeners)
        if (l == listener) return true;
    for (TextureReleaseListener& l : s_listeners) {
        if (l == nullptr) {
            l = listener;
            return true;
        }
    }
    return false;
}

void GR_Texture_RemoveReleaseListener(TextureReleaseListener listener)
{
    for (TextureReleaseListener& l : s_listeners)
        if (l == listener) l = nullptr;
}

void GR_Texture_NotifyRelease(const D3DTexture* texture)
{
    if (texture == nullptr) return;
    RenderStateManager::ForgetTexture(texture);
    for (TextureReleaseListener l : s_listeners)
        if (l != nullptr) l(texture);
}
