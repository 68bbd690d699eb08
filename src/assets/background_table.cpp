#include "assets/background_table.h"

#include <algorithm>
#include <cstring>

#include "assets/texture_pages.h"
#include "data/data_file/data_file_layout.h"

namespace {

struct BackgroundTable {
    std::vector<char*> names;
    std::vector<CBackground*> objects;
    // The entries as the data file loaded them, for Background_Restore.
    std::vector<CBackground*> loaded;
};

BackgroundTable& Table()
{
    static BackgroundTable table;
    return table;
}

char* CopyName(const char* name)
{
    if (name == nullptr) return nullptr;
    size_t n = std::strlen(name) + 1;
    char* copy = new char[n];
    std::memcpy(copy, name, n);
    return copy;
}

bool InRange(int32_t index) { return index >= 0 && index < static_cast<int32_t>(Table().objects.size()); }

// Whether slot i holds the entry the data file loaded there (a run-time
// entry never is one: only Background_Restore puts loaded entries back).
bool HoldsLoaded(size_t i)
{
    const BackgroundTable& t = Table();
    return i < t.loaded.size() && t.objects[i] != nullptr && t.objects[i] == t.loaded[i];
}

}  // namespace

// --- The record ---

CBackground::~CBackground() { Clear(); }

void CBackground::Clear()
{
    FreeTexture();
    if (m_ownsEntry) {
        TexturePageEntry_Forget(m_pEntry);
        delete m_pEntry;
    }
    m_pEntry = nullptr;
    m_ownsEntry = false;
    m_width = m_height = 0;
    m_transparent = m_smooth = m_preload = false;
    m_tileWidth = m_tileHeight = m_tileHSeparator = m_tileVSeparator = 0;
    m_tileBorderX = m_tileBorderY = m_tileColumns = m_frameCount = m_tileCount = 0;
    m_spriteIndex = -1;
    m_frameLength = 0;
    m_pFrames = nullptr;
}

bool CBackground::LoadFromChunk(const ChunkSpan& c, uint32_t entry)
{
    namespace B = DataLayout::Background;
    namespace T = DataLayout::TexturePage;
    const DataFileView& v = c.view;
    Clear();
    const uint64_t at = entry;
    m_transparent = v.U32(at + B::kTransparent, "background transparent") != 0;
    m_smooth = v.U32(at + B::kSmooth, "background smooth") != 0;
    m_preload = v.U32(at + B::kPreload, "background preload") != 0;
    const uint32_t page = v.U32(at + B::kTexturePage, "background texture page");
    if (page != 0) {
        v.Require(page, T::kSize, "background texture page");
        if (reinterpret_cast<uintptr_t>(c.data + page) % T::kAlignment != 0) v.Fail("background texture page");
        m_pEntry = reinterpret_cast<const TexturePageEntry*>(c.data + page);
        m_width = m_pEntry->boundingWidth;
        m_height = m_pEntry->boundingHeight;
    }
    if (v.I32(at + B::kTilesetVersion, "background tileset version") < B::kTileFieldsVersion) return true;
    int32_t* fields[] = {&m_tileWidth,   &m_tileHeight,  &m_tileHSeparator, &m_tileVSeparator, &m_tileBorderX,
                         &m_tileBorderY, &m_tileColumns, &m_frameCount,     &m_tileCount};
    for (size_t k = 0; k < std::size(fields); ++k) {
        *fields[k] = v.I32(at + B::kTileWidth + 4 * k, "background tile field");
        if (*fields[k] < 0) v.Fail("background tile field");
    }
    m_spriteIndex = v.I32(at + B::kSpriteIndex, "background sprite");
    m_frameLength = static_cast<int64_t>(v.U64(at + B::kFrameLength, "background frame length"));
    if (m_frameLength < 0) v.Fail("background frame length");
    const uint64_t words = static_cast<uint64_t>(m_tileCount) * static_cast<uint64_t>(m_frameCount);
    if (!v.Contains(at + B::kFrames, words * 4)) v.Fail("background frame table");
    if (reinterpret_cast<uintptr_t>(c.data + at + B::kFrames) % alignof(uint32_t) != 0) v.Fail("background frame table");
    m_pFrames = words > 0 ? reinterpret_cast<const uint32_t*>(c.data + at + B::kFrames) : nullptr;
    return true;
}

uint32_t CBackground::FrameTile(int32_t tile, int32_t frame) const
{
    if (m_pFrames == nullptr || tile < 0 || tile >= m_tileCount || frame < 0 || frame >= m_frameCount) return 0;
    return m_pFrames[static_cast<size_t>(tile) * static_cast<size_t>(m_frameCount) + static_cast<size_t>(frame)];
}

void CBackground::CreateTexture()
{
    FreeTexture();
    // Run-time bitmaps come with image drawing; until then a background has
    // only the texture of its data-file entry.
    m_texture = -1;
}

