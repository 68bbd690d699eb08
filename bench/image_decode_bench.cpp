// Decoding a 2048 x 2048 texture page in each of the forms a data file can
// hold it: PNG, the engine's own "fioq" run format, and "fioq" packed with
// bzip2 ("2zoq"). The page is sprite-sheet-like: flat areas, gradients and
// some noise, so every format has work of the kind real pages give it.
#include <benchmark/benchmark.h>

#include <bzlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "assets/images/page_image.h"
#include "assets/images/png_codec.h"
#include "runtime/memory_manager.h"

namespace {

constexpr int32_t kSide = 2048;

std::vector<uint32_t> MakePage()
{
    std::vector<uint32_t> pixels(static_cast<size_t>(kSide) * kSide);
    uint32_t noise = 12345;
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            uint32_t p;
            const int32_t cell = ((x / 128) + (y / 128)) % 4;
            if (cell == 0) {
                p = 0;  // transparent space between sprites
            } else if (cell == 1) {
                p = 0xFF000000u | static_cast<uint32_t>((x & 0xFF) | ((y & 0xFF) << 8));
            } else if (cell == 2) {
                p = 0xFF336699u;
            } else {
                noise = noise * 1664525u + 1013904223u;
                p = 0xFF000000u | ((noise >> 8) & 0x00FFFFFFu);
            }
            pixels[static_cast<size_t>(y) * kSide + x] = p;
        }
    }
    return pixels;
}

// Runs of the previous pixel and full literals: the simplest stream the
// format takes, enough to give the decoder a real page.
std::vector<uint8_t> EncodeFioq(const std::vector<uint32_t>& pixels)
{
    std::vector<uint8_t> stream;
    uint32_t previous = 0xFF000000u;
    size_t i = 0;
    while (i < pixels.size()) {
        if (pixels[i] == previous) {
            size_t run = 0;
            while (i + run < pixels.size() && pixels[i + run] == previous && run < 8224) ++run;
            if (run <= 32) {
                stream.push_back(static_cast<uint8_t>(0x40 | (run - 1)));
            } else {
                const size_t n = run - 33;
                stream.push_back(static_cast<uint8_t>(0x60 | (n >> 8)));
                stream.push_back(static_cast<uint8_t>(n & 0xFF));
            }
            i += run;
            continue;
        }
        const uint32_t p = pixels[i++];
        stream.push_back(0xFF);
        for (int k = 0; k < 4; ++k) stream.push_back(static_cast<uint8_t>(p >> (8 * k)));
        previous = p;
    }
    std::vector<uint8_t> out(12);
    const uint16_t side = kSide;
    const uint32_t length = static_cast<uint32_t>(stream.size());
    std::memcpy(out.data(), "fioq", 4);
    std::memcpy(out.data() + 4, &side, 2);
    std::memcpy(out.data() + 6, &side, 2);
    std::memcpy(out.data() + 8, &length, 4);
    out.resize(12 + stream.size());
    std::memcpy(out.data() + 12, stream.data(), stream.size());
    return out;
}

// "2zoq": the "fioq" header with the unpacked size in its length word, then
// the bzip2 stream of the whole "fioq" file.
std::vector<uint8_t> PackTwoZoq(const std::vector<uint8_t>& fioq)
{
    if (fioq.size() < 12) return {};
    unsigned int length = static_cast<unsigned int>(fioq.size() + fioq.size() / 100 + 600);
    std::vector<uint8_t> packed(length);
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &length,
                                 const_cast<char*>(reinterpret_cast<const char*>(fioq.data())),
                                 static_cast<unsigned int>(fioq.size()), 9, 0, 0) != BZ_OK)
        return {};
    // The "fioq" header, renamed, with the unpacked size as its length word.
    std::vector<uint8_t> out(fioq.begin(), fioq.begin() + 12);
    const char magic[4] = {'2', 'z', 'o', 'q'};
    const uint32_t unpacked = static_cast<uint32_t>(fioq.size());
    for (int k = 0; k < 4; ++k) {
        out[static_cast<size_t>(k)] = static_cast<uint8_t>(magic[k]);
        out[static_cast<size_t>(8 + k)] = static_cast<uint8_t>(unpacked >> (8 * k));
    }
    out.insert(out.end(), packed.begin(), packed.begin() + length);
    return out;
}

struct Pages {
    std::vector<uint8_t> png;
    std::vector<uint8_t> fioq;
    std::vector<uint8_t> twoZoq;
};

const Pages& TestPages()
{
    static const Pages pages = [] {
        Pages p;
        const std::vector<uint32_t> pixels = MakePage();
        size_t length = 0;
        uint8_t* png = PNG_EncodeRGBA(pixels.data(), kSide, kSide, &length);
        if (png) {
            p.png.assign(png, png + length);
            MemoryManager_Free(png);
        }
        p.fioq = EncodeFioq(pixels);
        p.twoZoq = PackTwoZoq(p.fioq);
        return p;
    }();
    return pages;
}

void Decode(benchmark::State& state, const std::vector<uint8_t>& data, bool png)
{
    if (data.empty()) {
        state.SkipWithError("the page could not be encoded");
        return;
    }
    for (auto _ : state) {
        int32_t width = 0;
        int32_t height = 0;
        uint32_t* pixels = png ? PNG_DecodeToBlock(data.data(), data.size(), 1, &width, &height)
                               : ReadQOI(data.data(), data.size(), &width, &height);
        if (pixels == nullptr || width != kSide) {
            state.SkipWithError("the page did not decode");
            return;
        }
        benchmark::DoNotOptimize(pixels[width]);
        MemoryManager_Free(pixels);
    }
    state.counters["file_kb"] = static_cast<double>(data.size()) / 1024.0;
}

void BM_DecodePagePng(benchmark::State& state) { Decode(state, TestPages().png, true); }
void BM_DecodePageFioq(benchmark::State& state) { Decode(state, TestPages().fioq, false); }
void BM_DecodePage2zoq(benchmark::State& state) { Decode(state, TestPages().twoZoq, false); }

BENCHMARK(BM_DecodePagePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePageFioq)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePage2zoq)->Unit(benchmark::kMillisecond);

}  // namespace
