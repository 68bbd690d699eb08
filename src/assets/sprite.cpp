#include "assets/sprite.h"

#include "assets/asset_seams.h"
#include "assets/images/bitmap32.h"
#include "assets/texture_pages.h"
#include "runtime/variable_names.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {
// Slot i holds sprite i and its name; an empty slot holds neither.
struct SpriteTable {
    std::vector<std::unique_ptr<CSprite>> sprites;
    std::vector<std::string> names;
    std::vector<bool> named;
    int32_t gameDataCount = 0;
    std::vector<CSprite*> gameData;
    std::unique_ptr<VariableNameMap> map = std::make_unique<VariableNameMap>();
};
SpriteTable s_table;
auto& s_sprites = s_table.sprites;

void NameSlot(size_t slot, const char* name)
{
    s_table.names[slot] = name;
    s_table.named[slot] = true;
    CSprite* sprite = s_table.sprites[slot].get();
    sprite->m_index = static_cast<int32_t>(slot);
    sprite->m_name = s_table.names[slot].c_str();
    s_table.map->Add(name, static_cast<int32_t>(slot));
}

// The largest number of samples one precise test takes; a search region
// larger than this is sampled more coarsely rather than taking forever.
constexpr double kMaxSamples = 4.0 * 1024 * 1024;

// A pose's mask sampled at room points; the rotation is worked out once per
// test, not once per sample.
class MaskSampler {
public:
    explicit MaskSampler(const SpriteMaskPose& pose) : m_pose(pose)
    {
        const double a = pose.angle * 3.14159265358979323846 / 180.0;
        m_cos = std::cos(a);
        m_sin = std::sin(a);
    }

    // Whether the mask is solid at the room point.
    bool SolidAt(double wx, double wy) const
    {
        // Every view the runtime holds is a sprite of the table.
        const auto* sprite = static_cast<const CSprite*>(m_pose.sprite);
        if (sprite == nullptr || m_pose.xscale == 0.0f || m_pose.yscale == 0.0f) return false;
        const double dx = wx - m_pose.x;
        const double dy = wy - m_pose.y;
        // Undo the rotation, then the scales.
        const double lx = dx * m_cos - dy * m_sin;
        const double ly = dx * m_sin + dy * m_cos;
        const double u = std::floor(lx / m_pose.xscale + sprite->m_xOrigin);
        const double v = std::floor(ly / m_pose.yscale + sprite->m_yOrigin);
        if (!(u >= sprite->m_bboxLeft && u <= sprite->m_bboxRight && v >= sprite->m_bboxTop &&
              v <= sprite->m_bboxBottom))
            return false;
        return sprite->MaskSolidAt(m_pose.frame, static_cast<int32_t>(u), static_cast<int32_t>(v));
    }

private:
    const SpriteMaskPose& m_pose;
    double m_cos;
    double m_sin;
};

// Calls test(x, y) for the sample points of the region until it answers true.
template <typename Test>
bool AnySample(const BoundingBox& region, bool integer, Test&& test)
{
    if (!std::isfinite(region.left) || !std::isfinite(region.top) || !std::isfinite(region.right) ||
        !std::isfinite(region.bottom))
        return false;
    double x0, x1, y0, y1;
    if (integer) {
        x0 = std::ceil(region.left);
        x1 = std::floor(region.right);
        y0 = std::ceil(region.top);
        y1 = std::floor(region.bottom);
    } else {
        // Pixel centres inside [left, right) x [top, bottom).
        x0 = std::ceil(region.left - 0.5) + 0.5;
        x1 = std::ceil(region.right - 0.5) - 0.5;
        y0 = std::ceil(region.top - 0.5) + 0.5;
        y1 = std::ceil(region.bottom - 0.5) - 0.5;
    }
    if (x1 < x0 || y1 < y0) return false;
    const double area = (x1 - x0 + 1) * (y1 - y0 + 1);
    const double step = area > kMaxSamples ? std::ceil(std::sqrt(area / kMaxSamples)) : 1.0;
    for (double y = y0; y <= y1; y += step)
        for (double x = x0; x <= x1; x += step)
            if (test(x, y)) return true;
    return false;
}
}  // namespace

