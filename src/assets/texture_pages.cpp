#include "assets/texture_pages.h"

#include <cstddef>
#include <vector>

namespace {
std::vector<TexturePage>& Pages()
{
    static std::vector<TexturePage> pages;
    return pages;
}
}  // namespace

int32_t GR_Texture_CreateFromImage(const uint8_t* image, uint32_t size, int32_t width, int32_t height, bool flag)
{
    TexturePage page{};
    page.image = image;
    page.imageSize = size;
    page.width = static_cast<int16_t>(width);
    page.height = static_cast<int16_t>(height);
    page.flag = flag;
    page.fileTextureNumber = -1;
    Pages().push_back(page);
    return static_cast<int32_t>(Pages().size()) - 1;
}

TexturePage* GR_Texture_Get(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(Pages().size())) return nullptr;
    return &Pages()[static_cast<size_t>(index)];
}

int32_t GR_Texture_Count() { return static_cast<int32_t>(Pages().size()); }

void GR_Texture_FreeAll() { Pages().clear(); }

void GR_Texture_FindFallback() {}

Subsystem TexturePages_Subsystem() { return {.name = "texture pages", .free = &GR_Texture_FreeAll}; }
