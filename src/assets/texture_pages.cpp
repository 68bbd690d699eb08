#include "assets/texture_pages.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/images/bitmap32.h"
#include "graphics/graphics_seams.h"
#include "graphics/surfaces/surfaces.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/textures/render_targets.h"
#include "graphics/textures/texture_copy.h"
#include "graphics/textures/texture_formats.h"
#include "runtime/console.h"
#include "runtime/rvalue.h"

namespace {

constexpr int32_t kFormatRGBA8 = 6;

struct EmbeddedImage {
    std::string name;
    const TexturePageEntry* entry;
};

struct TextureTable {
    // Records never move: a record pointer stays valid until the table is emptied.
    std::vector<std::unique_ptr<TextureRecord>> records;
    // Every entry a handle may name; true for the data file's.
    std::unordered_map<const TexturePageEntry*, bool> entries;
    std::vector<EmbeddedImage> embedded;
    const TexturePageEntry* fallback = nullptr;
};

TextureTable& Table()
{
    static TextureTable table;
    return table;
}

void SetSizes(TextureRecord& record, int32_t width, int32_t height, int32_t deviceWidth, int32_t deviceHeight)
{
    record.width = static_cast<int16_t>(width);
    record.height = static_cast<int16_t>(height);
    record.deviceWidth = static_cast<int16_t>(deviceWidth);
    record.deviceHeight = static_cast<int16_t>(deviceHeight);
    record.inverseWidth = deviceWidth > 0 ? 1.0f / static_cast<float>(deviceWidth) : 0.0f;
    record.inverseHeight = deviceHeight > 0 ? 1.0f / static_cast<float>(deviceHeight) : 0.0f;
}

// The record takes the device texture and its size.
void Attach(int32_t index, D3DTexture* texture)
{
    TextureRecord& record = *Table().records[static_cast<size_t>(index)];
    record.texture = texture;
    record.borrowed = false;
    texture->textureIndex = index;
    SetSizes(record, texture->width, texture->height, texture->width, texture->height);
}

// Records that borrowed a device texture let go of it before it is freed, so
// none keeps a pointer to a texture that no longer exists.
void ForgetBorrowers(const D3DTexture* texture)
{
    for (auto& record : Table().records)
        if (record && record->borrowed && record->texture == texture) {
            record->texture = nullptr;
            record->borrowed = false;
        }
}

// Frees the record's own device texture; a borrowed pointer stays.
void FreeOwnTexture(TextureRecord& record)
{
    if (record.texture == nullptr || record.borrowed) return;
    D3DTexture* texture = record.texture;
    FreeD3DTexture(texture);  // may refuse (a target still on the stack) by raising
    record.texture = nullptr;
    ForgetBorrowers(texture);
}

bool Resident(const TextureRecord& record) { return record.texture != nullptr && !record.borrowed; }

int32_t CreatePageSeam(int32_t width, int32_t height, const void* pixels, uint32_t byteCount, int32_t format,
                       uint32_t creationFlags)
{
    return GR_Texture_Create(width, height, pixels, byteCount, format, creationFlags);
}

// The texture a handle names: the index, or the registered entry's texture.
bool ResolveHandle(intptr_t handle, int32_t* index, const TexturePageEntry** entry)
{
    *index = -1;
    *entry = nullptr;
    if (handle == -1) return false;
    if (handle >= 0 && handle < static_cast<intptr_t>(Table().records.size())) {
        *index = static_cast<int32_t>(handle);
        return true;
    }
    if (handle == 0) return false;
    const auto* candidate = reinterpret_cast<const TexturePageEntry*>(handle);
    if (!TexturePageEntry_IsKnown(candidate)) return false;
    *entry = candidate;
    *index = candidate->texture;
    return true;
}

}  // namespace

// --- Creation ---

int32_t GR_Texture_AllocIndex()
{
    auto& records = Table().records;
    size_t i = 0;
    while (i < records.size() && records[i] && records[i]->valid) ++i;
    if (i == records.size()) records.push_back(nullptr);
    if (!records[i]) records[i] = std::make_unique<TextureRecord>();
    TextureRecord& record = *records[i];
    record = TextureRecord{};
    record.group = -1;
    record.txtrNumber = -1;
    record.enginePage = false;
    record.valid = true;
    return static_cast<int32_t>(i);
}

int32_t GR_Texture_CreateFromImage(const uint8_t* image, uint32_t size, bool scalable)
{
    const int32_t index = GR_Texture_AllocIndex();
    D3DTexture* texture = image != nullptr ? CreateD3DTextureFromImage(image, size, nullptr, scalable) : nullptr;
    if (texture != nullptr) {
        Attach(index, texture);
    } else {
        // The pixels come later (or the image is of no known kind).
        TextureRecord& record = *Table().records[static_cast<size_t>(index)];
        SetSizes(record, 1, 1, 1, 1);
    }
    return index;
}

