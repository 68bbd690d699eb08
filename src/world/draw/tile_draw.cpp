#include "world/draw/tile_draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "assets/background_table.h"
#include "assets/sprite.h"
#include "assets/texture_draw.h"
#include "assets/texture_pages.h"
#include "graphics/draw_state.h"
#include "graphics/frame_setup.h"
#include "graphics/matrices.h"
#include "graphics/render_state_ids.h"
#include "graphics/render_state_manager.h"
#include "graphics/shaders/shader_manager.h"
#include "graphics/vertex_builder.h"
#include "runtime/error.h"
#include "world/instance_lists.h"
#include "world/layers/layers.h"

namespace {

// Quads per batch request: the batch's largest request over 6 vertices.
constexpr int32_t kQuadsPerRequest = VERTEX_BUILDER_MAX_VERTS / 6;

bool TilesetCanDraw(const CBackground* t)
{
    return t != nullptr && t->m_tileCount > 0 && t->m_frameCount > 0 && t->m_tileColumns > 0 && t->m_tileWidth > 0 &&
           t->m_tileHeight > 0 && t->m_pFrames != nullptr;
}

// Writes one tile quad: two triangles TL, TR, BL, BL, TR, BR.
void WriteQuad(VertexTexColourPos* v, const TileTexture& tex, uint32_t tile, const TileWord& word, int32_t columns,
               float x, float y, float w, float h, float z, const uint32_t colours[4])
{
    const int32_t column = static_cast<int32_t>(tile % static_cast<uint32_t>(columns));
    const int32_t row = static_cast<int32_t>(tile / static_cast<uint32_t>(columns));
    const float uStart = static_cast<float>(column) * tex.uStep + tex.uOffset;
    const float vStart = static_cast<float>(row) * tex.vStep + tex.vOffset;
    float uL = uStart, uR = uStart + tex.uWidth;
    float vT = vStart, vB = vStart + tex.vHeight;
    if (word.mirror) std::swap(uL, uR);
    if (word.flip) std::swap(vT, vB);
    // Corner UVs: top-left, top-right, bottom-left, bottom-right.
    float uv[4][2];
    if (!word.rotate) {
        uv[0][0] = uL, uv[0][1] = vT;
        uv[1][0] = uR, uv[1][1] = vT;
        uv[2][0] = uL, uv[2][1] = vB;
        uv[3][0] = uR, uv[3][1] = vB;
    } else {
        uv[0][0] = uL, uv[0][1] = vB;
        uv[1][0] = uL, uv[1][1] = vT;
        uv[2][0] = uR, uv[2][1] = vB;
        uv[3][0] = uR, uv[3][1] = vT;
    }
    const float px[4] = {x, x + w, x, x + w};
    const float py[4] = {y, y, y + h, y + h};
    // Colours come as top-left, top-right, bottom-right, bottom-left.
    const uint32_t col[4] = {colours[0], colours[1], colours[3], colours[2]};
    static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
    for (int k = 0; k < 6; ++k) {
        const int c = kOrder[k];
        v[k] = VertexTexColourPos{uv[c][0], uv[c][1], col[c], px[c], py[c], z};
    }
}

// A tile through the general path, its top-left corner at (x, y).
void DrawGeneralTile(const CBackground* t, const TileTexture& tex, uint32_t tile, const TileWord& word, float x,
                     float y, const uint32_t colours[4], float alpha)
{
    const float c = tex.c, d = tex.d;
    const float column = static_cast<float>(tile % static_cast<uint32_t>(t->m_tileColumns));
    const float row = static_cast<float>(tile / static_cast<uint32_t>(t->m_tileColumns));
    const float tw = static_cast<float>(t->m_tileWidth), th = static_cast<float>(t->m_tileHeight);
    const float bx = static_cast<float>(t->m_tileBorderX), by = static_cast<float>(t->m_tileBorderY);
    const float left = column * (2 * bx * c + tw * c) + bx * c;
    const float top = row * (2 * by * d + th * d) + by * d;
    float ox, oy;
    if (!word.rotate) {
        ox = word.mirror ? tw : 0.0f;
        oy = word.flip ? th : 0.0f;
    } else {
        ox = word.flip ? 0.0f : th;
        oy = word.mirror ? tw : 0.0f;
    }
    Background_DrawGeneral(t, left, top, tw * c, th * d, x + ox, y + oy, (word.mirror ? -1.0f : 1.0f) / c,
                           (word.flip ? -1.0f : 1.0f) / d, word.rotate ? -90.0f : 0.0f, colours, alpha);
}

}  // namespace

