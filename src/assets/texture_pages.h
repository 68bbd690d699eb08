// The texture pages made from the data file's "TXTR" chunk. The page record
// and its device texture belong to the asset code; until it exists this is
// the least the data-file reader needs: a table of page records holding the
// image data, the size and the two per-page values, with no device texture.
#pragma once

#include <cstdint>

#include "runtime/lifecycle.h"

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
};

// A new page from the image data (null: loaded later from elsewhere); its
// run-time index.
int32_t GR_Texture_CreateFromImage(const uint8_t* image, uint32_t size, int32_t width, int32_t height, bool flag);
TexturePage* GR_Texture_Get(int32_t index);
int32_t GR_Texture_Count();
void GR_Texture_FreeAll();
// Chooses the texture drawn in place of a missing one (nothing to choose
// without device textures).
void GR_Texture_FindFallback();

// Its row of the engine's lifecycle table: the texture pages of the game, at its end.
Subsystem TexturePages_Subsystem();
