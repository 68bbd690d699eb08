#include "data/containers/ds_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include "data/containers/ds_gc_proxy.h"
#include "data/maths/random.h"
#include "runtime/builtin_args.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"

namespace {
constexpr const char* kGridFile = "data/containers/ds_grid";
constexpr int64_t kMaxCells = 0x7FFFFFF0;

// The cells a region covers, clipped to the grid; empty when x0 > x1 or y0 > y1.
struct Span {
    int32_t x0, x1, y0, y1;
};

Span RegionSpan(const CDS_Grid& grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return Span{std::max(0, std::min(x1, x2)), std::min(grid.m_width - 1, std::max(x1, x2)),
                std::max(0, std::min(y1, y2)), std::min(grid.m_height - 1, std::max(y1, y2))};
}

// Visits the region's cells, x outer and y inner; f returns false to stop.
template <typename F>
void ForRegion(const CDS_Grid& grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2, F&& f)
{
    Span s = RegionSpan(grid, x1, y1, x2, y2);
    for (int32_t x = s.x0; x <= s.x1; ++x)
        for (int32_t y = s.y0; y <= s.y1; ++y)
            if (!f(x, y, grid.Cell(x, y))) return;
}

// Visits the cells whose coordinates lie within the radius of the centre.
template <typename F>
void ForDisk(const CDS_Grid& grid, double cx, double cy, double radius, F&& f)
{
    double xlo = std::max(0.0, std::floor(cx - radius));
    double xhi = std::min(grid.m_width - 1.0, std::ceil(cx + radius));
    double ylo = std::max(0.0, std::floor(cy - radius));
    double yhi = std::min(grid.m_height - 1.0, std::ceil(cy + radius));
    // Written so that a NaN anywhere gives an empty disk.
    if (!(xlo <= xhi) || !(ylo <= yhi)) return;
    double r2 = radius * radius;
    for (auto x = static_cast<int32_t>(xlo); x <= static_cast<int32_t>(xhi); ++x) {
        for (auto y = static_cast<int32_t>(ylo); y <= static_cast<int32_t>(yhi); ++y) {
            double ddx = x - cx;
            double ddy = y - cy;
            if (ddx * ddx + ddy * ddy <= r2 && !f(x, y, grid.Cell(x, y))) return;
        }
    }
}

// The extreme of the visited cells (sign 1 maximum, -1 minimum) into result;
// with the engine's argument checks on, a mix of strings and other kinds is
// reported.
template <typename Visit>
void Extreme(RValue* result, int32_t sign, const char* warning, Visit&& visit)
{
    const RValue* best = nullptr;
    const bool typeChecks = Function_ArgumentChecksEnabled();
    bool mixed = false;
    visit([&](int32_t, int32_t, const RValue* cell) {
        if (best == nullptr) {
            best = cell;
            return true;
        }
        if (typeChecks && ((best->kind == VALUE_STRING) != (cell->kind == VALUE_STRING))) mixed = true;
        int32_t order = DsValue_Compare(best, cell);
        if (sign > 0 ? order < 0 : order > 0) best = cell;
        return true;
    });
    if (best == nullptr) return;
    if (mixed) g_pMainConsole->Output("%s\n", warning);
    DsValue_Store(result, best, nullptr);
}

template <typename Visit>
void Search(RValue* result, const RValue* value, double initial, int32_t what, Visit&& visit)
{
    RValue_SetReal(result, initial);
    visit([&](int32_t x, int32_t y, const RValue* cell) {
        if (DsValue_Compare(cell, value) != 0) return true;
        RValue_SetReal(result, what == 0 ? 1.0 : what == 1 ? x : y);
        return false;
    });
}

double AsNumber(const RValue* v) { return v->kind == VALUE_REAL ? v->real : RValue_ToReal(v); }

// Row order for the column sort: rows compare by their cells of the column.
struct RowSort {
    const CDS_Grid* grid;
    int32_t column;
    int32_t direction;
};

int32_t CompareRows(const void* a, const void* b, void* context)
{
    const auto* sort = static_cast<const RowSort*>(context);
    const RValue* ca = sort->grid->Cell(sort->column, *static_cast<const int32_t*>(a));
    const RValue* cb = sort->grid->Cell(sort->column, *static_cast<const int32_t*>(b));
    return DsValue_Compare(ca, cb) * sort->direction;
}
}  // namespace

CDS_Grid::CDS_Grid(int32_t width, int32_t height) { SetSize(width, height); }

CDS_Grid::~CDS_Grid() { Destroy(); }

