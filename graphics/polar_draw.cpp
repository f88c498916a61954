// The polar frame (spokes, rings and their numbers) and the polar read-out
// pointer (a circle, a ray and a label box).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/graph.h"
#include "graphics/graph_text.h"
#include "platform/gdi/gdi.h"
#include "values/value.h"

using namespace graph_text;

namespace {

// Converts degrees to radians and turns the plot's half-sizes into an estimated rim length.
constexpr double kPi = 3.14159265358979323846;
// Caps the spoke count, so a manual tick count of 1000 still draws only 360 spokes.
constexpr int kMaxSpokes = 360;

// Formats one number through snprintf into a 64-byte buffer, so longer output is cut to 63
// characters; callers pass the format after SafeNumberFormat.
std::string Number(const std::string& format, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format.c_str(), v);
    return buf;
}

// Rounds halves upward before SaturateToInt: 2.5 gives 3 and -2.5 gives -2.
int Round(double v) { return SaturateToInt(std::floor(v + 0.5)); }

}  // namespace

// Draws the centre's world coordinates, the rim, the angle spokes with degree labels, then the
// radius rings, and restores every DC setting and deletes every object it made.
void CGraph::DrawPolarAxes(HDC dc)
{
    const RECT& pr = plotRect;
    const int hw = (pr.right - pr.left) / 2, hh = (pr.bottom - pr.top) / 2;
    const int cx = pr.left + hw, cy = pr.top + hh, r = hw;
    // Returns before any GDI object is made or selected, so nothing needs restoring.
    if (r <= 0) return;
    const std::string fmt = SafeNumberFormat(numberFormat);

    const COLORREF oldText = SetTextColor(dc, foreColor);
    const int oldBk = SetBkMode(dc, TRANSPARENT);
    HFONT font = CreateGraphFont(axisFont, axisFontSize, 300, 0, FF_ROMAN);
    HGDIOBJ oldFont = SelectObject(dc, font);
    HPEN solid = CreatePen(PS_SOLID, 0, foreColor);
    HPEN dotted = CreatePen(PS_DOT, 0, gridColor);
    HGDIOBJ oldPen = SelectObject(dc, solid);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    SIZE x{0, 0};
    GetTextExtentPoint32(dc, "X", 1, &x);

    const Point2D centre = DeviceToWorld(cx, cy);
    // The centre label sits up and left of the rim, offset by one "X" cell plus 4 pixels.
    TextAt(dc, cx - x.cx - r - 4, cy - x.cy - r - 4,
           "(" + Number(fmt, centre.x) + "," + Number(fmt, centre.y) + ")");
    // The rim fills the whole plot rectangle, while spokes and rings use the half-width r as
    // radius.
    Ellipse(dc, pr.left, pr.top, pr.right, pr.bottom);

    // Angle divisions.
    int count = 0;
    double step = 0;
    if (yAxisFlags & AXIS_AUTO_TICKS) {
        // Rim tick spacings halved: with hw = hh = 100 and spacing 20, q = floor(15.71 + 0.5) =
        // 16.
        const double q = std::floor(kPi * (hw + hh) / (2.0 * TickSpacingInUse()) + 0.5);
        // Under 12 fit: a fixed 30-degree dozen; q below 1 leaves count at 0 and draws no spokes.
        if (q >= 1 && q < 12) {
            count = 12;
            step = 30;
        } else if (q >= 12) {
            step = NiceStep(360.0 / q, 1);
            count = step > 0 ? (int)std::min<double>(kMaxSpokes, std::floor(360.0 / step)) : 0;
        }
        // The automatic spoke count is kept in yLayoutTickCount.
        yLayoutTickCount = count;
    } else if (yTickCount >= 1) {
        count = std::min(yTickCount, kMaxSpokes);
        // Manual ticks split the turn evenly: 8 ticks give 45 degrees.
        step = 360.0 / count;
    }
    for (int k = 0; k < count; k++) {
        const double deg = k * step;
        double a = deg * kPi / 180 + polarOffset;
        // A negative offset also reverses the direction the angles run.
        if (polarOffset < 0) a = -a;
        const double c = std::cos(a), s = std::sin(a);
        SelectObject(dc, solid);
        // The tick crosses the rim from 4 pixels inside to 3 outside; y is subtracted because
        // device y grows downward.
        MoveToEx(dc, cx + Round((r - 4) * c), cy - Round((r - 4) * s), nullptr);
        LineTo(dc, cx + Round((r + 3) * c), cy - Round((r + 3) * s));
        if (yAxisFlags & AXIS_GRID) {
            SelectObject(dc, dotted);
            MoveToEx(dc, cx, cy, nullptr);
            LineTo(dc, cx + Round(r * c), cy - Round(r * s));
        }
        const std::string label = Number(fmt, deg);
        const SIZE ts = Measure(dc, label);
        const int lx = cx + Round((r + 5) * c), ly = cy - Round((r + 5) * s);
        int tx, ty;
        // Within 30 degrees of vertical the label is centred over its anchor, above it on the
        // upper half; otherwise it is centred vertically and set left of the anchor on the left
        // half.
        if (std::fabs(c) < 0.5) {
            tx = lx - ts.cx / 2;
            ty = s > 0 ? ly - ts.cy : ly;
        } else {
            ty = ly - ts.cy / 2;
            tx = c < 0 ? lx - ts.cx : lx;
        }
        TextAt(dc, tx, ty, label);
    }

    // Radius rings.
    const double range = (limits[BOX_RIGHT] - limits[BOX_LEFT]) * 0.5;
    double ringStep = 0;
    if (xAxisFlags & AXIS_AUTO_TICKS) {
        // Diameter in tick spacings: r = 100 with spacing 25 gives n = 8 and a step of
        // NiceStep(range / 8).
        const double n = std::floor(2.0 * r / TickSpacingInUse() + 0.5);
        xLayoutTickCount = (int32_t)n;
        if (n >= 1) ringStep = NiceStep(range / n, 1);
    } else if (xTickCount >= 1) {
        ringStep = ((double)(pr.right - pr.left) / xTickCount) * xUnitsPerPixel;
    }
    // Zero units per pixel would divide by zero below, and a non-finite step would loop for
    // nothing.
    if (std::isfinite(ringStep) && ringStep > 0 && xUnitsPerPixel != 0 && yUnitsPerPixel != 0) {
        SelectObject(dc, dotted);
        int lastRadius = 0;
        // k never passes r, so at most r rings are tried.
        for (int k = 1; k <= r; k++) {
            const double value = k * ringStep;
            // Also stops when value is NaN.
            if (!(value < range)) break;
            const double rxd = std::fabs(value / xUnitsPerPixel), ryd = std::fabs(value / yUnitsPerPixel);
            // Radii at 32767 pixels or more, or NaN, end the rings.
            if (!(rxd < 32767) || !(ryd < 32767)) break;
            const int rx = Round(rxd), ry = Round(ryd);
            // Rings closer than a unit would only pile up.
            if (rx < lastRadius + 1) break;
            lastRadius = rx;
            // The ring's label is drawn even when the grid is off.
            if (xAxisFlags & AXIS_GRID) Ellipse(dc, cx - rx, cy - ry, cx + rx, cy + ry);
            TextAt(dc, cx + 3, cy - ry, Number(fmt, value));
        }
    }

    // Selects the old objects back before deleting the new ones, which are then no longer in the
    // DC.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
    DeleteObject(solid);
    DeleteObject(dotted);
    DeleteObject(font);
    SetBkMode(dc, oldBk);
    SetTextColor(dc, oldText);
}