int32_t GR_Texture_AddImage(const uint8_t* image, uint32_t size)
{
    // The caller's buffer may go: the device texture keeps its own copy.
    auto* copy = new uint8_t[size > 0 ? size : 1];
    if (size > 0 && image != nullptr) std::memcpy(copy, image, size);
    D3DTexture* texture = CreateD3DTextureFromImage(copy, size, nullptr, false);
    if (texture == nullptr) {
        delete[] copy;
    } else {
        texture->ownsBlob = true;
    }
    const int32_t index = GR_Texture_AllocIndex();
    if (texture != nullptr) {
        Attach(index, texture);
    } else {
        SetSizes(*Table().records[static_cast<size_t>(index)], 1, 1, 1, 1);
    }
    return index;
}

int32_t GR_Texture_Create(int32_t width, int32_t height, const void* pixels, uint32_t byteCount, int32_t format,
                          uint32_t creationFlags)
{
    const uint64_t exact = static_cast<uint64_t>(width > 0 ? width : 0) * static_cast<uint64_t>(height > 0 ? height : 0) *
                           static_cast<uint64_t>(SurfaceFormat_GetPixelSize(format));
    D3DTexture* texture = nullptr;
    if (byteCount == exact || (creationFlags & TEXCREATE_RAW_COPY) != 0) {
        texture = CreateD3DTextureFromPixels(pixels, byteCount, width, height, nullptr, format, creationFlags);
    } else {
        // The bytes are an image; the texture keeps its own copy of them.
        auto* copy = new uint8_t[byteCount > 0 ? byteCount : 1];
        if (byteCount > 0 && pixels) std::memcpy(copy, pixels, byteCount);
        texture = CreateD3DTextureFromImage(copy, byteCount, nullptr, false);
        if (texture == nullptr) {
            delete[] copy;
        } else {
            texture->ownsBlob = true;
        }
    }
    const int32_t index = GR_Texture_AllocIndex();
    TextureRecord& record = *Table().records[static_cast<size_t>(index)];
    if (texture == nullptr) {
        SetSizes(record, width, height, width, height);
        return index;
    }
    Attach(index, texture);
    // Whole-texture drawing uses the size asked for; the device size may be clamped.
    record.width = static_cast<int16_t>(width);
    record.height = static_cast<int16_t>(height);
    return index;
}

int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap)
{
    if (bitmap == nullptr) return -1;
    const int32_t width = bitmap->GetWidth();
    const int32_t height = bitmap->GetHeight();
    const uint64_t bytes = static_cast<uint64_t>(width > 0 ? width : 0) * static_cast<uint64_t>(height > 0 ? height : 0) * 4;
    if (bytes > UINT32_MAX) return -1;
    return GR_Texture_Create(width, height, bitmap->GetPixels(), static_cast<uint32_t>(bytes), kSurfaceFormatRGBA8, 0);
}

int32_t GR_Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* alpha)
{
    if (width <= 0 || height <= 0 || alpha == nullptr) return -1;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint32_t> pixels(count);
    for (size_t i = 0; i < count; ++i) pixels[i] = static_cast<uint32_t>(alpha[i]) << 24 | 0xFFFFFFu;
    const int32_t index = GR_Texture_AllocIndex();
    Attach(index, CreateD3DTexture(width, height, 0, 0, kFormatRGBA8));
    TextureRecord* record = GR_Texture_Get(index, false, false, false, true);
    if (record == nullptr || record->texture == nullptr ||
        !Graphics::CopySurface(record->texture, width, height, pixels.data(), count * 4, kFormatRGBA8)) {
        GR_Texture_Free(index);
        return -1;
    }
    return index;
}

int32_t GR_Texture_CreateTarget(int32_t width, int32_t height, bool renderTarget, int32_t format)
{
    uint32_t creation = 0;
    if (renderTarget) {
        creation = TEXCREATE_RENDER_TARGET;
    } else if (format == 7 || format == 8) {
        creation = TEXCREATE_DEPTH;
    }
    D3DTexture* texture = CreateD3DTexture(width, height, 0, creation, format);
    // The surface code clears a new target before its first use.
    if (creation != 0) texture->flags |= TEX_NOT_CLEARED;
    const int32_t index = GR_Texture_AllocIndex();
    Attach(index, texture);
    return index;
}

// --- Look-up ---

