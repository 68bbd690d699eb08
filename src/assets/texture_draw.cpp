#include "assets/texture_draw.h"

#include <algorithm>
#include <cmath>

#include "assets/texture_pages.h"
#include "graphics/draw_state.h"
#include "graphics/vertex_builder.h"
#include "graphics/view_culling.h"

namespace {

// Below these angles a quad is placed without rotating it.
constexpr float kAngleThreshold = 0.001f;
constexpr float kColoursAngleThreshold = 0.0001f;

// Where quad corners go: an anchor, and the rotation when there is one.
struct Placement {
    float x;
    float y;
    bool rotate;
    float s;
    float c;

    Placement(float anchorX, float anchorY, float angle, float threshold)
        : x(anchorX), y(anchorY), rotate(std::fabs(angle) >= threshold), s(0.0f), c(1.0f)
    {
        if (rotate) {
            s = std::sin(angle);
            c = std::cos(angle);
        }
    }
    // Local offsets (already scaled) to a corner.
    void Map(float px, float py, float* outX, float* outY) const
    {
        if (!rotate) {
            *outX = x + px;
            *outY = y + py;
        } else {
            *outX = x + c * px + s * py;
            *outY = y - s * px + c * py;
        }
    }
    // The corners of the local rectangle: top-left, top-right, bottom-right, bottom-left.
    void Rect(float left, float top, float right, float bottom, float corners[8]) const
    {
        Map(left, top, &corners[0], &corners[1]);
        Map(right, top, &corners[2], &corners[3]);
        Map(right, bottom, &corners[4], &corners[5]);
        Map(left, bottom, &corners[6], &corners[7]);
    }
};

void Put(VertexTexColourPos& v, float x, float y, float u, float tv, uint32_t colour, float z)
{
    v.u = u;
    v.v = tv;
    v.colour = colour;
    v.x = x;
    v.y = y;
    v.z = z;
}

void EmitQuad(D3DTexture* texture, const float k[8], float u0, float v0, float u1, float v1, const uint32_t c[4])
{
    auto* v = static_cast<VertexTexColourPos*>(
        VertexBuilder_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_FORMAT_TEX_COLOUR_POS, 6));
    if (v == nullptr) return;
    const float z = Draw_GetCurrentDepth();
    Put(v[0], k[0], k[1], u0, v0, c[0], z);
    Put(v[1], k[2], k[3], u1, v0, c[1], z);
    Put(v[2], k[4], k[5], u1, v1, c[2], z);
    Put(v[3], k[4], k[5], u1, v1, c[2], z);
    Put(v[4], k[6], k[7], u0, v1, c[3], z);
    Put(v[5], k[0], k[1], u0, v0, c[0], z);
}

// The whole-page functions draw only a page that is resident now.
TextureRecord* ResidentPage(int32_t index)
{
    if (!GR_Texture_RequestLoad(index, false, false, false, true)) return nullptr;
    TextureRecord* record = GR_Texture_GetRecord(index);
    return record != nullptr && record->texture != nullptr ? record : nullptr;
}

// The entry functions draw with whatever the record holds, the fallback included.
TextureRecord* EntryPage(const TexturePageEntry* entry)
{
    if (entry == nullptr) return nullptr;
    TextureRecord* record = GR_Texture_Get(entry->texture, false, false, false, true);
    return record != nullptr && record->texture != nullptr ? record : nullptr;
}

// A target size of 0 is drawn as 1, and the entry keeps the correction.
void FixEmptyTarget(TexturePageEntry* entry)
{
    if (entry->targetWidth == 0) entry->targetWidth = 1;
    if (entry->targetHeight == 0) entry->targetHeight = 1;
}

// The four colours' low 24 bits under one alpha byte, with the corner number
// in the lowest bits of red and blue when corner ids are on.
void FourColours(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, int32_t alphaByte, uint32_t out[4])
{
    const uint32_t given[4] = {c0, c1, c2, c3};
    const bool ids = GR_Draw_GetCornerIdFlag();
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t c = static_cast<uint32_t>(alphaByte) << 24 | (given[i] & 0xFFFFFFu);
        if (ids) c = (c & ~0x10001u) | (i & 1u) | ((i >> 1) & 1u) << 16;
        out[i] = c;
    }
}

