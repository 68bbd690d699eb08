// The table of background (tileset) assets: an image on a texture page (or,
// made at run time, a bitmap with a texture of its own), the grid that cuts
// it into tiles and the tiles' animation table; the BGND chunk loader; and
// the default state of a new camera record.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/name_binding.h"
#include "runtime/lifecycle.h"
#include "runtime/rvalue.h"

class KVObjectBase;
struct TexturePageEntry;

class CBackground {
public:
    CBackground() = default;
    virtual ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Back to a new record: frees the owned entry and the texture.
    void Clear();
    // Fills the record from a BGND entry; the frame table and texture-page
    // entry are used in place. A field outside the file, a negative tile
    // field or a frame table past the file's end is a load error.
    bool LoadFromChunk(const ChunkSpan& chunk, uint32_t entry);
    // The texture of a run-time bitmap (none before images are drawn from
    // bitmaps: -1).
    void CreateTexture();
    // An owned entry covering the whole run-time image; entries from the
    // data file stay.
    void CreateTexturePageEntry();
    void FreeTexture();
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const TexturePageEntry* GetTexturePage() const { return m_pEntry; }
    // The tile shown for tile t in animation frame f; 0 outside the table.
    uint32_t FrameTile(int32_t tile, int32_t frame) const;

    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_transparent = false;
    bool m_smooth = false;
    bool m_preload = false;
    int32_t m_texture = -1;
    const TexturePageEntry* m_pEntry = nullptr;
    bool m_ownsEntry = false;
    int32_t m_tileWidth = 0;
    int32_t m_tileHeight = 0;
    int32_t m_tileHSeparator = 0;
    int32_t m_tileVSeparator = 0;
    int32_t m_tileBorderX = 0;
    int32_t m_tileBorderY = 0;
    int32_t m_tileColumns = 0;
    int32_t m_frameCount = 0;
    int32_t m_tileCount = 0;
    int32_t m_spriteIndex = -1;
    int64_t m_frameLength = 0;  // microseconds
    const uint32_t* m_pFrames = nullptr;  // tile_count x frame_count, in the data file
};

// Deletes a background record.
void Background_Delete(CBackground* background);

// Appends an entry (background_add and tests); returns its index.
int32_t Background_Add(const char* name, CBackground* background);
CBackground* Background_Lookup(int32_t index);
bool Background_Exists(int32_t index);
// First index, in index order, holding an object whose name equals the text
// exactly; -1 when none.
int32_t Background_Find(const char* name);
// The name, or "<undefined>" when the index holds nothing.
const char* Background_GetName(int32_t index);
bool Background_Remove(int32_t index);
// Appends every filled index in increasing order.
void Background_ListIndexes(std::vector<int32_t>* indexes);
// The number of entries the data file loaded.
int32_t Background_GetCount();
// The loaded entry goes back in its slot (after a texture group replaced it).
void Background_Restore(int32_t index);
// Deletes every object and empties the table (before the data file's chunks).
void Background_Clear();
// Shutdown: names freed, every texture released, objects deleted.
void Background_FreeAll();
int32_t Background_Count();
// Prepares every filled entry's texture, then its texture-page entry.
void Tileset_InitTextures();
// The BGND chunk. An offset of 0 leaves the index empty.
bool BGND_Load(const ChunkSpan& chunk);

// A camera's record: the camera manager's cameras are this record with their
// operations (world/cameras.h). Matrices are 16 floats, row-major.
struct CameraRecord {
    KVObjectBase* proxy;  // the collectable proxy, when a method is stored
    float projMat[16];
    float viewMat[16];
    float viewProjMat[16];
    float invProjMat[16];
    float invViewMat[16];
    float invViewProjMat[16];
    float viewX, viewY, viewWidth, viewHeight;
    float speedX, speedY;
    float borderX, borderY;
    float angle;
    int32_t target;  // -1 none, below 100000 an object index, else an instance id
    int32_t id;
    RValue beginScript;
    RValue endScript;
    RValue updateScript;
    bool is2D;
    bool dirty;
    bool roomInstance;
    bool keep;
};
// Fills the defaults: no proxy, six identity matrices, nine zeros, target
// -1, id -1, the three script slots the real -1 (no script), is2D set, the
// other three flags clear.
CameraRecord* Camera_InitDefaults(CameraRecord* camera);

// Its row of the engine's lifecycle table: the background table, at the end of a game.
Subsystem BackgroundTable_Subsystem();