void CDS_Grid::ReleaseCells()
{
    if (m_cells == nullptr) return;
    int64_t count = int64_t{m_width} * m_height;
    for (int64_t i = 0; i < count; ++i) DsValue_Clear(&m_cells[i]);
}

void CDS_Grid::SetSize(int32_t width, int32_t height)
{
    ReleaseCells();
    MemoryManager_Free(m_cells);
    m_cells = nullptr;
    if (width <= 0 || height <= 0) {
        m_width = width;
        m_height = height;
        return;
    }
    m_width = 0;
    m_height = 0;
    int64_t count = int64_t{width} * height;
    if (count > kMaxCells) {
        Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                    static_cast<unsigned long long>(count) * sizeof(RValue));
        return;
    }
    m_cells = static_cast<RValue*>(
        MemoryManager_Alloc(sizeof(RValue) * static_cast<size_t>(count), kGridFile, __LINE__, true));
    if (m_cells == nullptr) return;
    m_width = width;
    m_height = height;
}

void CDS_Grid::Resize(int32_t width, int32_t height)
{
    RValue* oldCells = m_cells;
    int32_t oldWidth = m_width;
    int32_t oldHeight = m_height;
    m_cells = nullptr;
    SetSize(width, height);
    if (oldCells == nullptr) return;
    int32_t keepWidth = std::min(oldWidth, m_cells ? m_width : 0);
    int32_t keepHeight = std::min(oldHeight, m_cells ? m_height : 0);
    for (int32_t y = 0; y < keepHeight; ++y) {
        for (int32_t x = 0; x < keepWidth; ++x) {
            RValue* from = &oldCells[x + y * oldWidth];
            *Cell(x, y) = *from;
            std::memset(static_cast<void*>(from), 0, sizeof(RValue));
        }
    }
    int64_t oldCount = int64_t{oldWidth} * oldHeight;
    for (int64_t i = 0; i < oldCount; ++i) RValue_Release(&oldCells[i]);
    MemoryManager_Free(oldCells);
}

void CDS_Grid::Clear(const RValue* value)
{
    RValue aside = *value;
    DsProxy_EnsureFor(&m_proxy, DS_KIND_GRID, this, &aside);
    DsRootScope root(m_proxy, DsValue_NeedsProxy(&aside));
    RValue held;
    DsValue_CopyRef(&held, &aside);  // the value may be one of the cells
    int64_t count = m_cells ? int64_t{m_width} * m_height : 0;
    for (int64_t i = 0; i < count; ++i) DsValue_Store(&m_cells[i], &held, m_proxy);
    RValue_Release(&held);
}

void CDS_Grid::CopyFrom(const CDS_Grid* source)
{
    if (source == nullptr || source == this) return;
    SetSize(source->m_width, source->m_height);
    if (m_proxy == nullptr && source->m_proxy != nullptr) DsProxy_Ensure(&m_proxy, DS_KIND_GRID, this);
    if (m_cells == nullptr || source->m_cells == nullptr) return;
    DsRootScope root(m_proxy, true);
    int64_t count = int64_t{m_width} * m_height;
    for (int64_t i = 0; i < count; ++i) DsValue_CopyRef(&m_cells[i], &source->m_cells[i]);
}

void CDS_Grid::Destroy()
{
    ReleaseCells();
    MemoryManager_Free(m_cells);
    m_cells = nullptr;
    m_width = 0;
    m_height = 0;
    DsProxy_Release(&m_proxy);
}

void CDS_Grid::ApplyOp(int32_t op, RValue* cell, const RValue* value)
{
    switch (op) {
    case DS_GRID_OP_ADD:
        if (cell->kind == VALUE_STRING && value->kind == VALUE_STRING) {
            std::string joined = RValue_TextOrEmpty(cell);
            joined += RValue_TextOrEmpty(value);
            RValue_SetStringN(cell, joined.c_str(), static_cast<uint32_t>(joined.size()));
            return;
        }
        if (RValue_Kind(cell) != VALUE_OBJECT && RValue_Kind(value) != VALUE_OBJECT && cell->kind != VALUE_STRING &&
            value->kind != VALUE_STRING) {
            double sum = AsNumber(cell) + AsNumber(value);
            RValue_SetReal(cell, sum);
            return;
        }
        break;
    case DS_GRID_OP_MULTIPLY: {
        if (cell->kind == VALUE_STRING || value->kind == VALUE_STRING) return;
        double product = AsNumber(cell) * AsNumber(value);
        RValue_SetReal(cell, product);
        return;
    }
    default:
        break;
    }
    DsProxy_EnsureFor(&m_proxy, DS_KIND_GRID, this, value);
    DsRootScope root(m_proxy, DsValue_NeedsProxy(value));
    DsValue_Store(cell, value, m_proxy);
}

