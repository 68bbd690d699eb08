#include "graphics/surfaces/surfaces.h"

#include <array>
#include <cstring>
#include <vector>

#include "graphics/draw_state.h"
#include "graphics/frame_setup.h"
#include "graphics/graphics_seams.h"
#include "graphics/matrices.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/textures/render_targets.h"
#include "graphics/textures/texture_copy.h"
#include "graphics/vertex_builder.h"
#include "graphics/view_culling.h"
#include "runtime/console.h"
#include "runtime/error.h"

namespace {

constexpr int32_t kBuckets = 128;

struct SurfaceNode {
    int32_t key;
    std::unique_ptr<SurfaceRecord> record;
};

struct SurfaceStackEntry {
    int32_t viewport[4];
    SurfaceCameraState camera;
    bool spriteCullOff;
    int32_t targets[5];  // colour 0..3, depth
};

struct SurfaceState {
    std::array<std::vector<SurfaceNode>, kBuckets> buckets;
    int32_t count = 0;
    int32_t nextId = 0;
    int32_t applicationSurface = kNoApplicationSurface;
    int32_t appWidth = -1;
    int32_t appHeight = -1;
    bool depthEnabled = true;
    bool appResizePending = false;
    int32_t appResizeWidth = 0;
    int32_t appResizeHeight = 0;
    int32_t targets[5] = {-1, -1, -1, -1, -1};
    SurfaceStackEntry stack[kSurfaceStackLevels] = {};
    int32_t stackCount = 0;
};

SurfaceState& State()
{
    static SurfaceState state;
    return state;
}

SurfaceCameraHooks s_cameraHooks;

constexpr int kDepthTarget = 4;

std::vector<SurfaceNode>& Bucket(int32_t id) { return State().buckets[static_cast<uint32_t>(id) & (kBuckets - 1)]; }

SurfaceNode* FindNode(int32_t id)
{
    for (SurfaceNode& node : Bucket(id))
        if (node.key == id) return &node;
    return nullptr;
}

void RemoveNode(int32_t id)
{
    std::vector<SurfaceNode>& bucket = Bucket(id);
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if (it->key != id) continue;
        bucket.erase(it);
        --State().count;
        return;
    }
}

D3DTexture* PageTexture(int32_t page)
{
    if (page < 0 || Graphics_Seams().pageDeviceTexture == nullptr) return nullptr;
    return Graphics_Seams().pageDeviceTexture(page);
}

int32_t CreatePage(int32_t width, int32_t height, bool renderTarget, int32_t format)
{
    if (Graphics_Seams().createTargetPage == nullptr) return -1;
    return Graphics_Seams().createTargetPage(width, height, renderTarget, format);
}

void FreePage(int32_t page)
{
    if (page >= 0 && Graphics_Seams().freeTexturePage != nullptr) Graphics_Seams().freeTexturePage(page);
}

void Print(const char* format, int32_t value)
{
    if (g_pDebugConsole != nullptr) g_pDebugConsole->Output(format, value);
}

void SetCachedAppSize(int32_t id, int32_t width, int32_t height)
{
    if (id != State().applicationSurface) return;
    State().appWidth = width;
    State().appHeight = height;
}

void CaptureView(SurfaceCameraState* out)
{
    if (s_cameraHooks.captureActive != nullptr && s_cameraHooks.captureActive(out)) return;
    *out = SurfaceCameraState{};
    const View2D view = GR_GetView2D();
    out->view[0] = view.x;
    out->view[1] = view.y;
    out->view[2] = view.width;
    out->view[3] = view.height;
    out->view[4] = view.angle;
}

void SetView2D(const float view[5])
{
    if (s_cameraHooks.setView2D != nullptr) {
        s_cameraHooks.setView2D(view);
        return;
    }
    GR_SetView2D(view[0], view[1], view[2], view[3], view[4]);
}

void SetSurfaceView(float width, float height)
{
    if (s_cameraHooks.setSurfaceView != nullptr) {
        s_cameraHooks.setSurfaceView(0, 0, width, height, 0);
        return;
    }
    GR_SetView2D(0, 0, width, height, 0);
}

}  // namespace

