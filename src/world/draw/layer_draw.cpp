#include "world/draw/layer_draw.h"

#include <vector>

#include "assets/sprite.h"
#include "graphics/draw_state.h"
#include "graphics/frame_setup.h"
#include "graphics/primitives.h"
#include "graphics/shaders/shader_assets.h"
#include "graphics/shaders/shader_manager.h"
#include "graphics/vertex_builder.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "runtime/script_ref.h"
#include "runtime/script_table.h"
#include "world/cameras.h"
#include "world/draw/tile_draw.h"
#include "world/draw/view_setup.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/layers/layer_builtins.h"
#include "world/layers/layers.h"
#include "world/object_def.h"
#include "world/object_event_lists.h"

namespace {

RoomDrawState s_state;
LayerDrawHooks s_hooks;

constexpr uint32_t kDrawableMask = INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_VISIBLE |
                                   INSTANCE_FLAG_BEING_DESTROYED;
constexpr uint32_t kSequenceDrawn = 0x1800000;

// The saved viewport and camera view of a view-space layer's switch; one
// layer is between its begin and end at a time.
struct ViewSwitch {
    ViewportRect viewport;
    bool hadCamera = false;
    float view[4] = {0, 0, 0, 0};
} s_switch;

bool Drawable(const CInstance* i)
{
    return (i->m_instFlags & kDrawableMask) == INSTANCE_FLAG_VISIBLE &&
           (i->m_instFlags & kSequenceDrawn) != kSequenceDrawn;
}

bool ShownOnPass(const CLayer* layer, int32_t mask) { return layer->visible && (layer->kind & mask) != 0; }

void SetLayerDepth(const CLayer* layer)
{
    if (Layer_DrawDepthForced()) Draw_SetCurrentDepth(Layer_ForcedDepth());
    else Draw_SetCurrentDepth(static_cast<float>(layer->depth));
}

CInstance* LiveInstance(const CLayerElement* e)
{
    return static_cast<const CLayerInstanceElement*>(e)->instance;
}

// The instance's own sprite when it has no Draw handler.
void DrawInstanceDefault(CInstance* i)
{
    const CSprite* sprite = Sprite_Lookup(i->m_spriteIndex);
    if (sprite == nullptr) return;
    if (i->m_instFlags & INSTANCE_FLAG_SIMPLE_DRAW) sprite->DrawInstanceSimple(i->m_imageIndex, i->m_x, i->m_y);
    else
        sprite->DrawGeneral(i->m_imageIndex, i->m_x, i->m_y, i->m_imageXScale, i->m_imageYScale, i->m_imageAngle,
                            i->m_imageBlend, i->m_imageAlpha);
}

void DrawInstanceElement(CInstance* i)
{
    if (!Drawable(i)) return;
    if (i->m_pObject != nullptr && i->m_pObject->HasEvent(EVENT_DRAW, 0)) {
        Instance_PerformEvent(i, i, EVENT_DRAW, 0);
        return;
    }
    DrawInstanceDefault(i);
}

void DrawElement(CLayer* layer, CLayerElement* e)
{
    const CullRect& visible = s_state.visible;
    switch (e->kind) {
    case LAYER_ELEMENT_BACKGROUND:
        Layer_DrawBackgroundElement(visible, layer, static_cast<CLayerBackgroundElement*>(e));
        break;
    case LAYER_ELEMENT_SPRITE: Layer_DrawSpriteElement(layer, static_cast<CLayerSpriteElement*>(e)); break;
    case LAYER_ELEMENT_TILEMAP:
        Layer_DrawTilemap(visible, layer, static_cast<CLayerTilemapElement*>(e), 0, 0, 0);
        break;
    case LAYER_ELEMENT_TILE: Layer_DrawTileElement(visible, layer, static_cast<CLayerTileElement*>(e)); break;
    case LAYER_ELEMENT_TEXT:
        if (s_hooks.drawText != nullptr) s_hooks.drawText(visible, layer, static_cast<CLayerTextElement*>(e));
        break;
    case LAYER_ELEMENT_SEQUENCE:
        // Sequences are drawn by the sequence module once it exists.
        if (s_hooks.drawSequence != nullptr)
            s_hooks.drawSequence(visible, layer, static_cast<CLayerSequenceElement*>(e));
        break;
    default: break;  // particle systems: none run yet; other kinds are not drawn
    }
}

// The layers of the current room from the last to the first (deepest room
// layer first, UI layers last).
template <typename Visit>
void ForEachLayerBackwards(CRoom* room, Visit visit)
{
    for (CLayer* l = room->Layers().last; l != nullptr;) {
        CLayer* previous = l->previous;  // a handler may move or remove the layer
        visit(l);
        l = previous;
    }
}

// Runs the handler on the layer's instances; on a room layer the walk stops
// at the first element that is not an active instance.
void PerformOnLayer(CLayer* layer, int32_t type, int32_t number)
{
    std::vector<CInstance*> instances;
    for (CLayerElement* e = layer->first; e != nullptr; e = e->next) {
        if (e->kind != LAYER_ELEMENT_INSTANCE || LiveInstance(e) == nullptr) {
            if (layer->kind == LAYER_KIND_WORLD) break;
            continue;
        }
        CInstance* i = LiveInstance(e);
        if (i->m_instFlags & INSTANCE_FLAG_DEACTIVATED) {
            if (layer->kind == LAYER_KIND_WORLD) break;
            continue;
        }
        instances.push_back(i);
    }
    for (CInstance* i : instances)
        if ((i->m_instFlags & kDrawableMask) == INSTANCE_FLAG_VISIBLE && i->m_pObject != nullptr &&
            i->m_pObject->HasEvent(type, number))
            Instance_PerformEvent(i, i, type, number);
}

// The only live instance that handles the event, when there is exactly one
// object with a handler whose single instance is live; `full` is set when
// the walk over every layer is needed.
CInstance* SingleCandidate(int32_t type, int32_t number, bool* full)
{
    *full = false;
    const std::vector<int32_t>& objects = Object_EventList(type, number);
    if (objects.empty()) return nullptr;
    CInstance* candidate = nullptr;
    for (int32_t index : objects) {
        const CObjectDef* object = Object_FindByIndex(index);
        if (object == nullptr || object->m_ownInstances.empty()) continue;
        const std::vector<CInstance*>& list = object->m_ownInstances;
        CInstance* first = nullptr;
        for (CInstance* i : list)
            if (i != nullptr) {
                first = i;
                break;
            }
        if (first == nullptr || (first->m_instFlags & INSTANCE_FLAGS_EXCLUDED) != 0) continue;
        if (objects.size() == 1 && object->m_ownInstances.size() == 1) {
            candidate = first;
            continue;
        }
        *full = true;
        return nullptr;
    }
    return candidate;
}

bool ClearIfFirst(bool clearFirst, bool* cleared)
{
    if (!clearFirst || *cleared) return false;
    GR_Draw_Clear(s_hooks.clearColour != nullptr ? s_hooks.clearColour() : 0);
    *cleared = true;
    return true;
}

}  // namespace

