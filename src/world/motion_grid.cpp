#include "world/motion_grid.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "data/containers/ds_grid.h"
#include "data/containers/ds_tables.h"
#include "data/containers/mp_grid_access.h"
#include "graphics/primitives.h"
#include "runtime/error.h"
#include "runtime/game_options.h"
#include "runtime/instance.h"
#include "runtime/instance_collision.h"
#include "runtime/runner_hooks.h"
#include "world/path_asset.h"

namespace {

constexpr int32_t kFree = 0;
constexpr int32_t kBlocked = -1;
constexpr float kPathSpeed = 100.0f;
constexpr uint32_t kBlockedColour = 255;     // red
constexpr uint32_t kFreeColour = 0x8000;     // green

std::vector<std::unique_ptr<CGrid>> s_grids;

// The breadth-first queue every search shares: a ring of cell indexes whose
// capacity is a power of two, full at capacity - 1 entries.
struct SearchQueue {
    std::vector<int32_t> ring;
    uint32_t head = 0, tail = 0, count = 0;

    void Reset() { head = tail = count = 0; }
    bool Empty() const { return count == 0; }
    void Push(int32_t cell)
    {
        const uint32_t capacity = static_cast<uint32_t>(ring.size());
        if (capacity == 0 || ((tail + 1) & (capacity - 1)) == head) Grow();
        ring[tail] = cell;
        tail = (tail + 1) & (static_cast<uint32_t>(ring.size()) - 1);
        ++count;
    }
    int32_t Pop()
    {
        const int32_t cell = ring[head];
        head = (head + 1) & (static_cast<uint32_t>(ring.size()) - 1);
        --count;
        return cell;
    }
    void Grow()
    {
        const size_t capacity = ring.empty() ? 4096 : ring.size() * 2;
        std::vector<int32_t> grown(capacity);
        const uint32_t mask = ring.empty() ? 0 : static_cast<uint32_t>(ring.size()) - 1;
        for (uint32_t i = 0; i < count; ++i) grown[i] = ring[(head + i) & mask];
        ring.swap(grown);
        head = 0;
        tail = count;
    }
};
SearchQueue s_queue;

// A float or double cell coordinate truncated toward zero, kept within a
// range where no later sum overflows.
int64_t TruncClamped(double v)
{
    if (std::isnan(v)) return 0;
    constexpr double kLimit = 1e15;
    return static_cast<int64_t>(std::trunc(std::clamp(v, -kLimit, kLimit)));
}

// --- The data grids' view of the grids ---
bool AccessExists(int32_t index) { return MpGrid_Get(index) != nullptr; }
int32_t AccessWidth(int32_t index) { return MpGrid_Get(index)->HCells(); }
int32_t AccessHeight(int32_t index) { return MpGrid_Get(index)->VCells(); }
void AccessSetCell(int32_t index, int32_t x, int32_t y, int32_t value) { MpGrid_Get(index)->SetCell(x, y, value); }
const MpGridAccess kAccess = {&AccessExists, &AccessWidth, &AccessHeight, &AccessSetCell};

}  // namespace

CGrid::CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight)
    : m_left(left), m_top(top), m_cellWidth(cellWidth), m_cellHeight(cellHeight), m_hcells(hcells),
      m_vcells(vcells), m_cells(static_cast<size_t>(static_cast<int64_t>(hcells) * vcells), kFree)
{
}

void CGrid::ClearAll() { std::fill(m_cells.begin(), m_cells.end(), kFree); }

int32_t CGrid::GetCell(int32_t cx, int32_t cy) const
{
    if (!Inside(cx, cy)) return kBlocked;
    return m_cells[static_cast<size_t>(Index(cx, cy))];
}

void CGrid::SetCell(int32_t cx, int32_t cy, int32_t value)
{
    if (Inside(cx, cy)) m_cells[static_cast<size_t>(Index(cx, cy))] = value;
}

int64_t CGrid::CellX(double x) const { return TruncClamped((x - m_left) / m_cellWidth); }
int64_t CGrid::CellY(double y) const { return TruncClamped((y - m_top) / m_cellHeight); }

