// The figure model: grid, layout, commit and drawing.
#include "plot_device/plot_figure.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "devices/plot_blocks.h"
#include "values/stop_probe.h"
#include "values/value.h"
#include "values/value_text.h"

namespace {
// Marks a pending bound as unset: CommitPending treats an axis as given only when both of its
// values are finite, and NaN never is.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Pixels between neighbouring cells and between the outer cells and the figure's edge; PlaneRect
// subtracts (cells + 1) gaps from the size before dividing.
constexpr int kCellGap = 15;
}  // namespace

// All four pending bounds start unset, so a commit copies none of them into a plane until both
// values of one axis are finite.
CPlotFigure::CPlotFigure() { std::fill(m_pendingBounds, m_pendingBounds + 4, kNaN); }

CPlotFigure::~CPlotFigure()
{
    // The non-owning lists (pending planes, the cell index) are emptied before the owning vectors
    // free the planes and the deferred planes and objects.
    m_pending.clear();
    m_cells.clear();
    m_planes.clear();
    m_deferredPlanes.clear();
    m_deferredObjects.clear();
}

void CPlotFigure::OnFigureTimer(UINT_PTR id)
{
    // Only the hold timer is handled; killing it first makes it fire once, then whatever is
    // pending is committed and shown.
    if (id != kPlotHoldTimer) return;
    KillFigureTimer(kPlotHoldTimer);
    CommitAndShow();
}

CPlotPlane* CPlotFigure::FindPlane(int32_t row, int32_t col) const
{
    // With two planes in one cell this answers only the one the index holds, which is the first
    // one indexed.
    const auto it = m_cells.find(CellKey(row, col));
    return it == m_cells.end() ? nullptr : it->second;
}

void CPlotFigure::IndexPlane(CPlotPlane* plane)
{
    // When the cell is already indexed, emplace fails: the new plane is only counted as shared and
    // FindPlane keeps answering the earlier one. Row and column use counts every plane, shared or
    // not.
    if (!m_cells.emplace(CellKey(plane->m_row, plane->m_col), plane).second) ++m_sharedCells;
    ++m_rowUse[plane->m_row];
    ++m_colUse[plane->m_col];
}

void CPlotFigure::UnindexPlane(CPlotPlane* plane)
{
    const uint64_t key = CellKey(plane->m_row, plane->m_col);
    // Only when this plane is the one indexed for its cell is the entry erased and another plane
    // of the same cell promoted from m_planes.
    if (auto it = m_cells.find(key); it != m_cells.end() && it->second == plane) {
        m_cells.erase(it);
        // A file may hold two planes of one cell: the next one answers now.
        if (m_sharedCells > 0)
            for (const auto& p : m_planes)
                if (p.get() != plane && p->m_row == plane->m_row && p->m_col == plane->m_col) {
                    m_cells.emplace(key, p.get());
                    --m_sharedCells;
                    break;
                }
    } else if (m_sharedCells > 0) {
        // The plane was not the indexed one, so it was one of the shared planes.
        --m_sharedCells;
    }
    for (auto* use : {&m_rowUse, &m_colUse}) {
        const int32_t at = use == &m_rowUse ? plane->m_row : plane->m_col;
        // A row or column whose count reaches zero is erased, so the last key of each map stays
        // the highest row or column still in use.
        if (auto it = use->find(at); it != use->end() && --it->second <= 0) use->erase(it);
    }
}

void CPlotFigure::RebuildIndex()
{
    // Recomputes the index from m_planes in their order, so the earliest plane of each cell
    // becomes the one FindPlane answers.
    m_cells.clear();
    m_rowUse.clear();
    m_colUse.clear();
    m_sharedCells = 0;
    for (const auto& p : m_planes) IndexPlane(p.get());
}

