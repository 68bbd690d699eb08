// The table of background and tileset assets, and the default state of a new
// camera record.
//
// The background record itself (its bitmap, texture and tile data) belongs to
// the asset code; the table only owns names and pointers. Until that code
// exists the record is the small CBackground below, which counts what was
// done to it.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/lifecycle.h"
#include "runtime/rvalue.h"

class KVObjectBase;

class CBackground {
public:
    virtual ~CBackground() = default;
    // (Re)creates the texture from the bitmap.
    virtual void InitTexture() { ++m_textureInits; }
    virtual void InitTileData() { ++m_tileDataInits; }
    virtual void FreeTexture() { ++m_textureFrees; }

    int32_t m_textureInits = 0;
    int32_t m_tileDataInits = 0;
    int32_t m_textureFrees = 0;
};

// Deletes a background record (the asset code's delete).
void Background_Delete(CBackground* background);

// Appends an entry (the chunk loader and background_add); returns its index.
int32_t Background_Add(const char* name, CBackground* background);
CBackground* Background_Lookup(int32_t index);
bool Background_Exists(int32_t index);
// First index, in index order, holding an object whose name equals the text
// exactly; -1 when none.
int32_t Background_Find(const char* name);
const char* Background_GetName(int32_t index);
bool Background_Remove(int32_t index);
// Appends every filled index in increasing order.
void Background_ListIndexes(std::vector<int32_t>* indexes);
// Deletes every object and empties the table (before the data file's chunks).
void Background_Clear();
// Shutdown: names freed, every texture released, objects deleted.
void Background_FreeAll();
int32_t Background_Count();
// Prepares every filled entry's texture, then its tile data.
void Tileset_InitTextures();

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