// The crop of a rectangle of an entry's uncropped image to what the entry
// holds: the part's offsets inside the target rectangle, and the anchor
// moved so the part stays where it lies in the uncropped image.
struct EntryPart {
    float width;
    float height;
    float startX;
    float startY;
    float x;
    float y;
};

EntryPart CropToTarget(const TexturePageEntry* entry, float left, float top, float width, float height, float x,
                       float y, float xScale, float yScale, float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    EntryPart part{width, height, 0.0f, 0.0f, x, y};
    const float dx = static_cast<float>(entry->targetX) - left;
    if (dx > 0.0f) {
        part.width -= dx;
        part.x += dx * c * xScale;
        part.y -= dx * s * yScale;
    } else {
        part.startX = left - static_cast<float>(entry->targetX);
    }
    const float dy = static_cast<float>(entry->targetY) - top;
    if (dy > 0.0f) {
        part.height -= dy;
        part.x += dy * s * xScale;
        part.y += dy * c * yScale;
    } else {
        part.startY = top - static_cast<float>(entry->targetY);
    }
    return part;
}

// A count of tiles from a float, none when it is not a usable number.
int64_t TileCount(double value)
{
    if (!(value >= 0.0) || value > 1.0e9) return value > 1.0e9 ? 1000000000 : 0;
    return static_cast<int64_t>(value);
}

}  // namespace

void GR_Texture_EmitQuad(D3DTexture* texture, const float corners[8], float u0, float v0, float u1, float v1,
                         uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3)
{
    const uint32_t colours[4] = {c0, c1, c2, c3};
    EmitQuad(texture, corners, u0, v0, u1, v1, colours);
}

bool GR_Texture_DrawGeneral(int32_t index, float xOrigin, float yOrigin, float x, float y, float xScale,
                            float yScale, float angle, uint32_t colour, float alpha)
{
    TextureRecord* record = ResidentPage(index);
    if (record == nullptr) return false;
    if (record->width == 0 || record->height == 0) {
        record->width = record->height = 8;
        record->deviceWidth = record->deviceHeight = 8;
        record->inverseWidth = record->inverseHeight = 0.125f;
    }
    const float left = -xOrigin * xScale;
    const float top = -yOrigin * yScale;
    const float right = left + static_cast<float>(record->width) * xScale;
    const float bottom = top + static_cast<float>(record->height) * yScale;
    float corners[8];
    Placement(x, y, angle, kAngleThreshold).Rect(left, top, right, bottom, corners);
    EmitQuad(record->texture, corners, 0.0f, 0.0f, static_cast<float>(record->width) * record->inverseWidth,
             static_cast<float>(record->height) * record->inverseHeight, GR_Draw_MakeQuadColours(colour, alpha));
    return true;
}

bool GR_TPE_DrawGeneral(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                        float yScale, float angle, uint32_t colour, float alpha)
{
    TextureRecord* record = EntryPage(entry);
    if (record == nullptr) return false;
    FixEmptyTarget(entry);
    const float left = (static_cast<float>(entry->targetX) - xOrigin) * xScale;
    const float top = (static_cast<float>(entry->targetY) - yOrigin) * yScale;
    const float right = left + static_cast<float>(entry->targetWidth) * xScale;
    const float bottom = top + static_cast<float>(entry->targetHeight) * yScale;
    float corners[8];
    Placement(x, y, angle, kAngleThreshold).Rect(left, top, right, bottom, corners);
    EmitQuad(record->texture, corners, entry->sourceX * record->inverseWidth, entry->sourceY * record->inverseHeight,
             (entry->sourceX + entry->sourceWidth) * record->inverseWidth,
             (entry->sourceY + entry->sourceHeight) * record->inverseHeight, GR_Draw_MakeQuadColours(colour, alpha));
    return true;
}

bool GR_Texture_DrawPart(int32_t index, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t colour, float alpha)
{
    TextureRecord* record = ResidentPage(index);
    if (record == nullptr) return false;
    float corners[8];
    Placement(x, y, angle, kAngleThreshold).Rect(0.0f, 0.0f, width * xScale, height * yScale, corners);
    EmitQuad(record->texture, corners, left * record->inverseWidth, top * record->inverseHeight,
             (left + width) * record->inverseWidth, (top + height) * record->inverseHeight,
             GR_Draw_MakeQuadColours(colour, alpha));
    return true;
}

