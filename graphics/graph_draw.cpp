// The whole graph into a device context: background, objects, axes,
// read-out pointers, labels, title and legend; the metafile and the
// clipboard copy built on it. GDI objects live for one drawing only.
#include <algorithm>
#include <cmath>

#include "graphics/graph.h"
#include "graphics/graph_text.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "values/stop_probe.h"
#include "values/value.h"

namespace {

// Weight for axis-font text in this file (tick labels, marker labels, pointer text), lighter than
// the 400 used for the title and legend.
constexpr int kAxisWeight = 300;
using namespace graph_text;

// Styles outside PS_SOLID..PS_NULL, as a damaged file may hold, fall back to PS_SOLID.
int PenStyleInUse(int32_t style) { return style >= PS_SOLID && style <= PS_NULL ? style : PS_SOLID; }

// The caller owns the pen and must deselect it before DeleteObject.
HPEN ObjectPen(const CGraphObject& o)
{
    return CreatePen(PenStyleInUse(o.penStyle), CGraph::PenWidthInUse(o.penWidth), o.color);
}

// Half-open test: a point on the right or bottom edge counts as outside.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A raster screen target whose logical units are its pixels, drawing in
// plain copy mode: there a per-column reduction of a hairline is exact.
bool PixelExactTarget(HDC dc)
{
    // A printer, metafile or non-copy raster operation returns false; MM_ANISOTROPIC with equal
    // window and viewport extents maps one logical unit to one pixel, just as MM_TEXT does.
    if (GetDeviceCaps(dc, TECHNOLOGY) != DT_RASDISPLAY || GetROP2(dc) != R2_COPYPEN) return false;
    if (GetMapMode(dc) == MM_TEXT) return true;
    SIZE w{0, 0}, v{0, 0};
    return GetMapMode(dc) == MM_ANISOTROPIC && GetWindowExtEx(dc, &w) && GetViewportExtEx(dc, &v) && w.cx == v.cx &&
           w.cy == v.cy;
}

}  // namespace

// Drags holding a LifeToken copy see false after destruction, because the shared_ptr keeps the
// bool alive past the graph.
CGraph::~CGraph() { *m_alive = false; }

std::vector<std::pair<const void*, uint64_t>> CGraph::ObjectsStamp() const
{
    std::vector<std::pair<const void*, uint64_t>> s;
    s.reserve(objects.size() + 1);
    // The leading (null, changeCounter) entry makes a list change visible even when every object
    // pointer and stamp still match; a null object gets stamp 0.
    s.emplace_back(nullptr, changeCounter);
    for (const auto& o : objects) s.emplace_back(o.get(), o ? o->Stamp() : 0);
    return s;
}

HBRUSH CGraph::CreateFillBrush(const CGraphObject& o) const
{
    // fillStyle -1 is solid and 0..5 pass straight to CreateHatchBrush as hatch styles; any other
    // value, such as -2, gives null, which callers replace by HOLLOW_BRUSH and do not delete.
    if (o.fillStyle == -1) return CreateSolidBrush(o.fillColor);
    if (o.fillStyle >= 0 && o.fillStyle <= 5) return CreateHatchBrush(o.fillStyle, o.fillColor);
    return nullptr;   // the hollow stock brush
}

void CGraph::FillBackground(HDC dc)
{
    if (background == 0x80000000u) return;
    HBRUSH brush = CreateSolidBrush(background);
    // FillRgn takes a region in device units, so the corners are converted and ordered with min
    // and max, since a mapping mode may flip an axis.
    if (IsPolar()) {
        // The region is in device units: the inscribed ellipse converted.
        POINT c[2] = {{plotRect.left, plotRect.top}, {plotRect.right, plotRect.bottom}};
        LPtoDP(dc, c, 2);
        HRGN rgn = CreateEllipticRgn(std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
                                     std::max(c[0].y, c[1].y));
        FillRgn(dc, rgn, brush);
        DeleteObject(rgn);
    } else {
        FillRect(dc, &plotRect, brush);
    }
    DeleteObject(brush);
}

