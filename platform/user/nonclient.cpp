// The non-client layout and hit testing of DefWindowProc.
#include "platform/user/nonclient.h"

#include <atomic>

#include "platform/user/hit_test_codes.h"
#include "platform/user/window_styles.h"
#include "platform/user/settings.h"

namespace {
// Atomic, so any thread can read it without holding the window lock; the back end sets it once at
// start.
std::atomic<bool> g_desktopFrames{false};

// Half-open test: right and bottom are outside, so the all-zero RECT{} that marks an absent part
// (no close box, no menu bar) never contains a point.
bool In(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
}  // namespace

void SetDesktopDrawsFrames(bool on) { g_desktopFrames = on; }
bool DesktopDrawsFrames() { return g_desktopFrames; }

CNcLayout NcLayoutOf(DWORD style, DWORD exStyle, bool isChild, int menuRows, int width, int height)
{
    // The layout is built from the outside in (frame, caption, menu bar, client edge, vertical
    // bar, horizontal bar), and whatever is left of the working rectangle becomes the client; for
    // example, a 4-pixel frame on a 200x100 window starts it at {4,4,196,96}.
    CNcLayout l;
    const bool caption = (style & WS_CAPTION) == WS_CAPTION;
    // When the desktop draws the frame, no frame or caption is reserved here: border stays 0 and
    // caption stays empty, but the menu bar, edges and scroll bars are still laid out.
    const bool desktop = DesktopDrawsFrames() && !isChild && caption && !(style & WS_POPUP) &&
                         !(exStyle & WS_EX_TOOLWINDOW);
    if (!desktop) {
        // Checked in this order, so a thick frame wins over a dialog frame, which wins over a
        // plain border.
        if (style & WS_THICKFRAME) {
            l.border = GetSystemMetrics(SM_CXFRAME);
            l.sizable = true;
        } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
            l.border = GetSystemMetrics(SM_CXDLGFRAME);
        } else if (style & WS_BORDER) {
            l.border = GetSystemMetrics(SM_CXBORDER);
        }
    }
    // A client edge takes SM_CXEDGE on each side, a static edge exactly 1 pixel; it is applied
    // after the menu bar, so it sits inside it.
    int edge = (exStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : (exStyle & WS_EX_STATICEDGE) ? 1 : 0;
    RECT in{l.border, l.border, width - l.border, height - l.border};
    if (caption && !desktop) {
        l.smallCaption = (exStyle & WS_EX_TOOLWINDOW) != 0;
        int h = GetSystemMetrics(l.smallCaption ? SM_CYSMCAPTION : SM_CYCAPTION);
        l.caption = RECT{in.left, in.top, in.right, in.top + h};
        in.top += h + 1;   // a line under the caption
        if (style & WS_SYSMENU) {
            // The close box is a square of side h-4, 2 pixels in from the caption's top and right;
            // with h=18, b=14 and the box spans right-16..right-2 and top+2..top+16.
            int b = h - 4;
            l.closeBox = RECT{l.caption.right - 2 - b, l.caption.top + 2, l.caption.right - 2, l.caption.top + 2 + b};
        }
    }
    // Only top-level windows get a menu bar here; a child with menuRows > 0 gets none.
    if (menuRows > 0 && !isChild) {
        int h = GetSystemMetrics(SM_CYMENU) * menuRows;
        l.menuBar = RECT{in.left, in.top, in.right, in.top + h};
        in.top += h;
    }
    in.left += edge;
    in.top += edge;
    in.right -= edge;
    in.bottom -= edge;
    if (style & WS_VSCROLL) {
        int w = GetSystemMetrics(SM_CXVSCROLL);
        // A bar is laid out only if the remaining space can hold it; otherwise its rect stays
        // empty and the client keeps that space.
        if (in.right - in.left >= w) {
            l.vscroll = RECT{in.right - w, in.top, in.right, in.bottom};
            in.right -= w;
        }
    }
    if (style & WS_HSCROLL) {
        int h = GetSystemMetrics(SM_CYHSCROLL);
        if (in.bottom - in.top >= h) {
            l.hscroll = RECT{in.left, in.bottom - h, in.right, in.bottom};
            in.bottom -= h;
            // With both bars present, the vertical bar is shortened by the horizontal bar's height
            // and the freed square becomes the grip.
            if (l.vscroll.right > l.vscroll.left) {
                l.vscroll.bottom -= h;
                l.grip = RECT{l.vscroll.left, in.bottom, l.vscroll.right, in.bottom + h};
            }
        }
    }
    // Collapses an inverted client to zero size, so callers never see right < left or bottom <
    // top.
    if (in.right < in.left) in.right = in.left;
    if (in.bottom < in.top) in.bottom = in.top;
    l.client = in;
    return l;
}

int NcHitTestLayout(const CNcLayout& l, POINT p, int width, int height)
{
    // The tests run in order, so the client wins over everything, and the frame ring is checked
    // before caption and bars.
    if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height) return HTNOWHERE;
    if (In(l.client, p)) return HTCLIENT;
    // The frame ring is tested by distance from the window's outer edges, not against stored
    // rects.
    if (l.border > 0 && (p.x < l.border || p.y < l.border || p.x >= width - l.border || p.y >= height - l.border)) {
        if (!l.sizable) return HTBORDER;
        const int corner = 16;
        // On a sizable frame, the 16 pixels nearest each corner turn an edge hit into a corner
        // hit. For example, width 200, border 4, point (190,2): p.y < 4 and 190 >= 184, so the
        // result is HTTOPRIGHT.
        bool left = p.x < corner, right = p.x >= width - corner, top = p.y < corner, bottom = p.y >= height - corner;
        if (p.y < l.border) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (p.y >= height - l.border) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (p.x < l.border) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
    if (In(l.closeBox, p)) return HTCLOSE;
    if (In(l.caption, p)) return HTCAPTION;
    if (In(l.menuBar, p)) return HTMENU;
    if (In(l.vscroll, p)) return HTVSCROLL;
    if (In(l.hscroll, p)) return HTHSCROLL;
    // The grip acts as a bottom-right sizing corner only on sizable windows.
    if (In(l.grip, p)) return l.sizable ? HTBOTTOMRIGHT : HTSIZE;
    // Reached by points in the non-client area that no part claims, such as the line under the
    // caption or the client edge.
    return HTBORDER;
}
