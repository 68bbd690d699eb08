// The texture pages: those made from the data file's "TXTR" chunk and those
// made at run time from pixels. Until the asset code's full page table
// exists this is the least the data-file reader and the drawing need: a
// table of page records holding the image data, the size, the two per-page
// values and the page's device texture.
#pragma once

#include <cstdint>

#include "runtime/lifecycle.h"

struct D3DTexture;

struct TexturePage {
    const uint8_t* image;  // inside the loaded data file, or null
    uint32_t imageSize;
    int16_t width;
    int16_t height;
    int16_t imageWidth;
    int16_t imageHeight;
    float texelWidth;
    float texelHeight;
    bool flag;                    // bit 0 of the entry's flags
    int32_t fileTextureNumber;    // the entry's position in the chunk
    uint32_t groupValue;          // the entry's word at offset 20
    uint32_t deviceValue;         // the entry's word at offset 4
    bool hasDeviceTexture;
    D3DTexture* texture;  // the page's device texture, or null
    bool valid;
};

// A new page from the image data (null: loaded later from elsewhere); its
// run-time index. A known kind of image gives the page a device texture that
// reads only the image's header now.
int32_t GR_Texture_CreateFromImage(const uint8_t* image, uint32_t size, int32_t width, int32_t height, bool flag);
TexturePage* GR_Texture_Get(int32_t index);
int32_t GR_Texture_Count();
// Frees every page's device texture, then the table.
void GR_Texture_FreeAll();

// A new run-time page from pixels: when the byte count is width x height
// pixels of the format, or creation flag 0x80 asks for a raw copy, the
// pixels are copied into a new device texture; otherwise the bytes are taken
// as an image (copied). Its index.
int32_t GR_Texture_Create(int32_t width, int32_t height, const void* pixels, uint32_t byteCount, int32_t format,
                          uint32_t creationFlags);
// The page's device texture; null for no page.
D3DTexture* GR_Texture_GetD3D(int32_t index);
// Frees the page's device texture; a run-time page becomes free for reuse.
void GR_Texture_Free(int32_t index);
// Forgets every page without touching device textures (graphics start-up).
void GR_Texture_ClearTable();
// Releases the device objects of every device texture (all), or of those
// not kept (flag 0x100); they are rebuilt on their next use.
void GR_Texture_ReleaseAllD3D(bool all);
// A page's device texture was set up or released: its texture group
// recomputes its status (no groups yet).
void GR_Texture_NotifyGroup(int32_t index);
// Hands the graphics code the page calls it makes upwards.
void TexturePages_InstallSeams();
// Chooses the texture drawn in place of a missing one (nothing to choose
// without device textures).
void GR_Texture_FindFallback();

// Its row of the engine's lifecycle table: the texture pages of the game, at its end.
Subsystem TexturePages_Subsystem();
