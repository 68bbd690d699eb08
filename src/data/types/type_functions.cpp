#include "data/types/type_functions.h"

#include <cstdlib>
#include <cstring>

#include "data/buffers/buffer_table.h"
#include "data/containers/ds_tables.h"
#include "data/containers/ds_value.h"
#include "data/json/json_refs.h"
#include "data/strings/string_functions.h"
#include "runtime/asset_names.h"
#include "runtime/builtin_variables.h"
#include "runtime/gc.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "runtime/runner_hooks.h"
#include "runtime/rvalue.h"

namespace {

// Placeholder texts are printed into six bytes: "{9999}" is the longest
// whole one, and from 10000 on the text is cut to "{" and four digits.
constexpr int32_t kWholePlaceholders = 10000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The placeholder that matches at text[at] (which is '{'), as the first of
// "{0}", "{1}", ... in index order would; returns its length, 0 for none.
size_t MatchPlaceholder(std::string_view text, size_t at, size_t argumentCount, size_t* index)
{
    size_t end = at + 1;
    while (end < text.size() && IsDigit(text[end]) && end - at <= 5) ++end;
    size_t digits = end - at - 1;
    if (digits == 0) return 0;
    bool leadingZero = text[at + 1] == '0' && digits > 1;
    if (!leadingZero && digits <= 4 && end < text.size() && text[end] == '}') {
        size_t value = std::strtoul(std::string(text.substr(at + 1, digits)).c_str(), nullptr, 10);
        if (value < argumentCount) {
            *index = value;
            return digits + 2;
        }
    }
    // A cut placeholder "{dddd" belongs to the smallest index from 10000 on
    // that starts with those digits: dddd0.
    if (digits >= 4 && text[at + 1] != '0' && argumentCount > static_cast<size_t>(kWholePlaceholders)) {
        size_t value = std::strtoul(std::string(text.substr(at + 1, 4)).c_str(), nullptr, 10) * 10;
        if (value < argumentCount) {
            *index = value;
            return 5;
        }
    }
    return 0;
}

int32_t DsKindOf(int32_t typeCode)
{
    switch (typeCode) {
    case REFTYPE_DS_LIST: return DS_KIND_LIST;
    case REFTYPE_DS_MAP: return DS_KIND_MAP;
    case REFTYPE_DS_GRID: return DS_KIND_GRID;
    case REFTYPE_DS_QUEUE: return DS_KIND_QUEUE;
    case REFTYPE_DS_STACK: return DS_KIND_STACK;
    case REFTYPE_DS_PRIORITY: return DS_KIND_PRIORITY;
    default: return 0;
    }
}

RefTableSizeHook s_tableSizeHook = nullptr;

// The sizes of the engine tables that references index; the layers above
// answer for theirs through the hook.
int32_t EngineTableSize(int32_t typeCode)
{
    switch (typeCode) {
    case REFTYPE_BUFFER: return Buffer_Capacity();
    default: return s_tableSizeHook != nullptr ? s_tableSizeHook(typeCode) : 0;
    }
}

bool IsAssetType(int32_t typeCode) { return ((static_cast<uint32_t>(typeCode) >> 24) & 0xFF) == 0x01; }

}  // namespace

std::string String_FormatPlaceholders(std::string_view format, const std::vector<std::string_view>& args,
                                      bool escape)
{
    if (args.empty()) return std::string(format);
    std::string out;
    out.reserve(format.size() < 128 ? 128 : format.size());
    size_t copied = 0;
    size_t at = 0;
    while (at < format.size()) {
        char c = format[at];
        if (c == '{' || c == '}') {
            size_t index = 0;
            size_t length = c == '{' ? MatchPlaceholder(format, at, args.size(), &index) : 0;
            if (length != 0) {
                out.append(format.substr(copied, at - copied));
                out.append(args[index]);
                at += length;
                copied = at;
                continue;
            }
            if (escape && at + 1 < format.size() && format[at + 1] == c) {
                out.append(format.substr(copied, at - copied));
                out.push_back(c);
                at += 2;
                copied = at;
                continue;
            }
        }
        at += static_cast<size_t>(String_CharBytes(format, at));
    }
    out.append(format.substr(copied));
    return out;
}

namespace {
int32_t LastInstanceId()
{
    const WorldHooks& world = Runtime_WorldHooks();
    return world.lastId != nullptr ? world.lastId() : INSTANCE_ID_FIRST - 1;
}
}  // namespace

void Ref_SetTableSizeHook(RefTableSizeHook hook) { s_tableSizeHook = hook; }

bool Ref_IsValid(int32_t typeCode, int32_t index)
{
    if (IsAssetType(typeCode)) return Asset_GetName(index, typeCode & 0x00FFFFFF) != nullptr;
    if (int32_t kind = DsKindOf(typeCode)) return Ds_Exists(kind, index);
    switch (typeCode) {
    case REFTYPE_INSTANCE:
        return index == INSTANCE_ID_NOONE || (index >= INSTANCE_ID_FIRST && index <= LastInstanceId());
    case REFTYPE_DBGREF:
    case REFTYPE_PARTICLE_SYSTEM_INSTANCE:
    case REFTYPE_PARTICLE_TYPE:
    case REFTYPE_BUFFER:
    case REFTYPE_VERTEX_BUFFER:
    case REFTYPE_VERTEX_FORMAT:
    case REFTYPE_SURFACE: return index < EngineTableSize(typeCode);
    default: return true;
    }
}

bool Handle_Parse(const char* text, int32_t* typeCode, int32_t* index)
{
    if (text == nullptr || std::strncmp(text, "ref ", 4) != 0) return false;
    const char* name = text + 4;
    const char* space = std::strchr(name, ' ');
    if (space == nullptr) return false;
    int32_t code = Ref_TypeCodeFromName(std::string(name, space).c_str());
    if (code < 0) return false;

    const char* indexText = space + 1;
    const char* indexEnd = std::strchr(indexText, ' ');
    std::string word = indexEnd ? std::string(indexText, indexEnd) : std::string(indexText);
    long long parsed = std::strtoll(word.c_str(), nullptr, 10);
    auto value = static_cast<int32_t>(parsed);
    bool numeric = !word.empty() && (IsDigit(word[0]) || word[0] == '+' || word[0] == '-');
    if (value == 0 && !numeric && IsAssetType(code)) {
        int32_t assetKind = -1;
        value = Asset_GetIndexByName(word.c_str(), &assetKind);
    }
    *typeCode = code;
    *index = Ref_IsValid(code, value) ? value : (code == REFTYPE_INSTANCE ? INSTANCE_ID_NOONE : -1);
    return true;
}

const char* Type_InstanceOfName(const KVObjectBase* object)
{
    switch (object->Kind()) {
    case OBJECT_KIND_STRUCT: break;
    case OBJECT_KIND_INSTANCE: return "instance";
    case OBJECT_KIND_PROPERTY_PAIR: return "accessor";
    case OBJECT_KIND_METHOD: return "function";
    case OBJECT_KIND_WEAKREF: return "weakref";
    default: return nullptr;
    }
    const char* name = object->m_prototype ? object->m_prototype->m_className : object->m_className;
    if (name == nullptr) return object == GC_GlobalObject() ? "global" : "<unknown>";
    return Variable_ClassDisplayName(name);
}