RoomDrawState& RoomDraw_State() { return s_state; }
LayerDrawHooks& LayerDraw_Hooks() { return s_hooks; }

void Layer_CallEffectHook(CLayer* layer, const char* method, int32_t type, int32_t number)
{
    if (!layer->effectActive || RValue_Kind(&layer->effect) == VALUE_UNDEFINED ||
        RValue_Kind(&layer->effect) == VALUE_UNSET)
        return;
    if (s_hooks.callEffect == nullptr) return;
    const CurrentEvent saved = Event_Exchange(CurrentEvent{type, number, layer->id});
    s_hooks.callEffect(layer, method, type, number);
    Event_Exchange(saved);
}

void Layer_RunScript(int32_t layerId, const RValue* script, int32_t type, int32_t number)
{
    if (script == nullptr) return;
    const uint32_t kind = RValue_Kind(script);
    if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET) return;
    const CurrentEvent saved = Event_Exchange(CurrentEvent{type, number, layerId});
    RValue result;
    RValue_InitUndefined(&result);
    if (kind == VALUE_OBJECT) {
        if (script->obj != nullptr && script->obj->m_kind == OBJECT_KIND_METHOD) {
            if (CInstance* self = Camera_Manager().ScriptInstance())
                Method_CallAsSelf(self, &result, script, 0, nullptr);
        }
    } else {
        int32_t index = kind == VALUE_REF ? Ref_Index(script) : RValue_ToInt32(script);
        if (index != -1 && index >= 0) {
            Layer_EnsureScriptInstance();
            CInstance* self = Layer_ScriptInstance();
            self->m_instFlags |= INSTANCE_FLAG_ON_LAYER;
            self->m_layer = layerId;
            if (index < 100000) index += 100000;
            Script_Execute(index, self, self, 0, &result, nullptr);
            self->m_instFlags &= ~INSTANCE_FLAG_ON_LAYER;
            self->m_layer = -1;
        }
    }
    RValue_Release(&result);
    Event_Exchange(saved);
}