CPlotPlane* CPlotFigure::GetPlane(int32_t row, int32_t col, bool& created)
{
    created = false;
    // An out-of-range row or column gives null with created left false.
    if (!ValidPlotPosition(row) || !ValidPlotPosition(col)) return nullptr;
    if (row != -1 && col != -1) {
        // With both positions fixed an existing plane is returned; otherwise a new plane is made
        // at exactly that cell below.
        if (CPlotPlane* p = FindPlane(row, col)) return p;
    }
    // Grid sizes stay within the position limit plus one, so the arithmetic
    // below cannot overflow; rows and columns are counted in 64 bits anyway.
    int64_t r = row, c = col;
    if (row == -1 && col != -1) {
        // Row -1: the first row of that column with no plane, else a new bottom row. Example:
        // m_rows 2 with rows 1 and 2 taken in the column gives r = m_rows = 3.
        r = 0;
        for (int64_t i = 1; i <= m_rows; i++)
            if (!FindPlane((int32_t)i, col)) { r = i; break; }
        if (!r) r = ++m_rows;
    } else if (row != -1 && col == -1) {
        // Column -1: the first free column of that row, else a new rightmost column, the same way.
        c = 0;
        for (int64_t j = 1; j <= m_cols; j++)
            if (!FindPlane(row, (int32_t)j)) { c = j; break; }
        if (!c) c = ++m_cols;
    } else if (row == -1 && col == -1) {
        // The first free cell of the last row that has one: looked for from
        // the bottom, where the grid fills, not through every plane above.
        r = c = 0;
        for (int64_t i = m_rows; i >= 1 && !r; i--)
            for (int64_t j = 1; j <= m_cols; j++)
                if (!FindPlane((int32_t)i, (int32_t)j)) { r = i; c = j; break; }
        if (!r) {
            // A full grid grows its columns while they are no more than its rows. Example: a full
            // 2x2 grid puts the new plane at (1,3); the next call searches row 2 first and finds
            // (2,3) free.
            if (m_cols <= m_rows) { c = ++m_cols; r = 1; }
            else { r = ++m_rows; c = 1; }
        }
    }
    // Checked before the casts to int32_t.
    if (r < 1 || c < 1 || r > INT32_MAX || c > INT32_MAX) return nullptr;
    auto plane = std::make_unique<CPlotPlane>();
    plane->m_row = (int32_t)r;
    plane->m_col = (int32_t)c;
    plane->m_figure = this;
    // A new plane takes the window last given to SetWindowAll and the figure's graph defaults.
    plane->SetWindow(m_allWindow);
    ApplyGraphDefaults(*plane);
    created = true;
    m_planes.push_back(std::move(plane));
    IndexPlane(m_planes.back().get());
    return m_planes.back().get();
}

std::unique_ptr<CPlotPlane> CPlotFigure::DetachPlane(CPlotPlane* plane)
{
    // Dropped from the pending list first, so a later commit never touches the plane once it is
    // freed. Null comes back when the plane is not in this figure.
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), plane), m_pending.end());
    for (auto it = m_planes.begin(); it != m_planes.end(); ++it) {
        if (it->get() == plane) {
            std::unique_ptr<CPlotPlane> p = std::move(*it);
            m_planes.erase(it);
            UnindexPlane(plane);
            return p;
        }
    }
    return nullptr;
}

bool CPlotFigure::RemovePlane(CPlotPlane* plane)
{
    // False when the plane is not one of this figure's.
    std::unique_ptr<CPlotPlane> p = DetachPlane(plane);
    if (!p) return false;
    Discard(std::move(p));
    return true;
}

void CPlotFigure::Discard(std::unique_ptr<CPlotPlane> plane)
{
    if (!plane) return;
    // When the figure is not busy, the plane is freed as the parameter goes out of scope; when
    // busy, it lives until the last LeaveBusy.
    if (m_busy) m_deferredPlanes.push_back(std::move(plane));
}

void CPlotFigure::Discard(std::unique_ptr<CGraphObject> object)
{
    if (!object) return;
    if (m_busy) m_deferredObjects.push_back(std::move(object));
}

void CPlotFigure::LeaveBusy()
{
    // An unmatched LeaveBusy leaves the count at zero; the call that brings it to zero frees
    // everything deferred.
    if (m_busy > 0 && --m_busy == 0) {
        m_deferredPlanes.clear();
        m_deferredObjects.clear();
    }
}