uint32_t Tileset_FrameTile(const CBackground* tileset, uint32_t index, int64_t frame)
{
    if (!TilesetCanDraw(tileset) || index >= static_cast<uint32_t>(tileset->m_tileCount)) return 0;
    const int64_t frames = tileset->m_frameCount;
    int64_t f = frame % frames;
    if (f < 0) f += frames;
    return tileset->m_pFrames[static_cast<int64_t>(index) * frames + f];
}

bool Tileset_ResolveTexture(const CBackground* t, TileTexture* out)
{
    *out = TileTexture();
    if (!TilesetCanDraw(t)) return false;
    const float tw = static_cast<float>(t->m_tileWidth), th = static_cast<float>(t->m_tileHeight);
    const float bx = static_cast<float>(t->m_tileBorderX), by = static_cast<float>(t->m_tileBorderY);
    const TexturePageEntry* entry = t->GetTexturePage();
    if (entry == nullptr) {
        if (t->m_texture < 0 || !GR_Texture_RequestLoad(t->m_texture, false, false, false, false)) return false;
        const TextureRecord* record = GR_Texture_GetRecord(t->m_texture);
        if (record == nullptr || record->texture == nullptr || t->GetWidth() <= 0 || t->GetHeight() <= 0)
            return false;
        const float w = static_cast<float>(t->GetWidth()), h = static_cast<float>(t->GetHeight());
        out->batched = true;
        out->texture = record->texture;
        out->uStep = (2 * bx + tw) / w, out->uOffset = bx / w, out->uWidth = tw / w;
        out->vStep = (2 * by + th) / h, out->vOffset = by / h, out->vHeight = th / h;
        return true;
    }
    out->entry = entry;
    if (entry->boundingWidth <= 0 || entry->boundingHeight <= 0) return false;
    out->c = static_cast<float>(entry->sourceWidth) / entry->boundingWidth;
    out->d = static_cast<float>(entry->sourceHeight) / entry->boundingHeight;
    if (out->c <= 0 || out->d <= 0) return false;
    const bool untrimmed = entry->targetX == 0 && entry->targetY == 0 && entry->targetWidth == entry->boundingWidth &&
                           entry->targetHeight == entry->boundingHeight;
    const bool usable = GR_Texture_RequestLoad(entry->texture, false, false, false, false);
    const TextureRecord* record = usable ? GR_Texture_GetRecord(entry->texture) : nullptr;
    if (untrimmed && record != nullptr && record->texture != nullptr && record->width > 0 && record->height > 0) {
        const float ptw = 1.0f / record->width, pth = 1.0f / record->height;
        out->batched = true;
        out->texture = record->texture;
        out->uStep = (2 * bx + tw) * ptw * out->c;
        out->uOffset = entry->sourceX * ptw + bx * ptw * out->c;
        out->uWidth = tw * ptw * out->c;
        out->vStep = (2 * by + th) * pth * out->d;
        out->vOffset = entry->sourceY * pth + by * pth * out->d;
        out->vHeight = th * pth * out->d;
    }
    return true;
}

bool Background_DrawGeneral(const CBackground* t, float left, float top, float width, float height, float x, float y,
                            float xScale, float yScale, float angle, const uint32_t colours[4], float alpha)
{
    if (t == nullptr) return false;
    const float radians = angle * std::numbers::pi_v<float> / 180.0f;
    if (const TexturePageEntry* entry = t->GetTexturePage()) {
        // The entry's rectangle is in source texels; the part drawn is measured in the image.
        const float c = entry->boundingWidth > 0 ? static_cast<float>(entry->sourceWidth) / entry->boundingWidth : 1;
        const float d = entry->boundingHeight > 0 ? static_cast<float>(entry->sourceHeight) / entry->boundingHeight : 1;
        return GR_TPE_DrawGeneralColours(const_cast<TexturePageEntry*>(entry), left / c, top / d, width / c,
                                         height / d, x, y, xScale * c, yScale * d, radians, colours[0], colours[1],
                                         colours[2], colours[3], alpha);
    }
    if (t->m_texture < 0) return false;
    return GR_Texture_DrawGeneralColours(t->m_texture, left, top, width, height, x, y, xScale, yScale, radians,
                                         colours[0], colours[1], colours[2], colours[3], alpha);
}

