#include "runner/game_state.h"

#include <string>
#include <vector>

#include "data/buffers/buffer.h"
#include "data/buffers/buffer_table.h"
#include "runner/data_file.h"
#include "runner/input/virtual_keys.h"
#include "runner/room_state.h"
#include "runner/run_main.h"
#include "runner/startup.h"
#include "runtime/console.h"
#include "runtime/instance.h"
#include "runtime/runner_hooks.h"
#include "runtime/rvalue.h"
#include "runtime/value_stream.h"
#include "runtime/variable_global.h"
#include "world/collision_tree.h"
#include "world/cameras.h"
#include "world/instance_lists.h"

namespace {

constexpr int32_t kNoBuffer = -1;
constexpr int32_t kBufferGrow = buffer_grow;
constexpr int32_t kSaveFileSize = 131072;

std::string s_pendingName;
// The buffer the next game frame loads, and the one this module made for a
// file (deleted after the load); -1 for none.
int32_t s_pendingBuffer = kNoBuffer;
int32_t s_temporaryBuffer = kNoBuffer;

// --- Typed fields ---

bool WriteS32(ITypedBuffer* b, int32_t value)
{
    RValue v;
    RValue_InitReal(&v, value);
    return b->Write(BUFFER_DATA_S32, &v) == 0;
}

bool WriteF64(ITypedBuffer* b, double value)
{
    RValue v;
    RValue_InitReal(&v, value);
    return b->Write(BUFFER_DATA_F64, &v) == 0;
}

bool WriteString(ITypedBuffer* b, const std::string& text)
{
    RValue v;
    RValue_InitString(&v, text.c_str());
    const bool ok = b->Write(BUFFER_DATA_STRING, &v) == 0;
    RValue_Release(&v);
    return ok;
}

// Reads fields until the first failure; every later read then fails too.
class Reader {
public:
    explicit Reader(ITypedBuffer* buffer) : m_buffer(buffer) {}
    int32_t S32() { return static_cast<int32_t>(Number(BUFFER_DATA_S32)); }
    double F64() { return Number(BUFFER_DATA_F64); }
    std::string String()
    {
        if (!m_ok) return {};
        RValue v;
        RValue_InitUndefined(&v);
        m_ok = m_buffer->Read(BUFFER_DATA_STRING, &v) == 0 && RValue_Kind(&v) == VALUE_STRING;
        std::string text = m_ok && v.str != nullptr && v.str->text != nullptr ? v.str->text : "";
        RValue_Release(&v);
        return text;
    }
    bool Ok() const { return m_ok; }

private:
    double Number(int32_t type)
    {
        if (!m_ok) return 0.0;
        RValue v;
        RValue_InitUndefined(&v);
        m_ok = m_buffer->Read(type, &v) == 0;
        const double value = m_ok ? RValue_ToReal(&v) : 0.0;
        RValue_Release(&v);
        return value;
    }