std::vector<CPlotPlane*> CPlotFigure::PlaneSnapshot() const
{
    // A copy of the raw pointers, so callers may remove planes while they walk it.
    std::vector<CPlotPlane*> out;
    out.reserve(m_planes.size());
    for (const auto& p : m_planes) out.push_back(p.get());
    return out;
}

int CPlotFigure::ClearPlot(int32_t row, int32_t col, int32_t objectId)
{
    // Returns 1 for a bad position or no plane at an exact cell, 2 for an object the plane lacks,
    // and 0 otherwise. A wildcard clear returns 0 even when it matches nothing.
    if (!ValidPlotPosition(row) || !ValidPlotPosition(col)) return 1;
    if (row != -1 && col != -1) {
        CPlotPlane* p = FindPlane(row, col);
        if (!p) return 1;
        if (objectId != -1) {
            if (!p->FindObject(objectId)) return 2;
            p->RemoveObjects(objectId, nullptr);
            // The plane goes with its last object, unless new objects still wait for a commit.
            if (p->IsEmpty() && p->m_newObjects.empty()) RemovePlane(p);
        } else {
            RemovePlane(p);
        }
        return 0;
    }
    // -1 is a wildcard here and the object id is not used: row -1 with column 2 removes every
    // plane of column 2; both -1 remove them all. The grid then shrinks to the planes left.
    for (CPlotPlane* p : PlaneSnapshot())
        if ((row == -1 || p->m_row == row) && (col == -1 || p->m_col == col)) RemovePlane(p);
    RecalcGrid();
    return 0;
}

void CPlotFigure::RecalcGrid()
{
    // The highest row still used, at least 1; planes in rows 1 and 4 give 4 rows, so empty rows
    // between them keep their space.
    m_rows = m_rowUse.empty() ? 1 : std::max(1, m_rowUse.rbegin()->first);
    m_cols = m_colUse.empty() ? 1 : std::max(1, m_colUse.rbegin()->first);
}

SIZE CPlotFigure::GetFigureSize()
{
    SIZE s{m_viewWidth, m_viewHeight};
    // A width or height below 1 follows the window's client area. With no planes the stored values
    // are returned as they are, -1 included.
    if (!m_planes.empty() && (s.cx < 1 || s.cy < 1)) {
        RECT r;
        GetFigureClientRect(&r);
        if (s.cx < 1) s.cx = r.right - r.left;
        if (s.cy < 1) s.cy = r.bottom - r.top;
    }
    return s;
}

RECT CPlotFigure::PlaneRect(int32_t row, int32_t col, const SIZE* size)
{
    const SIZE s = size ? *size : GetFigureSize();
    const double cols = std::max(m_cols, 1), rows = std::max(m_rows, 1);
    // Example: width 400 with 3 columns gives cw = (400 - 60) / 3 ≈ 113.33. Column 2 then runs
    // from left 113.33 + 30 → 143 to right (113.33 + 15) × 2 → 256.
    const double cw = (s.cx - (cols + 1) * kCellGap) / cols;
    const double ch = (s.cy - (rows + 1) * kCellGap) / rows;
    auto toInt = [](double v) {
        // Anything outside ±1e9, and NaN, which fails both tests, becomes 0 instead of an
        // out-of-range conversion.
        if (!(v > -1e9 && v < 1e9)) return 0;
        return (int)v;
    };
    RECT r;
    r.left = toInt((col - 1) * cw + (double)col * kCellGap);
    r.top = toInt((row - 1) * ch + (double)row * kCellGap);
    r.right = toInt((cw + kCellGap) * col);
    r.bottom = toInt((ch + kCellGap) * row);
    return r;
}

void CPlotFigure::PositionPlanes()
{
    const SIZE s = GetFigureSize();
    for (CPlotPlane* p : PlaneSnapshot()) p->Resize(PlaneRect(p->m_row, p->m_col, &s));
    // The grid and size of this layout let ShowCommitted tell whether only the committed planes
    // need laying out again.
    m_laidRows = m_rows;
    m_laidCols = m_cols;
    m_laidSize = s;
}

