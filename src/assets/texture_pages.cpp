#include "assets/texture_pages.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "graphics/graphics_seams.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/textures/render_targets.h"
#include "graphics/textures/texture_formats.h"

namespace {
std::vector<TexturePage>& Pages()
{
    static std::vector<TexturePage> pages;
    return pages;
}


// The first page free for reuse, or a new one; zeroed and valid.
int32_t AllocIndex()
{
    auto& pages = Pages();
    size_t i = 0;
    while (i < pages.size() && pages[i].valid) ++i;
    if (i == pages.size()) pages.emplace_back();
    pages[i] = TexturePage{};
    pages[i].valid = true;
    pages[i].fileTextureNumber = -1;
    return static_cast<int32_t>(i);
}

// The page takes the device texture's size.
void Attach(int32_t index, D3DTexture* texture)
{
    TexturePage& page = Pages()[static_cast<size_t>(index)];
    page.texture = texture;
    page.hasDeviceTexture = true;
    texture->textureIndex = index;
    page.width = page.imageWidth = static_cast<int16_t>(texture->width);
    page.height = page.imageHeight = static_cast<int16_t>(texture->height);
    page.texelWidth = texture->width > 0 ? 1.0f / static_cast<float>(texture->width) : 0.0f;
    page.texelHeight = texture->height > 0 ? 1.0f / static_cast<float>(texture->height) : 0.0f;
}

int32_t CreatePageSeam(int32_t width, int32_t height, const void* pixels, uint32_t byteCount, int32_t format,
                       uint32_t creationFlags)
{
    return GR_Texture_Create(width, height, pixels, byteCount, format, creationFlags);
}
}  // namespace

int32_t GR_Texture_CreateFromImage(const uint8_t* image, uint32_t size, int32_t width, int32_t height, bool flag)
{
    const int32_t index = AllocIndex();
    TexturePage& page = Pages()[static_cast<size_t>(index)];
    page.image = image;
    page.imageSize = size;
    page.width = static_cast<int16_t>(width);
    page.height = static_cast<int16_t>(height);
    page.flag = flag;
    if (image != nullptr) {
        if (D3DTexture* texture = CreateD3DTextureFromImage(image, size, nullptr, flag)) Attach(index, texture);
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
    const int32_t index = AllocIndex();
    if (texture == nullptr) return index;
    Attach(index, texture);
    // Whole-texture drawing uses the size asked for; the device size may be clamped.
    TexturePage& page = Pages()[static_cast<size_t>(index)];
    page.width = static_cast<int16_t>(width);
    page.height = static_cast<int16_t>(height);
    return index;
}

D3DTexture* GR_Texture_GetD3D(int32_t index)
{
    TexturePage* page = GR_Texture_Get(index);
    return page && page->valid ? page->texture : nullptr;
}

void GR_Texture_Free(int32_t index)
{
    TexturePage* page = GR_Texture_Get(index);
    if (page == nullptr) return;
    if (page->texture) {
        D3DTexture* texture = page->texture;
        FreeD3DTexture(texture);  // may refuse (a target still on the stack) by raising
        page->texture = nullptr;
        page->hasDeviceTexture = false;
    }
    if (page->fileTextureNumber == -1) page->valid = false;
}

void GR_Texture_ClearTable() { Pages().clear(); }

void GR_Texture_ReleaseAllD3D(bool all)
{
    for (D3DTexture* t = D3DTextures_First(); t != nullptr; t = t->next)
        if (all || (t->flags & TEX_KEEP) == 0) ReleaseD3DTexture(t);
}

void GR_Texture_NotifyGroup(int32_t index)
{
    // Texture groups do not exist yet: a valid page has no group to update.
    (void)GR_Texture_Get(index);
}

void TexturePages_InstallSeams()
{
    Graphics_Seams().notifyTextureGroup = &GR_Texture_NotifyGroup;
    Graphics_Seams().createTexturePage = &CreatePageSeam;
    Graphics_Seams().freeTexturePage = &GR_Texture_Free;
    Graphics_Seams().clearTextureTable = &GR_Texture_ClearTable;
}

TexturePage* GR_Texture_Get(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(Pages().size())) return nullptr;
    return &Pages()[static_cast<size_t>(index)];
}

int32_t GR_Texture_Count() { return static_cast<int32_t>(Pages().size()); }

void GR_Texture_FreeAll()
{
    for (TexturePage& page : Pages()) {
        if (page.texture == nullptr) continue;
        // The game is over: a surface still set as a target goes too.
        RenderTargets_Forget(page.texture, kRenderTargetLevels - 1);
        FreeD3DTexture(page.texture);
        page.texture = nullptr;
    }
    Pages().clear();
}

void GR_Texture_FindFallback() {}

Subsystem TexturePages_Subsystem()
{
    return {.name = "texture pages", .install = &TexturePages_InstallSeams, .free = &GR_Texture_FreeAll};
}
