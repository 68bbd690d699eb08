// A stored room's layers from its entry in the ROOM chunk. Every offset,
// count, record and tile stream is checked against the file before it is
// used: a damaged room ends the load with the chunk's load error.
#include "world/layers/layer_load.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "data/data_file/data_file_layout.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/rvalue.h"
#include "world/instance_lists.h"
#include "world/layers/layers.h"

namespace {

namespace L = DataLayout::Layer;

uint32_t Blend(uint32_t word) { return word & 0xFFFFFFu; }
float Alpha(uint32_t word) { return static_cast<float>(word >> 24) / 255.0f; }

// The count of a list of record offsets; the list must lie in the file.
uint32_t ListCount(const DataFileView& v, uint32_t at, const char* field)
{
    const int32_t count = v.I32(at, field);
    if (count <= 0) return 0;
    v.Require(static_cast<uint64_t>(at) + 4, static_cast<uint64_t>(count) * 4, field);
    return static_cast<uint32_t>(count);
}

// The offset of record k of a list; a record offset is never 0 and its
// record must fit in the file.
uint32_t RecordAt(const DataFileView& v, uint32_t list, uint32_t k, uint32_t size, const char* field)
{
    const uint32_t at = v.U32(static_cast<uint64_t>(list) + 4 + 4ull * k, field);
    if (at == 0) v.Fail(field);
    v.Require(at, size, field);
    return at;
}

std::string Text(const DataFileView& v, uint32_t offset, const char* field)
{
    const char* text = v.String(offset, field);
    return text != nullptr ? std::string(text) : std::string();
}

// A number written as text: decimal, or hexadecimal after "0x".
float NumberText(const char* text)
{
    const bool numeric = (text[0] >= '0' && text[0] <= '9') || (text[0] == '-' && text[1] >= '0' && text[1] <= '9');
    if (!numeric) {
        // Reported without unwinding the load: the value reads as 0.
        char message[160];
        std::snprintf(message, sizeof message, "%s argument %d incorrect type (%s) expecting a Number (KVGF)",
                      "Unknown Function", 1, "string");
        Error_HandleRuntime(message, false, true);
        return 0.0f;
    }
    RValue value;
    RValue_InitString(&value, text);
    const double number = RValue_ToReal(&value);
    RValue_Release(&value);
    return static_cast<float>(number);
}

void ColourText(const char* text, float out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    if (text[0] != '#') return;
    // At most 13 digits fit the 16-byte "0x%s" buffer.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%s", text + 1);
    uint32_t c = 0;
    for (const char* p = buffer + 2; *p != '\0'; ++p) {
        uint32_t d;
        if (*p >= '0' && *p <= '9') d = static_cast<uint32_t>(*p - '0');
        else if (*p >= 'a' && *p <= 'f') d = static_cast<uint32_t>(*p - 'a' + 10);
        else if (*p >= 'A' && *p <= 'F') d = static_cast<uint32_t>(*p - 'A' + 10);
        else break;
        c = c << 4 | d;
    }
    for (int32_t k = 0; k < 4; ++k) out[k] = static_cast<float>((c >> (8 * k)) & 0xFF) / 255.0f;
}

CLayerEffectInfo* LoadEffect(const DataFileView& v, uint32_t record, uint32_t typeName, uint32_t count)
{
    auto* info = new CLayerEffectInfo();
    try {
        info->type = Text(v, typeName, "layer effect");
        // One parameter per run of equal names (a name that comes back
        // after another starts a new parameter).
        uint32_t previousName = 0;
        bool any = false;
        int32_t addKind = 0;
        for (uint32_t k = 0; k < count; ++k) {
            const uint64_t at = static_cast<uint64_t>(record) + L::kProperties + 12ull * k;
            const int32_t type = v.I32(at, "layer effect property");
            const uint32_t nameAt = v.U32(at + 4, "layer effect property");
            const uint32_t valueAt = v.U32(at + 8, "layer effect property");
            if (valueAt == 0) continue;
            const std::string value = Text(v, valueAt, "layer effect property");
            if (value.find(".png") != std::string::npos || value.find(".jpg") != std::string::npos) continue;
            if (!any || nameAt != previousName) {
                CLayerEffectParam param;
                param.name = Text(v, nameAt, "layer effect property");
                param.kind = type == 2 ? 4 : 1;
                info->params.push_back(std::move(param));
                addKind = type;
                previousName = nameAt;
                any = true;
            }
            CLayerEffectParam& param = info->params.back();
            switch (addKind) {
            case 0: param.numbers.push_back(NumberText(value.c_str())); break;
            case 1: {
                float colour[4];
                ColourText(value.c_str(), colour);
                param.numbers.insert(param.numbers.end(), colour, colour + 4);
                break;
            }
            case 2:
                if (param.kind == 4) param.texts.push_back(value);
                break;
            default: param.numbers.push_back(0.0f); break;
            }
        }
    } catch (...) {
        delete info;
        throw;
    }
    return info;
}

template <typename T>
T* Take(uint32_t kind)
{
    return static_cast<T*>(Layer_AllocElement(kind));
}

void Add(CRoom* room, CLayer* layer, CLayerElement* element)
{
    element->id = Layer_TakeElementId();
    Layer_InsertElement(room, layer, element, false);
}

void LoadAssets(const DataFileView& v, CRoom* room, CLayer* layer, uint64_t block)
{
    uint32_t lists[5];
    for (uint32_t k = 0; k < 5; ++k) lists[k] = v.U32(block + 4 * k, "layer assets");
    auto each = [&](uint32_t list, uint32_t size, const char* field, auto make) {
        if (list == 0) return;
        const uint32_t count = ListCount(v, list, field);
        for (uint32_t k = 0; k < count; ++k) make(RecordAt(v, list, k, size, field));
    };
    each(lists[0], L::kTileSize, "layer tile", [&](uint32_t at) {
        auto* e = Take<CLayerTileElement>(LAYER_ELEMENT_TILE);
        e->visible = true;
        e->x = static_cast<float>(v.I32(at + 0, "layer tile"));
        e->y = static_cast<float>(v.I32(at + 4, "layer tile"));
        e->sprite = v.I32(at + 8, "layer tile");
        e->left = v.I32(at + 12, "layer tile");
        e->top = v.I32(at + 16, "layer tile");
        e->width = v.I32(at + 20, "layer tile");
        e->height = v.I32(at + 24, "layer tile");
        e->xscale = v.F32(at + 36, "layer tile");
        e->yscale = v.F32(at + 40, "layer tile");
        const uint32_t colour = v.U32(at + 44, "layer tile");
        e->blend = Blend(colour);
        e->alpha = Alpha(colour);
        Add(room, layer, e);
    });
    each(lists[1], L::kSpriteSize, "layer sprite", [&](uint32_t at) {
        auto* e = Take<CLayerSpriteElement>(LAYER_ELEMENT_SPRITE);
        Add(room, layer, e);
        e->name = Text(v, v.U32(at, "layer sprite"), "layer sprite");
        e->sprite = v.I32(at + 4, "layer sprite");
        e->x = static_cast<float>(v.I32(at + 8, "layer sprite"));
        e->y = static_cast<float>(v.I32(at + 12, "layer sprite"));
        e->xscale = v.F32(at + 16, "layer sprite");
        e->yscale = v.F32(at + 20, "layer sprite");
        const uint32_t colour = v.U32(at + 24, "layer sprite");
        e->blend = Blend(colour);
        e->alpha = Alpha(colour);
        e->imageSpeed = v.F32(at + 28, "layer sprite");
        e->speedType = v.I32(at + 32, "layer sprite");
        e->imageIndex = v.F32(at + 36, "layer sprite");
        e->animationTime = e->imageIndex;
        e->angle = v.F32(at + 40, "layer sprite");
    });
    each(lists[2], L::kSequenceSize, "layer sequence", [&](uint32_t at) {
        auto* e = Take<CLayerSequenceElement>(LAYER_ELEMENT_SEQUENCE);
        Add(room, layer, e);
        e->name = Text(v, v.U32(at, "layer sequence"), "layer sequence");
        e->sequence = v.I32(at + 4, "layer sequence");
        e->x = static_cast<float>(v.I32(at + 8, "layer sequence"));
        e->y = static_cast<float>(v.I32(at + 12, "layer sequence"));
        e->xscale = v.F32(at + 16, "layer sequence");
        e->yscale = v.F32(at + 20, "layer sequence");
        const uint32_t colour = v.U32(at + 24, "layer sequence");
        e->blend = Blend(colour);
        e->alpha = Alpha(colour);
        e->speedScale = v.F32(at + 28, "layer sequence");
        e->keptWord = v.I32(at + 32, "layer sequence");
        e->headPosition = v.F32(at + 36, "layer sequence");
        e->angle = v.F32(at + 40, "layer sequence");
    });
    each(lists[3], L::kParticleSize, "layer particle system", [&](uint32_t at) {
        auto* e = Take<CLayerParticleElement>(LAYER_ELEMENT_PARTICLE);
        Add(room, layer, e);
        e->name = Text(v, v.U32(at, "layer particle system"), "layer particle system");
        e->systemId = v.I32(at + 4, "layer particle system");
        e->asset = v.I32(at + 8, "layer particle system");
        e->x = static_cast<float>(v.I32(at + 12, "layer particle system"));
        e->y = static_cast<float>(v.I32(at + 16, "layer particle system"));
        e->xscale = v.F32(at + 20, "layer particle system");
        e->yscale = v.F32(at + 24, "layer particle system");
        const uint32_t colour = v.U32(at + 28, "layer particle system");
        e->blend = Blend(colour);
        e->alpha = Alpha(colour);
        e->angle = v.F32(at + 32, "layer particle system");
    });
    each(lists[4], L::kTextSize, "layer text", [&](uint32_t at) {
        auto* e = Take<CLayerTextElement>(LAYER_ELEMENT_TEXT);
        Add(room, layer, e);
        e->name = Text(v, v.U32(at, "layer text"), "layer text");
        e->x = static_cast<float>(v.I32(at + 4, "layer text"));
        e->y = static_cast<float>(v.I32(at + 8, "layer text"));
        e->font = v.I32(at + 12, "layer text");
        e->xscale = v.F32(at + 16, "layer text");
        e->yscale = v.F32(at + 20, "layer text");
        e->angle = v.F32(at + 24, "layer text");
        const uint32_t colour = v.U32(at + 28, "layer text");
        e->blend = Blend(colour);
        e->alpha = Alpha(colour);
        e->xorigin = v.F32(at + 32, "layer text");
        e->yorigin = v.F32(at + 36, "layer text");
        e->text = Text(v, v.U32(at + 40, "layer text"), "layer text");
        e->alignment = v.I32(at + 44, "layer text");
        e->charSpacing = v.F32(at + 48, "layer text");
        e->lineSpacing = v.F32(at + 52, "layer text");
        e->paragraphSpacing = v.F32(at + 56, "layer text");
        e->frameWidth = v.F32(at + 60, "layer text");
        e->frameHeight = v.F32(at + 64, "layer text");
        e->wrap = v.U32(at + 68, "layer text") != 0;
        e->wrapMode = v.I32(at + 72, "layer text");
        e->origin = v.I32(at + 76, "layer text");
    });
}

void LoadTilemap(const DataFileView& v, CRoom* room, CLayer* layer, uint64_t block)
{
    const int32_t tileset = v.I32(block, "layer tilemap");
    const int32_t w = v.I32(block + 4, "layer tilemap");
    const int32_t h = v.I32(block + 8, "layer tilemap");
    if (tileset < 0) return;
    if (w < 0 || h < 0) v.Fail("layer tilemap size");
    const uint64_t cells = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    const uint64_t stream = block + 12;
    v.Require(stream, 0, "layer tile stream");
    const uint64_t available = v.Size() - stream;
    // A run packet of 5 bytes stands for at most 128 words: a stream that
    // could not fill the map before the file ends is refused before the
    // cells are allocated.
    if (cells > available / 5 * 128 + 128) v.Fail("layer tile stream");
    auto* e = Take<CLayerTilemapElement>(LAYER_ELEMENT_TILEMAP);
    e->tileset = tileset;
    e->width = w;
    e->height = h;
    e->name = layer->name;
    Add(room, layer, e);
    e->cells.assign(static_cast<size_t>(cells), 0u);
    bool overran = false;
    Layer_DecodeTileStream(v.Data() + stream, available, e->cells.data(), static_cast<uint32_t>(cells), nullptr, &overran);
    if (overran) v.Fail("layer tile stream");
}

void LoadLayer(const DataFileView& v, CRoom* room, uint32_t record)
{
    v.Require(record, L::kProperties, "layer record");
    const int32_t count = v.I32(record + L::kPropertyCount, "layer record");
    if (count < 0) v.Fail("layer property count");
    const uint64_t block = static_cast<uint64_t>(record) + L::kProperties + 12ull * static_cast<uint32_t>(count);
    v.Require(record, block - record, "layer property count");

    CLayer* layer = Layer_Alloc();
    try {
        layer->name = Text(v, v.U32(record + L::kName, "layer name"), "layer name");
        layer->id = v.I32(record + L::kId, "layer record");
        layer->depth = v.I32(record + L::kDepth, "layer record");
        layer->x = v.F32(record + L::kX, "layer record");
        layer->y = v.F32(record + L::kY, "layer record");
        layer->hspeed = v.F32(record + L::kHSpeed, "layer record");
        layer->vspeed = v.F32(record + L::kVSpeed, "layer record");
        layer->visible = v.U32(record + L::kVisible, "layer record") != 0;
        layer->effectEnabled = layer->effectActive = v.U32(record + L::kEffectEnabled, "layer record") != 0;
        const uint32_t effectType = v.U32(record + L::kEffectType, "layer record");
        if (effectType != 0) layer->effectInfo = LoadEffect(v, record, effectType, static_cast<uint32_t>(count));
        // The layer joins the room first, so that its elements are filed in
        // the room's tables as they are made and freed with it on an error.
        Layer_InsertLayer(room, layer);
    } catch (...) {
        Layer_Free(layer);
        throw;
    }
    Layer_SetIdFloor(layer->id);

    switch (v.I32(record + L::kType, "layer record")) {
    case L::kTypeBackground: {
        v.Require(block, L::kBackgroundSize, "layer background");
        auto* e = Take<CLayerBackgroundElement>(LAYER_ELEMENT_BACKGROUND);
        Add(room, layer, e);
        e->name = layer->name;
        auto* d = new LayerBackgroundData();
        e->data = d;
        d->visible = v.U32(block, "layer background") != 0;
        d->secondFlag = v.U32(block + 4, "layer background") != 0;
        d->sprite = v.I32(block + 8, "layer background");
        d->htiled = v.U32(block + 12, "layer background") != 0;
        d->vtiled = v.U32(block + 16, "layer background") != 0;
        d->stretch = v.U32(block + 20, "layer background") != 0;
        const uint32_t colour = v.U32(block + 24, "layer background");
        d->blend = Blend(colour);
        d->alpha = Alpha(colour);
        d->imageIndex = v.F32(block + 28, "layer background");
        d->imageSpeed = v.F32(block + 32, "layer background");
        d->speedType = v.I32(block + 36, "layer background");
        break;
    }
    case L::kTypeInstances: {
        const int32_t n = v.I32(block, "layer instances");
        if (n <= 0) break;
        v.Require(block + 4, 4ull * static_cast<uint32_t>(n), "layer instances");
        for (int32_t k = 0; k < n; ++k) {
            auto* e = Take<CLayerInstanceElement>(LAYER_ELEMENT_INSTANCE);
            e->instanceId = v.I32(block + 4 + 4ull * static_cast<uint32_t>(k), "layer instances");
            Add(room, layer, e);
        }
        break;
    }
    case L::kTypeAssets: LoadAssets(v, room, layer, block); break;
    case L::kTypeTilemap: LoadTilemap(v, room, layer, block); break;
    case L::kTypeEffect:
        if (layer->effectInfo != nullptr) layer->effectInfo->singleLayer = false;
        break;
    default: break;
    }
}

}  // namespace