int CPlotFigure::CommitAndShow()
{
    // Copied before ShowCommitted empties m_pending. The objects' addresses are recorded so a
    // failure can remove exactly the objects of this commit.
    const std::vector<CPlotPlane*> committed = m_pending;
    std::vector<const CGraphObject*> made;
    for (CPlotPlane* p : committed)
        for (const auto& o : p->m_newObjects) made.push_back(o.get());
    int status = 0;
    try {
        ShowCommitted(committed);
        // Success with no stop returns here: ShowCommitted has already laid out and redrawn.
        if (!RequestStopped()) return 0;
        status = kPlotStatusStopped;
    } catch (const std::bad_alloc&) {
        status = kPlotStatusNoPointMemory;
    }
    // Points the figure cannot hold, or a program that stopped while they
    // were laid out: the objects just committed go again, whatever else is
    // shown stays as it was, laid out in full.
    const CRunToEnd toTheEnd;
    for (CPlotPlane* p : committed) {
        // Objects already moved into the plane are removed by address. Clearing m_newObjects drops
        // any that CommitPending had not moved when memory ran out.
        std::erase_if(p->objects, [&](const std::unique_ptr<CGraphObject>& o) {
            return std::find(made.begin(), made.end(), o.get()) != made.end();
        });
        p->m_newObjects.clear();
        p->NoteObjectsChanged();
    }
    m_pending.clear();
    try {
        // The stop may have come while the limits took the new points in.
        if (status == kPlotStatusStopped)
            for (CPlotPlane* p : committed) p->ApplyBounds(false);
        PositionPlanes();
        Redraw(nullptr);
    } catch (const std::bad_alloc&) {
    }
    return status;
}

void CPlotFigure::ShowCommitted(const std::vector<CPlotPlane*>& committed)
{
    CommitPending();
    const SIZE s = GetFigureSize();
    // Any change to the grid or the size since the last layout means every plane is laid out and
    // the whole figure redrawn.
    if (m_rows != m_laidRows || m_cols != m_laidCols || s.cx != m_laidSize.cx || s.cy != m_laidSize.cy) {
        PositionPlanes();
        Redraw(nullptr);
        return;
    }
    // Every other plane keeps its place: the committed ones are laid out
    // again (options may have changed their margins) and repainted with
    // their selection marks around them.
    for (CPlotPlane* p : committed) {
        p->Resize(PlaneRect(p->m_row, p->m_col, &s));
        const RECT& o = p->outerRect;
        const RECT r{o.left - 4, o.top - 4, o.right + 5, o.bottom + 5};
        Redraw(&r);
    }
}

bool CPlotFigure::CommitPending()
{
    bool any = false;
    const bool xGiven = std::isfinite(m_pendingBounds[0]) && std::isfinite(m_pendingBounds[1]);
    const bool yGiven = std::isfinite(m_pendingBounds[2]) && std::isfinite(m_pendingBounds[3]);
    const SIZE s = GetFigureSize();
    // Walks a copy of m_pending. Planes with no new objects are skipped and do not take the
    // pending bounds.
    for (CPlotPlane* p : std::vector<CPlotPlane*>(m_pending)) {
        if (p->m_newObjects.empty()) continue;
        for (auto& o : p->m_newObjects) {
            OnObjectCommitted(*o);
            p->objects.push_back(std::move(o));
        }
        p->m_newObjects.clear();
        p->NoteObjectsChanged();
        // When either axis is given, all four values are copied, those of the other axis included,
        // whatever they hold.
        if (xGiven || yGiven) std::copy(m_pendingBounds, m_pendingBounds + 4, p->m_bounds);
        // The limits come next and rescale; the layout after the commit
        // finds the points prepared.
        p->Resize(PlaneRect(p->m_row, p->m_col, &s), false);
        p->ApplyBounds(false);
        p->mouseMode = CommittedMouseMode();
        any = true;
    }
    // The pending bounds are cleared whether or not any plane took them.
    std::fill(m_pendingBounds, m_pendingBounds + 4, kNaN);
    m_pending.clear();
    return any;
}