void CBackground::CreateTexturePageEntry()
{
    if (m_pEntry != nullptr && !m_ownsEntry) return;
    if (m_ownsEntry) {
        TexturePageEntry_Forget(m_pEntry);
        delete m_pEntry;
        m_pEntry = nullptr;
        m_ownsEntry = false;
    }
    if (m_texture < 0) return;
    auto* entry = new TexturePageEntry{};
    entry->sourceWidth = entry->targetWidth = entry->boundingWidth = static_cast<int16_t>(m_width);
    entry->sourceHeight = entry->targetHeight = entry->boundingHeight = static_cast<int16_t>(m_height);
    entry->texture = static_cast<int16_t>(m_texture);
    m_pEntry = entry;
    m_ownsEntry = true;
    TexturePageEntry_Register(entry);
}

void CBackground::FreeTexture() { m_texture = -1; }

// --- The table ---

void Background_Delete(CBackground* background) { delete background; }

int32_t Background_Add(const char* name, CBackground* background)
{
    BackgroundTable& t = Table();
    t.names.push_back(CopyName(name));
    t.objects.push_back(background);
    return static_cast<int32_t>(t.objects.size()) - 1;
}

CBackground* Background_Lookup(int32_t index)
{
    return InRange(index) ? Table().objects[static_cast<size_t>(index)] : nullptr;
}

bool Background_Exists(int32_t index) { return Background_Lookup(index) != nullptr; }

int32_t Background_Find(const char* name)
{
    if (name == nullptr) return -1;
    BackgroundTable& t = Table();
    for (size_t i = 0; i < t.objects.size(); ++i)
        if (t.objects[i] && t.names[i] && std::strcmp(t.names[i], name) == 0) return static_cast<int32_t>(i);
    return -1;
}

const char* Background_GetName(int32_t index)
{
    if (!Background_Exists(index)) return "<undefined>";
    const char* name = Table().names[static_cast<size_t>(index)];
    return name != nullptr ? name : "";
}

bool Background_Remove(int32_t index)
{
    if (!Background_Exists(index)) return false;
    BackgroundTable& t = Table();
    auto i = static_cast<size_t>(index);
    // A loaded entry stays for Background_Restore; it goes with the table.
    if (!HoldsLoaded(i)) Background_Delete(t.objects[i]);
    t.objects[i] = nullptr;
    delete[] t.names[i];
    t.names[i] = nullptr;
    return true;
}

void Background_ListIndexes(std::vector<int32_t>* indexes)
{
    BackgroundTable& t = Table();
    for (size_t i = 0; i < t.objects.size(); ++i)
        if (t.objects[i]) indexes->push_back(static_cast<int32_t>(i));
}

int32_t Background_GetCount() { return static_cast<int32_t>(Table().loaded.size()); }

void Background_Restore(int32_t index)
{
    BackgroundTable& t = Table();
    if (index < 0 || index >= static_cast<int32_t>(t.loaded.size())) return;
    auto i = static_cast<size_t>(index);
    if (!HoldsLoaded(i)) Background_Delete(t.objects[i]);
    t.objects[i] = t.loaded[i];
}

void Background_Clear()
{
    BackgroundTable& t = Table();
    for (size_t i = 0; i < t.objects.size(); ++i)
        if (!HoldsLoaded(i)) Background_Delete(t.objects[i]);
    for (CBackground* object : t.loaded) Background_Delete(object);
    for (char* name : t.names) delete[] name;
    t.objects = {};
    t.loaded = {};
    t.names = {};
}

void Background_FreeAll()
{
    for (CBackground* object : Table().objects)
        if (object != nullptr) object->FreeTexture();
    Background_Clear();
}

int32_t Background_Count() { return static_cast<int32_t>(Table().objects.size()); }

void Tileset_InitTextures()
{
    for (CBackground* object : Table().objects) {
        if (object == nullptr) continue;
        object->CreateTexture();
        object->CreateTexturePageEntry();
    }
}

bool BGND_Load(const ChunkSpan& c)
{
    const DataFileView& v = c.view;
    const uint64_t end = static_cast<uint64_t>(c.payload) + c.length;
    const uint32_t count = v.Count(c.payload, 4, end, "background count");
    Background_Clear();
    BackgroundTable& t = Table();
    t.objects.assign(count, nullptr);
    t.loaded.assign(count, nullptr);
    t.names.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = v.U32(c.payload + DataLayout::List::EntryAt(i), "background entry");
        if (entry == 0) continue;
        const char* name = v.String(v.U32(entry + DataLayout::Background::kName, "background name"), "background name");
        auto* background = new CBackground();
        // Filed first, so a load error leaves nothing unowned.
        t.loaded[i] = t.objects[i] = background;
        t.names[i] = CopyName(name != nullptr ? name : "");
        background->LoadFromChunk(c, entry);
    }
    return true;
}

CameraRecord* Camera_InitDefaults(CameraRecord* camera)
{
    std::memset(static_cast<void*>(camera), 0, sizeof *camera);
    for (float* matrix : {camera->projMat, camera->viewMat, camera->viewProjMat, camera->invProjMat,
                          camera->invViewMat, camera->invViewProjMat})
        for (int i = 0; i < 4; ++i) matrix[i * 5] = 1.0f;
    camera->target = -1;
    camera->id = -1;
    RValue_InitReal(&camera->beginScript, -1.0);
    RValue_InitReal(&camera->endScript, -1.0);
    RValue_InitReal(&camera->updateScript, -1.0);
    camera->is2D = true;
    return camera;
}

Subsystem BackgroundTable_Subsystem() { return {.name = "backgrounds", .free = &Background_FreeAll}; }
