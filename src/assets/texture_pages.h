// The texture table: every image the engine draws lives on a texture page,
// one record per texture index, holding at most one device texture. Pages
// come from the data file's "TXTR" chunk, from images added at run time and
// from pixels; images on pages are named by texture-page entries (the
// "TPAG" entries, used in place inside the loaded data file, and the frame
// records of sprites and fonts made at run time).
//
// Scripts name textures by handles: a value below the table's size is a
// texture index; any other value names a texture only when it is the
// address of an entry the engine knows (the registry below), so a made-up
// number never reads memory. Main thread only.
#pragma once

#include <cstdint>

#include "runtime/lifecycle.h"

class CBitmap32;

struct D3DTexture;
struct RValue;

struct TextureRecord {
    D3DTexture* texture;  // none while not resident; another page's while borrowed
    int16_t width;        // used for whole-page drawing and UV sizes
    int16_t height;
    float inverseWidth;   // 1 / device width: a pixel coordinate times this is a UV
    float inverseHeight;
    int16_t deviceWidth;
    int16_t deviceHeight;
    int32_t mipLevels;    // asked for by the "TXTR" entry; 0 none
    int32_t txtrNumber;   // position in "TXTR"; -1 made at run time; -2 a run-time group's page
    int32_t pageNumber;   // number of the page inside its texture group
    int32_t group;        // texture group, -1 none
    int32_t loadFailed;   // -1 when reading the page's file failed
    bool valid;
    bool borrowed;        // `texture` is another page's (the fallback); never freed through this record
    bool enginePage;      // loaded on demand even when automatic loading is off
};

// An image on a page: 22 bytes, eleven little-endian 16-bit fields.
struct TexturePageEntry {
    int16_t sourceX;  // the image's pixels on the page
    int16_t sourceY;
    int16_t sourceWidth;
    int16_t sourceHeight;
    int16_t targetX;  // the drawn rectangle inside the full image (crop offsets)
    int16_t targetY;
    int16_t targetWidth;
    int16_t targetHeight;
    int16_t boundingWidth;  // the full, uncropped image
    int16_t boundingHeight;
    int16_t texture;  // in the file the "TXTR" number; once loaded the texture index
};
static_assert(sizeof(TexturePageEntry) == 22, "a texture-page entry is 22 bytes");

// --- Creation ---

// The first free record (its index) or a new one at the end; zeroed, with
// no group and no "TXTR" number.
int32_t GR_Texture_AllocIndex();
// A page from an image blob (its device texture reads only the header now;
// scalable lets the global texture scale shrink it when decoded), or, with
// no blob, a page of size 1 x 1 without a device texture whose pixels come
// later. The blob stays the caller's.
int32_t GR_Texture_CreateFromImage(const uint8_t* image, uint32_t size, bool scalable);
// A page from an image blob that the page's device texture copies.
int32_t GR_Texture_AddImage(const uint8_t* image, uint32_t size);
// A page from pixels: when the byte count is width x height pixels of the
// surface format, or creation flag 0x80 asks for a raw copy, the pixels are
// copied into a new device texture; otherwise the bytes are an image (copied,
// not scalable). Width and height are as asked; the device size may be clamped.
int32_t GR_Texture_Create(int32_t width, int32_t height, const void* pixels, uint32_t byteCount, int32_t format,
                          uint32_t creationFlags);
// A page holding a copy of a bitmap's RGBA8 pixels; -1 for no bitmap.
int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap);
// A page of white pixels with the given alpha bytes (width x height of them);
// -1 when the pixels cannot be placed on the device texture.
int32_t GR_Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* alpha);
// A colour render target (renderTarget), a depth texture (formats 7 and 8)
// or an ordinary texture with a CPU store. Targets and depth textures start
// marked not yet cleared.
int32_t GR_Texture_CreateTarget(int32_t width, int32_t height, bool renderTarget, int32_t format);

// --- Look-up ---