SurfaceCameraHooks& Surface_CameraHooks() { return s_cameraHooks; }

// ---------------------------------------------------------------------------
// The table

int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format)
{
    SurfaceState& s = State();
    SurfaceRecord* record = nullptr;
    if (id < 0) {
        id = s.nextId;
        while (true) {
            SurfaceNode* node = FindNode(id);
            if (node == nullptr || node->record == nullptr) break;
            ++id;
        }
        SurfaceNode* stale = FindNode(id);
        if (stale != nullptr) RemoveNode(id);  // a node without a record counts as none
        auto made = std::make_unique<SurfaceRecord>();
        *made = SurfaceRecord{id, -1, -1, 0, 0};
        record = made.get();
        Bucket(id).push_back({id, std::move(made)});
        ++s.count;
        s.nextId = id + 1;
    } else {
        record = GR_Surface_Get(id);
        if (record == nullptr) return -1;
    }

    const int32_t colour = CreatePage(width, height, true, format);
    int32_t depth = -1;
    bool ok = colour >= 0;
    if (ok && s.depthEnabled) {
        depth = CreatePage(width, height, false, kSurfaceDepthFormat);
        ok = depth >= 0;
    }
    if (!ok) {
        // A surface whose textures cannot be had is no surface.
        FreePage(colour);
        RemoveNode(id);
        SetCachedAppSize(id, 1, 1);
        return -1;
    }
    record->texture = colour;
    record->depthTexture = depth;
    record->width = width;
    record->height = height;
    SetCachedAppSize(id, width, height);
    return id;
}

SurfaceRecord* GR_Surface_ReleaseTextures(int32_t id)
{
    SurfaceRecord* record = GR_Surface_Get(id);
    if (record == nullptr) return nullptr;
    const SurfaceState& s = State();
    bool isTarget = s.targets[kDepthTarget] == id;
    for (int i = 0; i < 4; ++i) isTarget = isTarget || s.targets[i] == id;
    if (isTarget) GR_Surface_ResetTarget();
    FreePage(record->texture);
    FreePage(record->depthTexture);
    return record;
}

void GR_Surface_Free(int32_t id, bool force)
{
    if (!force && id == State().applicationSurface) return;
    if (GR_Surface_Get(id) == nullptr) {
        if (FindNode(id) != nullptr) RemoveNode(id);
        return;
    }
    Graphics_FlushBatch();
    GR_Surface_ReleaseTextures(id);
    RemoveNode(id);
}

void GR_Surface_FreeAll()
{
    SurfaceState& s = State();
    for (int32_t b = 0; b < kBuckets; ++b) {
        std::vector<int32_t> ids;
        for (const SurfaceNode& node : s.buckets[b]) ids.push_back(node.key);
        for (int32_t id : ids) GR_Surface_ReleaseTextures(id);
    }
    for (auto& bucket : s.buckets) bucket.clear();
    s.count = 0;
    s.applicationSurface = kNoApplicationSurface;
    // No surface is left to be a target or to come back at a reset.
    for (int32_t& target : s.targets) target = -1;
    s.stackCount = 0;
}

bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height)
{
    if (GR_Surface_IsOnStack(id)) {
        Error_Raise("Surface in use via surface_set_target(). It can not be resized until it has been removed from the "
                    "surface stack.");
        return false;
    }
    const int32_t format = GR_Surface_GetFormat(id);
    Graphics_FlushBatch();
    SurfaceRecord* record = GR_Surface_ReleaseTextures(id);
    if (record == nullptr) return false;
    record->texture = -1;
    record->depthTexture = -1;
    record->width = 0;
    record->height = 0;
    SetCachedAppSize(id, 1, 1);
    return GR_Surface_Create(width, height, id, format) >= 0;
}

bool GR_Surface_IsOnStack(int32_t id)
{
    const SurfaceState& s = State();
    if (id >= 0 && s.targets[kDepthTarget] == id) return true;
    for (int i = 0; i < 4; ++i)
        if (s.targets[i] == id) return true;
    for (int32_t level = 0; level < s.stackCount; ++level)
        for (int32_t target : s.stack[level].targets)
            if (target == id) return true;
    return false;
}