int32_t GR_Texture_Count() { return static_cast<int32_t>(Table().records.size()); }

TextureRecord* GR_Texture_GetRecord(int32_t index)
{
    auto& records = Table().records;
    if (index < 0 || static_cast<size_t>(index) >= records.size()) return nullptr;
    TextureRecord* record = records[static_cast<size_t>(index)].get();
    return record != nullptr && record->valid ? record : nullptr;
}

bool GR_Texture_RequestLoad(int32_t index, bool allowFallback, bool /*force*/, bool /*synchronous*/,
                            bool /*wholeGroup*/)
{
    const TextureRecord* record = GR_Texture_GetRecord(index);
    if (record == nullptr) return false;
    return allowFallback || Resident(*record);
}

TextureRecord* GR_Texture_Get(int32_t index, bool allowFallback, bool force, bool synchronous, bool wholeGroup)
{
    TextureRecord* record = GR_Texture_GetRecord(index);
    if (record == nullptr) return nullptr;
    if (GR_Texture_RequestLoad(index, allowFallback, force, synchronous, wholeGroup)) return record;
    if (Resident(*record)) {
        g_pDebugConsole->Output("State error for texture %d\n", index);
        return record;
    }
    // Drawn with the fallback page (through this page's UVs) until its own
    // pixels arrive.
    if (const TexturePageEntry* fallback = Table().fallback) {
        const int32_t page = fallback->texture;
        const TextureRecord* lender = GR_Texture_GetRecord(page);
        if (GR_Texture_RequestLoad(page, false, true, false, false) && lender != nullptr && Resident(*lender) &&
            lender != record) {
            record->texture = lender->texture;
            record->borrowed = true;
            return record;
        }
    }
    return nullptr;
}

D3DTexture* GR_Texture_GetD3D(int32_t index)
{
    const TextureRecord* record = GR_Texture_Get(index, false, false, false, true);
    if (record == nullptr || record->borrowed) return nullptr;
    return record->texture;
}

namespace {
float UVShare(intptr_t handle, bool across)
{
    int32_t index = -1;
    const TexturePageEntry* entry = nullptr;
    if (!ResolveHandle(handle, &index, &entry)) return 1.0f;
    if (entry == nullptr && !GR_Texture_RequestLoad(index, true, false, false, true)) return 1.0f;
    const TextureRecord* record = GR_Texture_Get(index, true, false, false, true);
    if (record == nullptr) return 1.0f;
    return across ? record->width * record->inverseWidth : record->height * record->inverseHeight;
}
}  // namespace

float GR_Texture_GetUVWidth(intptr_t handle) { return UVShare(handle, true); }
float GR_Texture_GetUVHeight(intptr_t handle) { return UVShare(handle, false); }

void GR_Texture_Prefetch(int32_t index)
{
    if (GR_Texture_RequestLoad(index, false, false, false, true)) GR_Texture_Get(index, false, true, false, true);
}

void GR_Texture_Touch(int32_t index) { GR_Texture_Get(index, false, false, false, true); }

// --- Handles ---

bool GR_Texture_ResolveHandle(intptr_t handle, int32_t* index, const TexturePageEntry** entry)
{
    int32_t i = -1;
    const TexturePageEntry* e = nullptr;
    const bool known = ResolveHandle(handle, &i, &e);
    if (index) *index = i;
    if (entry) *entry = e;
    return known;
}

bool GR_Texture_ResolveValue(const RValue* value, int32_t* index, const TexturePageEntry** entry)
{
    if (index) *index = -1;
    if (entry) *entry = nullptr;
    if (value == nullptr) return false;
    intptr_t handle = -1;
    switch (value->kind & KIND_MASK) {
        case VALUE_PTR:
            handle = reinterpret_cast<intptr_t>(value->ptr);
            break;
        case VALUE_INT32:
            handle = value->i32;
            break;
        case VALUE_INT64:
            handle = static_cast<intptr_t>(value->i64);
            break;
        case VALUE_REAL:
        case VALUE_BOOL: {
            const double real = value->real;
            // Outside the integers a pointer can be, it names nothing.
            if (!(std::fabs(real) < 9.0e18)) return false;
            handle = static_cast<intptr_t>(static_cast<int64_t>(real));
            break;
        }
        default:
            return false;
    }
    return GR_Texture_ResolveHandle(handle, index, entry);
}

void TexturePageEntry_Register(const TexturePageEntry* entry, bool fromDataFile)
{
    if (entry != nullptr) Table().entries[entry] = fromDataFile;
}

void TexturePageEntry_Forget(const TexturePageEntry* entry) { Table().entries.erase(entry); }