void CDS_Grid::CellOp(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue* value)
{
    if (!Inside(x, y)) {
        g_pMainConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", gridIndex, x, y,
                               m_width, m_height);
        return;
    }
    ApplyOp(op, Cell(x, y), value);
}

void CDS_Grid::RegionOp(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value)
{
    RValue held;
    DsValue_CopyRef(&held, value);  // the value may be one of the cells
    ForRegion(*this, x1, y1, x2, y2, [&](int32_t, int32_t, RValue* cell) {
        ApplyOp(op, cell, &held);
        return true;
    });
    RValue_Release(&held);
}

void CDS_Grid::DiskOp(int32_t op, double cx, double cy, double radius, const RValue* value)
{
    RValue held;
    DsValue_CopyRef(&held, value);
    ForDisk(*this, cx, cy, radius, [&](int32_t, int32_t, RValue* cell) {
        ApplyOp(op, cell, &held);
        return true;
    });
    RValue_Release(&held);
}

void CDS_Grid::GridRegionOp(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t destX, int32_t destY)
{
    if (source == nullptr || source->m_cells == nullptr || m_cells == nullptr) return;
    int64_t sx0 = std::max(0, std::min(x1, x2));
    int64_t sx1 = std::min(source->m_width - 1, std::max(x1, x2));
    int64_t sy0 = std::max(0, std::min(y1, y2));
    int64_t sy1 = std::min(source->m_height - 1, std::max(y1, y2));
    int64_t dx0 = destX;
    int64_t dy0 = destY;
    if (dx0 < 0) {
        sx0 -= dx0;
        dx0 = 0;
    }
    if (dy0 < 0) {
        sy0 -= dy0;
        dy0 = 0;
    }
    const int64_t dx = dx0 - sx0;
    const int64_t dy = dy0 - sy0;
    sx1 = std::min(sx1, m_width - 1 - dx);
    sy1 = std::min(sy1, m_height - 1 - dy);
    if (sx0 > sx1 || sy0 > sy1) return;
    if (m_proxy == nullptr && source->m_proxy != nullptr) DsProxy_Ensure(&m_proxy, DS_KIND_GRID, this);

    // Walk against the direction of the shift, so that within one grid every
    // source cell is read before it is overwritten.
    const bool xDown = sx0 < dx0;
    const bool yDown = sy0 < dy0;
    for (int64_t i = 0; i <= sx1 - sx0; ++i) {
        int64_t x = xDown ? sx1 - i : sx0 + i;
        for (int64_t j = 0; j <= sy1 - sy0; ++j) {
            int64_t y = yDown ? sy1 - j : sy0 + j;
            int64_t tx = x + dx;
            int64_t ty = y + dy;
            if (x < 0 || y < 0 || tx < 0 || ty < 0 || tx >= m_width || ty >= m_height) continue;
            ApplyOp(op, Cell(static_cast<int32_t>(tx), static_cast<int32_t>(ty)),
                    source->Cell(static_cast<int32_t>(x), static_cast<int32_t>(y)));
        }
    }
}

void CDS_Grid::GetMax(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    Extreme(result, 1, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values",
            [&](auto&& f) { ForRegion(*this, x1, y1, x2, y2, f); });
}

void CDS_Grid::GetMin(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    Extreme(result, -1, "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values",
            [&](auto&& f) { ForRegion(*this, x1, y1, x2, y2, f); });
}

void CDS_Grid::GetDiskMax(RValue* result, double cx, double cy, double radius) const
{
    Extreme(result, 1, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values",
            [&](auto&& f) { ForDisk(*this, cx, cy, radius, f); });
}

void CDS_Grid::GetDiskMin(RValue* result, double cx, double cy, double radius) const
{
    Extreme(result, -1, "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values",
            [&](auto&& f) { ForDisk(*this, cx, cy, radius, f); });
}

void CDS_Grid::GetSum(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    RValue_SetReal(result, 0.0);
    double sum = 0.0;
    ForRegion(*this, x1, y1, x2, y2, [&](int32_t, int32_t, RValue* cell) {
        sum += KVGR(cell, 0);
        return true;
    });
    RValue_SetReal(result, sum);
}

void CDS_Grid::GetMean(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    RValue_SetReal(result, 0.0);
    double sum = 0.0;
    int64_t count = 0;
    ForRegion(*this, x1, y1, x2, y2, [&](int32_t, int32_t, RValue* cell) {
        sum += KVGR(cell, 0);
        ++count;
        return true;
    });
    RValue_SetReal(result, count > 0 ? sum / static_cast<double>(count) : sum);
}