void CGraph::DrawPolarPointer(const CGraphObject& o, HDC dc)
{
    // Bit 1 asks for the circle, bit 2 for the ray; with neither nothing is drawn.
    if (!(o.pointerFlags & 3)) return;
    const RECT& pr = plotRect;
    const int hw = (pr.right - pr.left) / 2, hh = (pr.bottom - pr.top) / 2;
    const int cx = pr.left + hw, cy = pr.top + hh;
    HPEN pen = CreatePen(PS_SOLID, PenWidthInUse(o.penWidth), o.color);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    const int oldBk = SetBkMode(dc, TRANSPARENT);
    const double fx = WorldToDeviceX(o.pointer.x), fy = WorldToDeviceY(o.pointer.y);
    const bool drawable = DrawableCoordinate(std::floor(fx)) && DrawableCoordinate(std::floor(fy));
    // An undrawable pointer leaves px and py at 0, and both parts below are skipped.
    const int px = drawable ? (int)std::floor(fx) : 0, py = drawable ? (int)std::floor(fy) : 0;
    // The limits may be stored in either order; min and max sort them.
    const double xlo = std::min(limits[BOX_LEFT], limits[BOX_RIGHT]), xhi = std::max(limits[BOX_LEFT], limits[BOX_RIGHT]);
    const double ylo = std::min(limits[BOX_TOP], limits[BOX_BOTTOM]), yhi = std::max(limits[BOX_TOP], limits[BOX_BOTTOM]);
    bool circle = false, ray = false;
    if ((o.pointerFlags & 1) && drawable && o.pointer.x >= xlo && o.pointer.x <= xhi && px >= pr.left &&
        px <= pr.right + 1) {
        // The circle passes through the pointer: offsets 30 and 40 give a radius of 50.
        const int d = Round(std::hypot((double)px - cx, (double)py - cy));
        Ellipse(dc, cx - d, cy - d, cx + d, cy + d);
        circle = true;
    }
    if ((o.pointerFlags & 2) && drawable && o.pointer.y >= ylo && o.pointer.y <= yhi && py >= pr.top &&
        py <= pr.bottom + 1) {
        Point2D end{(double)px, (double)py};
        // The ray is drawn only when this call succeeds, to the end point it leaves in end.
        if (EllipsePointToward(cx, cy, hw, hh, end)) {
            MoveToEx(dc, cx, cy, nullptr);
            LineTo(dc, Round(end.x), Round(end.y));
            ray = true;
        }
    }
    // The label needs bit 0x10 and both the circle and the ray drawn.
    if ((o.pointerFlags & 0x10) && circle && ray) {
        HFONT font = CreateGraphFont(axisFont, axisFontSize, 300, 0, FF_ROMAN);
        HGDIOBJ oldFont = SelectObject(dc, font);
        const std::string text = PointerText(o);
        const SIZE s = Measure(dc, text);
        const RECT box{px + 3, py + 3, px + 3 + s.cx, py + 3 + s.cy};
        // A negative cacheMark shades the box light gray instead of white.
        SelectObject(dc, GetStockObject(o.cacheMark >= 0 ? WHITE_BRUSH : LTGRAY_BRUSH));
        Rectangle(dc, box.left, box.top, box.right, box.bottom);
        const COLORREF oldText = SetTextColor(dc, o.color);
        TextAt(dc, box.left, box.top, text);
        SetTextColor(dc, oldText);
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    SetBkMode(dc, oldBk);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}