void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value)
{
    // Integer corners: the division truncates toward zero as for points.
    const int64_t fromX = std::max<int64_t>(0, (static_cast<int64_t>(std::min(x1, x2)) - m_left) / m_cellWidth);
    const int64_t toX = std::min<int64_t>(m_hcells - 1, (static_cast<int64_t>(std::max(x1, x2)) - m_left) / m_cellWidth);
    const int64_t fromY = std::max<int64_t>(0, (static_cast<int64_t>(std::min(y1, y2)) - m_top) / m_cellHeight);
    const int64_t toY = std::min<int64_t>(m_vcells - 1, (static_cast<int64_t>(std::max(y1, y2)) - m_top) / m_cellHeight);
    for (int64_t cx = fromX; cx <= toX; ++cx)
        for (int64_t cy = fromY; cy <= toY; ++cy) m_cells[static_cast<size_t>(cy + cx * m_vcells)] = value;
}

void CGrid::AddInstance(CInstance* instance, bool precise)
{
    if (instance == nullptr) return;
    if ((instance->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY) != 0) Compute_BoundingBox(instance, true);
    // The box edges are pulled in a little, so a box ending exactly on a cell
    // boundary does not reach the next cell; the compatibility mode keeps
    // the old inclusive reach.
    const float e = GameOption_LegacyCollision() ? 0.0f : 0.0001f;
    const BoundingBox& box = instance->m_bbox;
    const int64_t fromX = std::max<int64_t>(0, TruncClamped((box.left + e - static_cast<float>(m_left)) / static_cast<float>(m_cellWidth)));
    const int64_t toX = std::min<int64_t>(TruncClamped((box.right - e - static_cast<float>(m_left)) / static_cast<float>(m_cellWidth)), m_hcells - 1);
    const int64_t fromY = std::max<int64_t>(0, TruncClamped((box.top + e - static_cast<float>(m_top)) / static_cast<float>(m_cellHeight)));
    const int64_t toY = std::min<int64_t>(TruncClamped((box.bottom - e - static_cast<float>(m_top)) / static_cast<float>(m_cellHeight)), m_vcells - 1);

    bool exact = precise;
    if (!exact && instance->m_maskIndex < 0) {
        const SpriteView* sprite = Runtime_Sprite(instance->m_spriteIndex);
        exact = sprite != nullptr && sprite->m_collisionKind == 2;
    }
    for (int64_t cx = fromX; cx <= toX; ++cx) {
        for (int64_t cy = fromY; cy <= toY; ++cy) {
            int32_t& cell = m_cells[static_cast<size_t>(cy + cx * m_vcells)];
            if (!exact) {
                cell = kBlocked;
                continue;
            }
            if (cell == kBlocked) continue;
            const double x1 = static_cast<double>(m_left) + static_cast<double>(cx) * m_cellWidth;
            const double y1 = static_cast<double>(m_top) + static_cast<double>(cy) * m_cellHeight;
            if (instance->CollideRect(static_cast<float>(x1), static_cast<float>(y1),
                                      static_cast<float>(x1 + m_cellWidth - 1), static_cast<float>(y1 + m_cellHeight - 1),
                                      true))
                cell = kBlocked;
        }
    }
}

void CGrid::ClearMarks()
{
    for (int32_t& cell : m_cells)
        if (cell > 0) cell = kFree;
}

