// Scrolling a window's pixels inside its top-level image.
#include <algorithm>
#include <cstring>

#include "platform/user/geometry.h"
#include "platform/user/window.h"
#include "platform/user/input_internal.h"

namespace {

// Copies src (surface coordinates) to src + (dx, dy) within the surface.
void MovePixels(CSurface& s, RECT src, int dx, int dy)
{
    // The caller has already checked that source and destination lie inside the surface and holds
    // the surface's lock.
    int w = src.right - src.left;
    if (w <= 0) return;
    s.Pixels();
    // memmove, not memcpy, because a shift within one row overlaps itself.
    auto row = [&](int y) {
        uint32_t* p = s.pixels.data() + (size_t)y * (size_t)s.width;
        memmove(p + src.left + dx, p + src.left, (size_t)w * sizeof(uint32_t));
    };
    auto copy = [&](int y) {
        if (dy == 0) {
            row(y);
            return;
        }
        uint32_t* from = s.pixels.data() + (size_t)y * (size_t)s.width + src.left;
        uint32_t* to = s.pixels.data() + (size_t)(y + dy) * (size_t)s.width + src.left + dx;
        memmove(to, from, (size_t)w * sizeof(uint32_t));
    };
    // Rows are walked against the direction of motion (bottom-up when moving down, top-down when
    // moving up), so no source row is overwritten before it is copied.
    if (dy > 0)
        for (int y = src.bottom - 1; y >= src.top; y--) copy(y);
    else
        for (int y = src.top; y < src.bottom; y++) copy(y);
}

}  // namespace

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN, RECT* updateRect, UINT flags)
{
    std::shared_ptr<CSurface> surface;
    HWND top;
    POINT offset;
    SIZE size;
    if (!WindowDrawTarget(hwnd, &surface, &top, &offset, &size)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // area is the client cut to the scroll rect, and limit is area cut to the clip rect; pixels
    // move only within limit. IntersectRect leaves an empty rect when there is no overlap.
    RECT client{0, 0, size.cx, size.cy};
    RECT area = client;
    if (scroll) IntersectRect(&area, scroll, &client);
    RECT limit = area;
    if (clip) IntersectRect(&limit, clip, &area);
    // Only pixels that are the window's own may move.
    std::vector<RECT> visible;
    WindowVisibleRects(hwnd, true, &visible);
    // Pixels move only when the window is visible and its visible part is exactly its whole
    // client; otherwise nothing moves, and all of limit is treated as exposed.
    bool whole = visible.size() == 1 && EqualRect(&visible[0], &client) && IsWindowVisible(hwnd);
    RECT moved{};
    // The caret is hidden around the move, so its inverted pixels are not copied along.
    CaretPaintHide(hwnd, true);
    if (whole && (dx || dy)) {
        RECT src = limit;
        OffsetRect(&src, dx, dy);
        // Example: limit {0,0,100,100} with dy=10 gives src {0,10,100,110}, moved {0,10,100,100}
        // and from {0,0,100,90}.
        IntersectRect(&moved, &src, &limit);   // where pixels land
        RECT from = moved;
        OffsetRect(&from, -dx, -dy);
        if (!IsRectEmpty(&moved)) {
            {
                std::lock_guard<std::mutex> g(surface->lock);
                RECT s = from;
                OffsetRect(&s, offset.x, offset.y);
                // Every edge of source and destination is checked in surface coordinates; if any
                // fails, or the surface is not alive and kept, moved is emptied and all of limit
                // is repainted instead.
                if (surface->alive && surface->kept && s.left >= 0 && s.top >= 0 && s.right + dx <= surface->width &&
                    s.bottom + dy <= surface->height && s.right <= surface->width && s.bottom <= surface->height &&
                    s.left + dx >= 0 && s.top + dy >= 0)
                    MovePixels(*surface, s, dx, dy);
                else
                    moved = RECT{};
            }
            RECT d = moved;
            OffsetRect(&d, offset.x, offset.y);
            // The dirty rect is given in surface coordinates, to the top-level window that owns
            // the surface.
            if (!IsRectEmpty(&moved)) MarkSurfaceDirty(top, d);
        }
    }
    CaretPaintHide(hwnd, false);
    // What did not receive moved pixels needs painting.
    RECT exposed = limit;
    if (!IsRectEmpty(&moved)) {
        RECT rest;
        // SubtractRect fails when nothing is left, and then nothing is exposed; with a diagonal
        // scroll it cannot cut away an L-shaped remainder and leaves limit unchanged, which the
        // block below handles.
        if (SubtractRect(&rest, &limit, &moved)) exposed = rest;
        else exposed = RECT{};
        // Two uncovered strips: their bounding rectangle.
        if (dx && dy && !IsRectEmpty(&exposed) && EqualRect(&exposed, &limit)) {
            RECT a = limit, b = limit;
            if (dx > 0) a.right = a.left + dx; else a.left = a.right + dx;
            if (dy > 0) b.bottom = b.top + dy; else b.top = b.bottom + dy;
            UnionRect(&exposed, &a, &b);
        }
    }
    // updateRect receives the rect even when SW_INVALIDATE is not set.
    if (updateRect) *updateRect = exposed;
    // SW_ERASE decides whether the invalidation asks for the background to be erased.
    if ((flags & SW_INVALIDATE) && !IsRectEmpty(&exposed)) InvalidateInternal(hwnd, &exposed, (flags & SW_ERASE) != 0, false);
    if (flags & SW_SCROLLCHILDREN) {
        std::vector<HWND> kids;
        // The children are listed before any of them moves, and each is moved without redraw.
        for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) kids.push_back(c);
        for (HWND c : kids) {
            RECT r;
            GetWindowRect(c, &r);
            POINT p{r.left, r.top};
            ScreenToClient(hwnd, &p);
            RECT rc{p.x, p.y, p.x + r.right - r.left, p.y + r.bottom - r.top};
            RECT i;
            // With a scroll rect, only children overlapping area move; without one, every child
            // moves.
            if (!scroll || IntersectRect(&i, &rc, &area))
                SetWindowPos(c, nullptr, p.x + dx, p.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
    }
    // The result is never 0 here; 0 is returned only for an unknown window above.
    return IsRectEmpty(&exposed) ? 1 /* NULLREGION */ : 2 /* SIMPLEREGION */;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip)
{
    // Always invalidates with erase; children move only when the whole client scrolls (no scroll
    // rect).
    UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0u : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != 0;
}