SurfaceRecord* GR_Surface_Get(int32_t id)
{
    SurfaceNode* node = FindNode(id);
    return node != nullptr ? node->record.get() : nullptr;
}

bool GR_Surface_Exists(int32_t id) { return GR_Surface_Get(id) != nullptr; }

int32_t GR_Surface_GetTexture(int32_t id)
{
    const SurfaceRecord* record = GR_Surface_Get(id);
    return record != nullptr ? record->texture : -1;
}

int32_t GR_Surface_GetDepthTexture(int32_t id)
{
    const SurfaceRecord* record = GR_Surface_Get(id);
    return record != nullptr ? record->depthTexture : -1;
}

bool GR_Surface_HasDepth(int32_t id) { return GR_Surface_GetDepthTexture(id) != -1; }

int32_t GR_Surface_GetWidth(int32_t id)
{
    const SurfaceRecord* record = GR_Surface_Get(id);
    if (record == nullptr) return -1;
    return id == State().applicationSurface ? State().appWidth : record->width;
}

int32_t GR_Surface_GetHeight(int32_t id)
{
    const SurfaceRecord* record = GR_Surface_Get(id);
    if (record == nullptr) return -1;
    return id == State().applicationSurface ? State().appHeight : record->height;
}

int32_t GR_Surface_GetFormat(int32_t id)
{
    const D3DTexture* texture = GR_Surface_GetD3D(id);
    return texture != nullptr ? texture->format : 0;
}

D3DTexture* GR_Surface_GetD3D(int32_t id)
{
    const SurfaceRecord* record = GR_Surface_Get(id);
    return record != nullptr ? PageTexture(record->texture) : nullptr;
}

D3DTexture* GR_Surface_GetDepthD3D(int32_t id)
{
    const SurfaceRecord* record = GR_Surface_Get(id);
    return record != nullptr ? PageTexture(record->depthTexture) : nullptr;
}

int32_t GR_Surface_Count() { return State().count; }
int32_t Surface_SlotCount() { return State().nextId; }

bool GR_Surface_IsValidFormat(int32_t format) { return format == 6 || (format >= 9 && format <= 15); }

const char* GR_Surface_FormatName(int32_t format)
{
    switch (format) {
    case 6: return "surface_rgba8unorm";
    case 9: return "surface_r16float";
    case 10: return "surface_r32float";
    case 11: return "surface_rgba4unorm";
    case 12: return "surface_r8unorm";
    case 13: return "surface_rg8unorm";
    case 14: return "surface_rgba16float";
    case 15: return "surface_rgba32float";
    default: return "surface_unknown";
    }
}

void GR_Surface_SetDepthEnabled(bool on) { State().depthEnabled = on; }
bool GR_Surface_GetDepthEnabled() { return State().depthEnabled; }

int32_t GR_Surface_GetApplicationSurface() { return State().applicationSurface; }

void GR_Surface_SetApplicationSurface(int32_t id)
{
    SurfaceState& s = State();
    s.applicationSurface = id;
    const SurfaceRecord* record = GR_Surface_Get(id);
    if (record != nullptr) {
        s.appWidth = record->width;
        s.appHeight = record->height;
    }
}

void GR_Surface_RequestApplicationResize(int32_t width, int32_t height)
{
    SurfaceState& s = State();
    s.appResizePending = true;
    s.appResizeWidth = width;
    s.appResizeHeight = height;
}

bool GR_Surface_TakeApplicationResize(int32_t* width, int32_t* height)
{
    SurfaceState& s = State();
    if (!s.appResizePending) return false;
    s.appResizePending = false;
    *width = s.appResizeWidth;
    *height = s.appResizeHeight;
    return true;
}

// ---------------------------------------------------------------------------
// Targets