void Tileset_DrawTile(const CullRect& /*visible*/, const CBackground* t, uint32_t data, int32_t frame, float x,
                      float y, float depth)
{
    TileTexture tex;
    if (!Tileset_ResolveTexture(t, &tex)) return;
    const TileWord word = Tile_Decode(data & Layer_GlobalTileMask());
    if (word.index == 0) return;
    const uint32_t tile = Tileset_FrameTile(t, word.index, frame);
    if (tile == 0) return;
    const double alpha = GR_Draw_GetAlpha();
    const uint32_t* made = GR_Draw_MakeQuadColours(GR_Draw_GetColour() & 0xFFFFFF, alpha);
    const uint32_t colours[4] = {made[0], made[1], made[2], made[3]};
    if (!tex.batched) {
        DrawGeneralTile(t, tex, tile, word, x, y, colours, static_cast<float>(alpha));
        return;
    }
    auto* v = static_cast<VertexTexColourPos*>(
        VertexBuilder_AllocVerts(PR_TRIANGLELIST, tex.texture, VERTEX_FORMAT_TEX_COLOUR_POS, 6));
    if (v == nullptr) return;
    WriteQuad(v, tex, tile, word, t->m_tileColumns, x, y, static_cast<float>(t->m_tileWidth),
              static_cast<float>(t->m_tileHeight), depth, colours);
}

void Layer_DrawTilemap(const CullRect& visible, const CLayer* layer, const CLayerTilemapElement* map, float x, float y,
                       float depth)
{
    if (map == nullptr) return;
    const CBackground* t = Background_Lookup(map->tileset);
    TileTexture tex;
    if (t == nullptr || !Tileset_ResolveTexture(t, &tex)) return;
    float x0 = x, y0 = y, z = depth;
    if (layer != nullptr) {
        x0 = layer->x + map->x;
        y0 = layer->y + map->y;
        z = Draw_GetCurrentDepth();
    }
    const uint32_t mask = map->mask & Layer_GlobalTileMask();
    const int64_t frame = static_cast<int64_t>(map->frameTime);
    const int32_t width = map->width, height = map->height;
    // Cells past the stored words (a damaged element) are not read.
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > static_cast<int64_t>(map->cells.size()))
        return;
    const float tw = static_cast<float>(t->m_tileWidth), th = static_cast<float>(t->m_tileHeight);
    const uint32_t* made = GR_Draw_MakeQuadColours(0xFFFFFFFFu, 1.0);
    const uint32_t colours[4] = {made[0], made[1], made[2], made[3]};

    if (!tex.batched) {
        for (int32_t row = 0; row < height; ++row)
            for (int32_t column = 0; column < width; ++column) {
                const TileWord word = Tile_Decode(map->cells[static_cast<size_t>(row) * width + column] & mask);
                if (word.index == 0) continue;
                const uint32_t tile = Tileset_FrameTile(t, word.index, frame);
                if (tile == 0) continue;
                DrawGeneralTile(t, tex, tile, word, x0 + column * tw, y0 + row * th, colours, 1.0f);
            }
        return;
    }

    int32_t firstColumn = 0, endColumn = width, firstRow = 0, endRow = height;
    if (!Draw_SpriteCullOff()) {
        const int32_t xi = static_cast<int32_t>(x0), yi = static_cast<int32_t>(y0);
        const auto cut = [](double v) {
            return static_cast<int64_t>(std::clamp(v, -2147483648.0, 2147483647.0));
        };
        firstColumn = static_cast<int32_t>(std::max<int64_t>(0, cut((visible.left - xi) / tw)));
        endColumn = static_cast<int32_t>(std::min<int64_t>(width, cut((visible.right - xi + tw) / tw)));
        firstRow = static_cast<int32_t>(std::max<int64_t>(0, cut((visible.top - yi) / th)));
        endRow = static_cast<int32_t>(std::min<int64_t>(height, cut((visible.bottom - yi + th) / th)));
    }
    if (firstRow >= endRow || firstColumn >= endColumn) return;

    int64_t remaining = static_cast<int64_t>(endRow - firstRow) * (endColumn - firstColumn);
    VertexTexColourPos* v = nullptr;
    int32_t reserved = 0;  // quads reserved and not yet written
    for (int32_t row = firstRow; row < endRow; ++row) {
        const uint32_t* cells = map->cells.data() + static_cast<size_t>(row) * width;
        for (int32_t column = firstColumn; column < endColumn; ++column, --remaining) {
            const TileWord word = Tile_Decode(cells[column] & mask);
            if (word.index == 0) continue;
            const uint32_t tile = Tileset_FrameTile(t, word.index, frame);
            if (tile == 0) continue;
            if (reserved == 0) {
                reserved = static_cast<int32_t>(std::min<int64_t>(remaining, kQuadsPerRequest));
                v = static_cast<VertexTexColourPos*>(
                    VertexBuilder_AllocVerts(PR_TRIANGLELIST, tex.texture, VERTEX_FORMAT_TEX_COLOUR_POS, 6 * reserved));
                if (v == nullptr) return;
            }
            WriteQuad(v, tex, tile, word, t->m_tileColumns, column * tw + x0, row * th + y0, tw, th, z, colours);
            v += 6;
            --reserved;
        }
    }
    if (reserved > 0) VertexBuilder_ReturnVerts(6 * reserved);
}