bool CGraph::DrawGraph(HDC dc, int flags)
{
    // Nothing is drawn, and false is returned, when no object has points, the plot rectangle is
    // empty, or both limit spans are zero.
    if (!dc || IsEmpty()) return false;
    if (plotRect.right <= plotRect.left || plotRect.bottom <= plotRect.top) return false;
    if (limits[BOX_RIGHT] - limits[BOX_LEFT] == 0 && limits[BOX_BOTTOM] - limits[BOX_TOP] == 0) return false;
    // SaveDC and RestoreDC undo the clip region and background mode below; the polar axes and
    // non-polar pointers are drawn after the restore, so they are not clipped to the plot.
    const int saved = SaveDC(dc);
    const int oldBk = SetBkMode(dc, TRANSPARENT);
    // Drawn before any clip is set, since labels, title and legend lie outside the plot rectangle.
    DrawLabelsTitleLegend(dc);

    HRGN clip = nullptr;
    if (!IsPolar()) {
        if (!(flags & 4)) FillBackground(dc);
        // The +1 takes in the unit past the right and bottom edges that frame and grid lines
        // reach; SelectClipRgn needs device units, hence LPtoDP.
        POINT c[2] = {{plotRect.left, plotRect.top}, {plotRect.right + 1, plotRect.bottom + 1}};
        LPtoDP(dc, c, 2);
        clip = CreateRectRgn(std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
                             std::max(c[0].y, c[1].y));
    } else {
        POINT c[2] = {{plotRect.left, plotRect.top}, {plotRect.right, plotRect.bottom}};
        LPtoDP(dc, c, 2);
        clip = CreateEllipticRgn(std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
                                 std::max(c[0].y, c[1].y));
    }
    SelectClipRgn(dc, clip);
    // The polar fill comes after the ellipse clip is selected, so a plain FillRect of the plot
    // rectangle yields a filled circle.
    if (IsPolar() && !(flags & 4) && background != 0x80000000u) {
        // The ellipse clip keeps the fill inside the frame.
        HBRUSH brush = CreateSolidBrush(background);
        FillRect(dc, &plotRect, brush);
        DeleteObject(brush);
    }
    // A paint inside a request that has stopped draws no more objects: the
    // request's undoing paints again.
    for (size_t i = 0; i < objects.size() && !RequestStopped(); i++)
        if (objects[i]) DrawObject(dc, *objects[i], !(flags & 8) && PixelExactTarget(dc));
    // Non-polar axes are drawn inside the clip after the objects, so they lie on top; polar
    // pointers are drawn here, still clipped to the ellipse.
    if (!IsPolar()) {
        LayoutAxis(dc);
    } else if (!(flags & 1)) {
        DrawPointers(dc, nullptr);
    }
    SetBkMode(dc, oldBk);
    RestoreDC(dc, saved);
    // SelectClipRgn keeps its own copy of the region, so deleting it after the restore is allowed.
    DeleteObject(clip);

    if (IsPolar()) {
        DrawPolarAxes(dc);
    } else if (!(flags & 1)) {
        RECT client{0, 0, 0, 0};
        const RECT* limit = nullptr;
        // Flag 2, as BuildMetafile sets it, lets pointer lines run past the client area.
        if (!(flags & 2) && hwnd && GetClientRect(hwnd, &client)) {
            // The part of the graph the window shows, mapped as PrepareDC
            // maps the window (a scroll position): the target may be a
            // buffer or a recording that knows nothing of it.
            if (HDC window = CreateCompatibleDC(nullptr)) {
                PrepareDC(window);
                // The RECT is converted as two POINTs; if CreateCompatibleDC fails, client stays
                // in device units.
                DPtoLP(window, (POINT*)&client, 2);
                DeleteDC(window);
            }
            limit = &client;
        }
        DrawPointers(dc, limit);
    }
    return true;
}