bool CSprite::MaskSolidAt(int32_t frame, int32_t px, int32_t py) const
{
    if (m_collisionKind != SPRITE_COLLISION_PRECISE) return true;
    if (m_masks.empty() && m_fileMasks != nullptr && m_fileMaskCount > 0) {
        // The file's bit masks cover the box they were made for; a pixel
        // outside it, or past the mask's bytes, reads clear, whatever the
        // box is now.
        if (px < m_fileMaskLeft || px > m_fileMaskRight || py < m_fileMaskTop || py > m_fileMaskBottom) return false;
        const int32_t count = m_fileMaskCount;
        int32_t index = m_oneMaskPerFrame ? frame % count : 0;
        if (index < 0) index += count;
        const uint32_t rowBytes = (static_cast<uint32_t>(m_fileMaskRight - m_fileMaskLeft + 1) + 7) >> 3;
        const uint64_t byte = static_cast<uint64_t>(px - m_fileMaskLeft) / 8 +
                              static_cast<uint64_t>(py - m_fileMaskTop) * rowBytes;
        if (byte >= m_fileMaskSize) return false;
        const uint8_t bits = m_fileMasks[static_cast<uint64_t>(index) * m_fileMaskSize + byte];
        return ((bits >> (7 - ((px - m_fileMaskLeft) & 7))) & 1) != 0;
    }
    if (m_masks.empty()) return true;
    if (px < 0 || py < 0 || px >= m_width || py >= m_height) return false;
    const size_t index = m_masks.size() == 1 ? 0 : static_cast<size_t>(frame) % m_masks.size();
    const std::vector<uint8_t>& mask = m_masks[index];
    const size_t offset = static_cast<size_t>(py) * static_cast<size_t>(m_width) + static_cast<size_t>(px);
    return offset < mask.size() && mask[offset] != 0;
}

CSprite::CSprite()
{
    m_collisionKind = SPRITE_COLLISION_PRECISE;
    Clear();
}

CSprite::~CSprite() { Clear(); }

void CSprite::Clear()
{
    m_pSkeletonData = nullptr;
    // Frames shared with the data file are only dropped; owned records
    // leave the registry of live entries with the sprite.
    m_frames.clear();
    for (const auto& record : m_ownedRecords) TexturePageEntry_Forget(record.get());
    m_ownedRecords.clear();
    m_ownsFrameRecords = false;
    m_bitmaps.clear();
    m_nineSlice.reset();
    ReleaseTextures();
    m_textures.clear();
    m_frameCount = 0;
    m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0;
    m_width = m_height = 1;
    m_xOrigin = m_yOrigin = 0;
    m_transparent = true;
    m_smooth = false;
    m_preload = true;
    m_bboxMode = SPRITE_BBOX_AUTOMATIC;
    m_collisionKind = SPRITE_COLLISION_PRECISE;
    FreeRuntimeMasks();
    m_name = nullptr;
    m_index = 0;
    m_type = SPRITE_TYPE_BITMAP;
}

void CSprite::SetNineSlice(CNineSliceData* nineSlice)
{
    if (nineSlice == m_nineSlice.get()) return;
    m_nineSlice.reset(nineSlice);
}

intptr_t CSprite::GetFrameTexturePage(int32_t frame) const
{
    if ((m_type != SPRITE_TYPE_BITMAP && m_type != SPRITE_TYPE_SKELETAL)) return -1;
    const size_t count = !m_frames.empty() ? m_frames.size() : m_textures.size();
    if (count == 0) return -1;
    int64_t slot = static_cast<int64_t>(frame) % static_cast<int64_t>(count);
    if (slot < 0) slot += static_cast<int64_t>(count);
    if (!m_frames.empty()) return TexturePageEntry_Handle(m_frames[static_cast<size_t>(slot)]);
    return m_textures[static_cast<size_t>(slot)];
}

void CSprite::BuildFrameRecords()
{
    if (!m_frames.empty() && !m_ownsFrameRecords) return;
    m_frames.clear();
    for (const auto& record : m_ownedRecords) TexturePageEntry_Forget(record.get());
    m_ownedRecords.clear();
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        const CBitmap32* bitmap = m_bitmaps[i].get();
        const auto w = static_cast<int16_t>(bitmap ? bitmap->GetWidth() : 0);
        const auto h = static_cast<int16_t>(bitmap ? bitmap->GetHeight() : 0);
        const int32_t texture = i < m_textures.size() ? m_textures[i] : -1;
        auto record = std::make_unique<TexturePageEntry>(
            TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(texture & 0xFFFF)});
        TexturePageEntry_Register(record.get());
        m_frames.push_back(record.get());
        m_ownedRecords.push_back(std::move(record));
    }
    m_ownsFrameRecords = true;
}