void Layer_DrawBackgroundElement(const CullRect& visible, const CLayer* layer, const CLayerBackgroundElement* element)
{
    const LayerBackgroundData* data = element->data;
    if (data == nullptr || !data->visible) return;
    if (CSprite* sprite = Sprite_Lookup(data->sprite)) {
        float xs = data->xscale, ys = data->yscale;
        CRoom* room = Room_Current();
        if (data->stretch && room != nullptr && sprite->m_width > 0 && sprite->m_height > 0) {
            xs = static_cast<float>(room->m_width) / sprite->m_width;
            ys = static_cast<float>(room->m_height) / sprite->m_height;
        }
        const int32_t ox = sprite->m_xOrigin, oy = sprite->m_yOrigin;
        sprite->m_xOrigin = 0, sprite->m_yOrigin = 0;
        struct PutBack {
            CSprite* s;
            int32_t x, y;
            ~PutBack() { s->m_xOrigin = x, s->m_yOrigin = y; }
        } putBack{sprite, ox, oy};
        if (sprite->NineSliceEnabled()) Error_Raise("Background can't draw sprites that have nine-slice drawing enabled\n");
        sprite->DrawTiled(std::trunc(data->imageIndex), layer->x, layer->y, xs, ys, data->htiled, data->vtiled,
                          visible.left, visible.top, visible.right - visible.left, visible.bottom - visible.top,
                          data->blend, data->alpha);
        return;
    }

    // No sprite: the whole target in the blend colour.
    const int32_t alphaByte = std::clamp(static_cast<int32_t>(data->alpha * 255.0f), 0, 255);
    const uint32_t colour = (static_cast<uint32_t>(alphaByte) << 24) | (data->blend & 0xFFFFFF);
    float saved[3][16];
    for (int k = 0; k < 3; ++k) GR_Matrix_Get(k, saved[k]);
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GR_Matrix_SetAll(kIdentity, kIdentity, kIdentity);
    RenderStateManager::PushStates();
    RenderStateManager::SetRenderState(RS_CULLMODE, 0);
    RenderStateManager::SetRenderState(RS_FOGENABLE, 0);
    // The fill replaces what the target holds, its alpha included.
    RenderStateManager::SetRenderState(RS_BLENDENABLE, 0);
    static constexpr float kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    D3DTexture* white = FrameSetup_State().whiteTexture >= 0 ? GR_Texture_GetD3D(FrameSetup_State().whiteTexture)
                                                               : nullptr;
    if (Shader_GetAppliedAsset() != nullptr && white != nullptr) {
        auto* v = static_cast<VertexTexColourPos*>(
            VertexBuilder_AllocVerts(PR_TRIANGLESTRIP, white, VERTEX_FORMAT_TEX_COLOUR_POS, 4));
        static constexpr float kUV[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        if (v != nullptr)
            for (int k = 0; k < 4; ++k) v[k] = {kUV[k][0], kUV[k][1], colour, kCorners[k][0], kCorners[k][1], 1.0f};
    } else {
        auto* v = static_cast<VertexPosColour*>(
            VertexBuilder_AllocVerts(PR_TRIANGLESTRIP, nullptr, VERTEX_FORMAT_POS_COLOUR, 4));
        if (v != nullptr)
            for (int k = 0; k < 4; ++k) v[k] = {kCorners[k][0], kCorners[k][1], 1.0f, colour};
    }
    VertexBuilder_Flush();
    GR_Matrix_SetAll(saved[0], saved[1], saved[2]);
    RenderStateManager::PopStates(true);
}

void Layer_DrawSpriteElement(const CLayer* layer, const CLayerSpriteElement* e)
{
    const CSprite* sprite = Sprite_Lookup(e->sprite);
    if (sprite == nullptr) return;
    sprite->DrawGeneral(e->imageIndex, layer->x + e->x, layer->y + e->y, e->xscale, e->yscale, e->angle, e->blend,
                        e->alpha);
}

void Layer_DrawTileElement(const CullRect& visible, const CLayer* layer, const CLayerTileElement* e)
{
    if (!e->visible) return;
    const CSprite* sprite = Sprite_Lookup(e->sprite);
    if (sprite == nullptr) return;
    const float x = layer->x + e->x, y = layer->y + e->y;
    const float x2 = x + e->width * e->xscale, y2 = y + e->height * e->yscale;
    const float minX = std::min(x, x2), maxX = std::max(x, x2), minY = std::min(y, y2), maxY = std::max(y, y2);
    if (visible.right < minX || visible.bottom < minY || maxX < visible.left || maxY < visible.top) return;
    sprite->DrawPart(0, static_cast<float>(e->left), static_cast<float>(e->top), static_cast<float>(e->width),
                     static_cast<float>(e->height), x, y, e->xscale, e->yscale, e->blend, e->alpha);
}
