// A fixture that puts the drawing state (render states, the state word, the
// state stack, matrices, view, lights, seams) back to its start around each
// test, captures the debug console, and records what the state word hands to
// the device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/graphics_seams.h"
#include "graphics/lights.h"
#include "graphics/matrices.h"
#include "graphics/render_state_block.h"
#include "graphics/render_state_manager.h"
#include "graphics/state_manager.h"
#include "graphics/view_culling.h"
#include "runtime/console.h"
#include "support/runtime_fixture.h"

namespace brennik::test {

// Each call of the sink: the groups and the block as it was then.
struct RecordedApply {
    uint32_t groups;
    RenderStateBlock block;
};

class RecordingSink : public IRenderStateSink {
public:
    void ApplyStateGroups(uint32_t groups, const RenderStateBlock& block) override
    {
        calls.push_back({groups, block});
    }
    std::vector<RecordedApply> calls;
};

class GraphicsStateTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        ResetAll();
        StateManager_SetSink(&sink);
        s_console.clear();
        g_pDebugConsole->SetEnabled(true);
        DebugOverlay_SetOutputHook([](const char* text) { s_console += text; });
    }

    void TearDown() override
    {
        DebugOverlay_SetOutputHook(nullptr);
        g_pDebugConsole->SetEnabled(false);
        StateManager_SetSink(nullptr);
        ResetAll();
        RuntimeTest::TearDown();
    }

    static void ResetAll()
    {
        Graphics_Seams() = GraphicsSeams{};
        StateManager_SetSink(nullptr);
        DebugOverlay_SetOutputHook(nullptr);
        while (RenderStateManager::StackDepth() > 0) RenderStateManager::PopStates(false);
        RenderStateManager::Init();
        for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) RenderState_SetStageBound(stage, false);
        RenderState_SetDefaults();
        RenderState_Save();
        StateManager_MarkAllDirty();
        StateManager_Apply(true);
        GR_Matrix_Reset();
        MatrixStack_Clear();
        GR_ResetView();
        Lights_Reset();
    }

    // Hands every pending state over and forgets the record, so that a test
    // starts from "the device has everything".
    void Settle()
    {
        RenderStateManager::ApplyAllStates();
        StateManager_Apply(true);
        sink.calls.clear();
    }

    static std::string Console() { return s_console; }
    static void ClearConsole() { s_console.clear(); }

    RecordingSink sink;

private:
    static inline std::string s_console;
};

}  // namespace brennik::test
