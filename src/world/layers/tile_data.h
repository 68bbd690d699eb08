// The tile data word of a tilemap cell: which tile of the tileset, and how to
// mirror, flip or rotate it. The cell keeps the word as written; drawing,
// collision and the tile-count check of a write see it through the tilemap's
// own mask and the program-wide mask (the "effective" word).
#pragma once

#include <cstdint>

namespace TileData {

constexpr uint32_t kIndexMask = 0x0007FFFFu;  // bits 0-18: tile index, 0 is the empty tile
constexpr uint32_t kKeptMask = 0x0FF80000u;   // bits 19-27: no meaning, kept as written
constexpr uint32_t kMirror = 0x10000000u;     // bit 28: mirrored left to right
constexpr uint32_t kFlip = 0x20000000u;       // bit 29: upside down
constexpr uint32_t kRotate = 0x40000000u;     // bit 30: turned by a quarter turn
constexpr uint32_t kTopBit = 0x80000000u;     // bit 31: no meaning, removed by the default masks
constexpr uint32_t kNotIndexMask = ~kIndexMask;  // 0xFFF80000
// Default of both the tilemap mask and the program-wide mask.
constexpr uint32_t kDefaultMask = 0x7FFFFFFFu;

constexpr uint32_t Index(uint32_t word) { return word & kIndexMask; }
constexpr bool IsEmpty(uint32_t word) { return (word & kIndexMask) == 0; }
constexpr bool Mirror(uint32_t word) { return (word & kMirror) != 0; }
constexpr bool Flip(uint32_t word) { return (word & kFlip) != 0; }
constexpr bool Rotate(uint32_t word) { return (word & kRotate) != 0; }

// The index is ORed in whole: bits above the index field land in the word.
constexpr uint32_t WithIndex(uint32_t word, uint32_t index) { return (word & kNotIndexMask) | index; }
constexpr uint32_t Emptied(uint32_t word) { return word & kNotIndexMask; }
constexpr uint32_t WithBit(uint32_t word, uint32_t bit, bool on) { return on ? (word | bit) : (word & ~bit); }

// The word drawing, collision and the write check act on.
constexpr uint32_t Effective(uint32_t cell, uint32_t tilemapMask, uint32_t globalMask) {
    return cell & tilemapMask & globalMask;
}
constexpr uint32_t EffectiveIndex(uint32_t cell, uint32_t tilemapMask, uint32_t globalMask) {
    return Effective(cell, tilemapMask, globalMask) & kIndexMask;
}

// The entry of a tileset's frame table that an effective index shows at an
// animation frame (integer part taken by the caller): row `index`, column
// `frame`. 0 draws nothing.
constexpr int64_t FrameTableSlot(uint32_t index, int32_t framesPerTile, int32_t frame) {
    return static_cast<int64_t>(index) * framesPerTile + frame;
}

}  // namespace TileData
