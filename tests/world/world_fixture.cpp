#include "world_fixture.h"

#include "assets/background_table.h"
#include "assets/fonts/font_table.h"
#include "net/async/async_events.h"
#include "runner/step_phases.h"
#include "runtime/code_object.h"
#include "runtime/instance.h"
#include "runtime/script_table.h"
#include "assets/sprite.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/layers/layers.h"
#include "world/object_def.h"
#include "world/object_event_lists.h"
#include "world/pending_changes.h"
#include "world/world_loaders.h"

namespace brennik::test {

namespace {
StackTraceFrame* s_frame = nullptr;
NameSlot* const kNoSlots[] = {nullptr};
}  // namespace

std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

std::string Tag(const CInstance* instance)
{
    return (instance->m_pObject != nullptr ? instance->m_pObject->m_name : std::string("?")) + "#" +
           std::to_string(instance->m_id);
}

CInstance* Self(KVObjectBase* self) { return static_cast<CInstance*>(self); }

void WorldTest::TearDown()
{
    Async_FreeAll();
    if (m_running != nullptr) {
        Room_SetCurrent(nullptr);
        delete m_running;
        m_running = nullptr;
    }
    World_FreeLoaded();
    // The tile sets and fonts go with the game's end, as the assets'
    // lifecycle rows do.
    Background_FreeAll();
    Fonts_Subsystem().free();
    Sprite_FreeAll();
    Script_Free();
    Code_FreeAll();
    Code_RegisterCompiled(nullptr);
    Code_ForgetCompiled();
    Instance_SetLastId(100000);
    Run_SetStepCounter(0);
    PendingChanges_Clear();
    Trace().clear();
    RunnerTest::TearDown();
}

int32_t WorldTest::AddEvent(const std::string& name, CompiledEventFunction function)
{
    m_functions[name] = function;
    return m_writer.AddScript({name, "", false, false});
}

bool WorldTest::LoadWorld()
{
    m_names = m_writer.CompiledRowNames();
    m_rows.clear();
    for (const std::string& name : m_names) {
        auto it = m_functions.find(name);
        m_rows.push_back(CompiledScriptRow{name.c_str(), it != m_functions.end() ? CompiledFunction(it->second)
                                                                                 : CompiledFunction(),
                                           nullptr});
    }
    m_descriptor = CompiledCodeDescriptor{nullptr, 0,        0,           0, static_cast<int32_t>(m_rows.size()),
                                          kNoSlots, kNoSlots, m_rows.data(), &s_frame};
    if (!m_rows.empty()) {
        Code_RegisterCompiled(&m_descriptor);
        if (!Code_FetchCompiled()) return false;
    }
    LoadResult result = Load(m_writer);
    m_loadError = result.fatalText;
    if (result.outcome != LoadOutcome::Ok) return false;
    Object_BuildEventLists();
    return true;
}

CRoom* WorldTest::EnterRoom(int32_t index)
{
    m_running = EnterRoomCopy(index);
    return m_running;
}

void WorldTest::GiveBoxMasks(std::initializer_list<CInstance*> instances)
{
    auto* sprite = new CSprite();
    sprite->m_width = sprite->m_height = 16;
    sprite->m_bboxRight = sprite->m_bboxBottom = 15;
    sprite->m_collisionKind = SPRITE_COLLISION_BOX;
    sprite->m_frameCount = 1;
    const int32_t index = Sprite_Append(sprite);
    for (CInstance* instance : instances) {
        instance->m_spriteIndex = index;
        instance->m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    }
}

void WorldTest::RunStep()
{
    Run_StepEvents(EVENT_STEP_BEGIN);
    Run_EndStage();
    Run_AlarmEvents();
    Run_EndStage();
    Run_StepEvents(EVENT_STEP_NORMAL);
    Run_EndStage();
    Run_StepEvents(EVENT_STEP_END);
    Run_EndStage();
    Run_ProcessAsyncQueue();
    Run_EndStage();
}

}  // namespace brennik::test