bool TexturePageEntry_IsKnown(const TexturePageEntry* entry)
{
    return entry != nullptr && Table().entries.count(entry) != 0;
}

void TexturePageEntry_ForgetDataFile()
{
    auto& entries = Table().entries;
    for (auto it = entries.begin(); it != entries.end();) it = it->second ? entries.erase(it) : std::next(it);
}

int32_t TexturePageEntry_KnownCount() { return static_cast<int32_t>(Table().entries.size()); }

// --- Freeing ---

void GR_Texture_Free(int32_t index)
{
    auto& records = Table().records;
    if (index < 0 || static_cast<size_t>(index) >= records.size() || !records[static_cast<size_t>(index)]) return;
    TextureRecord& record = *records[static_cast<size_t>(index)];
    FreeOwnTexture(record);
    // Texture groups (and their loaded flags) do not exist yet.
    if (record.txtrNumber == -1) record.valid = false;
}

void GR_Texture_FreeAll()
{
    // Surfaces are pages of this table: their records go with it.
    GR_Surface_FreeAll();
    for (auto& record : Table().records) {
        if (!record || record->texture == nullptr || record->borrowed) continue;
        // The game is over: a surface still set as a target goes too.
        RenderTargets_Forget(record->texture, kRenderTargetLevels - 1);
        FreeD3DTexture(record->texture);
        record->texture = nullptr;
    }
    Table().records.clear();
    // The data file's entries and images go with the game.
    TexturePageEntry_ForgetDataFile();
    EmbeddedImages_Clear();
}

void GR_Texture_DeleteAll() { Table().records.clear(); }

void GR_Texture_ReleaseAllD3D(bool all)
{
    for (D3DTexture* t = D3DTextures_First(); t != nullptr; t = t->next)
        if (all || (t->flags & TEX_KEEP) == 0) ReleaseD3DTexture(t);
}

void GR_Texture_NotifyGroup(int32_t index)
{
    // Texture groups do not exist yet: a valid page has no group to update.
    (void)GR_Texture_GetRecord(index);
}

// --- Embedded images ---

void EmbeddedImage_Add(const char* name, const TexturePageEntry* entry)
{
    if (entry != nullptr) TexturePageEntry_Register(entry, true);
    Table().embedded.push_back({name ? name : "", entry});
}

const TexturePageEntry* EmbeddedImage_Find(const char* name, bool substring)
{
    if (name == nullptr) return nullptr;
    for (const EmbeddedImage& image : Table().embedded) {
        const bool match = substring ? image.name.find(name) != std::string::npos : image.name == name;
        if (match) return image.entry;
    }
    return nullptr;
}

int32_t EmbeddedImage_Count() { return static_cast<int32_t>(Table().embedded.size()); }

void GR_Texture_FindFallback() { Table().fallback = EmbeddedImage_Find("fallbacktexture", true); }

const TexturePageEntry* GR_Texture_GetFallbackEntry() { return Table().fallback; }

void EmbeddedImages_Clear()
{
    Table().embedded.clear();
    Table().fallback = nullptr;
}

// --- Lifecycle ---

namespace {

// A script texture value as a device texture: -1 and undefined are known and
// name none; a page index or a registered entry gives its page's texture;
// anything else is unknown and never read through.
D3DTexture* ResolveTextureValueSeam(const RValue& value, bool* known)
{
    int32_t index = -1;
    const TexturePageEntry* entry = nullptr;
    if (GR_Texture_ResolveValue(&value, &index, &entry)) {
        *known = true;
        return GR_Texture_GetD3D(index);
    }
    const uint32_t kind = RValue_Kind(&value);
    *known = kind == VALUE_UNDEFINED ||
             ((kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64) && RValue_ToReal(&value) == -1.0);
    return nullptr;
}

}  // namespace

void TexturePages_InstallSeams()
{
    Graphics_Seams().resolveTextureValue = &ResolveTextureValueSeam;
    Graphics_Seams().notifyTextureGroup = &GR_Texture_NotifyGroup;
    Graphics_Seams().createTexturePage = &CreatePageSeam;
    Graphics_Seams().freeTexturePage = &GR_Texture_Free;
    Graphics_Seams().createTargetPage = &GR_Texture_CreateTarget;
    Graphics_Seams().pageDeviceTexture = &GR_Texture_GetD3D;
    Graphics_Seams().clearTextureTable = &GR_Texture_DeleteAll;
}

Subsystem TexturePages_Subsystem()
{
    return {.name = "texture pages", .install = &TexturePages_InstallSeams, .free = &GR_Texture_FreeAll};
}