bool GR_TPE_DrawPart(TexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                     float xScale, float yScale, float angle, uint32_t colour, float alpha)
{
    TextureRecord* record = EntryPage(entry);
    if (record == nullptr) return false;
    EntryPart part = CropToTarget(entry, left, top, width, height, x, y, xScale, yScale, angle);
    part.width = std::min(part.width, static_cast<float>(entry->targetWidth) - part.startX);
    part.height = std::min(part.height, static_cast<float>(entry->targetHeight) - part.startY);
    if (!(part.width > 0.0f) || !(part.height > 0.0f)) return true;
    // Target sizes are above 0 here: the part fits inside them.
    const float fx = static_cast<float>(entry->sourceWidth) / static_cast<float>(entry->targetWidth);
    const float fy = static_cast<float>(entry->sourceHeight) / static_cast<float>(entry->targetHeight);
    const float u0 = (entry->sourceX + part.startX * fx) * record->inverseWidth;
    const float v0 = (entry->sourceY + part.startY * fy) * record->inverseHeight;
    const float u1 = u0 + part.width * fx * record->inverseWidth;
    const float v1 = v0 + part.height * fy * record->inverseHeight;
    float corners[8];
    Placement(part.x, part.y, angle, kAngleThreshold)
        .Rect(0.0f, 0.0f, part.width * xScale, part.height * yScale, corners);
    EmitQuad(record->texture, corners, u0, v0, u1, v1, GR_Draw_MakeQuadColours(colour, alpha));
    return true;
}

bool GR_Texture_DrawGeneralColours(int32_t index, float left, float top, float width, float height, float x,
                                   float y, float xScale, float yScale, float angle, uint32_t c0, uint32_t c1,
                                   uint32_t c2, uint32_t c3, float alpha)
{
    TextureRecord* record = ResidentPage(index);
    if (record == nullptr) return false;
    // Truncated, then clamped.
    const float scaled = alpha * 255.0f;
    const int32_t byte = !(scaled > 0.0f) ? 0 : scaled >= 255.0f ? 255 : static_cast<int32_t>(scaled);
    uint32_t colours[4];
    FourColours(c0, c1, c2, c3, byte, colours);
    float corners[8];
    Placement(x, y, angle, kColoursAngleThreshold).Rect(0.0f, 0.0f, width * xScale, height * yScale, corners);
    EmitQuad(record->texture, corners, left * record->inverseWidth, top * record->inverseHeight,
             (left + width) * record->inverseWidth, (top + height) * record->inverseHeight, colours);
    return true;
}

bool GR_TPE_DrawGeneralColours(TexturePageEntry* entry, float left, float top, float width, float height, float x,
                               float y, float xScale, float yScale, float angle, uint32_t c0, uint32_t c1,
                               uint32_t c2, uint32_t c3, float alpha)
{
    TextureRecord* record = EntryPage(entry);
    if (record == nullptr) return false;
    EntryPart part = CropToTarget(entry, left, top, width, height, x, y, xScale, yScale, angle);
    part.width = std::min(part.width, static_cast<float>(entry->targetWidth));
    part.height = std::min(part.height, static_cast<float>(entry->targetHeight));
    // Clamped, then rounded to nearest.
    const float scaled = std::clamp(std::isnan(alpha) ? 0.0f : alpha * 255.0f, 0.0f, 255.0f);
    uint32_t colours[4];
    FourColours(c0, c1, c2, c3, static_cast<int32_t>(std::lround(scaled)), colours);
    const float u0 = (entry->sourceX + part.startX) * record->inverseWidth;
    const float v0 = (entry->sourceY + part.startY) * record->inverseHeight;
    const float u1 = (entry->sourceX + part.startX + part.width) * record->inverseWidth;
    const float v1 = (entry->sourceY + part.startY + part.height) * record->inverseHeight;
    float corners[8];
    Placement(part.x, part.y, angle, kColoursAngleThreshold)
        .Rect(0.0f, 0.0f, part.width * xScale, part.height * yScale, corners);
    GR_Texture_EmitQuad(record->texture, corners, u0, v0, u1, v1, colours[0], colours[1], colours[2], colours[3]);
    return true;
}