int32_t GR_Texture_Count();
// The record when the index is in range and valid; never loads.
TextureRecord* GR_Texture_GetRecord(int32_t index);
// Whether the page is usable now: false outside the table or for an invalid
// record; otherwise true with allowFallback, else whether it is resident.
// (Starts no load: pages that are not in the data file are not loaded yet.)
bool GR_Texture_RequestLoad(int32_t index, bool allowFallback, bool force, bool synchronous, bool wholeGroup);
// The record to draw with, lending it the fallback page's device texture
// while it is not resident; none when it cannot be drawn.
TextureRecord* GR_Texture_Get(int32_t index, bool allowFallback, bool force, bool synchronous, bool wholeGroup);
// The page's own device texture (none when borrowing or not resident).
D3DTexture* GR_Texture_GetD3D(int32_t index);
// The share of the device texture that the handle's page uses; 1 when none.
float GR_Texture_GetUVWidth(intptr_t handle);
float GR_Texture_GetUVHeight(intptr_t handle);
void GR_Texture_Prefetch(int32_t index);
void GR_Texture_Touch(int32_t index);

// --- Handles ---

// A script's texture handle as a page and (for entry handles) the entry:
// -1 and unknown values are none (false). A value below the table's size is
// an index (entry null); an entry the registry knows gives its texture.
bool GR_Texture_ResolveHandle(intptr_t handle, int32_t* index, const TexturePageEntry** entry);
// The same for a script value (a pointer or a number); other kinds are none.
bool GR_Texture_ResolveValue(const RValue* value, int32_t* index, const TexturePageEntry** entry);
// The handle scripts see for an entry.
inline intptr_t TexturePageEntry_Handle(const TexturePageEntry* entry) { return reinterpret_cast<intptr_t>(entry); }

// The registry of live entries. Whoever makes entries registers them while
// they exist (the data file's when it is loaded, sprites' and fonts' frame
// records when made) and forgets them before they go.
void TexturePageEntry_Register(const TexturePageEntry* entry, bool fromDataFile = false);
void TexturePageEntry_Forget(const TexturePageEntry* entry);
bool TexturePageEntry_IsKnown(const TexturePageEntry* entry);
// Forgets the data file's entries (the file goes).
void TexturePageEntry_ForgetDataFile();
int32_t TexturePageEntry_KnownCount();

// --- Freeing ---

// Frees the page's own device texture; a run-time page becomes free for
// reuse, pages of the data file and of groups stay valid.
void GR_Texture_Free(int32_t index);
// Frees every page and the table (the game ends).
void GR_Texture_FreeAll();
// Forgets every page without touching device textures (graphics start-up).
void GR_Texture_DeleteAll();
inline void GR_Texture_ClearTable() { GR_Texture_DeleteAll(); }
// Releases the device objects of every device texture (all), or of those
// not kept (flag 0x100); they are rebuilt on their next use.
void GR_Texture_ReleaseAllD3D(bool all);
// A page's device texture was set up or released: its texture group
// recomputes its status (no groups yet).
void GR_Texture_NotifyGroup(int32_t index);

// --- Embedded images ("EMBI") ---

// Adds an embedded image (the "EMBI" loader reads the chunk); the entry is
// registered as the data file's.
void EmbeddedImage_Add(const char* name, const TexturePageEntry* entry);
// The first embedded image whose name contains (substring) or equals the text.
const TexturePageEntry* EmbeddedImage_Find(const char* name, bool substring);
int32_t EmbeddedImage_Count();
// After every chunk is loaded: the fallback entry becomes the first embedded
// image whose name contains "fallbacktexture", or none.
void GR_Texture_FindFallback();
const TexturePageEntry* GR_Texture_GetFallbackEntry();
// Forgets the embedded images and the fallback (the data file goes).
void EmbeddedImages_Clear();

// Hands the graphics code the page calls it makes upwards.
void TexturePages_InstallSeams();
// Its row of the engine's lifecycle table: the texture pages of the game, at its end.
Subsystem TexturePages_Subsystem();