void CPlotFigure::SetWindowAll(HWND hwnd)
{
    // Every plane is made with the window given last (a plot asks for it each time).
    if (hwnd == m_allWindow) return;
    m_allWindow = hwnd;
    for (const auto& p : m_planes) p->SetWindow(hwnd);
}

void CPlotFigure::Reset()
{
    // RemovePlane honours the busy state, so planes held by a drag or a dialog are freed only
    // later. The -1 size makes the figure follow its window again.
    m_pending.clear();
    for (CPlotPlane* p : PlaneSnapshot()) RemovePlane(p);
    m_rows = m_cols = 1;
    m_viewWidth = m_viewHeight = -1;
    // The read-out spoke of a plane that is gone.
    ShowReadout(std::string());
}

void CPlotFigure::SelectAt(int x, int y)
{
    // Deselects every plane, then selects the one nearest the end of m_planes whose outer
    // rectangle holds the point, edges included. Draw paints in m_planes order, so that plane is
    // the one on top. A click outside every plane leaves none selected.
    for (const auto& p : m_planes) p->m_selected = 0;
    for (auto it = m_planes.rbegin(); it != m_planes.rend(); ++it) {
        const RECT& r = (*it)->outerRect;
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) {
            (*it)->m_selected = 1;
            return;
        }
    }
}

void CPlotFigure::SelectNeighbour(bool up, bool down, bool left, bool right)
{
    CPlotPlane* sel = nullptr;
    for (const auto& p : m_planes)
        if (p->m_selected) sel = p.get();
    if (!sel) return;
    const int32_t row = sel->m_row, col = sel->m_col;
    auto select = [this](CPlotPlane* p) {
        for (const auto& q : m_planes) q->m_selected = 0;
        p->m_selected = 1;
    };
    auto look = [&](int dr, int dc) {
        // Steps from the selected cell over empty cells until a plane is found or the grid's edge
        // is passed; counting in 64 bits keeps the steps from overflowing.
        for (int64_t r = row + dr, c = col + dc; r >= 1 && c >= 1 && r <= m_rows && c <= m_cols; r += dr, c += dc)
            if (CPlotPlane* p = FindPlane((int32_t)r, (int32_t)c)) {
                select(p);
                return;
            }
    };
    // Every step starts from the first selection, so with several directions set the last one to
    // find a plane wins: right, then left, then down, then up.
    if (up) look(-1, 0);
    if (down) look(1, 0);
    if (left) look(0, -1);
    if (right) look(0, 1);
}

CPlotPlane* CPlotFigure::FindPlaneOfObject(const CGraphObject* object) const
{
    for (const auto& p : m_planes)
        if (p->IndexOfObject(object) >= 0) return p.get();
    return nullptr;
}

RECT CPlotFigure::VisibleRect()
{
    RECT r;
    GetFigureClientRect(&r);
    // Through the view's own preparation (its scroll origin): a scrolled
    // window shows another part of the figure than its client rectangle.
    if (HDC dc = CreateCompatibleDC(nullptr)) {
        PrepareDC(dc);
        DPtoLP(dc, reinterpret_cast<POINT*>(&r), 2);
        DeleteDC(dc);
    }
    return r;
}