bool GR_TPE_DrawPos(TexturePageEntry* entry, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                    float y3, uint32_t colour, float alpha)
{
    TextureRecord* record = EntryPage(entry);
    if (record == nullptr) return false;
    const float corners[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    EmitQuad(record->texture, corners, entry->sourceX * record->inverseWidth, entry->sourceY * record->inverseHeight,
             (entry->sourceX + entry->sourceWidth) * record->inverseWidth,
             (entry->sourceY + entry->sourceHeight) * record->inverseHeight, GR_Draw_MakeQuadColours(colour, alpha));
    return true;
}

bool GR_Texture_DrawAt(int32_t index, float x, float y)
{
    TextureRecord* record = ResidentPage(index);
    if (record == nullptr) return false;
    const float w = static_cast<float>(record->width);
    const float h = static_cast<float>(record->height);
    const float corners[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
    EmitQuad(record->texture, corners, 0.0f, 0.0f, w * record->inverseWidth, h * record->inverseHeight,
             GR_Draw_MakeQuadColours(0xFFFFFFu, static_cast<float>(GR_Draw_GetAlpha())));
    return true;
}

bool GR_TPE_DrawAt(TexturePageEntry* entry, float x, float y)
{
    TextureRecord* record = EntryPage(entry);
    if (record == nullptr) return false;
    FixEmptyTarget(entry);
    const float left = x + entry->targetX;
    const float top = y + entry->targetY;
    const float right = left + entry->targetWidth;
    const float bottom = top + entry->targetHeight;
    const float corners[8] = {left, top, right, top, right, bottom, left, bottom};
    EmitQuad(record->texture, corners, entry->sourceX * record->inverseWidth, entry->sourceY * record->inverseHeight,
             (entry->sourceX + entry->sourceWidth) * record->inverseWidth,
             (entry->sourceY + entry->sourceHeight) * record->inverseHeight,
             GR_Draw_MakeQuadColours(0xFFFFFFu, static_cast<float>(GR_Draw_GetAlpha())));
    return true;
}

bool GR_Texture_DrawTiled(int32_t index, float xOrigin, float yOrigin, float x, float y, float xScale,
                          float yScale, bool tileAcross, bool tileDown, float regionLeft, float regionTop,
                          float regionWidth, float regionHeight, uint32_t colour, float alpha)
{
    TextureRecord* record = ResidentPage(index);
    if (record == nullptr) return false;
    const float w = static_cast<float>(record->width);
    const float h = static_cast<float>(record->height);
    const double across = std::trunc(static_cast<double>(w) * xScale);
    const double down = std::trunc(static_cast<double>(h) * yScale);
    if (!(across >= 1.0) || !(down >= 1.0)) return false;
    const double right = static_cast<double>(regionLeft) + regionWidth;
    const double bottom = static_cast<double>(regionTop) + regionHeight;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(right) || !std::isfinite(bottom)) return true;

    // The first column: inside (-step, 0] from the rounded position, then
    // stepped up to the region's left edge.
    auto first = [](double position, double step, bool tiled, double edge) {
        double start = std::round(position);
        if (!tiled) return start;
        start = std::fmod(start, step);
        if (start > 0.0) start -= step;
        if (edge > start + step) start += std::floor((edge - start) / step - 1.0) * step;
        while (edge > start + step) start += step;
        return start;
    };
    const double firstColumn = first(x, across, tileAcross, regionLeft);
    const double firstRow = first(y, down, tileDown, regionTop);
    const uint32_t* colours = GR_Draw_MakeQuadColours(colour, alpha);
    const float u1 = w * record->inverseWidth;
    const float v1 = h * record->inverseHeight;
    const float z = Draw_GetCurrentDepth();
    for (double column = firstColumn; column < right; column += across) {
        for (double row = firstRow; row < bottom; row += down) {
            const float left = static_cast<float>(column) - xOrigin * xScale;
            const float top = static_cast<float>(row) - yOrigin * yScale;
            const float qr = left + w * xScale;
            const float qb = top + h * yScale;
            auto* v = static_cast<VertexTexColourPos*>(
                VertexBuilder_AllocVerts(PR_TRIANGLEFAN, record->texture, VERTEX_FORMAT_TEX_COLOUR_POS, 4));
            if (v == nullptr) return true;
            Put(v[0], left, top, 0.0f, 0.0f, colours[0], z);
            Put(v[1], qr, top, u1, 0.0f, colours[1], z);
            Put(v[2], qr, qb, u1, v1, colours[2], z);
            Put(v[3], left, qb, 0.0f, v1, colours[3], z);
            if (!tileDown) break;
        }
        if (!tileAcross) break;
    }
    return true;
}

bool GR_TPE_DrawTiled(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                      float yScale, bool tileAcross, bool tileDown, float /*regionLeft*/, float /*regionTop*/,
                      float /*regionWidth*/, float /*regionHeight*/, uint32_t colour, float alpha)
{
    TextureRecord* record = EntryPage(entry);
    if (record == nullptr) return false;
    if (std::fabs(xScale) < 0.0001f || std::fabs(yScale) < 0.0001f) return true;
    // Until cameras with their own projections exist, every view is orthographic.
    if (!tileAcross && !tileDown) return GR_TPE_DrawGeneral(entry, xOrigin, yOrigin, x, y, xScale, yScale, 0.0f,
                                                            colour, alpha);
    const double ax = std::fabs(xScale);
    const double ay = std::fabs(yScale);
    const double tileW = entry->boundingWidth * ax;
    const double tileH = entry->boundingHeight * ay;
    const CullRect view = GR_GetCullRect();
    int64_t columns = 1;
    int64_t rows = 1;
    double startX = x;
    double startY = y;
    if (tileAcross) {
        if (!(tileW > 0.0)) return true;
        columns = TileCount((view.right - view.left + tileW - 1.0) / tileW + 2.0);
        startX = view.left + std::fmod(x - static_cast<double>(view.left), tileW) - tileW;
    }
    if (tileDown) {
        if (!(tileH > 0.0)) return true;
        rows = TileCount((view.bottom - view.top + tileH - 1.0) / tileH + 2.0);
        startY = view.top + std::fmod(y - static_cast<double>(view.top), tileH) - tileH;
    }
    const uint32_t* colours = GR_Draw_MakeQuadColours(colour, alpha);
    const float u0 = entry->sourceX * record->inverseWidth;
    const float v0 = entry->sourceY * record->inverseHeight;
    const float u1 = (entry->sourceX + entry->sourceWidth) * record->inverseWidth;
    const float v1 = (entry->sourceY + entry->sourceHeight) * record->inverseHeight;
    const float quadW = entry->targetWidth * xScale;
    const float quadH = entry->targetHeight * yScale;
    const double offsetX = entry->targetX * ax;
    const double offsetY = entry->targetY * ay;
    const float z = Draw_GetCurrentDepth();
    const int64_t perChunk = std::max<int64_t>(1, VertexBuilder_GetMaxVerts() / 6);
    const int64_t total = columns * rows;
    for (int64_t done = 0; done < total;) {
        const int64_t quads = std::min(perChunk, total - done);
        auto* v = static_cast<VertexTexColourPos*>(VertexBuilder_AllocVerts(
            PR_TRIANGLELIST, record->texture, VERTEX_FORMAT_TEX_COLOUR_POS, static_cast<int32_t>(quads * 6)));
        if (v == nullptr) return true;
        for (int64_t q = 0; q < quads; ++q, ++done) {
            const int64_t row = done / columns;
            const int64_t column = done % columns;
            const auto left = static_cast<float>(startX + offsetX + static_cast<double>(column) * tileW);
            const auto top = static_cast<float>(startY + offsetY + static_cast<double>(row) * tileH);
            const float right = left + quadW;
            const float bottom = top + quadH;
            VertexTexColourPos* p = v + q * 6;
            Put(p[0], left, top, u0, v0, colours[0], z);
            Put(p[1], right, top, u1, v0, colours[1], z);
            Put(p[2], right, bottom, u1, v1, colours[2], z);
            Put(p[3], left, top, u0, v0, colours[0], z);
            Put(p[4], right, bottom, u1, v1, colours[2], z);
            Put(p[5], left, bottom, u0, v1, colours[3], z);
        }
    }
    return true;
}