void CDS_Grid::GetDiskSum(RValue* result, double cx, double cy, double radius) const
{
    double sum = 0.0;
    ForDisk(*this, cx, cy, radius, [&](int32_t, int32_t, const RValue* cell) {
        if (cell->kind == VALUE_REAL) sum += cell->real;
        return true;
    });
    RValue_SetReal(result, sum);
}

void CDS_Grid::GetDiskMean(RValue* result, double cx, double cy, double radius) const
{
    double sum = 0.0;
    int64_t count = 0;
    ForDisk(*this, cx, cy, radius, [&](int32_t, int32_t, const RValue* cell) {
        if (cell->kind != VALUE_REAL) return true;
        sum += cell->real;
        ++count;
        return true;
    });
    RValue_SetReal(result, count > 0 ? sum / static_cast<double>(count) : 0.0);
}

void CDS_Grid::ValueExists(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const
{
    Search(result, value, 0.0, 0, [&](auto&& f) { ForRegion(*this, x1, y1, x2, y2, f); });
}

void CDS_Grid::ValueX(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const
{
    Search(result, value, -1.0, 1, [&](auto&& f) { ForRegion(*this, x1, y1, x2, y2, f); });
}

void CDS_Grid::ValueY(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const
{
    Search(result, value, -1.0, 2, [&](auto&& f) { ForRegion(*this, x1, y1, x2, y2, f); });
}

void CDS_Grid::DiskValueExists(RValue* result, double cx, double cy, double radius, const RValue* value) const
{
    Search(result, value, 0.0, 0, [&](auto&& f) { ForDisk(*this, cx, cy, radius, f); });
}

void CDS_Grid::DiskValueX(RValue* result, double cx, double cy, double radius, const RValue* value) const
{
    Search(result, value, -1.0, 1, [&](auto&& f) { ForDisk(*this, cx, cy, radius, f); });
}

void CDS_Grid::DiskValueY(RValue* result, double cx, double cy, double radius, const RValue* value) const
{
    Search(result, value, -1.0, 2, [&](auto&& f) { ForDisk(*this, cx, cy, radius, f); });
}

void CDS_Grid::SortColumn(int32_t column, int32_t direction)
{
    if (column < 0 || column >= m_width || m_cells == nullptr || m_height < 2) return;
    auto* rows = static_cast<int32_t*>(
        MemoryManager_Alloc(sizeof(int32_t) * static_cast<size_t>(m_height), kGridFile, __LINE__, false));
    if (rows == nullptr) return;
    for (int32_t y = 0; y < m_height; ++y) rows[y] = y;
    RowSort sort{this, column, direction};
    std::exception_ptr error;
    try {
        Ds_SortRaisingAfter(rows, static_cast<size_t>(m_height), sizeof(int32_t), CompareRows, &sort);
    } catch (...) {
        // The rows are reordered all the same, then the error goes on.
        error = std::current_exception();
    }

    size_t bytes = sizeof(RValue) * static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    auto* copy = static_cast<RValue*>(MemoryManager_Alloc(bytes, kGridFile, __LINE__, false));
    if (copy != nullptr) {
        std::memcpy(static_cast<void*>(copy), m_cells, bytes);
        size_t rowBytes = sizeof(RValue) * static_cast<size_t>(m_width);
        for (int32_t j = 0; j < m_height; ++j)
            if (rows[j] != j)
                std::memcpy(static_cast<void*>(Cell(0, j)), &copy[static_cast<size_t>(rows[j]) * m_width], rowBytes);
        MemoryManager_Free(copy);
    }
    MemoryManager_Free(rows);
    if (error) std::rethrow_exception(error);
}

void CDS_Grid::Shuffle()
{
    if (m_cells == nullptr) return;
    int64_t swaps = int64_t{m_width} * m_height * 8;
    for (int64_t i = 0; i < swaps; ++i) {
        auto x1 = static_cast<int32_t>(Random_IntBelow(m_width));
        auto x2 = static_cast<int32_t>(Random_IntBelow(m_width));
        auto y1 = static_cast<int32_t>(Random_IntBelow(m_height));
        auto y2 = static_cast<int32_t>(Random_IntBelow(m_height));
        if (x1 == x2 && y1 == y2) continue;
        RValue swap = *Cell(x1, y1);
        *Cell(x1, y1) = *Cell(x2, y2);
        *Cell(x2, y2) = swap;
    }
}

void CDS_Grid::QueueValuesForMark() const
{
    int64_t count = m_cells ? int64_t{m_width} * m_height : 0;
    for (int64_t i = 0; i < count; ++i) RValue_QueueForMark(&m_cells[i]);
}