bool CGraph::ReducibleLine(const CGraphObject& o, size_t points) const
{
    // Example: a plot 500 units wide with a 20000-point solid hairline of kind 1 and fillStyle -2
    // is reducible; the same line with 400 points, a dashed pen or width 2 is not.
    return (o.kind == 1 || o.kind == 4) && o.fillStyle == -2 &&
           points > (size_t)std::max<LONG>(0, plotRect.right - plotRect.left) && PenStyleInUse(o.penStyle) == PS_SOLID &&
           PenWidthInUse(o.penWidth) <= 1;
}

void CGraph::DrawObject(HDC dc, CGraphObject& o, bool reduce)
{
    // Hidden objects and objects without points draw nothing. Order: line or shape with the
    // object's pen, the AfterObjectLine hook, then markers with their own pen; each GDI object is
    // deselected before it is deleted.
    if (!o.visible || !o.Count()) return;
    HFONT font = CreateGraphFont(axisFont, axisFontSize, kAxisWeight, 0);
    HGDIOBJ oldFont = SelectObject(dc, font);
    HPEN pen = ObjectPen(o);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const std::vector<POINT>& sp = o.ScreenPoints();
    const int n = (int)sp.size();
    if (n > 0) {
        HBRUSH brush = CreateFillBrush(o);
        HGDIOBJ oldBrush = SelectObject(dc, brush ? (HGDIOBJ)brush : GetStockObject(HOLLOW_BRUSH));
        // The outline pen is selected only for the Polygon call; line kinds pass a null pen,
        // because the polyline already drew the edge.
        auto filled = [&](HPEN outline) {
            // The hatch lines up with the object's first point wherever it is drawn.
            POINT org = WorldToDevice(o.Points()[0]);
            LPtoDP(dc, &org, 1);
            POINT oldOrg;
            SetBrushOrgEx(dc, org.x, org.y, &oldOrg);
            HGDIOBJ before = SelectObject(dc, outline);
            Polygon(dc, sp.data(), n);
            SelectObject(dc, before);
            SetBrushOrgEx(dc, oldOrg.x, oldOrg.y, nullptr);
        };
        switch (o.kind) {
        case 1:
        case 4:
            // More points than pixel columns: a solid hairline is drawn from
            // the column runs alone, which gives the same pixels.
            if (reduce && ReducibleLine(o, sp.size())) {
                // Column runs the object already holds are used; otherwise they are computed anew
                // on each paint.
                if (!o.ColumnRuns().empty()) {
                    Polyline(dc, o.ColumnRuns().data(), (int)o.ColumnRuns().size());
                } else {
                    std::vector<POINT> runs;
                    ReduceColumnRuns(sp.data(), sp.size(), runs);
                    Polyline(dc, runs.data(), (int)runs.size());
                }
            } else {
                Polyline(dc, sp.data(), n);
            }
            // Line kinds are filled only when fillStyle is not -2 and there are at least three
            // points.
            if (o.fillStyle != -2 && n >= 3) {
                HPEN none = CreatePen(PS_NULL, 0, 0);
                filled(none);
                DeleteObject(none);
            }
            break;
        case 2:
            // A polygon needs three points; with fewer the points are joined as a plain line.
            if (n >= 3) filled(pen);
            else Polyline(dc, sp.data(), n);
            break;
        case 3:
            Polyline(dc, sp.data(), n);
            // The arrowhead points along the last segment and is drawn only when the tip lies in
            // the plot rectangle, edges included.
            if (n >= 2) {
                const POINT tip = sp[(size_t)n - 1];
                if (tip.x >= plotRect.left && tip.x <= plotRect.right && tip.y >= plotRect.top &&
                    tip.y <= plotRect.bottom)
                    CGraphObject::DrawArrowHead(dc, sp[(size_t)n - 2], tip);
            }
            break;
        default: break;
        }
        SelectObject(dc, oldBrush);
        if (brush) DeleteObject(brush);
    }
    // Called even when there are no screen points, while the object's pen is still selected.
    AfterObjectLine(dc, &o, sp.data(), (uint32_t)n);
    SelectObject(dc, oldPen);
    DeleteObject(pen);

    if (o.marker || o.markerAux) {
        // Grown by 4 units so markers and labels of points just past the frame still show; a label
        // is drawn when its top-left or bottom-right corner lies inside.
        const RECT grown{plotRect.left - 4, plotRect.top - 4, plotRect.right + 4, plotRect.bottom + 4};
        HPEN markPen = CreatePen(PS_SOLID, PenWidthInUse(o.penWidth), o.color);
        oldPen = SelectObject(dc, markPen);
        const COLORREF oldText = SetTextColor(dc, o.color);
        // RequestStoppedAt lets a stopped request end a long marker loop partway.
        for (uint32_t i = 0; i < o.Count() && !RequestStoppedAt(i); i++) {
            const Point2D& w = o.Points()[i];
            // Points IsDrawable rejects get neither marker nor label.
            if (!IsDrawable(w)) continue;
            const POINT d = WorldToDevice(w);
            if (o.markerAux) {
                Point2D shown;
                ToDisplayPoint(shown, w);
                std::string xs, ys;
                FormatTickLabelX(shown.x, xs);
                FormatTickLabelY(shown.y, ys);
                const std::string text = xs + ", " + ys;
                const SIZE s = Measure(dc, text);
                // Centred above the point with a gap of 4: point (100, 200) and text 60 by 14 give
                // left 70, top 182.
                const int left = d.x - s.cx / 2, top = d.y - s.cy - 4;
                if (Inside(grown, left, top) || Inside(grown, left + s.cx, top + s.cy)) TextAt(dc, left, top, text);
            }
            if (o.marker && Inside(grown, d.x, d.y)) CGraphObject::DrawMarker(dc, d.x, d.y, o.marker, markerRadius);
        }
        SetTextColor(dc, oldText);
        SelectObject(dc, oldPen);
        DeleteObject(markPen);
    }
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

std::string CGraph::PointerText(const CGraphObject& o) const
{
    Point2D shown;
    // const_cast is needed because ToDisplayPoint is a non-const virtual. Axis names fall back to
    // rho/phi on polar graphs, X/Y otherwise.
    const_cast<CGraph*>(this)->ToDisplayPoint(shown, o.pointer);
    std::string xs, ys;
    FormatTickLabelX(shown.x, xs);
    FormatTickLabelY(shown.y, ys);
    const std::string xn = !xLabel.empty() ? xLabel : IsPolar() ? "rho" : "X";
    const std::string yn = !yLabel.empty() ? yLabel : IsPolar() ? "phi" : "Y";
    return xn + ": " + xs + "\n" + yn + ": " + ys;
}

void CGraph::DrawPointers(HDC dc, const RECT* clip)
{
    for (auto& o : objects) {
        // Null objects and objects with neither pointer bit 1 (vertical) nor bit 2 (horizontal)
        // are skipped.
        if (!o || !(o->pointerFlags & 3)) continue;
        if (IsPolar()) DrawPolarPointer(*o, dc);
        else DrawPointer(dc, *o, clip);
    }
}

void CGraph::DrawPointer(HDC dc, CGraphObject& o, const RECT* clip)
{
    // The box includes the edge unit; with a clip, bit 4 widens the horizontal line's extent and
    // bit 8 the vertical line's.
    RECT box{plotRect.left, plotRect.top, plotRect.right + 1, plotRect.bottom + 1};
    if (clip && (o.pointerFlags & 4)) {
        box.left = clip->left;
        box.right = clip->right;
    }
    if (clip && (o.pointerFlags & 8)) {
        box.top = clip->top;
        box.bottom = clip->bottom;
    }
    HPEN pen = CreatePen(PS_SOLID, PenWidthInUse(o.penWidth), o.color);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const double fx = std::floor(WorldToDeviceX(o.pointer.x)), fy = std::floor(WorldToDeviceY(o.pointer.y));
    // The range check comes before the int cast, so huge or infinite positions never overflow;
    // their 0 is never used for drawing.
    const bool xOk = DrawableCoordinate(fx), yOk = DrawableCoordinate(fy);
    const int dx = xOk ? (int)fx : 0, dy = yOk ? (int)fy : 0;
    bool vertical = false, horizontal = false;
    // A line is drawn only when its position lies within the plot rectangle, edges included.
    if ((o.pointerFlags & 1) && xOk && dx >= plotRect.left && dx <= plotRect.right) {
        MoveToEx(dc, dx, box.top, nullptr);
        LineTo(dc, dx, box.bottom);
        vertical = true;
    }
    if ((o.pointerFlags & 2) && yOk && dy >= plotRect.top && dy <= plotRect.bottom) {
        MoveToEx(dc, box.left, dy, nullptr);
        LineTo(dc, box.right, dy);
        horizontal = true;
    }
    // The read-out box needs bit 0x10, both line bits, both coordinates drawable and at least one
    // line drawn.
    if ((o.pointerFlags & 0x10) && xOk && yOk && (o.pointerFlags & 3) == 3 && (vertical || horizontal)) {
        HFONT font = CreateGraphFont(axisFont, axisFontSize, kAxisWeight, 0);
        HGDIOBJ oldFont = SelectObject(dc, font);
        const std::string text = PointerText(o);
        const SIZE s = Measure(dc, text);
        int left, top;
        // Right of a drawn vertical line; otherwise 3 units in from the plot edge on the pointer's
        // side, e.g. plotRect.left + 3 for a pointer left of the plot.
        if (vertical) left = dx + 3;
        else if (dx < plotRect.left) left = plotRect.left + 3;
        else left = plotRect.right + 1 - 3 - s.cx;
        if (horizontal) top = dy + 3;
        else if (dy < plotRect.top) top = plotRect.top + 3;
        else top = plotRect.bottom + 1 - 3 - s.cy;
        // White when cacheMark is not negative, light grey otherwise; Rectangle borders it with
        // the pointer pen.
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(o.cacheMark >= 0 ? WHITE_BRUSH : LTGRAY_BRUSH));
        Rectangle(dc, left, top, left + s.cx, top + s.cy);
        SelectObject(dc, oldBrush);
        const int oldBk = SetBkMode(dc, TRANSPARENT);
        const COLORREF oldText = SetTextColor(dc, o.color);
        TextAt(dc, left, top, text);
        SetTextColor(dc, oldText);
        SetBkMode(dc, oldBk);
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    AfterPointer(&o, vertical, horizontal, dc);
}

int CGraph::PolarLabelHeight(HDC dc) const
{
    // The FF_ROMAN font matches the polar angle numbers; the height of "0" places the title band
    // above them.
    HFONT f = CreateGraphFont(axisFont, axisFontSize, kAxisWeight, 0, FF_ROMAN);
    HGDIOBJ old = SelectObject(dc, f);
    const int h = Measure(dc, "0").cy;
    SelectObject(dc, old);
    DeleteObject(f);
    return h;
}

void CGraph::DrawLabelsTitleLegend(HDC dc)
{
    const COLORREF oldText = SetTextColor(dc, foreColor);
    const RECT& pr = plotRect;
    const RECT& out = outerRect;
    int xLabelBand = 0;
    if (!xLabel.empty()) {
        HFONT f = CreateGraphFont(axisFont, axisFontSize, kAxisWeight, 0);
        HGDIOBJ old = SelectObject(dc, f);
        const SIZE s = Measure(dc, xLabel);
        // Remembered so a legend below the plot starts under the x label.
        xLabelBand = s.cy + 2;
        if (IsPolar()) TextAt(dc, pr.right - s.cx, pr.bottom + 2, xLabel);
        else TextAt(dc, pr.left + (pr.right - pr.left - s.cx) / 2, pr.bottom + 2, xLabel);
        SelectObject(dc, old);
        DeleteObject(f);
    }
    if (!yLabel.empty()) {
        HFONT f = CreateGraphFont(axisFont, axisFontSize, kAxisWeight, 900);
        HGDIOBJ old = SelectObject(dc, f);
        SIZE s{0, 0};
        GetTextExtentPoint32(dc, yLabel.c_str(), (int)yLabel.size(), &s);
        // Turned upwards: the text runs from its reference point toward the top.
        const int x = pr.left - 2 - s.cy;
        const int y = IsPolar() ? pr.top + s.cx : pr.top + (pr.bottom - pr.top + s.cx) / 2;
        TextOut(dc, x, y, yLabel.c_str(), (int)yLabel.size());
        SelectObject(dc, old);
        DeleteObject(f);
    }
    int titleHeight = 0;
    // Positions above 2 are drawn as 1, above the plot.
    const uint8_t titleAt = titlePosition > 2 ? 1 : titlePosition;
    if (titleAt && !title.empty()) {
        HFONT f = CreateGraphFont(titleFont, titleFontSize, 400, 0);
        HGDIOBJ old = SelectObject(dc, f);
        titleHeight = Measure(dc, title).cy;
        // On a polar graph the band ends above the angle numbers over the circle.
        const int top = IsPolar() ? std::max<int>(out.top, pr.top - PolarLabelHeight(dc) - 5) : pr.top;
        RECT band = titleAt == 1 ? RECT{out.left, out.top, out.right, top}
                                 : RECT{out.left, out.bottom - titleHeight, out.right, out.bottom};
        DrawText(dc, title.c_str(), (int)title.size(), &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | kTextFlags);
        SelectObject(dc, old);
        DeleteObject(f);
    }
    // Positions above 4 are drawn as 1, below the plot.
    const uint8_t legendAt = legendPosition > 4 ? 1 : legendPosition;
    if (legendAt) {
        int c = 0;
        if (IsPolar()) {
            HFONT f = CreateGraphFont(axisFont, axisFontSize, kAxisWeight, 0);
            HGDIOBJ old = SelectObject(dc, f);
            SIZE s{0, 0};
            GetTextExtentPoint32(dc, "0", 1, &s);
            // On polar graphs the legend keeps one character's height (below) or width (right)
            // clear for the angle numbers.
            c = legendAt == 1 ? s.cy : s.cx;
            SelectObject(dc, old);
            DeleteObject(f);
        }
        // Entries stop once y reaches limit: the outer bottom, or the plot top for a legend above.
        int x = pr.left, y = 0, limit = out.bottom;
        switch (legendAt) {
        case 1: y = pr.bottom + c + xLabelBand + 5; break;
        case 2:
            y = out.top + (titleAt == 1 && titleHeight ? titleHeight + 5 : 0);
            limit = pr.top;
            break;
        case 3:
            x = out.left;
            y = pr.top;
            break;
        default:
            x = pr.right + c + 5;
            y = pr.top;
            break;
        }
        HFONT f = CreateGraphFont(legendFont, legendFontSize, 400, 0);
        HGDIOBJ old = SelectObject(dc, f);
        for (auto& o : objects) {
            if (!o || !o->inLegend || !o->visible || !o->Count()) continue;
            if (y >= limit) break;
            SIZE s{0, 0};
            GetTextExtentPoint32(dc, o->legend.c_str(), (int)o->legend.size(), &s);
            int h = s.cy;
            // A thick solid pen (style 0) raises the row height to the pen width so rows do not
            // overlap.
            if (o->penStyle == 0 && PenWidthInUse(o->penWidth) > h) h = PenWidthInUse(o->penWidth);
            DrawLegendEntry(dc, *o, x, y, h);
            y += h + 2;
        }
        SelectObject(dc, old);
        DeleteObject(f);
    }
    SetTextColor(dc, oldText);
}

void CGraph::DrawLegendEntry(HDC dc, CGraphObject& o, int x, int y, int h)
{
    HPEN pen = ObjectPen(o);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The sample is 45 units wide with its marker at 22; the text starts at x + 50.
    const int mid = y + h / 2;
    auto line = [&] {
        MoveToEx(dc, x, mid, nullptr);
        LineTo(dc, x + 45, mid);
        CGraphObject::DrawMarker(dc, x + 22, mid, o.marker, markerRadius);
    };
    switch (o.kind) {
    case 0: CGraphObject::DrawMarker(dc, x + 22, mid, o.marker, markerRadius); break;
    case 1: line(); break;
    case 2: {
        // A triangle with a marker at each corner, filled with the object's brush aligned to its
        // first point as in the plot.
        POINT tri[3] = {{x, y + h - 1}, {x + 45, y + h - 1}, {x + 22, y + 1}};
        for (const POINT& p : tri) CGraphObject::DrawMarker(dc, p.x, p.y, o.marker, markerRadius);
        HBRUSH brush = CreateFillBrush(o);
        HGDIOBJ oldBrush = SelectObject(dc, brush ? (HGDIOBJ)brush : GetStockObject(HOLLOW_BRUSH));
        POINT org = WorldToDevice(o.Points()[0]);
        LPtoDP(dc, &org, 1);
        POINT oldOrg;
        SetBrushOrgEx(dc, org.x, org.y, &oldOrg);
        Polygon(dc, tri, 3);
        SetBrushOrgEx(dc, oldOrg.x, oldOrg.y, nullptr);
        SelectObject(dc, oldBrush);
        if (brush) DeleteObject(brush);
        break;
    }
    case 3:
        line();
        // The arrow runs from the sample's left end to its middle.
        CGraphObject::DrawArrowHead(dc, POINT{x, mid}, POINT{x + 22, mid});
        break;
    default: break;
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    TextAt(dc, x + 50, y, o.legend, DT_SINGLELINE);
}

void CGraph::DeviceToLogical(POINT* points, int n)
{
    HDC dc = GetDC(hwnd);
    // Without a window DC the points are left unchanged.
    if (!dc) return;
    PrepareDC(dc);
    DPtoLP(dc, points, n);
    ReleaseDC(hwnd, dc);
}

void CGraph::LogicalToDevice(POINT* points, int n)
{
    HDC dc = GetDC(hwnd);
    if (!dc) return;
    PrepareDC(dc);
    LPtoDP(dc, points, n);
    ReleaseDC(hwnd, dc);
}

HENHMETAFILE CGraph::BuildMetafile(HDC referenceDc, const RECT* bounds)
{
    HDC mdc = CreateEnhMetaFile(referenceDc, nullptr, bounds, "Tarn graphic");
    if (!mdc) return nullptr;
    // Flags 2 and 8: pointers not limited to the client area and every point drawn, since a
    // metafile is replayed at other scales.
    DrawGraph(mdc, 2 | 8);
    return CloseEnhMetaFile(mdc);
}

bool CGraph::CopyToClipboard(HDC referenceDc)
{
    HENHMETAFILE emf = BuildMetafile(referenceDc, nullptr);
    bool ok = false;
    if (emf && OpenClipboard(hwnd)) {
        // On success the clipboard owns the metafile, so emf is cleared to skip the delete below.
        if (EmptyClipboard() && SetClipboardData(CF_ENHMETAFILE, (HANDLE)emf)) {
            emf = nullptr;   // the clipboard owns it now
            ok = true;
        }
        // A failed close makes the result false even though the data may already be set.
        if (!CloseClipboard()) ok = false;
    }
    if (emf) DeleteEnhMetaFile(emf);
    // Every failure is reported, including a metafile that could not be built.
    if (!ok) MessageBox(hwnd, "Failed to copy data to clipboard now. Try later", "Krv Clipboard Error", MB_ICONEXCLAMATION);
    return ok;
}
