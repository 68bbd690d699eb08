// A fixture for device-texture tests: the drawing state of
// graphics_test_support.h, an empty render-target stack and texture stages,
// and every device texture freed after each test. Without a GL context the
// textures never get device objects, which is what the CPU tests want.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/textures/d3d_texture.h"
#include "graphics/textures/render_targets.h"
#include "graphics/textures/texture_formats.h"
#include "graphics_test_support.h"

namespace brennik::test {

class DeviceTextureTest : public GraphicsStateTest {
protected:
    void SetUp() override
    {
        GraphicsStateTest::SetUp();
        Graphics_Seams().deviceExists = [] { return false; };
        RenderTargets_Reset();
        D3DTextures_SetMaxTextureSizeValue(16384);
    }

    void TearDown() override
    {
        FreeAllTextures();
        GraphicsStateTest::TearDown();
    }

    static void FreeAllTextures()
    {
        RenderTargets_Reset();
        while (D3DTexture* t = D3DTextures_First()) FreeD3DTexture(t);
    }
};

// A "RAW " image: header then `pixelBytes` bytes (counting up from 1), in a
// vector of exactly that size so that AddressSanitizer sees any read past it.
inline std::vector<uint8_t> RawBlob(int32_t width, int32_t height, uint32_t kind, size_t pixelBytes)
{
    std::vector<uint8_t> blob(kRawHeaderBytes + pixelBytes);
    const uint32_t words[4] = {kImageMagicRaw, static_cast<uint32_t>(width), static_cast<uint32_t>(height), kind};
    std::memcpy(blob.data(), words, sizeof words);
    for (size_t i = 0; i < pixelBytes; ++i) blob[kRawHeaderBytes + i] = static_cast<uint8_t>(i + 1);
    return blob;
}

}  // namespace brennik::test