void CPlotFigure::Draw(HDC dc, bool all)
{
    // The selection rectangle lies 3 pixels outside the plane's outer rectangle.
    const int h = 3;
    RECT client = VisibleRect();
    client.left -= 5;
    client.top -= 5;
    client.right += 5;
    client.bottom += 5;
    // Only the planes in the painted area: a plot repaints its own plane, not
    // every plane of the figure.
    RECT painted;
    // Drawing everything skips the clip test. An empty clip box (NULLREGION) draws only the planes
    // that carry pointers.
    const int clipped = all ? ERROR : GetClipBox(dc, &painted);
    auto reaches = [](const RECT& a, const RECT& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    std::vector<CPlotPlane*> again;
    for (CPlotPlane* p : PlaneSnapshot()) {
        const RECT& o = p->outerRect;
        RECT r{o.left - h, o.top - h, o.right + h + 1, o.bottom + h + 1};
        if (!all) {
            // A cell too small for its margins is laid out inside out.
            const RECT box{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right) + 1,
                           std::max(r.top, r.bottom) + 1};
            const bool overlaps =
                reaches(r, client) && (clipped == ERROR || (clipped != NULLREGION && reaches(box, painted)));
            // A plane holding an object that FindObjectByFlag finds for 0x0C is always drawn, and
            // its pointers are drawn again after every plane so no later plane covers them.
            const bool pointer = p->FindObjectByFlag(0x0C) != nullptr;
            if (!overlaps && !pointer) continue;
            if (pointer) again.push_back(p);
        }
        p->DrawGraph(dc, all ? 1 : 0);
        if (p->m_selected) {
            HPEN pen = CreatePen(PS_DOT, 0, 0);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
            // With the black pen, both raster modes invert what lies beneath, so the dotted
            // outline and the eight 8-pixel handles show on any background; the null brush leaves
            // the insides alone.
            const int oldRop = SetROP2(dc, R2_NOTXORPEN);
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
            SetROP2(dc, R2_NOTMERGEPEN);
            const int xs[3] = {r.left, (r.left + r.right) / 2, r.right};
            const int ys[3] = {r.top, (r.top + r.bottom) / 2, r.bottom};
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++) {
                    if (i == 1 && j == 1) continue;
                    Rectangle(dc, xs[i] - 4, ys[j] - 4, xs[i] + 4, ys[j] + 4);
                }
            // Mode, brush and pen are restored before the pen is deleted, so it is never deleted
            // while selected.
            SetROP2(dc, oldRop);
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
    }
    for (CPlotPlane* p : again) p->DrawPointers(dc, &client);
}

void CPlotFigure::ApplyObjectDefaults(CGraphObject& o) const
{
    const PlotObjectDefaults& d = m_objectDefaults;
    o.penStyle = d.penStyle;
    o.penWidth = d.penWidth;
    o.color = d.color;
    o.fillColor = d.fillColor;
    o.fillStyle = d.fillStyle;
    o.kind = d.kind;
    o.marker = d.marker;
    o.legend = d.legend;
    o.boxLegend = d.boxLegend;
    // Any non-zero default is stored as 1.
    o.inLegend = (uint8_t)(d.inLegend != 0);
}

void CPlotFigure::ApplyGraphDefaults(CPlotPlane& p) const
{
    const PlotGraphDefaults& d = m_graphDefaults;
    p.titlePosition = d.titleShown;
    p.axisStyle = d.axisStyle;
    p.title = d.title;
    p.titleFont = d.titleFont;
    p.titleFontSize = d.titleFontSize;
    p.axisFont = d.axisFont;
    p.axisFontSize = d.axisFontSize;
    p.legendFont = d.legendFont;
    p.legendFontSize = d.legendFontSize;
    p.background = d.background;
    p.foreColor = d.axisColor;
    p.gridColor = d.gridColor;
    p.equalAxes = d.equalAxes;
    p.xLabel = d.xLabel;
    p.yLabel = d.yLabel;
    // The axis type takes the high four bits and the low four bits of the flags the rest. Example:
    // type 2 with flags 3 gives 0x23.
    p.xAxisFlags = (uint8_t)((d.xType << 4) | (d.xFlags & 0x0F));
    p.yAxisFlags = (uint8_t)((d.yType << 4) | (d.yFlags & 0x0F));
    p.numberFormat = d.numberFormat;
    p.xLog = d.xLog;
    p.yLog = d.yLog;
    p.SetPolarOffset(d.polarOffset);
}

void CPlotFigure::ApplyPropertyValue(CPlotPlane* plane, CGraphObject* object, const std::string& name,
                                     const CValue& value, bool figureMode)
{
    std::string text;
    // The value is turned into text first, so values and textual options go through the same
    // property parser.
    ValueFormat(value, text, &kPlotOptionTextFormat);
    ParsePlotProperty(*this, plane, object, name, std::move(text), figureMode);
}