void CSprite::CreateFrameTextures(bool /*fromCompressed*/, bool /*keep*/)
{
    ReleaseTextures();
    if (!m_frames.empty() && !m_ownsFrameRecords) return;
    m_textures.assign(m_bitmaps.size(), -1);
    for (size_t i = 0; i < m_bitmaps.size(); ++i)
        if (m_bitmaps[i]) m_textures[i] = GR_Texture_CreateFromBitmap(m_bitmaps[i].get());
}

void CSprite::ReleaseTextures()
{
    for (int32_t& texture : m_textures) {
        if (texture >= 0) GR_Texture_Free(texture);
        texture = -1;
    }
}

void CSprite::FreeRuntimeMasks() { m_masks.clear(); }

void CSprite::ComputeMaxRadius()
{
    const auto corner = [](int32_t dx, int32_t dy) {
        const float d = std::sqrt(static_cast<float>(dx) * static_cast<float>(dx) +
                                  static_cast<float>(dy) * static_cast<float>(dy));
        return static_cast<int32_t>(std::ceil(d));
    };
    const int32_t w = m_width, h = m_height, ox = m_xOrigin, oy = m_yOrigin;
    m_maxRadius = std::max(std::max(corner(ox, oy), corner(w - ox, oy)),
                           std::max(corner(ox, h - oy), corner(w - ox, h - oy)));
}

int32_t Sprite_Append(CSprite* sprite, const char* name)
{
    Assets_InstallRuntimeSeams();
    const size_t slot = s_sprites.size();
    s_sprites.emplace_back(sprite);
    s_table.names.emplace_back();
    s_table.named.push_back(false);
    if (name != nullptr) {
        NameSlot(slot, name);
    } else {
        const std::string made = "__newsprite" + std::to_string(slot);
        NameSlot(slot, made.c_str());
    }
    return static_cast<int32_t>(slot);
}

int32_t Sprite_AddEmpty(const char* name) { return Sprite_Append(new CSprite(), name); }

CSprite* Sprite_Lookup(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= s_sprites.size()) return nullptr;
    return s_sprites[static_cast<size_t>(index)].get();
}

bool Sprite_Exists(int32_t index) { return Sprite_Lookup(index) != nullptr; }

int32_t Sprite_Find(const char* name)
{
    // The map matches the text as well as the hash, so two names whose
    // hashes collide still find their own sprites.
    return s_table.map->Find(name);
}

const char* Sprite_GetName(int32_t index)
{
    if (Sprite_Lookup(index) == nullptr || !s_table.named[static_cast<size_t>(index)]) return "<undefined>";
    return s_table.names[static_cast<size_t>(index)].c_str();
}

bool Sprite_Delete(int32_t index)
{
    CSprite* sprite = Sprite_Lookup(index);
    if (sprite == nullptr) return false;
    const auto slot = static_cast<size_t>(index);
    s_sprites[slot].reset();
    if (s_table.named[slot]) s_table.map->Remove(s_table.names[slot].c_str());
    s_table.names[slot].clear();
    s_table.named[slot] = false;
    return true;
}

int32_t Sprite_CountLive()
{
    return static_cast<int32_t>(
        std::count_if(s_sprites.begin(), s_sprites.end(), [](const auto& s) { return s != nullptr; }));
}

void Sprite_ListIndexes(std::vector<int32_t>& out)
{
    for (size_t i = 0; i < s_sprites.size(); ++i)
        if (s_sprites[i]) out.push_back(static_cast<int32_t>(i));
}

int32_t Sprite_Count() { return static_cast<int32_t>(s_sprites.size()); }
int32_t Sprite_GameDataCount() { return s_table.gameDataCount; }

CSprite* Sprite_GameDataSprite(int32_t index)
{
    if (index < 0 || index >= s_table.gameDataCount) return nullptr;
    return s_table.gameData[static_cast<size_t>(index)];
}

