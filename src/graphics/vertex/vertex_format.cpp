#include "graphics/vertex/vertex_format.h"

#include <memory>
#include <unordered_map>

#include "graphics/vertex_builder.h"
#include "platform/gfx/gfx_pipeline.h"

namespace {

struct FormatTable {
    std::unordered_map<uint32_t, std::unique_ptr<VertexFormat>> formats;
    // The last look-up: a hit, or a miss (format null) for that id.
    uint32_t cachedId = 0;
    const VertexFormat* cached = nullptr;
    bool cacheValid = false;
    std::unique_ptr<VertexFormat> building;
    uint32_t nextBit = 0;
    uint32_t counter = 0;
};

FormatTable& Table()
{
    static FormatTable table;
    return table;
}

void ReleaseLayout(const VertexFormat* format)
{
    if (format->builtinLayout != 0) GfxLayout_Destroy(format->builtinLayout);
    format->builtinLayout = 0;
    format->builtinLayoutFailed = false;
}

uint32_t DeviceFormatOf(uint32_t type)
{
    switch (type) {
    case VERTEX_TYPE_FLOAT1: return 41;
    case VERTEX_TYPE_FLOAT2: return 16;
    case VERTEX_TYPE_FLOAT3: return 6;
    case VERTEX_TYPE_COLOUR: return 28;
    case VERTEX_TYPE_UBYTE4: return 30;
    default: return 2;
    }
}

}  // namespace

uint32_t VertexFormat_ElementSize(uint32_t type)
{
    switch (type) {
    case VERTEX_TYPE_FLOAT1: return 4;
    case VERTEX_TYPE_FLOAT2: return 8;
    case VERTEX_TYPE_FLOAT3: return 12;
    case VERTEX_TYPE_FLOAT4: return 16;
    case VERTEX_TYPE_COLOUR:
    case VERTEX_TYPE_UBYTE4: return 4;
    default: return 0;
    }
}

uint32_t VertexFormat_ElementComponents(uint32_t type)
{
    switch (type) {
    case VERTEX_TYPE_FLOAT1: return 1;
    case VERTEX_TYPE_FLOAT2: return 2;
    case VERTEX_TYPE_FLOAT3: return 3;
    case VERTEX_TYPE_FLOAT4: return 4;
    case VERTEX_TYPE_COLOUR:
    case VERTEX_TYPE_UBYTE4: return 1;
    default: return 0;
    }
}

uint32_t VertexFormat_ComponentSize(uint32_t type) { return type >= 1 && type <= 6 ? 4 : 0; }

const char* VertexFormat_UsageName(uint32_t usage)
{
    static const char* const kNames[] = {"INVALID",  "POSITION",   "COLOR",    "NORMAL",    "TEXCOORD",
                                         "BLENDWEIGHT", "BLENDINDICES", "PSIZE", "TANGENT",   "BINORMAL",
                                         "TESSFACTOR",  "POSITIONT",  "FOG",      "DEPTH",     "SAMPLE"};
    return usage < sizeof kNames / sizeof kNames[0] ? kNames[usage] : kNames[0];
}

const VertexFormat* VertexFormat_Find(uint32_t id)
{
    FormatTable& t = Table();
    if (t.cacheValid && t.cachedId == id) return t.cached;
    auto it = t.formats.find(id);
    t.cachedId = id;
    t.cached = it == t.formats.end() ? nullptr : it->second.get();
    t.cacheValid = true;
    return t.cached;
}

void VertexFormat_AddElement(VertexFormat* format, uint32_t type, uint32_t usage, uint32_t bit)
{
    uint32_t offset = 0;
    for (const VertexFormatElement& e : format->elements) offset += VertexFormat_ElementSize(e.type);
    format->elements.push_back({offset, type, usage, bit});
    format->elementCount = static_cast<int32_t>(format->elements.size());
    format->elementMask |= bit;
    format->stride = offset + VertexFormat_ElementSize(type);
    format->usageMask |= 1u << (usage & 31);
}

void VertexFormat_BuildInputElements(VertexFormat* format)
{
    format->inputElements.clear();
    uint32_t usageCounts[32] = {};
    for (const VertexFormatElement& e : format->elements) {
        const uint32_t usage = e.usage & 31;
        format->inputElements.push_back({e.usage, usageCounts[usage]++, DeviceFormatOf(e.type), 0, e.offset, 0, 0});
    }
}

bool VertexFormat_Equal(const VertexFormat& a, const VertexFormat& b)
{
    if (a.elementCount != b.elementCount || a.elements.size() != b.elements.size()) return false;
    for (size_t i = 0; i < a.elements.size(); ++i) {
        const VertexFormatElement& x = a.elements[i];
        const VertexFormatElement& y = b.elements[i];
        if (x.offset != y.offset || x.type != y.type || x.usage != y.usage || x.bit != y.bit) return false;
    }
    return true;
}

bool VertexFormat_Begin()
{
    FormatTable& t = Table();
    if (t.building) return false;
    t.building = std::make_unique<VertexFormat>();
    t.nextBit = 1;
    return true;
}

bool VertexFormat_Building() { return Table().building != nullptr; }

VertexFormatAddResult VertexFormat_Add(uint32_t type, uint32_t usage)
{
    FormatTable& t = Table();
    if (!t.building) return VERTEX_ADD_NOT_STARTED;
    if (t.nextBit == 0) return VERTEX_ADD_TOO_MANY;
    VertexFormat_AddElement(t.building.get(), type, usage, t.nextBit);
    t.nextBit <<= 1;
    return VERTEX_ADD_OK;
}

int32_t VertexFormat_End()
{
    FormatTable& t = Table();
    if (!t.building) return -1;
    std::unique_ptr<VertexFormat> format = std::move(t.building);
    format->id = static_cast<int32_t>(t.counter | VERTEX_FORMAT_ID_BIT);
    ++t.counter;
    VertexFormat_BuildInputElements(format.get());
    const auto id = static_cast<uint32_t>(format->id);
    t.formats[id] = std::move(format);
    if (t.cacheValid && t.cachedId == id) t.cacheValid = false;
    t.nextBit = 0;
    return static_cast<int32_t>(id);
}

void VertexFormat_Delete(uint32_t id)
{
    VertexBuilder_Flush();
    FormatTable& t = Table();
    auto it = t.formats.find(id);
    if (it == t.formats.end()) return;
    ReleaseLayout(it->second.get());
    if (t.cacheValid && t.cachedId == id) t.cacheValid = false;
    t.formats.erase(it);
}

int32_t VertexFormat_SlotCount() { return static_cast<int32_t>(Table().counter | VERTEX_FORMAT_ID_BIT); }

void VertexFormat_ReleaseDeviceObjects()
{
    for (auto& [id, format] : Table().formats) ReleaseLayout(format.get());
}

void VertexFormat_FreeAll()
{
    VertexBuilder_Flush();
    FormatTable& t = Table();
    for (auto& [id, format] : t.formats) ReleaseLayout(format.get());
    t.formats.clear();
    t.building.reset();
    t.nextBit = 0;
    t.cacheValid = false;
    t.cached = nullptr;
}

void VertexFormat_ResetAll()
{
    VertexFormat_FreeAll();
    Table().counter = 0;
}
