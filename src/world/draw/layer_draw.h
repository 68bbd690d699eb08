// Drawing a room's layers for one pass and running the draw events of
// instances layer by layer: each layer's depth, its view switch (view-space
// UI layers), its effect's "layer_begin"/"layer_end" hooks, its shader and
// its begin and end scripts wrap what is drawn on it.
//
// Main thread only, while a frame is being drawn.
#pragma once

#include <cstdint>

#include "graphics/view_culling.h"
#include "runtime/rvalue.h"

struct CLayer;
struct CLayerTextElement;
struct CLayerSequenceElement;

// Layer kind masks of a pass: room layers and view-space UI layers (3), or
// GUI-space UI layers (4).
constexpr int32_t LAYER_MASK_ROOM = 3;
constexpr int32_t LAYER_MASK_GUI = 4;

// The frame state the drawing of a pass reads, set by the room drawing.
struct RoomDrawState {
    CullRect visible{0, 0, 0, 0};  // in the coordinates of the pass
    float viewScaleX = 1.0f;       // view ports onto the application surface
    float viewScaleY = 1.0f;
    int32_t viewIndex = 0;  // the view being drawn
    bool inGuiPass = false;
};
RoomDrawState& RoomDraw_State();

// What other modules draw or run for a layer; a hook left null does nothing.
struct LayerDrawHooks {
    // The layer effect's method by name ("layer_begin", "layer_end"), with
    // the layer id as its argument (the effects manager).
    void (*callEffect)(CLayer* layer, const char* method, int32_t type, int32_t number) = nullptr;
    // Text elements and sequence elements.
    void (*drawText)(const CullRect& visible, const CLayer* layer, const CLayerTextElement* element) = nullptr;
    void (*drawSequence)(const CullRect& visible, const CLayer* layer, const CLayerSequenceElement* element) = nullptr;
    // The colour Pre Draw clears to (the window colour); black without it.
    uint32_t (*clearColour)() = nullptr;
};
LayerDrawHooks& LayerDraw_Hooks();

// The visible layers of the mask, deepest room layer first, with their
// elements and their instances' Draw events.
void Layer_DrawAll(int32_t mask);
// The instances' handlers of (type, number), layer by layer.
void Layer_PerformDrawEvent(const CullRect& visible, int32_t type, int32_t number, int32_t mask);
// As Layer_PerformDrawEvent on every visible layer, without view switches or
// depths; clears the target first when asked and some handler runs. True
// when it cleared.
bool Layer_PerformPreDraw(const CullRect& visible, int32_t type, int32_t number, bool clearFirst);

void Layer_CallEffectHook(CLayer* layer, const char* method, int32_t type, int32_t number);
// A layer's begin or end script under the event context (layer id, type, number).
void Layer_RunScript(int32_t layerId, const RValue* script, int32_t type, int32_t number);
void Layer_ApplyShader(int32_t shader);
void Layer_ResetShader(int32_t shader);
// The view switch of a view-space UI layer (nothing for other kinds).
void Layer_BeginViewSwitch(CLayer* layer);
void Layer_EndViewSwitch(CLayer* layer);

// Back to the start values (tests, a new game).
void RoomDraw_ResetState();
