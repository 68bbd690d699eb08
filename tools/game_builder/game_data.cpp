#include "game_data.h"

#include <cstring>
#include <map>
#include <set>

#include "game/assets/game_assets.h"
#include "runtime/compiled_code.h"

namespace game {

namespace {

using brennik::datafile::DataFileWriter;

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The table's rows by name, and which of them the lists attach.
class RowIndex {
public:
    explicit RowIndex(const CompiledCodeDescriptor& code)
    {
        for (int32_t row = 0; row < code.compiledScriptCount; ++row) m_rows[code.scripts[row].name] = row;
    }
    int32_t Find(const std::string& name) const
    {
        auto it = m_rows.find(name);
        return it != m_rows.end() ? it->second : -1;
    }
    // The row of a declared function: its row, or -1 (with a report line)
    // when it is not written yet; an error when it should be.
    int32_t Attach(const std::string& name, bool written, const std::string& owner, BuildReport* report)
    {
        const int32_t row = Find(name);
        if (row >= 0) {
            m_attached.insert(row);
            return row;
        }
        if (written) report->errors.push_back(owner + ": no compiled function " + name);
        else report->notYetWritten.push_back(name + " (" + owner + ")");
        return -1;
    }
    bool Attached(int32_t row) const { return m_attached.count(row) != 0; }

private:
    std::map<std::string, int32_t> m_rows;
    std::set<int32_t> m_attached;
};

// One index and one name per asset of a kind.
template <typename Asset>
void CheckUnique(const std::vector<Asset>& assets, const char* kind, BuildReport* report)
{
    std::set<int32_t> indexes;
    std::set<std::string> names;
    for (const Asset& asset : assets) {
        const std::string name = asset.name != nullptr ? asset.name : "";
        if (asset.index < 0) report->errors.push_back(std::string(kind) + " " + name + ": no index");
        else if (!indexes.insert(asset.index).second)
            report->errors.push_back(std::string(kind) + " index " + std::to_string(asset.index) + " is used twice");
        if (!names.insert(name).second) report->errors.push_back(std::string(kind) + " name " + name + " is used twice");
    }
}

void WriteHeader(DataFileWriter* w)
{
    const GameFacts& facts = Facts();
    w->header.version = facts.formatVersion;
    w->header.gameName = facts.gameName;
    w->header.caption = facts.caption;
    w->header.windowWidth = facts.windowWidth;
    w->header.windowHeight = facts.windowHeight;
    w->header.gameSpeed = facts.gameSpeed;
    w->header.roomOrder = facts.roomOrder;
    // Copy-on-write arrays, as the game's code expects of array arguments.
    w->SetOptions(uint64_t{1} << 29, 0x000000);
}

void WriteObjects(RowIndex& rows, DataFileWriter* w, BuildReport* report)
{
    std::map<int32_t, const ObjectAsset*> byIndex;
    for (const ObjectAsset& object : Objects()) byIndex[object.index] = &object;
    const int32_t count = byIndex.empty() ? 0 : byIndex.rbegin()->first + 1;
    for (int32_t index = 0; index < count; ++index) {
        auto it = byIndex.find(index);
        if (it == byIndex.end()) {
            w->AddObjectGap();
            continue;
        }
        const ObjectAsset& object = *it->second;
        const std::string owner = std::string("object ") + object.name;
        brennik::datafile::ObjectEntry entry;
        entry.name = object.name;
        entry.sprite = object.sprite;
        entry.visible = object.visible;
        entry.persistent = object.persistent;
        entry.parent = object.parent;
        if (object.parent >= 0 && ObjectName(object.parent) == nullptr)
            report->errors.push_back(owner + ": parent " + std::to_string(object.parent) + " is no object");
        std::set<std::pair<int32_t, int32_t>> keys;
        for (const ObjectEvent& event : object.events) {
            const std::string name = EventFunctionName(object, event);
            if (!keys.insert({static_cast<int32_t>(event.kind), event.number}).second)
                report->errors.push_back(owner + ": event " + name + " is declared twice");
            if (event.kind == EventKind::Collision && ObjectName(event.number) == nullptr)
                report->errors.push_back(owner + ": collision with " + std::to_string(event.number) +
                                         ", which is no object");
            const int32_t row = rows.Attach(name, event.written, owner, report);
            entry.events.push_back({static_cast<int32_t>(event.kind), event.number, row});
        }
        w->AddObject(entry);
    }
}

void WriteRooms(RowIndex& rows, DataFileWriter* w, BuildReport* report)
{
    const GameFacts& facts = Facts();
    std::map<int32_t, const RoomAsset*> byIndex;
    for (const RoomAsset& room : Rooms()) byIndex[room.index] = &room;
    const int32_t count = byIndex.empty() ? 0 : byIndex.rbegin()->first + 1;
    int32_t nextId = 100000;
    for (int32_t index = 0; index < count; ++index) {
        auto it = byIndex.find(index);
        if (it == byIndex.end()) {
            w->AddRoomGap();
            continue;
        }
        const RoomAsset& room = *it->second;
        const std::string owner = std::string("room ") + room.name;
        brennik::datafile::RoomEntry entry;
        entry.name = room.name;
        entry.width = room.width;
        entry.height = room.height;
        entry.speed = static_cast<int32_t>(facts.gameSpeed);
        if (room.width % 32 != 0 || room.height % 32 != 0)
            report->errors.push_back(owner + ": size is not a multiple of 32");
        entry.flags = 1;  // views on
        for (int view = 0; view < 2; ++view) {
            brennik::datafile::RoomViewEntry v;
            v.enabled = view == 1;
            v.w = facts.viewWidth;
            v.h = facts.viewHeight;
            v.portW = facts.windowWidth;
            v.portH = facts.windowHeight;
            entry.views.push_back(v);
        }
        for (const Placement& placement : room.placements) {
            if (ObjectName(placement.object) == nullptr)
                report->errors.push_back(owner + ": places object " + std::to_string(placement.object) +
                                         ", which is no object");
            brennik::datafile::PlacedInstanceEntry instance;
            instance.x = placement.x;
            instance.y = placement.y;
            instance.object = placement.object;
            instance.id = ++nextId;
            if (placement.preCreate != nullptr)
                instance.preCreationCode = rows.Attach(placement.preCreate, false, owner, report);
            entry.instances.push_back(instance);
        }
        w->AddRoom(entry);
    }
    w->header.lastInstanceId = static_cast<uint32_t>(nextId);
}

}  // namespace

bool GameData_Build(const CompiledCodeDescriptor& code, DataFileWriter* w, BuildReport* report)
{
    GameData_CheckLists(Objects(), Rooms(), ScriptAssets(), report);

    // CODE entry i is row i; script functions and script assets are SCPT
    // records named as scripts find them.
    for (int32_t row = 0; row < code.compiledScriptCount; ++row) {
        const char* name = code.scripts[row].name;
        brennik::datafile::ScriptEntry entry{name, "", false, false};
        if (StartsWith(name, "bsl_Script_")) entry.scriptName = name + std::strlen("bsl_Script_");
        else if (StartsWith(name, "bsl_GlobalScript_")) entry.scriptName = name + std::strlen("bsl_GlobalScript_");
        w->AddScript(entry);
    }

    RowIndex rows(code);
    WriteHeader(w);
    WriteObjects(rows, w, report);
    WriteRooms(rows, w, report);

    std::vector<int32_t> initOrder;
    for (const ScriptAsset& script : ScriptAssets()) {
        const int32_t row = rows.Attach(std::string("bsl_GlobalScript_") + script.name, script.written,
                                        std::string("script asset ") + script.name, report);
        if (row >= 0) initOrder.push_back(row);
    }
    w->SetGlobalInitOrder(initOrder);

    // Code of objects, rooms and script assets that nothing attaches would
    // never run: a misspelt name in a list, or a function in the wrong file.
    for (int32_t row = 0; row < code.compiledScriptCount; ++row) {
        const char* name = code.scripts[row].name;
        const bool attachable = StartsWith(name, "bsl_Object_") || StartsWith(name, "bsl_RoomCC_") ||
                                StartsWith(name, "bsl_GlobalScript_");
        if (attachable && !rows.Attached(row))
            report->errors.push_back(std::string("compiled function ") + name + " is attached to nothing");
    }

    w->AddEmptyAssetChunks();
    return report->errors.empty();
}

void GameData_CheckLists(const std::vector<ObjectAsset>& objects, const std::vector<RoomAsset>& rooms,
                         const std::vector<ScriptAsset>& scripts, BuildReport* report)
{
    CheckUnique(objects, "object", report);
    CheckUnique(rooms, "room", report);
    std::set<std::string> names;
    for (const ScriptAsset& script : scripts)
        if (!names.insert(script.name).second)
            report->errors.push_back(std::string("script asset name ") + script.name + " is used twice");
}

std::string GameData_ReportText(const BuildReport& report)
{
    std::string text;
    for (const std::string& error : report.errors) text += "error: " + error + "\n";
    if (!report.notYetWritten.empty()) {
        text += "not yet written (" + std::to_string(report.notYetWritten.size()) + "):\n";
        for (const std::string& name : report.notYetWritten) text += "  " + name + "\n";
    }
    return text;
}

}  // namespace game
