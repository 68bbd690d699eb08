// A stand-in for the texture side of the draw batch: fake device textures
// (addresses that are never dereferenced), a record of every stage binding,
// and, for pixel tests, a framebuffer and GL textures of the test's own.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "graphics/draw_bindings.h"
#include "graphics/render_state_block.h"
#include "graphics/render_state_manager.h"
#include "platform/gfx/gfx_pipeline.h"

namespace brennik::test {

class DrawBindingsDouble {
public:
    // A distinct fake texture per index.
    static D3DTexture* FakeTexture(int index) { return reinterpret_cast<D3DTexture*>(&s_fakes[index]); }

    // CPU tests: bindings are recorded, nothing reaches GL.
    static void InstallRecording()
    {
        Reset();
        Draw_Bindings().currentTargets = [](RenderTargetBinding* out) {
            *out = RenderTargetBinding{};
            out->width = 64;
            out->height = 48;
            return true;
        };
        Draw_Bindings().setTexture = [](int32_t stage, D3DTexture* texture) { Record(stage, texture, texture != nullptr); };
    }

    // Pixel tests: draw into `target` and bind the GL texture mapped to a fake one.
    static void InstallGpu(GfxTargetId target, int32_t width, int32_t height)
    {
        Reset();
        s_target = target;
        s_width = width;
        s_height = height;
        Draw_Bindings().currentTargets = [](RenderTargetBinding* out) {
            *out = RenderTargetBinding{};
            out->framebuffer = s_target;
            out->width = s_width;
            out->height = s_height;
            return true;
        };
        Draw_Bindings().setTexture = [](int32_t stage, D3DTexture* texture) {
            // None binds the white texture, so the stage always has one.
            Record(stage, texture, true);
            auto it = s_glTextures.find(texture);
            GfxTest_BindTexture(stage, it == s_glTextures.end() ? s_white : it->second);
        };
    }

    static void MapTexture(D3DTexture* texture, GfxTextureId id) { s_glTextures[texture] = id; }
    static void SetWhite(GfxTextureId id) { s_white = id; }

    static void Reset()
    {
        Draw_ResetBindings();
        s_binds.clear();
        s_glTextures.clear();
        s_white = 0;
    }

    static void ClearBinds() { s_binds.clear(); }
    static const std::vector<std::pair<int32_t, D3DTexture*>>& Binds() { return s_binds; }

private:
    // What the texture side does besides binding: the manager's record and
    // the device block's note that the stage has a texture.
    static void Record(int32_t stage, D3DTexture* texture, bool bound)
    {
        s_binds.emplace_back(stage, texture);
        RenderStateManager::SetTexture(stage, texture);
        RenderState_SetStageBound(stage, bound);
    }

    static inline char s_fakes[16] = {};
    static inline std::vector<std::pair<int32_t, D3DTexture*>> s_binds;
    static inline std::map<D3DTexture*, GfxTextureId> s_glTextures;
    static inline GfxTargetId s_target = 0;
    static inline int32_t s_width = 0;
    static inline int32_t s_height = 0;
    static inline GfxTextureId s_white = 0;
};

}  // namespace brennik::test