void Layer_LoadRoomLayers(const DataFileView& view, CRoom* room, uint32_t list)
{
    if (room == nullptr || list == 0) return;
    const uint32_t count = ListCount(view, list, "room layer count");
    for (uint32_t k = 0; k < count; ++k) LoadLayer(view, room, RecordAt(view, list, k, L::kProperties, "room layer"));
}

int64_t Layer_DecodeTileStream(const uint8_t* stream, uint64_t available, uint32_t* out, uint32_t count, uint64_t* read,
                               bool* overran)
{
    int64_t remaining = count;
    int64_t produced = 0;
    uint64_t at = 0;
    bool short_ = false;
    auto word = [&](uint32_t* w) {
        if (available - at < 4) {
            short_ = true;
            return false;
        }
        std::memcpy(w, stream + at, 4);
        at += 4;
        return true;
    };
    auto put = [&](uint32_t w) {
        if (produced < static_cast<int64_t>(count)) out[produced] = w;
        ++produced;
    };
    while (remaining > 0) {
        if (at >= available) {
            short_ = true;
            break;
        }
        const uint8_t c = stream[at++];
        const int32_t n = c & 0x7F;
        if (c & 0x80) {
            uint32_t w;
            if (!word(&w)) break;
            for (int32_t k = 0; k <= n; ++k) put(w);
            remaining -= n + 1;
        } else {
            for (int32_t k = 0; k < n; ++k) {
                uint32_t w;
                if (!word(&w)) break;
                put(w);
            }
            if (short_) break;
            remaining -= n;
        }
    }
    if (read != nullptr) *read = at;
    if (overran != nullptr) *overran = short_;
    if (!short_ && produced != static_cast<int64_t>(count) && g_pDebugConsole != nullptr)
        g_pDebugConsole->Output("size mismatch got %d expected %d - sz=%d\n", static_cast<int32_t>(produced),
                                static_cast<int32_t>(count), static_cast<int32_t>(count - produced));
    return produced;
}
