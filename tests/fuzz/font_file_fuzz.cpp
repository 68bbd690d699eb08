// libFuzzer target for font files: every input is opened as a font (face,
// character map, the kern table walk, the cache texture) and a few glyphs
// are rendered into its cache and measured. A font that does not come out
// valid is the expected answer to a bad file; any crash or sanitizer finding
// is a fault. Seed it with real fonts, e.g.
//   mkdir corpus && cp /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf corpus/
#include <cstddef>
#include <cstdint>

#include "assets/fonts/font.h"
#include "assets/texture_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A small cache keeps each input quick; the fuzzer's first byte picks
    // antialiased or monochrome glyphs and SDF mode.
    Font_SetTexturePageSize(128);
    const uint8_t mode = size > 0 ? data[0] : 0;
    {
        auto font = CFontBK::FromMemory(data, size, 10.0f, 32, 127, (mode & 1) ? 3 : 0);
        if (font->m_valid) {
            if (mode & 2) font->SetSDF(true);
            const uint32_t text[] = {'A', 'V', 'g', 0x25AF, 'W', '.', 0};
            font->TextWidth(text, 1.0f);
            for (const uint32_t* c = text; *c != 0; ++c) font->GetGlyph(*c, true);
            font->GetKernedAdvance('A', 'V');
        }
        font->FreeTexture();
    }
    GR_Texture_FreeAll();
    return 0;
}
