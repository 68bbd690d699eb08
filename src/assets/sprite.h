// The sprite record: frame count, origin, mask bounding box, collision kind,
// playback speed and optional per-pixel masks, in a table by sprite index;
// and the precise (per-pixel) mask tests that the instance collision tests
// hand over to. This is the least working form until the asset loader brings
// the loaded sprites; the names stay.
//
// The runtime reads a sprite through its view (SpriteView in
// runtime/runner_hooks.h), which the record extends; filing a sprite
// installs the hooks that hand the views and the mask tests to the runtime.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/bounding_box.h"
#include "runtime/runner_hooks.h"

constexpr int32_t SPRITE_SPEED_PER_SECOND = 0;
constexpr int32_t SPRITE_SPEED_PER_FRAME = 1;

constexpr int32_t SPRITE_TYPE_VECTOR = 1;
constexpr int32_t SPRITE_TYPE_VECTOR2 = 3;
constexpr int32_t SPRITE_SKELETON_FRAME_COUNT = 0x7FFFFFFF;

constexpr int32_t SPRITE_BBOX_AUTOMATIC = 0;
constexpr int32_t SPRITE_BBOX_FULL = 1;
constexpr int32_t SPRITE_BBOX_MANUAL = 2;

class CBitmap32;
struct TexturePageEntry;

// Four corners: top-left, top-right, bottom-right, bottom-left.
struct TileQuad {
    float x[4];
    float y[4];
};

// Mask-free cell tests of the tilemap queries: whether a whole-pixel point
// of the cell lies in the ellipse inscribed in (x1, y1)-(x2, y2), and
// whether the segment stepped in whole units along its longer axis meets
// the cell (x1 <= x2 expected).
bool Tilemap_CellHitEllipse(const TileQuad& q, float x1, float y1, float x2, float y2);
bool Tilemap_CellHitLine(const TileQuad& q, float x1, float y1, float x2, float y2);
// The other names the tilemap code knows them by.
inline bool CSprite_EllipseInRect(const TileQuad& q, float x1, float y1, float x2, float y2)
{
    return Tilemap_CellHitEllipse(q, x1, y1, x2, y2);
}
inline bool CSprite_LineInRect(const TileQuad& q, float x1, float y1, float x2, float y2)
{
    return Tilemap_CellHitLine(q, x1, y1, x2, y2);
}

// A sprite's nine-slice settings: the four margins in pixels, whether they
// are in use, and how each of the five stretchable areas fills (left, top,
// right, bottom, centre; 0 stretch, 1 repeat, 2 mirror, 3 blank-repeat,
// 4 hide).
struct CNineSliceData {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool enabled = false;
    int32_t tileModes[5] = {0, 0, 0, 0, 0};
    // Set by every change; drawing rebuilds its cached slices then.
    bool changed = true;

    // The tiled geometry, built for one size, frame and sprite and replayed
    // while they stay the same: triangles as (x, y) relative to the drawn
    // rectangle's top-left corner, signs applied, with their (u, v).
    struct Cache {
        bool valid = false;
        float width = 0, height = 0;
        int32_t sprite = -1;
        int32_t frame = -1;
        float originX = 0, originY = 0;
        std::vector<float> positions;
        std::vector<float> uvs;
    } cache;
};

class CSprite : public SpriteView {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Releases everything the sprite owns and puts back the empty state;
    // speed, speed type, the game-data marks and file masks stay.
    void Clear();
    // Attaches, replaces (the previous one is deleted) or, with null,
    // detaches the nine-slice settings; the sprite owns them.
    void SetNineSlice(CNineSliceData* nineSlice);
    CNineSliceData* NineSlice() const { return m_nineSlice.get(); }
    // The page entry of a frame, wrapped into the frame count (-1 is the last
    // frame): the entry's handle, or the texture id when there are textures
    // but no frame records; -1 for vector sprites or without frames.
    intptr_t GetFrameTexturePage(int32_t frame) const;
    // One owned frame record per bitmap, covering it whole; nothing when the
    // frames are the data file's.
    void BuildFrameRecords();
    // One texture per bitmap; nothing when the frames are the data file's.
    void CreateFrameTextures(bool fromCompressed, bool keep);
    // Frees the textures; the entries become -1 and the list keeps its size.
    void ReleaseTextures();
    void FreeRuntimeMasks();
    // The farthest corner from the origin, rounded up.
    void ComputeMaxRadius();

