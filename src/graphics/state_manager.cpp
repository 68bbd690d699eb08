#include "graphics/state_manager.h"

#include "graphics/render_state_block.h"
#include "graphics/render_state_ids.h"

namespace {
// Every group starts raised, so the first draw builds everything.
uint32_t s_dirty = 0xFFFFFFFFu;
IRenderStateSink* s_sink = nullptr;
}  // namespace

void StateManager_SetSink(IRenderStateSink* sink) { s_sink = sink; }
IRenderStateSink* StateManager_Sink() { return s_sink; }

uint32_t StateManager_DirtyBits() { return s_dirty; }
void StateManager_MarkDirty(uint32_t bits) { s_dirty |= bits; }
void StateManager_MarkAllDirty() { s_dirty = 0xFFFFFFFFu; }

void StateManager_Apply(bool builtInShaders)
{
    if (s_dirty == 0) return;
    const uint32_t groups = builtInShaders ? s_dirty : (s_dirty & ~static_cast<uint32_t>(STATE_GROUP_CONSTANTS));
    // Clear before handing over: a group that fails is retried only after
    // its next change.
    s_dirty = builtInShaders ? 0 : (s_dirty & STATE_GROUP_CONSTANTS);
    if (groups != 0 && s_sink != nullptr) s_sink->ApplyStateGroups(groups, RenderState_Block());
}

int32_t StateManager_BlendFactor(int32_t factor)
{
    if ((factor >= 1 && factor <= 11) || factor == 14 || factor == 15) return factor;
    return 1;
}

int32_t StateManager_BlendFactorAlpha(int32_t factor)
{
    switch (factor) {
    case 2: return 2;
    case 3:
    case 5: return 5;
    case 4:
    case 6: return 6;
    case 7:
    case 9: return 7;
    case 8:
    case 10: return 8;
    case 11:
    case 14:
    case 15: return factor;
    default: return 1;
    }
}

int32_t StateManager_ComparisonFunc(int32_t func) { return func >= 1 && func <= 7 ? func : 8; }

int32_t StateManager_StencilOp(int32_t op) { return op >= 2 && op <= 8 ? op : 1; }

int32_t StateManager_BlendOp(int32_t op)
{
    switch (op) {
    case 1: return 3;
    case 2: return 2;
    case 3: return 4;
    case 4: return 5;
    default: return 1;
    }
}