void Layer_ApplyShader(int32_t shader)
{
    if (shader == -1) return;
    ShaderAsset* asset = Shader_Lookup(shader);
    if (asset == nullptr) return;
    VertexBuilder_Flush();
    Shader_SetCurrent(asset);
    if (Shader_Changed()) GR_Shader_Reset();
}

void Layer_ResetShader(int32_t shader)
{
    if (shader == -1) return;
    VertexBuilder_Flush();
    Shader_SetCurrent(nullptr);
    if (Shader_Changed()) GR_Shader_Reset();
}

void Layer_BeginViewSwitch(CLayer* layer)
{
    if (layer->kind != LAYER_KIND_GUI) return;
    s_switch = ViewSwitch();
    s_switch.viewport = FrameSetup_State().viewport;
    CCamera* camera = Camera_Manager().GetActiveCamera();
    if (camera != nullptr) {
        camera->RunBeginScript();
        camera->Apply();
        s_switch.hadCamera = true;
        s_switch.view[0] = camera->viewX, s_switch.view[1] = camera->viewY;
        s_switch.view[2] = camera->viewWidth, s_switch.view[3] = camera->viewHeight;
    }
    CRoom* room = Room_Current();
    if (room == nullptr || !room->m_enableViews) return;
    const int32_t v = s_state.viewIndex >= 0 && s_state.viewIndex < ROOM_VIEW_COUNT ? s_state.viewIndex : 0;
    const RoomView& view = room->m_views[v];
    const float sx = s_state.viewScaleX, sy = s_state.viewScaleY;
    GR_SetViewport(static_cast<int32_t>(view.xport * sx), static_cast<int32_t>(view.yport * sy),
                   static_cast<int32_t>(view.wport * sx), static_cast<int32_t>(view.hport * sy));
    const float w = camera != nullptr ? camera->viewWidth : static_cast<float>(view.wport);
    const float h = camera != nullptr ? camera->viewHeight : static_cast<float>(view.hport);
    Camera_SetView2D(0, 0, w, h, 0, camera);
}

void Layer_EndViewSwitch(CLayer* layer)
{
    if (layer->kind != LAYER_KIND_GUI) return;
    CRoom* room = Room_Current();
    if (room != nullptr && room->m_enableViews) {
        const ViewportRect& v = s_switch.viewport;
        GR_SetViewport(v.x, v.y, v.width, v.height);
    }
    CCamera* camera = Camera_Manager().GetActiveCamera();
    if (camera != nullptr && s_switch.hadCamera) {
        camera->RunEndScript();
        Camera_SetView2D(s_switch.view[0], s_switch.view[1], static_cast<float>(static_cast<int32_t>(s_switch.view[2])),
                         static_cast<float>(static_cast<int32_t>(s_switch.view[3])), 0, camera);
    }
}

void Layer_DrawAll(int32_t mask)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    ForEachLayerBackwards(room, [&](CLayer* layer) {
        if (!ShownOnPass(layer, mask)) return;
        SetLayerDepth(layer);
        Layer_BeginViewSwitch(layer);
        Layer_CallEffectHook(layer, "layer_begin", EVENT_DRAW, 0);
        Layer_ApplyShader(layer->shader);
        Layer_RunScript(layer->id, &layer->beginScript, EVENT_DRAW, 0);
        for (CLayerElement* e = layer->first; e != nullptr;) {
            CLayerElement* next = e->next;
            if (!e->drawEnabled) {
                e = next;
                continue;
            }
            if (e->kind == LAYER_ELEMENT_INSTANCE) {
                CInstance* i = LiveInstance(e);
                if (i != nullptr && (i->m_instFlags & INSTANCE_FLAG_DEACTIVATED) != 0) {
                    if (layer->kind == LAYER_KIND_WORLD) break;
                } else if (i != nullptr) {
                    DrawInstanceElement(i);
                }
            } else {
                DrawElement(layer, e);
            }
            e = next;
        }
        Layer_RunScript(layer->id, &layer->endScript, EVENT_DRAW, 0);
        Layer_ResetShader(layer->shader);
        Layer_CallEffectHook(layer, "layer_end", EVENT_DRAW, 0);
        Layer_EndViewSwitch(layer);
    });
    VertexBuilder_Flush();
}