void Sprite_SetGameData(std::vector<CSprite*> sprites, const std::vector<const char*>& names)
{
    Assets_InstallRuntimeSeams();
    Sprite_FreeAll();
    s_table.gameData = sprites;
    s_table.gameDataCount = static_cast<int32_t>(sprites.size());
    s_sprites.resize(sprites.size());
    s_table.names.resize(sprites.size());
    s_table.named.assign(sprites.size(), false);
    for (size_t i = 0; i < sprites.size(); ++i) {
        s_sprites[i].reset(sprites[i]);
        if (sprites[i] != nullptr) NameSlot(i, names[i] != nullptr ? names[i] : "");
    }
}

void Sprite_InitTextures()
{
    for (const auto& sprite : s_sprites) {
        if (!sprite) continue;
        sprite->CreateFrameTextures(false, false);
        sprite->BuildFrameRecords();
    }
}

void Sprite_Shutdown()
{
    for (const auto& sprite : s_sprites)
        if (sprite) sprite->ReleaseTextures();
    Sprite_FreeAll();
}

void Sprite_ShutdownHook() {}

bool Sprite_GetBounds(const CSprite* sprite, float xscale, float yscale, BoundingBox* out)
{
    return sprite != nullptr && sprite->ScaledBounds(xscale, yscale, out);
}

void Sprite_FreeAll()
{
    s_sprites.clear();
    s_table.names.clear();
    s_table.named.clear();
    s_table.gameData.clear();
    s_table.gameDataCount = 0;
    s_table.map = std::make_unique<VariableNameMap>();
}

bool Sprite_CollideInstance(const SpriteMaskPose& a, const SpriteMaskPose& b, const BoundingBox& region,
                            bool integer)
{
    const MaskSampler first(a), second(b);
    return AnySample(region, integer,
                     [&](double x, double y) { return first.SolidAt(x, y) && second.SolidAt(x, y); });
}

bool Sprite_CollidePoint(const SpriteMaskPose& pose, float x, float y, bool integer)
{
    const MaskSampler mask(pose);
    return integer ? mask.SolidAt(std::floor(x), std::floor(y)) : mask.SolidAt(x, y);
}

bool Sprite_CollideRect(const SpriteMaskPose& pose, const BoundingBox& region, bool integer)
{
    const MaskSampler mask(pose);
    return AnySample(region, integer, [&](double x, double y) { return mask.SolidAt(x, y); });
}

bool Sprite_CollideEllipse(const SpriteMaskPose& pose, const BoundingBox& ellipse, const BoundingBox& region,
                           bool integer)
{
    const double cx = (ellipse.left + ellipse.right) * 0.5;
    const double cy = (ellipse.top + ellipse.bottom) * 0.5;
    const double rx = (ellipse.right - ellipse.left) * 0.5;
    const double ry = (ellipse.bottom - ellipse.top) * 0.5;
    if (rx <= 0.0 || ry <= 0.0) return false;
    const MaskSampler mask(pose);
    return AnySample(region, integer, [&](double x, double y) {
        const double nx = (x - cx) / rx;
        const double ny = (y - cy) / ry;
        return nx * nx + ny * ny <= 1.0 && mask.SolidAt(x, y);
    });
}

bool Sprite_CollideLine(const SpriteMaskPose& pose, float x1, float y1, float x2, float y2,
                        const BoundingBox& region, bool integer)
{
    const double length = std::hypot(static_cast<double>(x2) - x1, static_cast<double>(y2) - y1);
    if (!std::isfinite(length)) return false;
    // Half-pixel steps along the segment, kept to the region.
    const MaskSampler mask(pose);
    const double steps = std::min(std::ceil(length * 2.0), kMaxSamples);
    for (double i = 0; i <= steps; ++i) {
        const double t = steps > 0 ? i / steps : 0.0;
        double x = x1 + (x2 - x1) * t;
        double y = y1 + (y2 - y1) * t;
        if (integer) {
            x = std::floor(x);
            y = std::floor(y);
            if (x < region.left || x > region.right || y < region.top || y > region.bottom) continue;
        } else if (x < region.left || x >= region.right || y < region.top || y >= region.bottom) {
            continue;
        }
        if (mask.SolidAt(x, y)) return true;
    }
    return false;
}