    // --- Drawing (into the draw batch; never flushes) ---
    // Subimages are frame numbers as scripts give them: rounded down and
    // wrapped, so -1 is the last frame. Colours 0xBBGGRR, angles in degrees.
    void DrawGeneral(float subimage, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                     float alpha) const;
    // Unscaled and white at the draw alpha (a nine-slice sprite draws opaque).
    void DrawSimple(float subimage, float x, float y) const;
    // As DrawSimple for an instance's image index, truncated toward zero.
    void DrawInstanceSimple(float imageIndex, float x, float y) const;
    // The frame's top-left corner at (x, y), width x height; the origin is
    // not applied.
    void DrawStretched(float subimage, float x, float y, float width, float height, uint32_t colour,
                       float alpha) const;
    void DrawPart(float subimage, float left, float top, float width, float height, float x, float y, float xScale,
                  float yScale, uint32_t colour, float alpha) const;
    void DrawGeneralPart(float subimage, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                         float alpha) const;
    void DrawPos(float subimage, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha) const;
    void DrawTiled(float subimage, float x, float y, float xScale, float yScale, bool tileX, bool tileY,
                   float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                   float alpha) const;
    // The frame a subimage names (rounded down, wrapped); -1 without frames.
    int32_t WrapFrame(float subimage) const;
    bool NineSliceEnabled() const { return m_nineSlice != nullptr && m_nineSlice->enabled; }
    // Whether the sprite carries a frame sequence (none load yet).
    bool m_hasSequence = false;

    // The frames' pixels of a sprite built at run time (owned).
    std::vector<std::unique_ptr<CBitmap32>> m_bitmaps;
    std::vector<int32_t> m_textures;
    // One page entry per frame (null for a missing frame): the data file's
    // entries, or the records in m_ownedRecords.
    std::vector<TexturePageEntry*> m_frames;
    std::vector<std::unique_ptr<TexturePageEntry>> m_ownedRecords;
    bool m_ownsFrameRecords = false;

    const char* m_name = nullptr;  // the table's name for the slot
    int32_t m_index = 0;
    int32_t m_bboxMode = SPRITE_BBOX_AUTOMATIC;
    int32_t m_maxRadius = 0;
    bool m_fromGameData = false;
    bool m_transparent = true;
    bool m_smooth = false;
    bool m_preload = true;
    // True: frame n uses mask n modulo the mask count; false: every frame
    // uses the first.
    bool m_oneMaskPerFrame = true;
    // Masks stored in the data file (not owned): m_fileMaskCount bit masks of
    // m_fileMaskSize bytes each, back to back, over the box they were made for.
    const uint8_t* m_fileMasks = nullptr;
    int32_t m_fileMaskCount = 0;
    uint32_t m_fileMaskSize = 0;
    int32_t m_fileMaskLeft = 0;
    int32_t m_fileMaskTop = 0;
    int32_t m_fileMaskRight = -1;
    int32_t m_fileMaskBottom = -1;

    // --- Precise tests by the masks (sprite_masks.cpp) ---
    // Whether the frame's mask is set at the local point (frame pixels, or
    // the drawn size of a nine-slice sprite at scales sx, sy): inside the
    // mask box and set; a sprite without masks is solid in its box. With
    // roundDown the point is floored first, else truncated toward zero.
    bool PointInMask(float lx, float ly, int32_t frame, float sx, float sy, bool roundDown) const;
    // Tile-mask tests, called on the tileset's collision sprite (mask of
    // frame 0): a cell's room quad Q and its source quad S (corners
    // top-left, top-right, bottom-right, bottom-left, after the tile's
    // mirror, flip and rotation). x1 <= x2 and y1 <= y2 for the rectangle
    // and ellipse; x1 <= x2 for the line.
    bool RectInMask(const TileQuad& q, const TileQuad& s, float x1, float y1, float x2, float y2) const;
    bool EllipseInMask(const TileQuad& q, const TileQuad& s, float x1, float y1, float x2, float y2) const;
    bool LineInMask(const TileQuad& q, const TileQuad& s, float x1, float y1, float x2, float y2) const;
    // Called on an instance's collision sprite: whether a set pixel of its
    // mask, placed by the pose, falls on a set pixel of the tile's mask in
    // the tileset sprite within the overlap of the instance box and the cell.
    bool InstanceInTileMask(int32_t frame, const BoundingBox& box, float x, float y, float sx, float sy, float angle,
                            const TileQuad& q, const TileQuad& s, const CSprite* tileset) const;