void Layer_PerformDrawEvent(const CullRect& visible, int32_t type, int32_t number, int32_t mask)
{
    s_state.visible = visible;
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    bool useScripts = true;
    if (Layer_ScriptInstance() == nullptr) {
        bool full = false;
        CInstance* candidate = SingleCandidate(type, number, &full);
        if (!full) {
            if (candidate == nullptr) return;
            CLayer* layer = Layer_FindById(room, candidate->m_layer);
            if (layer == nullptr || !ShownOnPass(layer, mask)) return;
            Layer_BeginViewSwitch(layer);
            Layer_CallEffectHook(layer, "layer_begin", type, number);
            Layer_ApplyShader(layer->shader);
            if ((candidate->m_instFlags & kDrawableMask) == INSTANCE_FLAG_VISIBLE && candidate->m_pObject != nullptr &&
                candidate->m_pObject->HasEvent(type, number)) {
                SetLayerDepth(layer);
                Instance_PerformEvent(candidate, candidate, type, number);
            }
            Layer_ResetShader(layer->shader);
            Layer_CallEffectHook(layer, "layer_end", type, number);
            Layer_EndViewSwitch(layer);
            return;
        }
        useScripts = false;
    }
    ForEachLayerBackwards(room, [&](CLayer* layer) {
        if (!ShownOnPass(layer, mask)) return;
        Layer_BeginViewSwitch(layer);
        Layer_CallEffectHook(layer, "layer_begin", type, number);
        Layer_ApplyShader(layer->shader);
        if (useScripts) Layer_RunScript(layer->id, &layer->beginScript, type, number);
        SetLayerDepth(layer);
        PerformOnLayer(layer, type, number);
        if (useScripts) Layer_RunScript(layer->id, &layer->endScript, type, number);
        Layer_ResetShader(layer->shader);
        Layer_CallEffectHook(layer, "layer_end", type, number);
        Layer_EndViewSwitch(layer);
    });
}

bool Layer_PerformPreDraw(const CullRect& visible, int32_t type, int32_t number, bool clearFirst)
{
    s_state.visible = visible;
    CRoom* room = Room_Current();
    if (room == nullptr) return false;
    bool cleared = false;
    if (Layer_ScriptInstance() == nullptr) {
        bool full = false;
        CInstance* candidate = SingleCandidate(type, number, &full);
        if (!full) {
            if (candidate == nullptr) return false;
            CLayer* layer = Layer_FindById(room, candidate->m_layer);
            if (layer == nullptr || !layer->visible) return false;
            Layer_CallEffectHook(layer, "layer_begin", type, number);
            Layer_ApplyShader(layer->shader);
            Layer_RunScript(layer->id, &layer->beginScript, type, number);
            if ((candidate->m_instFlags & kDrawableMask) == INSTANCE_FLAG_VISIBLE && candidate->m_pObject != nullptr &&
                candidate->m_pObject->HasEvent(type, number)) {
                ClearIfFirst(clearFirst, &cleared);
                Instance_PerformEvent(candidate, candidate, type, number);
            }
            Layer_RunScript(layer->id, &layer->endScript, type, number);
            Layer_ResetShader(layer->shader);
            Layer_CallEffectHook(layer, "layer_end", type, number);
            return cleared;
        }
    }
    ForEachLayerBackwards(room, [&](CLayer* layer) {
        if (!layer->visible) return;
        Layer_CallEffectHook(layer, "layer_begin", type, number);
        Layer_ApplyShader(layer->shader);
        Layer_RunScript(layer->id, &layer->beginScript, type, number);
        for (CLayerElement* e = layer->first; e != nullptr; e = e->next) {
            CInstance* i = e->kind == LAYER_ELEMENT_INSTANCE ? LiveInstance(e) : nullptr;
            if (i == nullptr || (i->m_instFlags & INSTANCE_FLAG_DEACTIVATED) != 0) {
                if (layer->kind == LAYER_KIND_WORLD) break;
                continue;
            }
            if ((i->m_instFlags & kDrawableMask) == INSTANCE_FLAG_VISIBLE && i->m_pObject != nullptr &&
                i->m_pObject->HasEvent(type, number)) {
                ClearIfFirst(clearFirst, &cleared);
                Instance_PerformEvent(i, i, type, number);
            }
        }
        Layer_RunScript(layer->id, &layer->endScript, type, number);
        Layer_ResetShader(layer->shader);
        Layer_CallEffectHook(layer, "layer_end", type, number);
    });
    return cleared;
}

void RoomDraw_ResetState()
{
    s_state = RoomDrawState();
    s_switch = ViewSwitch();
    ViewSetup_ResetState();
}