    ITypedBuffer* m_buffer;
    bool m_ok = true;
};

// --- Sections ---

bool WriteRunState(ITypedBuffer* b)
{
    const RunVariables& v = Run_Variables();
    int32_t pending = Run_GetRoomState();
    return WriteS32(b, GAME_STATE_MAGIC) && WriteS32(b, static_cast<int32_t>(Game_Header().gameId)) &&
           WriteS32(b, Room_CurrentIndex()) && WriteS32(b, pending) && WriteS32(b, v.transitionKind) &&
           WriteS32(b, v.score) && WriteS32(b, v.showScore ? 1 : 0) && WriteS32(b, v.showScoreSetByGame ? 1 : 0) &&
           WriteString(b, v.captionScore) && WriteS32(b, v.lives) && WriteS32(b, v.showLives ? 1 : 0) &&
           WriteString(b, v.captionLives) && WriteF64(b, v.health) && WriteS32(b, v.showHealth ? 1 : 0) &&
           WriteString(b, v.captionHealth) && WriteS32(b, v.cursorSprite) &&
           WriteS32(b, static_cast<int32_t>(Run_GetGameFrameCounter())) && WriteS32(b, v.drawingEnabled ? 1 : 0);
}

// The run state's values, read in full before any is taken over.
struct SavedRunState {
    int32_t gameId, currentRoom, pendingRoom, transitionKind, score;
    bool showScore, showScoreSetByGame;
    std::string captionScore;
    int32_t lives;
    bool showLives;
    std::string captionLives;
    double health;
    bool showHealth;
    std::string captionHealth;
    int32_t cursorSprite, gameFrames;
    bool drawingEnabled;
};

bool ReadRunState(ITypedBuffer* b, SavedRunState* s)
{
    Reader in(b);
    if (in.S32() != GAME_STATE_MAGIC || !in.Ok()) return false;
    s->gameId = in.S32();
    s->currentRoom = in.S32();
    s->pendingRoom = in.S32();
    s->transitionKind = in.S32();
    s->score = in.S32();
    s->showScore = in.S32() != 0;
    s->showScoreSetByGame = in.S32() != 0;
    s->captionScore = in.String();
    s->lives = in.S32();
    s->showLives = in.S32() != 0;
    s->captionLives = in.String();
    s->health = in.F64();
    s->showHealth = in.S32() != 0;
    s->captionHealth = in.String();
    s->cursorSprite = in.S32();
    s->gameFrames = in.S32();
    s->drawingEnabled = in.S32() != 0;
    if (!in.Ok()) return false;
    // A room the game is to go to must exist in this game.
    if (s->pendingRoom >= 0 && !Room_Exists(s->pendingRoom)) return false;
    RunVariables& v = Run_Variables();
    v.gameId = s->gameId;
    Run_SetRoomState(s->pendingRoom);
    v.transitionKind = s->transitionKind;
    v.score = s->score;
    v.showScore = s->showScore;
    v.showScoreSetByGame = s->showScoreSetByGame;
    v.captionScore = s->captionScore;
    v.lives = s->lives;
    v.showLives = s->showLives;
    v.captionLives = s->captionLives;
    v.health = s->health;
    v.showHealth = s->showHealth;
    v.captionHealth = s->captionHealth;
    v.cursorSprite = s->cursorSprite;
    Run_SetGameFrameCounter(s->gameFrames);
    v.drawingEnabled = s->drawingEnabled;
    return true;
}

// A running room's state: its active instances, each in the instance's own
// saved form. The room's settings come from its stored room again.
bool WriteRoom(ITypedBuffer* b, CRoom* room)
{
    std::vector<CInstance*> instances;
    for (CInstance* i = room->m_pFirstActive; i != nullptr; i = i->m_pNext)
        if (!(i->m_instFlags & INSTANCE_FLAGS_EXCLUDED)) instances.push_back(i);
    if (!WriteS32(b, static_cast<int32_t>(instances.size()))) return false;
    for (CInstance* instance : instances)
        if (!instance->Serialise(b)) return false;
    return true;
}

bool WriteRooms(ITypedBuffer* b)
{
    const int32_t count = Run_RoomArrayLength();
    if (!WriteS32(b, count) || !WriteS32(b, Instance_GetLastId()) ||
        !WriteS32(b, static_cast<int32_t>(Game_Header().secondIdCounter)))
        return false;
    for (int32_t k = 0; k < count; ++k) {
        CRoom* room = Run_GetRoom(k);
        if (!WriteS32(b, room != nullptr ? 1 : 0)) return false;
        if (room != nullptr && !WriteRoom(b, room)) return false;
    }
    return true;
}

// Rebuilds a running room. The current room's instances join their objects'
// lists and the id table; another (persistent) room's wait until it is
// entered again.
CRoom* ReadRoom(ITypedBuffer* b, int32_t index, bool current)
{
    Reader in(b);
    const int32_t count = in.S32();
    if (!in.Ok() || count < 0) return nullptr;
    auto* room = new CRoom();
    room->CopyFrom(Room_Get(index), false, false);
    room->m_creationOrder.clear();
    for (int32_t k = 0; k < count; ++k) {
        auto* instance = new CInstance(0.0f, 0.0f, 0, -1, false);
        if (!instance->Deserialise(b, current)) {
            delete instance;
            delete room;
            return nullptr;
        }
        room->AddInstance(instance);
    }
    return room;
}

bool ReadRooms(ITypedBuffer* b, int32_t currentIndex)
{
    if (Room_Current() != nullptr) {
        // Only what lives in UI space goes on into the loaded room; the rest
        // of the current room goes before the saved rooms come in.
        Run_CollectCarriedInstances(false);
        Run_ReplaceRoom(Room_CurrentIndex(), nullptr);
    }
    Reader in(b);
    const int32_t count = in.S32();
    const int32_t lastId = in.S32();
    const int32_t secondCounter = in.S32();
    // Running copies exist only of this game's rooms.
    if (!in.Ok() || count < 0 || count > Room_Count()) return false;
    Instance_SetLastId(lastId);
    Game_Header().secondIdCounter = static_cast<uint32_t>(secondCounter);
    Run_SetRoomArrayLength(count);
    for (int32_t k = 0; k < count; ++k) {
        Run_ReplaceRoom(k, nullptr);
        Reader present(b);
        const int32_t flag = present.S32();
        if (!present.Ok()) return false;
        if (flag != 1) continue;
        CRoom* room = ReadRoom(b, k, k == currentIndex);
        if (room == nullptr) return false;
        Run_ReplaceRoom(k, room);
    }
    CRoom* current = Run_GetRoom(currentIndex);
    Room_SetCurrent(current);
    Room_SetCurrentIndex(current != nullptr ? currentIndex : -1);
    if (current != nullptr) {
        Run_PlaceCarriedInstances();
        for (CInstance* i = current->m_pFirstActive; i != nullptr; i = i->m_pNext) {
            if (i->m_id >= 0 && InstanceIdMap_Find(i->m_id) == nullptr) Instance_AddToIdTable(i);
            i->MarkCollisionDirty();
        }
    }
    CollisionTree_Rebuild(true);
    return true;
}

bool Queue(int32_t bufferIndex, bool temporary)
{
    if (s_pendingBuffer != kNoBuffer) {
        g_pErrorConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (Buffer_GetFromIndex(bufferIndex) == nullptr) {
        g_pErrorConsole->Output("WARNING: No buffer available for %d\n", bufferIndex);
        return false;
    }
    s_pendingBuffer = bufferIndex;
    s_temporaryBuffer = temporary ? bufferIndex : kNoBuffer;
    return true;
}

}  // namespace

bool Game_SaveBuffer(int32_t bufferIndex)
{
    IBuffer* buffer = Buffer_GetFromIndex(bufferIndex);
    if (buffer == nullptr) return false;
    return WriteRunState(buffer) && Variable_WriteGlobals(buffer) && Camera_Manager().Serialise(buffer) &&
           WriteRooms(buffer) && VirtualKeys_Save(buffer);
}

bool Game_LoadBuffer(int32_t bufferIndex) { return Queue(bufferIndex, false); }

bool Game_Save(const char* fileName)
{
    if (fileName == nullptr || *fileName == '\0') return false;
    const int32_t index = Buffer_Create(kSaveFileSize, kBufferGrow, 1);
    IBuffer* buffer = Buffer_GetFromIndex(index);
    bool ok = buffer != nullptr && Game_SaveBuffer(index);
    if (ok) ok = buffer->Save(fileName, 0, buffer->UsedSize());
    if (buffer != nullptr) Buffer_Delete(index);
    return ok;
}

bool Game_Load(const char* fileName)
{
    if (fileName == nullptr || *fileName == '\0') {
        g_pErrorConsole->Output("WARNING: Game load failed, null filename passed\n");
        return false;
    }
    const int32_t index = Buffer_Create(1, kBufferGrow, 1);
    IBuffer* buffer = Buffer_GetFromIndex(index);
    if (buffer == nullptr) {
        g_pErrorConsole->Output("WARNING: No buffer available for %d\n", index);
        return false;
    }
    if (!buffer->Load(fileName, 0, -1, 0)) {
        g_pErrorConsole->Output("WARNING: Game load failed, %s not found\n", fileName);
        Buffer_Delete(index);
        return false;
    }
    if (!Queue(index, true)) {
        Buffer_Delete(index);
        return false;
    }
    return true;
}

bool Game_LoadPending() { return s_pendingBuffer != kNoBuffer; }
void Game_SetPendingLoadName(const char* fileName) { s_pendingName = fileName ? fileName : ""; }
const char* Game_GetPendingLoadName() { return s_pendingName.c_str(); }

bool Game_ProcessPendingLoad()
{
    if (s_pendingBuffer == kNoBuffer) return false;
    const int32_t index = s_pendingBuffer;
    const bool temporary = s_temporaryBuffer == index;
    s_pendingBuffer = kNoBuffer;
    s_temporaryBuffer = kNoBuffer;
    IBuffer* buffer = Buffer_GetFromIndex(index);
    bool ok = buffer != nullptr;
    if (ok) {
        buffer->SetPosition(0);
        SavedRunState saved{};
        // Objects have no payload in a saved game: loading them would only
        // blank the globals that hold objects (the root container among
        // them), so they keep their current values.
        ok = ReadRunState(buffer, &saved) && Variable_ReadGlobals(buffer, false) &&
             Camera_Manager().Deserialise(buffer) &&
             ReadRooms(buffer, saved.currentRoom) && VirtualKeys_Load(buffer);
    }
    if (temporary) Buffer_Delete(index);
    return ok;
}

void Game_ClearPendingLoad()
{
    if (s_temporaryBuffer != kNoBuffer) Buffer_Delete(s_temporaryBuffer);
    s_pendingBuffer = kNoBuffer;
    s_temporaryBuffer = kNoBuffer;
}