bool CGrid::FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool allowDiagonals)
{
    if (path == nullptr) return false;
    const int64_t sx = CellX(xstart), sy = CellY(ystart), gx = CellX(xgoal), gy = CellY(ygoal);
    if (!Inside(sx, sy) || !Inside(gx, gy)) return false;
    const int64_t start = sy + sx * m_vcells, goal = gy + gx * m_vcells;
    if (m_cells[static_cast<size_t>(start)] == kBlocked || m_cells[static_cast<size_t>(goal)] == kBlocked) return false;

    m_cells[static_cast<size_t>(start)] = 1;
    s_queue.Reset();
    s_queue.Push(static_cast<int32_t>(start));
    bool found = false;
    while (!s_queue.Empty()) {
        const int64_t b = s_queue.Pop();
        if (b == goal) {
            found = true;
            break;
        }
        const int64_t cx = b / m_vcells, cy = b % m_vcells;
        const int32_t next = m_cells[static_cast<size_t>(b)] + 1;
        auto freeAt = [&](int64_t x, int64_t y) { return Inside(x, y) && m_cells[static_cast<size_t>(y + x * m_vcells)] == kFree; };
        const bool left = freeAt(cx - 1, cy), right = freeAt(cx + 1, cy), up = freeAt(cx, cy - 1), down = freeAt(cx, cy + 1);
        auto visit = [&](int64_t x, int64_t y) {
            const int64_t i = y + x * m_vcells;
            m_cells[static_cast<size_t>(i)] = next;
            s_queue.Push(static_cast<int32_t>(i));
        };
        if (left) visit(cx - 1, cy);
        if (right) visit(cx + 1, cy);
        if (up) visit(cx, cy - 1);
        if (down) visit(cx, cy + 1);
        if (allowDiagonals) {
            // A diagonal step never cuts the corner of a blocked cell.
            if (down && left && freeAt(cx - 1, cy + 1)) visit(cx - 1, cy + 1);
            if (up && left && freeAt(cx - 1, cy - 1)) visit(cx - 1, cy - 1);
            if (down && right && freeAt(cx + 1, cy + 1)) visit(cx + 1, cy + 1);
            if (up && right && freeAt(cx + 1, cy - 1)) visit(cx + 1, cy - 1);
        }
    }
    if (found) found = BuildPath(path, start, goal, xstart, ystart, xgoal, ygoal, allowDiagonals);
    ClearMarks();
    return found;
}

bool CGrid::BuildPath(CPath* path, int64_t start, int64_t goal, int32_t xstart, int32_t ystart, int32_t xgoal,
                      int32_t ygoal, bool allowDiagonals) const
{
    auto value = [&](int64_t x, int64_t y) { return Inside(x, y) ? m_cells[static_cast<size_t>(y + x * m_vcells)] : kBlocked; };
    auto open = [&](int64_t x, int64_t y) { return value(x, y) != kBlocked; };
    std::vector<PathPoint> points;
    points.push_back({static_cast<float>(xgoal), static_cast<float>(ygoal), kPathSpeed});
    int64_t cx = goal / m_vcells, cy = goal % m_vcells;
    const int64_t startX = start / m_vcells, startY = start % m_vcells;
    while (cx != startX || cy != startY) {
        const int32_t want = value(cx, cy) - 1;
        struct Step {
            int64_t dx, dy;
            bool diagonal;
        };
        static constexpr Step kSteps[] = {{-1, 0, false}, {1, 0, false}, {0, -1, false}, {0, 1, false},
                                          {-1, 1, true},  {1, 1, true},  {-1, -1, true}, {1, -1, true}};
        bool moved = false;
        for (const Step& s : kSteps) {
            if (s.diagonal && (!allowDiagonals || !open(cx, cy + s.dy) || !open(cx + s.dx, cy))) continue;
            if (value(cx + s.dx, cy + s.dy) != want) continue;
            cx += s.dx;
            cy += s.dy;
            moved = true;
            break;
        }
        // The marks always lead back to the start; a broken chain is not a path.
        if (!moved) return false;
        if (cx != startX || cy != startY)
            points.push_back({static_cast<float>(m_left + cx * m_cellWidth + m_cellWidth * 0.5),
                              static_cast<float>(m_top + cy * m_cellHeight + m_cellHeight * 0.5), kPathSpeed});
    }
    points.push_back({static_cast<float>(xstart), static_cast<float>(ystart), kPathSpeed});
    std::reverse(points.begin(), points.end());
    path->LoadFrom(PATH_KIND_STRAIGHT, false, path->GetPrecision(), std::move(points));
    return true;
}

void CGrid::Draw() const
{
    for (int32_t cx = 0; cx < m_hcells; ++cx) {
        for (int32_t cy = 0; cy < m_vcells; ++cy) {
            const uint32_t colour = m_cells[static_cast<size_t>(Index(cx, cy))] == kBlocked ? kBlockedColour : kFreeColour;
            const double x = static_cast<double>(m_left) + static_cast<double>(cx) * m_cellWidth;
            const double y = static_cast<double>(m_top) + static_cast<double>(cy) * m_cellHeight;
            GR_Draw_RectangleColour(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + m_cellWidth),
                                    static_cast<float>(y + m_cellHeight), colour, colour, colour, colour, false);
        }
    }
}