bool GR_Surface_SetTarget(int32_t stage, int32_t id, int32_t depthId)
{
    SurfaceState& s = State();
    if (stage == 0 && depthId == -1) depthId = id;
    if (stage < 0 || stage > 3) {
        if (g_pDebugConsole != nullptr)
            g_pDebugConsole->Output("surface_set_target failing as stage not valid %d %d", stage, s.stackCount);
        return false;
    }
    const bool changed = id != s.targets[stage] || (stage == 0 && depthId != s.targets[kDepthTarget]);
    if (changed) {
        if (!Graphics_DeviceExists()) {
            Print("surface_set_target failing as graphics are not valid %d", s.stackCount);
            return false;
        }
        Graphics_FlushBatch();
    }
    const SurfaceRecord* record = GR_Surface_Get(id);
    if (record == nullptr) {
        Error_Raise("Trying to set a surface target that does not exist.");
        return false;
    }
    D3DTexture* depthTexture = nullptr;
    if (depthId != -1) {
        const SurfaceRecord* depthRecord = GR_Surface_Get(depthId);
        if (depthRecord == nullptr) {
            Error_Raise("Trying to use a depth buffer of a surface target that does not exist.");
            return false;
        }
        depthTexture = PageTexture(depthRecord->depthTexture);
    }
    D3DTexture* colour = PageTexture(record->texture);
    if (colour == nullptr) {
        if (g_pDebugConsole != nullptr) g_pDebugConsole->Output("surface_set_target failing as texture is NULL");
        return false;
    }
    if (s.stackCount >= kSurfaceStackLevels) {
        Error_Raise("Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }

    if (stage != 0) {
        if (!changed) return true;
        s.targets[stage] = id;
        const bool bound = SetRenderTarget(stage, colour);
        if (bound && (colour->flags & TEX_NOT_CLEARED) != 0) {
            GR_D3D_Clear(0, 1.0f, 0, 1);
            colour->flags &= ~TEX_NOT_CLEARED;
        }
        return bound;
    }

    SurfaceStackEntry& entry = s.stack[s.stackCount];
    const ViewportRect& viewport = FrameSetup_State().viewport;
    entry.viewport[0] = viewport.x;
    entry.viewport[1] = viewport.y;
    entry.viewport[2] = viewport.width;
    entry.viewport[3] = viewport.height;
    CaptureView(&entry.camera);
    entry.spriteCullOff = Draw_SpriteCullOff();
    std::memcpy(entry.targets, s.targets, sizeof entry.targets);
    ++s.stackCount;
    if (!changed) return true;

    if (!PushRenderTarget()) {
        Error_Raise("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (!SetRenderTarget(0, colour, depthTexture)) {
        Print("surface_set_target failing as SetRenderTarget failed %d", s.stackCount);
        return false;
    }
    GR_SetViewport(0, 0, record->width, record->height);
    SetSurfaceView(static_cast<float>(record->width), static_cast<float>(record->height));

    uint32_t clearFlags = 0;
    if ((colour->flags & TEX_NOT_CLEARED) != 0) clearFlags |= 1;
    if (depthTexture != nullptr && (depthTexture->flags & TEX_NOT_CLEARED) != 0) clearFlags |= 6;
    if (clearFlags != 0) {
        GR_D3D_Clear(0, 1.0f, 0, clearFlags);
        colour->flags &= ~TEX_NOT_CLEARED;
        if (depthTexture != nullptr) depthTexture->flags &= ~TEX_NOT_CLEARED;
    }
    s.targets[0] = id;
    s.targets[kDepthTarget] = depthId;
    return true;
}

bool GR_Surface_SetTargetDirect(int32_t id, int32_t depthId)
{
    return GR_Surface_SetTarget(0, id, depthId == -1 ? id : depthId);
}

bool GR_Surface_ResetTarget()
{
    SurfaceState& s = State();
    if (s.stackCount <= 0) {
        Error_Raise("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    const SurfaceStackEntry& entry = s.stack[s.stackCount - 1];
    bool changed = entry.targets[kDepthTarget] != s.targets[kDepthTarget];
    for (int i = 3; i >= 0 && !changed; --i) changed = entry.targets[i] != s.targets[i];
    if (changed) {
        if (!Graphics_DeviceExists()) {
            Print("surface_reset_target failing as graphics not valid %d", s.stackCount);
            return false;
        }
        Graphics_FlushBatch();
        if (!RestoreRenderTarget()) {
            Print("surface_reset_target failing as RestoreRenderTarget fails %d", s.stackCount);
            return false;
        }
    }
    --s.stackCount;
    std::memcpy(s.targets, entry.targets, sizeof s.targets);
    Draw_SetSpriteCullOff(entry.spriteCullOff);
    // The stages above 0 keep what the device's level had; bind them again.
    if (changed)
        for (int stage = 1; stage < 4; ++stage) {
            D3DTexture* texture = s.targets[stage] >= 0 ? GR_Surface_GetD3D(s.targets[stage]) : nullptr;
            if (texture != nullptr || RenderTargets_Colour(RenderTargets_Level(), stage) != nullptr)
                SetRenderTarget(stage, texture);
        }

    if (s_cameraHooks.inGuiPass != nullptr && s_cameraHooks.inGuiPass() && s.stackCount == 0) {
        if (s_cameraHooks.setGuiView != nullptr) s_cameraHooks.setGuiView();
        return true;
    }
    if (!changed) return true;
    GR_SetViewport(entry.viewport[0], entry.viewport[1], entry.viewport[2], entry.viewport[3]);
    const int32_t cameraId = entry.camera.id;
    if (cameraId != -1 && cameraId != -2 && s_cameraHooks.restoreCamera != nullptr &&
        s_cameraHooks.restoreCamera(entry.camera)) {
        const int32_t surfaceCamera = s_cameraHooks.surfaceCameraId != nullptr ? s_cameraHooks.surfaceCameraId() : -1;
        if (cameraId != surfaceCamera) return true;
    }
    SetView2D(entry.camera.view);
    return true;
}

int32_t GR_Surface_GetTarget() { return State().targets[0]; }
int32_t GR_Surface_GetTargetDepth() { return State().targets[kDepthTarget]; }

int32_t GR_Surface_GetTargetExt(int32_t stage)
{
    if (stage < 0 || stage > 3) return -1;
    return State().targets[stage];
}

int32_t GR_Surface_StackCount() { return State().stackCount; }

void GR_Surface_ForgetCamera(int32_t cameraId)
{
    SurfaceState& s = State();
    for (int32_t level = 0; level < s.stackCount; ++level)
        if (s.stack[level].camera.id == cameraId) s.stack[level].camera.id = -2;
}

// ---------------------------------------------------------------------------
// Read-back

std::unique_ptr<uint8_t[]> GR_Surface_ReadPart(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    Graphics_FlushBatch();
    if (!Graphics_DeviceExists()) return nullptr;
    const SurfaceRecord* record = GR_Surface_Get(id);
    D3DTexture* texture = GR_Surface_GetD3D(id);
    if (record == nullptr || texture == nullptr) return nullptr;
    if (texture->format != kSurfaceDefaultFormat) {
        if (g_pDebugConsole != nullptr)
            g_pDebugConsole->Output("GR_Surface_Screenshot_Part - can't add surface with format %s, must be %s",
                                    GR_Surface_FormatName(texture->format),
                                    GR_Surface_FormatName(kSurfaceDefaultFormat));
        return nullptr;
    }
    // Sizes come from scripts: a side <= 0 or a block past the bound reads nothing.
    if (width <= 0 || height <= 0) return nullptr;
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    if (bytes > kReadTextureMaxBytes) return nullptr;
    const bool outside = x < 0 || y < 0 || static_cast<int64_t>(x) + width > record->width ||
                         static_cast<int64_t>(y) + height > record->height;
    if (outside && g_pDebugConsole != nullptr)
        g_pDebugConsole->Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d", x,
                                y, width, height);
    std::unique_ptr<uint8_t[]> block = Graphics_ReadTextureRegion(texture, x, y, width, height);
    if (block == nullptr && outside) block = std::make_unique<uint8_t[]>(static_cast<size_t>(bytes));
    return block;
}

void Surfaces_ResetState() { State() = SurfaceState{}; }

Subsystem Surfaces_Subsystem() { return {.name = "surfaces", .free = &GR_Surface_FreeAll}; }