    // Whether the mask of the frame is solid at pixel (px, py) of the image.
    // A sprite whose collision kind is not precise, or that has no masks, is
    // solid over its whole mask bounding box.
    bool MaskSolidAt(int32_t frame, int32_t px, int32_t py) const;

    // Animation speed: frames per game frame (SPRITE_SPEED_PER_FRAME) or
    // frames per second (SPRITE_SPEED_PER_SECOND), times image_speed.
    float m_playbackSpeed = 30.0f;
    int32_t m_playbackSpeedType = SPRITE_SPEED_PER_SECOND;
    // Per-pixel masks, width x height bytes each (non-zero = solid): one per
    // frame, or a single one that every frame shares.
    std::vector<std::vector<uint8_t>> m_masks;

private:
    std::unique_ptr<CNineSliceData> m_nineSlice;
};

// Whether a sphere can be seen in the current view; with useWorld the world
// matrix moves and scales it first.
bool Sprite_SphereInView(float x, float y, float z, float radius, bool useWorld);
// Draws the frame of a nine-slice sprite at a size (negative mirrors).
void NineSlice_Draw(CNineSliceData* nineSlice, float x, float y, float width, float height, float angle,
                    uint32_t colour, float alpha, int32_t frame, const CSprite* sprite, bool ignoreOrigin);

// Appends a slot holding the sprite (the table owns it from then on), named
// "__newsprite<index>" when no name is given; its index. Indexes are never
// reused: a deleted slot stays empty.
int32_t Sprite_Append(CSprite* sprite, const char* name = nullptr);
// A new slot holding an empty sprite.
int32_t Sprite_AddEmpty(const char* name);
// The sprite of an index, or null when the index is out of range or empty.
CSprite* Sprite_Lookup(int32_t index);
bool Sprite_Exists(int32_t index);
// The index of a name, -1 when none.
int32_t Sprite_Find(const char* name);
// The slot's name, "<undefined>" for an empty or out-of-range slot.
const char* Sprite_GetName(int32_t index);
bool Sprite_Delete(int32_t index);
int32_t Sprite_CountLive();
void Sprite_ListIndexes(std::vector<int32_t>& out);
int32_t Sprite_Count();
// Number of slots the data file filled (they hold its sprites).
int32_t Sprite_GameDataCount();
// The data file's sprite of a slot, kept for putting it back after a
// texture group has replaced it.
CSprite* Sprite_GameDataSprite(int32_t index);
// Replaces the whole table with the data file's slots (null: an empty
// slot) and their names; the game-data count becomes their number.
void Sprite_SetGameData(std::vector<CSprite*> sprites, const std::vector<const char*>& names);
// Textures and frame records for sprites built before the device existed.
void Sprite_InitTextures();
void Sprite_Shutdown();
void Sprite_ShutdownHook();
// The sprite's precomputed bounds for the scales, relative to the origin;
// false for a sprite without them.
bool Sprite_GetBounds(const CSprite* sprite, float xscale, float yscale, BoundingBox* out);
// Deletes every sprite and empties the table.
void Sprite_FreeAll();

// --- Precise mask tests ---

// The integer variant (legacy collision mode) samples whole pixel
// coordinates over boxes whose right and bottom are inclusive; the other
// samples pixel centres over boxes whose right and bottom are exclusive.
// `region` is the part of the room to search: the overlap of the boxes.
bool Sprite_CollideInstance(const SpriteMaskPose& a, const SpriteMaskPose& b, const BoundingBox& region,
                            bool integer);
bool Sprite_CollidePoint(const SpriteMaskPose& pose, float x, float y, bool integer);
bool Sprite_CollideRect(const SpriteMaskPose& pose, const BoundingBox& region, bool integer);
// The ellipse inscribed in `ellipse`, searched within `region`.
bool Sprite_CollideEllipse(const SpriteMaskPose& pose, const BoundingBox& ellipse, const BoundingBox& region,
                           bool integer);
bool Sprite_CollideLine(const SpriteMaskPose& pose, float x1, float y1, float x2, float y2,
                        const BoundingBox& region, bool integer);