// --- The table ---

int32_t MpGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight)
{
    MpGrid_InstallAccess();
    if (cellWidth <= 0 || cellHeight <= 0 || hcells < 0 || vcells < 0) return -1;
    if (static_cast<int64_t>(hcells) * vcells > MP_GRID_MAX_CELLS) return -1;
    std::unique_ptr<CGrid> grid;
    try {
        grid = std::make_unique<CGrid>(left, top, hcells, vcells, cellWidth, cellHeight);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (size_t i = 0; i < s_grids.size(); ++i) {
        if (s_grids[i] == nullptr) {
            s_grids[i] = std::move(grid);
            return static_cast<int32_t>(i);
        }
    }
    s_grids.push_back(std::move(grid));
    return static_cast<int32_t>(s_grids.size() - 1);
}

CGrid* MpGrid_Get(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= s_grids.size()) return nullptr;
    return s_grids[static_cast<size_t>(index)].get();
}

void MpGrid_Destroy(int32_t index)
{
    if (MpGrid_Get(index) != nullptr) s_grids[static_cast<size_t>(index)].reset();
}

void MpGrid_ClearAll(int32_t index)
{
    if (CGrid* grid = MpGrid_Get(index)) grid->ClearAll();
}

void MpGrid_AddCell(int32_t index, int32_t cx, int32_t cy)
{
    if (CGrid* grid = MpGrid_Get(index)) grid->SetCell(cx, cy, kBlocked);
}

void MpGrid_ClearCell(int32_t index, int32_t cx, int32_t cy)
{
    if (CGrid* grid = MpGrid_Get(index)) grid->SetCell(cx, cy, kFree);
}

int32_t MpGrid_GetCell(int32_t index, int32_t cx, int32_t cy)
{
    const CGrid* grid = MpGrid_Get(index);
    return grid != nullptr ? grid->GetCell(cx, cy) : kBlocked;
}

void MpGrid_AddRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* grid = MpGrid_Get(index)) grid->SetRectangle(x1, y1, x2, y2, kBlocked);
}

void MpGrid_ClearRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* grid = MpGrid_Get(index)) grid->SetRectangle(x1, y1, x2, y2, kFree);
}

void MpGrid_AddInstance(int32_t index, CInstance* instance, bool precise)
{
    if (CGrid* grid = MpGrid_Get(index)) grid->AddInstance(instance, precise);
}

bool MpGrid_Path(int32_t index, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                 bool allowDiagonals)
{
    CGrid* grid = MpGrid_Get(index);
    return grid != nullptr && grid->FindPath(path, xstart, ystart, xgoal, ygoal, allowDiagonals);
}

void MpGrid_Draw(int32_t index)
{
    if (const CGrid* grid = MpGrid_Get(index)) grid->Draw();
}

void MpGrid_ToDsGrid(int32_t index, int32_t dsGridIndex)
{
    const CGrid* grid = MpGrid_Get(index);
    CDS_Grid* target = DsGrid_Find(dsGridIndex);
    if (grid == nullptr || target == nullptr) {
        Error_Raise("Invalid source or destination grid");
        return;
    }
    if (grid->HCells() != target->m_width || grid->VCells() != target->m_height) {
        Error_Raise("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
        return;
    }
    for (int32_t y = 0; y < grid->VCells(); ++y) {
        for (int32_t x = 0; x < grid->HCells(); ++x) {
            RValue v;
            RValue_InitReal(&v, grid->GetCell(x, y));
            target->SetCell(x, y, &v);
        }
    }
}

int32_t MpGrid_GetStats(int32_t* maxIndex, int32_t* slotCount)
{
    int32_t live = 0, last = -1;
    for (size_t i = 0; i < s_grids.size(); ++i) {
        if (s_grids[i] == nullptr) continue;
        ++live;
        last = static_cast<int32_t>(i);
    }
    if (maxIndex != nullptr) *maxIndex = last;
    if (slotCount != nullptr) *slotCount = static_cast<int32_t>(s_grids.size());
    return live;
}

void MpGrid_FreeAll()
{
    s_grids.clear();
    s_grids.shrink_to_fit();
    s_queue = SearchQueue{};
}

void MpGrid_InstallAccess() { MpGrid_SetAccess(&kAccess); }
