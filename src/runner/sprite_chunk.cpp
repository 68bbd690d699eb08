#include "runner/sprite_chunk.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/sprite.h"
#include "assets/texture_pages.h"
#include "data/data_file/data_file_layout.h"
#include "runtime/console.h"

namespace {

namespace S = DataLayout::Sprite;
namespace List = DataLayout::List;

// The page entry at a file offset: 0 is a missing frame; any other offset
// must hold a whole entry where its 16-bit fields read in place.
TexturePageEntry* FrameAt(const ChunkSpan& c, uint32_t offset)
{
    if (offset == 0) return nullptr;
    c.view.Require(offset, DataLayout::TexturePage::kSize, "sprite frame");
    uint8_t* at = c.data + offset;
    if (reinterpret_cast<uintptr_t>(at) % DataLayout::TexturePage::kAlignment != 0) c.view.Fail("sprite frame");
    return reinterpret_cast<TexturePageEntry*>(at);
}

// A count then that many page-entry offsets; the position after them.
uint64_t ReadFrameList(const ChunkSpan& c, uint64_t at, int32_t count, CSprite* sprite)
{
    if (count < 0) c.view.Fail("sprite frame count");
    c.view.Require(at, static_cast<uint64_t>(count) * 4, "sprite frame list");
    sprite->m_frames.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        sprite->m_frames[static_cast<size_t>(i)] = FrameAt(c, c.view.U32(at + 4 * static_cast<uint64_t>(i), "sprite frame list"));
    return at + 4 * static_cast<uint64_t>(count);
}

void ReadBitmapBlock(const ChunkSpan& c, uint64_t at, int32_t frameCount, CSprite* sprite)
{
    at = ReadFrameList(c, at, frameCount, sprite);
    sprite->m_frameCount = frameCount;
    const int32_t masks = c.view.I32(at, "sprite mask count");
    at += 4;
    sprite->m_fileMaskCount = masks;
    if (masks > 0) {
        // The masks cover the stored box; their size comes from it.
        const uint64_t size = S::MaskSize(sprite->m_bboxLeft, sprite->m_bboxTop, sprite->m_bboxRight,
                                          sprite->m_bboxBottom);
        if (size == 0 || size > UINT32_MAX) c.view.Fail("sprite mask size");
        c.view.Require(at, size * static_cast<uint64_t>(masks), "sprite mask data");
        sprite->m_oneMaskPerFrame = masks == frameCount;
        sprite->m_fileMasks = c.data + at;
        sprite->m_fileMaskSize = static_cast<uint32_t>(size);
        sprite->m_fileMaskLeft = sprite->m_bboxLeft;
        sprite->m_fileMaskTop = sprite->m_bboxTop;
        sprite->m_fileMaskRight = sprite->m_bboxRight;
        sprite->m_fileMaskBottom = sprite->m_bboxBottom;
    } else {
        sprite->m_fileMasks = nullptr;
    }
    sprite->ComputeMaxRadius();
}

void ReportSkeletonError(const char* name)
{
    // No skeleton runtime is built in yet: the skeleton data never comes out
    // valid, and this report names it.
    const std::string bar(77, '!');
    char message[512];
    std::snprintf(message, sizeof message, "Spine Error Detected: %s - %s\n", name ? name : "",
                  "skeleton data not available");
    if (g_pMainConsole == nullptr) return;
    g_pMainConsole->Output("%s\n%s\n", bar.c_str(), bar.c_str());
    g_pMainConsole->Output("%s", message);
    g_pMainConsole->Output("%s\n%s\n", bar.c_str(), bar.c_str());
}

void LoadEntry(const ChunkSpan& c, uint64_t e, CSprite* sprite)
{
    sprite->Clear();
    sprite->m_width = c.view.I32(e + S::kWidth, "sprite entry");
    sprite->m_height = c.view.I32(e + S::kHeight, "sprite entry");
    sprite->m_bboxLeft = c.view.I32(e + S::kBoxLeft, "sprite entry");
    sprite->m_bboxRight = c.view.I32(e + S::kBoxRight, "sprite entry");
    sprite->m_bboxBottom = c.view.I32(e + S::kBoxBottom, "sprite entry");
    sprite->m_bboxTop = c.view.I32(e + S::kBoxTop, "sprite entry");
    sprite->m_transparent = c.view.I32(e + S::kTransparent, "sprite entry") != 0;
    sprite->m_smooth = c.view.I32(e + S::kSmooth, "sprite entry") != 0;
    sprite->m_preload = c.view.I32(e + S::kPreload, "sprite entry") != 0;
    sprite->m_bboxMode = c.view.I32(e + S::kBoxMode, "sprite entry");
    sprite->m_collisionKind = c.view.I32(e + S::kCollisionKind, "sprite entry");
    sprite->m_xOrigin = c.view.I32(e + S::kOriginX, "sprite entry");
    sprite->m_yOrigin = c.view.I32(e + S::kOriginY, "sprite entry");
    sprite->m_fromGameData = true;

    const int32_t marker = c.view.I32(e + S::kFrameCountOrMarker, "sprite entry");
    if (marker != S::kExtendedMarker) {
        sprite->m_type = SPRITE_TYPE_BITMAP;
        if (marker == 0)
            ReadBitmapBlock(c, e + S::kLegacyFrames + 4, c.view.I32(e + S::kLegacyFrames, "sprite frame count"),
                            sprite);
        else
            ReadBitmapBlock(c, e + S::kLegacyFrames, marker, sprite);
        return;
    }

    const int32_t version = c.view.I32(e + S::kLayoutVersion, "sprite entry");
    const int32_t type = c.view.I32(e + S::kType, "sprite entry");
    sprite->m_type = type;
    sprite->m_playbackSpeed = c.view.F32(e + S::kSpeed, "sprite entry");
    sprite->m_playbackSpeedType = c.view.I32(e + S::kSpeedType, "sprite entry");
    const uint32_t sequence = version >= 2 ? c.view.U32(e + S::kSequence, "sprite entry") : 0;
    const uint32_t nineSlice = version >= 3 ? c.view.U32(e + S::kNineSlice, "sprite entry") : 0;
    sprite->m_frameCount = 0;
    uint64_t at = e + S::TypeBlockAt(version);

    if (type == SPRITE_TYPE_BITMAP) {
        ReadBitmapBlock(c, at + 4, c.view.I32(at, "sprite frame count"), sprite);
    } else if (type == SPRITE_TYPE_VECTOR || type == SPRITE_TYPE_VECTOR2) {
        // The shapes themselves are not read yet: such a sprite keeps its
        // header and texture list and draws nothing.
        const int32_t format = c.view.I32(at, "sprite vector version");
        at += 4;
        if (format >= (type == SPRITE_TYPE_VECTOR ? 8 : 1)) {
            const int32_t textures = c.view.I32(at, "sprite texture count");
            if (textures > 0) ReadFrameList(c, at + 4, textures, sprite);
        }
    } else if (type == SPRITE_TYPE_SKELETAL) {
        const int32_t pages = c.view.I32(at, "sprite texture count");
        at = ReadFrameList(c, at + 4, pages, sprite);
        c.view.Require(at, 16, "sprite skeleton header");
        sprite->m_frameCount = SPRITE_SKELETON_FRAME_COUNT;
        // The name is set after the entry is read; the report uses the file's.
        ReportSkeletonError(c.view.String(c.view.U32(e + S::kName, "sprite name"), "sprite name"));
    }

    if (sequence != 0) {
        // Only the record's first word is checked until sequences load here;
        // the origin stays the entry's.
        c.view.Require(sequence, 8, "sprite sequence");
    }
    if (nineSlice != 0) {
        c.view.Require(nineSlice, 4 * S::kNineSliceWords, "sprite nine-slice");
        auto data = std::make_unique<CNineSliceData>();
        const auto word = [&](uint32_t i) { return c.view.I32(nineSlice + 4 * static_cast<uint64_t>(i), "sprite nine-slice"); };
        data->left = word(0);
        data->top = word(1);
        data->right = word(2);
        data->bottom = word(3);
        data->enabled = word(4) != 0;
        for (uint32_t i = 0; i < 5; ++i) data->tileModes[i] = word(5 + i);
        data->changed = true;
        sprite->SetNineSlice(data.release());
    }
}

}  // namespace

bool SPRT_Load(const ChunkSpan& c)
{
    const uint64_t end = c.payload + static_cast<uint64_t>(c.length);
    const uint32_t count = c.view.Count(c.payload, 4, end, "sprite count");
    // Built whole before the table takes them, so a bad entry leaves nothing
    // half-made behind.
    std::vector<std::unique_ptr<CSprite>> sprites(count);
    std::vector<const char*> names(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = c.view.U32(c.payload + List::EntryAt(i), "sprite offset");
        if (entry == 0) continue;
        c.view.Require(entry, S::kFrameCountOrMarker + 4, "sprite entry");
        names[i] = c.view.String(c.view.U32(entry + S::kName, "sprite name"), "sprite name");
        sprites[i] = std::make_unique<CSprite>();
        LoadEntry(c, entry, sprites[i].get());
    }
    std::vector<CSprite*> table(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) table[i] = sprites[i].release();
    Sprite_SetGameData(std::move(table), names);
    return true;
}
