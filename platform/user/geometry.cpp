// Window geometry: rectangles, z-order, SetWindowPos and its batches,
// showing, enabling, parents, placement and windows under a point.
#include "platform/user/geometry.h"
#include "platform/user/input.h"
#include "platform/user/message.h"
#include "platform/user/settings.h"
#include "platform/user/window.h"
#include "platform/user/nonclient.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Extra flags for WM_WINDOWPOSCHANGED, set by ApplyWindowPos when the client area kept its place
// or its size.
#define SWP_NOCLIENTSIZE 0x0800u
#define SWP_NOCLIENTMOVE 0x1000u

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The z-ordered list a window belongs to: the shared top-level list for top-level windows, its
// parent's children list otherwise, and null when the parent object can no longer be found. The
// front of either list is the top of the stack.
std::vector<HWND>* SiblingsLocked(CWindow& w)
{
    if (!(w.style & WS_CHILD) || !w.parent) return &TopLevelOrderLocked();
    auto p = FindWindowObjectLocked(w.parent);
    return p ? &p->children : nullptr;
}

// A WS_CHILD window whose parent handle is null counts as top-level, the same test SiblingsLocked,
// TopLevelOfLocked and IsVisibleLocked use.
bool IsTopLevel(const CWindow& w) { return !(w.style & WS_CHILD) || !w.parent; }

// Half-open: the right and bottom edges fall outside, so a 10-pixel-wide rectangle at left 0 holds
// x from 0 through 9.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The deepest enabled, visible window under a screen point, skipping the
// given windows (they answered HTTRANSPARENT).
HWND ChildAtLocked(const CWindow& w, POINT pt, const std::vector<HWND>& skip)
{
    // A point in the frame but outside the client area belongs to the window itself, never to a
    // child.
    if (!Contains(ClientScreenRectLocked(w), pt)) return w.handle;
    // Children are searched front to back, so the topmost child covering the point wins; invisible
    // and dying children never shadow the ones beneath them.
    for (HWND h : w.children) {
        auto c = FindWindowObjectLocked(h);
        if (!c || !(c->style & WS_VISIBLE) || c->destroying) continue;
        if (std::find(skip.begin(), skip.end(), h) != skip.end()) continue;
        if (!Contains(WindowScreenRectLocked(*c), pt)) continue;
        if (c->style & WS_DISABLED) return w.handle;   // the parent takes it
        return ChildAtLocked(*c, pt, skip);
    }
    return w.handle;
}

HWND WindowAtLocked(POINT pt, const std::vector<HWND>& skip)
{
    // Top-level windows are tried from the top of the stack. Unlike a disabled child, which hands
    // the point to its parent, a disabled top-level window is passed over so the window beneath it
    // can answer.
    for (HWND h : TopLevelOrderLocked()) {
        auto w = FindWindowObjectLocked(h);
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED) || w->destroying) continue;
        if (std::find(skip.begin(), skip.end(), h) != skip.end()) continue;
        if (!Contains(WindowScreenRectLocked(*w), pt)) continue;
        return ChildAtLocked(*w, pt, skip);
    }
    return nullptr;
}

// Default size bounds: when maximised, the frame's border hangs just outside the work area.
// Example: a work area of (0,0,1920,1040) with a 4-pixel border gives a 1928 by 1048 size at
// (-4,-4). The 200 by 200 size given to NcLayoutOf only serves to get the border width.
MINMAXINFO DefaultMinMax(const CWindow& w)
{
    MINMAXINFO mm{};
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    int b = NcLayoutOf(w.style, w.exStyle, false, 0, 200, 200).border;
    mm.ptMaxSize = POINT{Width(work) + 2 * b, Height(work) + 2 * b};
    mm.ptMaxPosition = POINT{work.left - b, work.top - b};
    mm.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mm.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    return mm;
}

}  // namespace

namespace {
// Per-thread markers set by the scope classes below: whether the desktop is doing the stacking,
// and the rectangle the desktop is moving a window to. Each scope saves the outer value and
// restores it on exit, so scopes nest.
thread_local bool t_desktopStacking = false;
thread_local const RECT* t_desktopRect = nullptr;
}

CDesktopStackingScope::CDesktopStackingScope() : outer(t_desktopStacking) { t_desktopStacking = true; }
CDesktopStackingScope::~CDesktopStackingScope() { t_desktopStacking = outer; }
// The scope keeps its own copy of the rectangle, so t_desktopRect points at valid memory exactly
// as long as the scope lives.
CDesktopMoveScope::CDesktopMoveScope(const RECT& r) : outer(t_desktopRect), rect(r) { t_desktopRect = &rect; }
CDesktopMoveScope::~CDesktopMoveScope() { t_desktopRect = outer; }

// The display hears of every change to a top-level window's place, look or
// state; only the owner thread asks the window for its size bounds.
void TellBackendAboutWindow(HWND hwnd)
{
    std::shared_ptr<CWindow> w;
    CWindowPlacement p;
    bool sizable = false;
    MINMAXINFO mm{};
    {
        // Everything is copied under the lock. WM_GETMINMAXINFO is sent only after the lock is
        // released, since the handler may call back into functions that take it.
        std::lock_guard<std::mutex> g(WindowLock());
        w = FindWindowObjectLocked(hwnd);
        if (!w || !w->surface) return;
        p.rect = w->rect;
        p.visible = (w->style & WS_VISIBLE) != 0;
        p.activate = w->activateOnShow;
        p.enabled = (w->style & WS_DISABLED) == 0;
        p.style = w->style;
        p.exStyle = w->exStyle;
        p.owner = w->ownerWnd;
        p.title = w->text;
        // Marks a report that only echoes the rectangle the desktop itself asked for in the
        // current CDesktopMoveScope.
        p.fromDesktop = t_desktopRect && EqualRect(&p.rect, t_desktopRect);
        p.showState = w->showState;
        p.normal = NormalRectLocked(*w);
        sizable = (w->style & WS_THICKFRAME) != 0;
        if (sizable) mm = DefaultMinMax(*w);
    }
    // From another thread, a sizable window's min and max stay at CWindowPlacement's defaults. A
    // window without a thick frame reports min and max both equal to its present size.
    if (sizable && GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId()) {
        SendMessage(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mm);
        p.minSize = SIZE{mm.ptMinTrackSize.x, mm.ptMinTrackSize.y};
        p.maxSize = SIZE{mm.ptMaxTrackSize.x, mm.ptMaxTrackSize.y};
    } else if (!sizable) {
        p.minSize = p.maxSize = SIZE{Width(p.rect), Height(p.rect)};
    }
    Backend().WindowChanged(hwnd, p);
}

// The live rectangle is the normal one only when the window is shown normally and not
// half-maximised; otherwise it is the one saved on the last state change.
RECT NormalRectLocked(const CWindow& w)
{
    return w.showState == SW_SHOWNORMAL && !w.halfMaximised ? w.rect : w.normalRect;
}

bool FollowDesktopState(HWND hwnd, UINT state, bool half)
{
    // Other show states are refused with false, as is a report that would change nothing; true
    // means state and style were updated.
    if (state != SW_SHOWNORMAL && state != SW_SHOWMAXIMIZED && state != SW_SHOWMINIMIZED) return false;
    // Half-maximised applies only to the normal state, so a maximised or minimised report clears
    // it.
    half = half && state == SW_SHOWNORMAL;
    std::lock_guard<std::mutex> g(WindowLock());
    auto w = FindWindowObjectLocked(hwnd);
    if (!w || (w->showState == state && w->halfMaximised == half)) return false;
    // The desktop's own maximise keeps the normal rectangle as the program's
    // does: it is where the desktop's restore goes back to. A manager may
    // maximise one way first, then the other.
    w->normalRect = NormalRectLocked(*w);
    w->halfMaximised = half;
    w->showState = state;
    // WS_MAXIMIZE and WS_MINIMIZE are kept in step with showState; IsIconic and IsZoomed read
    // these bits.
    const DWORD add = state == SW_SHOWMAXIMIZED ? WS_MAXIMIZE : state == SW_SHOWMINIMIZED ? WS_MINIMIZE : 0u;
    w->style = (w->style & ~(WS_MAXIMIZE | WS_MINIMIZE)) | add;
    return true;
}

namespace {

// A pending DeferWindowPos batch. Its address is the HDWP handed back to the caller, and it holds
// at most one move per window.
struct DeferBatch {
    std::vector<WINDOWPOS> moves;
};

// Applies one move; invalidation is left to the caller when `paint` is false.
bool ApplyWindowPos(WINDOWPOS wp, bool paint)
{
    std::shared_ptr<CWindow> w = FindWindowOrFail(wp.hwnd);
    if (!w) return false;
    HWND hwnd = wp.hwnd;
    RECT old;
    bool wasVisible, topLevel, sizable;
    {
        std::lock_guard<std::mutex> g(WindowLock());
        old = w->rect;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        topLevel = IsTopLevel(*w);
        sizable = topLevel && (w->style & WS_THICKFRAME);
    }
    // The fixed parts are filled in from the present rectangle, so WM_WINDOWPOSCHANGING sees, and
    // may edit, a complete position.
    if (wp.flags & SWP_NOMOVE) { wp.x = old.left; wp.y = old.top; }
    if (wp.flags & SWP_NOSIZE) { wp.cx = Width(old); wp.cy = Height(old); }
    if (!(wp.flags & SWP_NOSENDCHANGING)) SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, (LPARAM)&wp);
    // The WM_WINDOWPOSCHANGING handler may have destroyed the window.
    if (!IsWindow(hwnd)) return false;
    if (wp.cx < 0) wp.cx = 0;
    if (wp.cy < 0) wp.cy = 0;
    // Only top-level sizable windows are clamped to their track sizes. When the minimum exceeds
    // the maximum, the minimum wins: min 112, max 100 and cx 50 give 112.
    if (sizable && !(wp.flags & SWP_NOSIZE)) {
        MINMAXINFO mm;
        {
            std::lock_guard<std::mutex> g(WindowLock());
            mm = DefaultMinMax(*w);
        }
        SendMessage(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mm);
        wp.cx = std::max((int)mm.ptMinTrackSize.x, std::min(wp.cx, (int)mm.ptMaxTrackSize.x));
        wp.cy = std::max((int)mm.ptMinTrackSize.y, std::min(wp.cy, (int)mm.ptMaxTrackSize.y));
    }
    RECT oldClient;
    bool restacked = false;
    {
        std::lock_guard<std::mutex> g(WindowLock());
        oldClient = w->client;
        // The program placing its window itself gives its cascade place back;
        // the desktop moving it does not (the place stays its own).
        if (!t_desktopRect && (wp.x != w->rect.left || wp.y != w->rect.top)) w->cascadePlace.reset();
        // The rectangle is in the parent's client coordinates for a child and in screen
        // coordinates for a top-level window, matching what WindowScreenRectLocked expects.
        w->rect = RECT{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
        // activateOnShow is taken only on the hidden-to-shown edge; TellBackendAboutWindow passes
        // it on to the display.
        if ((wp.flags & SWP_SHOWWINDOW) && !wasVisible) w->activateOnShow = !(wp.flags & SWP_NOACTIVATE);
        if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
        if (wp.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
        if (!(wp.flags & SWP_NOZORDER)) {
            if (std::vector<HWND>* list = SiblingsLocked(*w)) {
                const std::vector<HWND> before = *list;
                list->erase(std::remove(list->begin(), list->end(), hwnd), list->end());
                // HWND_BOTTOM goes to the end; HWND_TOP, HWND_TOPMOST and HWND_NOTOPMOST go to the
                // front; any other handle puts the window right after that sibling, and a sibling
                // not in the list sends it to the front. Example: moving C after A in [A,B,C]
                // gives [A,C,B].
                auto at = list->begin();
                if (wp.hwndInsertAfter == HWND_BOTTOM) {
                    at = list->end();
                } else if (wp.hwndInsertAfter != HWND_TOP && wp.hwndInsertAfter != HWND_TOPMOST &&
                           wp.hwndInsertAfter != HWND_NOTOPMOST) {
                    auto it = std::find(list->begin(), list->end(), wp.hwndInsertAfter);
                    at = it == list->end() ? list->begin() : it + 1;
                }
                list->insert(at, hwnd);
                // restacked is true only when the order really changed, so raising a window
                // already at the top repaints nothing.
                restacked = *list != before;
            }
            if (wp.hwndInsertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
            if (wp.hwndInsertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
        }
    }
    // The client area is recomputed through WM_NCCALCSIZE only after the new rectangle is stored,
    // and outside the lock.
    RecalcClient(hwnd);
    bool isVisible;
    RECT now, nowClient;
    HWND parent;
    {
        std::lock_guard<std::mutex> g(WindowLock());
        now = w->rect;
        nowClient = w->client;
        isVisible = (w->style & WS_VISIBLE) != 0;
        parent = topLevel ? nullptr : w->parent;
    }
    // moved and sized compare the final rectangle with the starting one, so a request that changed
    // nothing leaves both false.
    bool moved = now.left != old.left || now.top != old.top;
    bool sized = Width(now) != Width(old) || Height(now) != Height(old);
    // Only top-level windows have a surface to resize.
    if (sized && topLevel) ResizeSurface(hwnd, Width(now), Height(now));
    if (paint && !(wp.flags & SWP_NOREDRAW) && (moved || sized || wasVisible != isVisible || (wp.flags & SWP_FRAMECHANGED))) {
        // A child's rectangle is in its parent's client coordinates, so both the old and the new
        // spot are invalidated in the parent, uncovering what was left behind and drawing what was
        // covered.
        if (parent) {
            if (wasVisible) InvalidateInternal(parent, &old, true, false);
            if (isVisible) InvalidateInternal(parent, &now, true, false);
        }
        if (isVisible) InvalidateInternal(hwnd, nullptr, true, true);
    } else if (paint && !(wp.flags & SWP_NOREDRAW) && restacked && parent && isVisible) {
        // A child raised or lowered among its siblings: what it covered or
        // uncovered is drawn again, its children included.
        InvalidateInternal(parent, &now, true, false);
        InvalidateInternal(hwnd, nullptr, true, true);
    }
    // The message reports what was actually done: the final position and size, with SWP_NOMOVE and
    // SWP_NOSIZE recomputed from the real change rather than taken from the request.
    wp.x = now.left;
    wp.y = now.top;
    wp.cx = Width(now);
    wp.cy = Height(now);
    // The client counts as moved when the window moved or the client's offset inside the window
    // changed.
    if (!(moved || (nowClient.left != oldClient.left || nowClient.top != oldClient.top))) wp.flags |= SWP_NOCLIENTMOVE;
    if (Width(nowClient) == Width(oldClient) && Height(nowClient) == Height(oldClient)) wp.flags |= SWP_NOCLIENTSIZE;
    if (moved) wp.flags &= ~SWP_NOMOVE; else wp.flags |= SWP_NOMOVE;
    if (sized) wp.flags &= ~SWP_NOSIZE; else wp.flags |= SWP_NOSIZE;
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
    // The handler may have destroyed the window; the move itself still counts as done.
    if (!IsWindow(hwnd)) return true;
    // Showing a top-level window activates it unless told not to.
    if (topLevel && isVisible && !(wp.flags & SWP_NOACTIVATE) && ((wp.flags & SWP_SHOWWINDOW) || !(wp.flags & SWP_NOZORDER))) {
        // The styles are read fresh because WM_WINDOWPOSCHANGED may have changed them. Activation
        // only happens on the window's own thread.
        DWORD ex = (DWORD)GetWindowLongPtr(hwnd, GWL_EXSTYLE);
        if (!(ex & WS_EX_NOACTIVATE) && !(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) &&
            GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId())
            SetActiveWindow(hwnd);
    }
    // Hiding the active window passes activation to its owner if that owner is visible, otherwise
    // to none.
    if (wasVisible && !isVisible && GetActiveWindow() == hwnd) {
        HWND owner = GetWindow(hwnd, GW_OWNER);
        SetActiveWindow(owner && IsWindowVisible(owner) ? owner : nullptr);
    }
    // The display is told after WM_WINDOWPOSCHANGED, so it sees any changes the handler made.
    if (topLevel) TellBackendAboutWindow(hwnd);
    // Put on top by the program, not after the desktop's own activation: the
    // display raises it too (a window just shown comes up on top anyway).
    if (topLevel && isVisible && wasVisible && !(wp.flags & SWP_NOZORDER) && !t_desktopStacking &&
        (wp.hwndInsertAfter == HWND_TOP || wp.hwndInsertAfter == HWND_TOPMOST))
        Backend().WindowRaised(hwnd);
    return true;
}

}  // namespace

std::vector<HWND>& TopLevelOrderLocked()
{
    // Allocated once and never freed, so it stays usable while other statics are being destroyed.
    // The front is the top of the stack, where new top-level windows are inserted.
    static auto* order = new std::vector<HWND>;
    return *order;
}

// A child's rectangle is relative to its parent's client area, so the offset is added recursively
// through every ancestor. Example: a parent client at screen (110,130) and a child rect of
// (10,20,60,40) give (120,150,170,170).
RECT WindowScreenRectLocked(const CWindow& w)
{
    RECT r = w.rect;
    if ((w.style & WS_CHILD) && w.parent) {
        if (auto p = FindWindowObjectLocked(w.parent)) {
            RECT pc = ClientScreenRectLocked(*p);
            r.left += pc.left;
            r.right += pc.left;
            r.top += pc.top;
            r.bottom += pc.top;
        }
    }
    return r;
}

RECT ClientScreenRectLocked(const CWindow& w)
{
    RECT r = WindowScreenRectLocked(w);
    // client is stored relative to the window's top-left corner, as RecalcClient leaves it.
    return RECT{r.left + w.client.left, r.top + w.client.top, r.left + w.client.right, r.top + w.client.bottom};
}

// A window is visible only if it and every ancestor up to its top-level window carry WS_VISIBLE. A
// parent that cannot be found, or a chain deeper than 1000 levels, counts as not visible.
bool IsVisibleLocked(const CWindow& w)
{
    const CWindow* c = &w;
    // hold keeps the parent object alive while c points at it.
    std::shared_ptr<CWindow> hold;
    for (int depth = 0; c && depth < 1000; depth++) {
        if (!(c->style & WS_VISIBLE)) return false;
        if (!(c->style & WS_CHILD) || !c->parent) return true;
        hold = FindWindowObjectLocked(c->parent);
        c = hold.get();
    }
    return false;
}

HWND TopLevelOfLocked(HWND hwnd)
{
    // Returns null for an unknown handle, a broken parent chain or a chain deeper than 1000
    // levels.
    for (int depth = 0; hwnd && depth < 1000; depth++) {
        auto w = FindWindowObjectLocked(hwnd);
        if (!w) return nullptr;
        if (!(w->style & WS_CHILD) || !w->parent) return hwnd;
        hwnd = w->parent;
    }
    return nullptr;
}

// New top-level windows go on top; new children below their siblings, so
// the order of children is their creation (and tab) order.
void InsertIntoZOrderLocked(CWindow& w)
{
    std::vector<HWND>* list = SiblingsLocked(w);
    // A child whose parent object is gone is put in no list.
    if (!list) return;
    if (IsTopLevel(w)) list->insert(list->begin(), w.handle);
    else list->push_back(w.handle);
}

void RemoveFromZOrderLocked(CWindow& w)
{
    // Both the top-level list and the parent's list are searched, so the window is removed from
    // whichever one holds it. SetParent calls this before changing the parent.
    auto drop = [&](std::vector<HWND>& v) { v.erase(std::remove(v.begin(), v.end(), w.handle), v.end()); };
    drop(TopLevelOrderLocked());
    if (w.parent)
        if (auto p = FindWindowObjectLocked(w.parent)) drop(p->children);
}

CNcLayout NcLayoutOfLocked(const CWindow& w)
{
    // A window with a menu is laid out with at least one menu row.
    return NcLayoutOf(w.style, w.exStyle, (w.style & WS_CHILD) != 0, w.menu ? std::max(1, w.menuRows) : 0, Width(w.rect),
                     Height(w.rect));
}

void RecalcClient(HWND hwnd)
{
    // Asks the window for its client area through WM_NCCALCSIZE, then stores it relative to the
    // window's corner. Example: a rect of (100,50,400,350) answered with (104,80,396,346) stores
    // (4,30,296,296).
    NCCALCSIZE_PARAMS p{};
    {
        std::lock_guard<std::mutex> g(WindowLock());
        auto w = FindWindowObjectLocked(hwnd);
        if (!w) return;
        p.rgrc[0] = w->rect;
    }
    RECT win = p.rgrc[0];
    // The lock is not held across the message, and the window is looked up again afterwards
    // because the handler may have destroyed it.
    SendMessage(hwnd, WM_NCCALCSIZE, FALSE, (LPARAM)&p.rgrc[0]);
    std::lock_guard<std::mutex> g(WindowLock());
    auto w = FindWindowObjectLocked(hwnd);
    if (!w) return;
    RECT c = p.rgrc[0];
    c.left -= win.left;
    c.right -= win.left;
    c.top -= win.top;
    c.bottom -= win.top;
    // A client rectangle turned inside out by the handler collapses to zero width or height.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    w->client = c;
}

std::shared_ptr<CThreadData> OwnerOf(HWND hwnd)
{
    auto w = FindWindowObject(hwnd);
    // Returns null for an unknown window.
    return w ? w->owner : nullptr;
}

// ---- Window rectangles and coordinates ----

BOOL GetWindowRect(HWND hwnd, RECT* r)
{
    std::lock_guard<std::mutex> g(WindowLock());
    auto w = FindWindowObjectLocked(hwnd);
    // A null output pointer fails with the same error as a bad handle.
    if (!w || !r) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *r = WindowScreenRectLocked(*w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* r)
{
    std::lock_guard<std::mutex> g(WindowLock());
    auto w = FindWindowObjectLocked(hwnd);
    if (!w || !r) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *r = RECT{0, 0, Width(w->client), Height(w->client)};
    return TRUE;
}

static bool ClientOrigin(HWND hwnd, POINT* o)
{
    // A null handle stands for the screen, whose client origin is (0,0). MapWindowPoints relies on
    // this, while ClientToScreen and ScreenToClient reject null themselves.
    if (!hwnd) {
        *o = POINT{0, 0};
        return true;
    }
    std::lock_guard<std::mutex> g(WindowLock());
    auto w = FindWindowObjectLocked(hwnd);
    if (!w) return false;
    RECT c = ClientScreenRectLocked(*w);
    *o = POINT{c.left, c.top};
    return true;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt)
{
    POINT o;
    if (!pt || !hwnd || !ClientOrigin(hwnd, &o)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt)
{
    POINT o;
    if (!pt || !hwnd || !ClientOrigin(hwnd, &o)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count)
{
    POINT a, b;
    if (!ClientOrigin(from, &a) || !ClientOrigin(to, &b)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Example: mapping from a client at screen (100,50) to one at (30,20) adds (70,30) to each
    // point.
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; pts && i < count; i++) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    // The x offset goes in the low word and the y offset in the high word, each cut to 16 bits.
    // pts may be null, in which case only the offset is returned.
    return MAKELONG((WORD)(SHORT)dx, (WORD)(SHORT)dy);
}

// ---- Moving and sizing ----

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    // Positions may come from files: kept where right = x + cx cannot overflow.
    return ApplyWindowPos(WINDOWPOS{hwnd, insertAfter, ClampCoord(x), ClampCoord(y), ClampCoord(cx), ClampCoord(cy), flags},
                          true);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    // MoveWindow never changes the z-order or activation.
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

HDWP BeginDeferWindowPos(int count)
{
    // count only sizes the reservation. Zero is allowed, and the batch still grows as moves are
    // added.
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* b = new DeferBatch;
    b->moves.reserve((size_t)count);
    return (HDWP)b;
}

HDWP DeferWindowPos(HDWP dwp, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    auto* b = (DeferBatch*)dwp;
    if (!b) return nullptr;
    // A bad window frees the batch, so the old HDWP must not be used again.
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        delete b;
        return nullptr;
    }
    // A second move for the same window replaces the first in its slot, so each window moves once,
    // in the order it was first deferred.
    for (WINDOWPOS& wp : b->moves)
        if (wp.hwnd == hwnd) {
            wp = WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags};
            return dwp;
        }
    b->moves.push_back(WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags});
    return dwp;
}

BOOL EndDeferWindowPos(HDWP dwp)
{
    auto* b = (DeferBatch*)dwp;
    if (!b) return FALSE;
    struct Old { HWND hwnd, parent; RECT rect; bool visible; };
    std::vector<Old> olds;
    // Starting rectangles and visibility are recorded before any move runs.
    for (const WINDOWPOS& wp : b->moves) {
        std::lock_guard<std::mutex> g(WindowLock());
        if (auto w = FindWindowObjectLocked(wp.hwnd))
            olds.push_back(Old{wp.hwnd, (w->style & WS_CHILD) ? w->parent : nullptr, w->rect, (w->style & WS_VISIBLE) != 0});
    }
    // Moves run with paint set to false: there is no invalidation per move, only the pass below.
    for (const WINDOWPOS& wp : b->moves) ApplyWindowPos(wp, false);
    // One invalidation per window and parent, after every move.
    for (size_t i = 0; i < olds.size(); i++) {
        const WINDOWPOS& wp = b->moves[i];
        if (wp.flags & SWP_NOREDRAW) continue;
        const Old& o = olds[i];
        RECT now{};
        bool visible = false;
        {
            std::lock_guard<std::mutex> g(WindowLock());
            auto w = FindWindowObjectLocked(o.hwnd);
            if (!w) continue;
            now = w->rect;
            visible = (w->style & WS_VISIBLE) != 0;
        }
        // A window whose rectangle and visibility ended unchanged is not repainted.
        if (EqualRect(&now, &o.rect) && visible == o.visible) continue;
        if (o.parent) {
            if (o.visible) InvalidateInternal(o.parent, &o.rect, true, false);
            if (visible) InvalidateInternal(o.parent, &now, true, false);
        }
        if (visible) InvalidateInternal(o.hwnd, nullptr, true, true);
    }
    // The batch is freed on every path that gets this far.
    delete b;
    return TRUE;
}

// Raises the window without moving or sizing it; activation follows ApplyWindowPos's usual rule.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// ---- Showing and enabling ----

BOOL ShowWindow(HWND hwnd, int cmd)
{
    // Returns whether the window was visible before the call. Hiding a window that is already
    // hidden sends nothing and returns FALSE.
    std::shared_ptr<CWindow> w = FindWindowOrFail(hwnd);
    if (!w) return FALSE;
    bool wasVisible, child;
    DWORD ex;
    UINT state;
    RECT rect, normal;
    {
        std::lock_guard<std::mutex> g(WindowLock());
        wasVisible = (w->style & WS_VISIBLE) != 0;
        child = (w->style & WS_CHILD) != 0;
        ex = w->exStyle;
        state = w->showState;
        rect = w->rect;
        normal = w->normalRect;
    }
    if (cmd == SW_HIDE) {
        if (!wasVisible) return FALSE;
        SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    // Children, WS_EX_NOACTIVATE windows and the no-activate commands never take activation, and
    // SW_MINIMIZE counts among those commands.
    bool noActivate = child || (ex & WS_EX_NOACTIVATE) || cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE ||
                      cmd == SW_SHOWMINNOACTIVE || cmd == SW_MINIMIZE;
    UINT flags = SWP_SHOWWINDOW | (noActivate ? SWP_NOACTIVATE : 0u);
    // WM_SHOWWINDOW is sent only when a hidden window becomes shown, and before it moves.
    if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
    // The normal rectangle is saved before showState changes, because NormalRectLocked reads the
    // old state; doing it afterwards would save the maximised or minimised rectangle instead.
    auto setState = [&](UINT s, DWORD addStyle) {
        std::lock_guard<std::mutex> g(WindowLock());
        w->normalRect = NormalRectLocked(*w);
        w->halfMaximised = false;
        w->showState = s;
        w->style = (w->style & ~(WS_MAXIMIZE | WS_MINIMIZE)) | addStyle;
    };
    switch (cmd) {
    case SW_SHOWMAXIMIZED: {
        if (state != SW_SHOWMAXIMIZED) setState(SW_SHOWMAXIMIZED, WS_MAXIMIZE);
        RECT r;
        // A maximised child fills its parent's client area. A top-level window takes its maximised
        // position and size from WM_GETMINMAXINFO, starting from DefaultMinMax.
        if (child) {
            GetClientRect(GetParent(hwnd), &r);
        } else {
            MINMAXINFO mm;
            {
                std::lock_guard<std::mutex> g(WindowLock());
                mm = DefaultMinMax(*w);
            }
            SendMessage(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mm);
            r = RECT{mm.ptMaxPosition.x, mm.ptMaxPosition.y, mm.ptMaxPosition.x + mm.ptMaxSize.x, mm.ptMaxPosition.y + mm.ptMaxSize.y};
        }
        // SWP_NOSENDCHANGING keeps WM_WINDOWPOSCHANGING from altering the maximised rectangle.
        // WM_SIZE follows with an lParam of 0.
        SetWindowPos(hwnd, HWND_TOP, r.left, r.top, Width(r), Height(r), flags | SWP_FRAMECHANGED | SWP_NOSENDCHANGING);
        SendMessage(hwnd, WM_SIZE, SIZE_MAXIMIZED, 0);
        break;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        if (state != SW_SHOWMINIMIZED) setState(SW_SHOWMINIMIZED, WS_MINIMIZE);
        // A minimised window moves off-screen to (-32000,-32000) with a 160 by 28 frame; setState
        // has already saved its normal rectangle.
        SetWindowPos(hwnd, nullptr, -32000, -32000, 160, 28, flags | SWP_NOZORDER | SWP_FRAMECHANGED);
        break;
    case SW_SHOWNOACTIVATE:
        // As it last stood: a minimised window comes back, not activated.
        if (state != SW_SHOWMINIMIZED) {
            // When the window is not minimised it is just shown where it stands; SWP_NOZORDER
            // makes HWND_TOP have no effect.
            SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
            break;
        }
        [[fallthrough]];
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        // Leaving the maximised or minimised state returns the window to the normal rectangle read
        // at entry. State and style are reset before the move, so WM_WINDOWPOSCHANGED sees a
        // normal window.
        if (state != SW_SHOWNORMAL) {
            {
                std::lock_guard<std::mutex> g(WindowLock());
                w->showState = SW_SHOWNORMAL;
                w->halfMaximised = false;
                w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
            }
            SetWindowPos(hwnd, HWND_TOP, normal.left, normal.top, Width(normal), Height(normal), flags | SWP_FRAMECHANGED);
        } else {
            // Already normal: the window is shown and raised in place.
            SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
        }
        break;
    default:
        // Any other command shows the window in place, raised unless activation is off.
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE | (noActivate ? SWP_NOZORDER : 0u));
        break;
    }
    (void)rect;
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd)
{
    std::lock_guard<std::mutex> g(WindowLock());
    auto w = FindWindowObjectLocked(hwnd);
    return w && IsVisibleLocked(*w);
}

// These read the WS_MINIMIZE and WS_MAXIMIZE bits that ShowWindow and FollowDesktopState keep in
// step with showState.
BOOL IsIconic(HWND hwnd) { return (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MINIMIZE) != 0; }
BOOL IsZoomed(HWND hwnd) { return (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MAXIMIZE) != 0; }

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    std::shared_ptr<CWindow> w = FindWindowOrFail(hwnd);
    // Returns whether the window was disabled before the call.
    if (!w) return FALSE;
    bool wasDisabled;
    {
        std::lock_guard<std::mutex> g(WindowLock());
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (enable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
    }
    // When the state did not change, nothing is sent and nothing is repainted.
    if (wasDisabled == !enable) return wasDisabled;
    if (!enable) {
        // A disabled window keeps neither focus nor capture.
        HWND focus = GetFocus();
        // Focus is dropped when it sits on the window or on any of its descendants.
        if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
        if (GetCapture() == hwnd) ReleaseCapture();
    }
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    InvalidateInternal(hwnd, nullptr, true, true);
    TellBackendAboutWindow(hwnd);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    std::lock_guard<std::mutex> g(WindowLock());
    auto w = FindWindowObjectLocked(hwnd);
    return w && !(w->style & WS_DISABLED);
}

// ---- Parents, owners, enumeration ----

HWND SetParent(HWND hwnd, HWND parent)
{
    std::shared_ptr<CWindow> w = FindWindowOrFail(hwnd);
    if (!w || (parent && !IsWindow(parent))) return nullptr;
    HWND old;
    RECT screen;
    bool visible;
    {
        std::lock_guard<std::mutex> g(WindowLock());
        // A parent that is the window itself or one of its descendants would make a cycle, so it
        // is refused.
        if (parent && IsSelfOrDescendantLocked(hwnd, parent)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        old = w->parent;
        visible = (w->style & WS_VISIBLE) != 0;
        screen = WindowScreenRectLocked(*w);
        // Removal happens while w->parent still names the old parent, since SiblingsLocked picks
        // the list from it; the insertion below, made after the change, puts the window in the new
        // list.
        RemoveFromZOrderLocked(*w);
        w->parent = parent;
        if (parent) w->style |= WS_CHILD; else w->style &= ~WS_CHILD;
        // Same place on the screen, now relative to the new parent.
        RECT r = screen;
        if (parent)
            if (auto p = FindWindowObjectLocked(parent)) {
                RECT pc = ClientScreenRectLocked(*p);
                // Example: a screen rect of (200,150,300,250) under a parent whose client starts
                // at (100,100) becomes (100,50,200,150).
                r = RECT{screen.left - pc.left, screen.top - pc.top, screen.right - pc.left, screen.bottom - pc.top};
            }
        w->rect = r;
        InsertIntoZOrderLocked(*w);
    }
    // Only top-level windows have backing images.
    if (parent && w->surface) {
        DestroySurface(hwnd);
        std::lock_guard<std::mutex> g(WindowLock());
        w->surface = nullptr;
    } else if (!parent && !w->surface) {
        auto surface = CreateSurface(hwnd, Width(screen), Height(screen));
        std::lock_guard<std::mutex> g(WindowLock());
        w->surface = surface;
    }
    // The old parent is repainted where the window left it, and the window is repainted together
    // with its children.
    if (visible) {
        if (old && IsWindow(old)) InvalidateInternal(old, nullptr, true, false);
        InvalidateInternal(hwnd, nullptr, true, true);
    }
    // Returns the previous parent, which is null when the window was top-level.
    return old;
}

HWND GetWindow(HWND hwnd, UINT cmd)
{
    std::lock_guard<std::mutex> g(WindowLock());
    auto w = FindWindowObjectLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Children have no owner; GW_CHILD gives the topmost child.
    if (cmd == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : w->ownerWnd;
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    std::vector<HWND>* list = SiblingsLocked(*w);
    if (!list || list->empty()) return nullptr;
    auto it = std::find(list->begin(), list->end(), hwnd);
    switch (cmd) {
    case GW_HWNDFIRST: return list->front();
    case GW_HWNDLAST: return list->back();
    // NEXT moves down the stack and PREV moves up: in [A,B,C], NEXT of B is C and PREV of B is A.
    // A window missing from its list gets null.
    case GW_HWNDNEXT: return (it == list->end() || it + 1 == list->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == list->end() || it == list->begin()) ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetAncestor(HWND hwnd, UINT flags)
{
    std::lock_guard<std::mutex> g(WindowLock());
    auto w = FindWindowObjectLocked(hwnd);
    if (!w) return nullptr;
    switch (flags) {
    // A top-level window reports no parent even if a parent handle is stored.
    case GA_PARENT: return (w->style & WS_CHILD) ? w->parent : nullptr;
    case GA_ROOT: return TopLevelOfLocked(hwnd);
    // Follows owners from the root window to the first one with no owner, for at most 1000 steps.
    case GA_ROOTOWNER: {
        HWND h = TopLevelOfLocked(hwnd);
        for (int i = 0; h && i < 1000; i++) {
            auto x = FindWindowObjectLocked(h);
            if (!x || !x->ownerWnd) break;
            h = x->ownerWnd;
        }
        return h;
    }
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    // A null handle asks for the topmost top-level window.
    if (!hwnd) {
        std::lock_guard<std::mutex> g(WindowLock());
        auto& order = TopLevelOrderLocked();
        return order.empty() ? nullptr : order.front();
    }
    return GetWindow(hwnd, GW_CHILD);
}

// The desktop is the null handle here; ClientOrigin and GetTopWindow read null as the screen.
HWND GetDesktopWindow() { return nullptr; }

HWND GetDlgItem(HWND dialog, int id)
{
    std::lock_guard<std::mutex> g(WindowLock());
    auto w = FindWindowObjectLocked(dialog);
    if (!w) return nullptr;
    // Only direct children are searched, top to bottom, so the first with a matching id wins. A
    // miss sets ERROR_INVALID_WINDOW_HANDLE.
    for (HWND h : w->children)
        if (auto c = FindWindowObjectLocked(h); c && c->id == id) return h;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) { return (int)GetWindowLongPtr(hwnd, GWLP_ID); }

static void CollectDescendantsLocked(const CWindow& w, std::vector<HWND>& out)
{
    // Depth first, with each window listed before its own children and children taken in z-order.
    for (HWND h : w.children) {
        out.push_back(h);
        if (auto c = FindWindowObjectLocked(h)) CollectDescendantsLocked(*c, out);
    }
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    // The list is built under the lock and the callbacks run without it, so a callback may create
    // or destroy windows; windows destroyed in the meantime are skipped. Returns FALSE if the
    // callback stops early.
    std::vector<HWND> all;
    {
        std::lock_guard<std::mutex> g(WindowLock());
        auto w = FindWindowObjectLocked(parent);
        if (!w || !proc) return FALSE;
        CollectDescendantsLocked(*w, all);
    }
    for (HWND h : all)
        if (IsWindow(h) && !proc(h, lParam)) return FALSE;
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
    std::vector<HWND> tops;
    {
        std::lock_guard<std::mutex> g(WindowLock());
        tops = TopLevelOrderLocked();
    }
    // A null proc visits nothing and returns TRUE.
    for (HWND h : tops)
        if (IsWindow(h) && proc && !proc(h, lParam)) return FALSE;
    return TRUE;
}

// ---- Windows under a point ----

HWND WindowFromPoint(POINT pt)
{
    // Hit-tests from the top of the stack. A window answering HTTRANSPARENT is skipped and the
    // search repeats beneath it, at most 64 times before giving up with null.
    std::vector<HWND> skip;
    for (int i = 0; i < 64; i++) {
        HWND h;
        {
            std::lock_guard<std::mutex> g(WindowLock());
            h = WindowAtLocked(pt, skip);
        }
        if (!h) return nullptr;
        // WM_NCHITTEST is sent without the lock held, since the handler runs program code.
        if ((int)SendMessage(h, WM_NCHITTEST, 0, MakePointParam(pt.x, pt.y)) != HTTRANSPARENT) return h;
        skip.push_back(h);
    }
    return nullptr;
}

HWND WindowUnderPointSkipping(POINT pt, const std::vector<HWND>& skip)
{
    std::lock_guard<std::mutex> g(WindowLock());
    // The same search, but with no hit-test messages sent.
    return WindowAtLocked(pt, skip);
}

HWND PointerWindowSkipping(POINT pt, HWND top, const std::vector<HWND>& skip)
{
    std::lock_guard<std::mutex> g(WindowLock());
    if (top && std::find(skip.begin(), skip.end(), top) == skip.end()) {
        auto w = FindWindowObjectLocked(top);
        // The display knows which window the user sees there; ours may lag
        // behind a raise the desktop made, so it is asked only when the
        // window is gone or the point left it (a press's implicit grab).
        if (w && IsTopLevel(*w) && (w->style & WS_VISIBLE) && !w->destroying &&
            Contains(WindowScreenRectLocked(*w), pt)) {
            // A disabled window under the pointer swallows it: the result is null, with no
            // fallback to the windows beneath.
            if (w->style & WS_DISABLED) return nullptr;
            return ChildAtLocked(*w, pt, skip);
        }
    }
    return WindowAtLocked(pt, skip);
}

POINT CascadePosition(HWND owner, int width, int height)
{
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // Each cascade step moves right and down by one caption height plus one frame height.
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    // A window with no owner starts 100 pixels inside the work area; a window with an owner starts
    // one step from the owner's corner.
    const POINT start{work.left + 100, work.top + 100};
    POINT base = start;
    std::vector<POINT> taken;
    {
        std::lock_guard<std::mutex> g(WindowLock());
        if (owner)
            if (auto o = FindWindowObjectLocked(owner); o && !o->destroying) {
                const RECT r = WindowScreenRectLocked(*o);
                base = POINT{r.left + step, r.top + step};
            }
        // The positions in use are the corners of captioned top-level windows, plus any cascade
        // place such a window still holds.
        for (HWND h : TopLevelOrderLocked()) {
            auto w = FindWindowObjectLocked(h);
            if (w && !w->destroying && !(w->style & WS_CHILD) && (w->style & WS_CAPTION) == WS_CAPTION) {
                taken.push_back(POINT{w->rect.left, w->rect.top});
                if (w->cascadePlace) taken.push_back(*w->cascadePlace);
            }
        }
    }
    auto free = [&](POINT p) {
        return std::none_of(taken.begin(), taken.end(), [&](POINT t) { return t.x == p.x && t.y == p.y; });
    };
    // Not past the work area's edges while a step back would do.
    auto fits = [&](POINT p) {
        return p.x + std::min(width, Width(work) / 2) <= work.right && p.y + std::min(height, Height(work) / 2) <= work.bottom;
    };
    POINT p = base;
    for (int i = 0; i < 64; i++) {
        // Past an edge, the search restarts once from the start point, and stops if even that does
        // not fit. Example: in a 1920 by 1040 work area, an 800 by 600 window is tested with
        // min(600,520) = 520, so y may go up to 520.
        if (!fits(p)) {
            if (base.x == start.x && base.y == start.y) break;
            base = p = start;
        }
        if (free(p)) return p;
        p = POINT{p.x + step, p.y + step};
    }
    // After 64 taken spots, the last candidate is used if it fits; otherwise the start point is
    // used.
    return fits(p) ? p : start;
}

void MirrorTopLevelOrder(const std::vector<HWND>& topmostFirst)
{
    std::lock_guard<std::mutex> g(WindowLock());
    std::vector<HWND>& order = TopLevelOrderLocked();
    // Sets, not searches: a stacking report names every window shown, and
    // one comes for each window a program opens.
    std::unordered_set<HWND> ours(order.begin(), order.end());
    std::unordered_set<HWND> listed;
    std::vector<HWND> known;   // the display's order, once each, of windows we still have
    known.reserve(topmostFirst.size());
    for (HWND h : topmostFirst)
        if (ours.count(h) && listed.insert(h).second) known.push_back(h);
    // The listed windows take the slots the listed ones held, in the
    // display's order; the others keep their places.
    size_t next = 0;
    // Example: an order of [A,B,C,D] and a report of [D,B] give B's and D's slots D and then B, so
    // the order becomes [A,D,C,B]. Handles unknown here are ignored, and a duplicated handle
    // counts once.
    for (HWND& h : order)
        if (next < known.size() && listed.count(h)) h = known[next++];
}

HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags)
{
    // pt is in the parent's client coordinates. A point outside the parent's whole window
    // rectangle gives null; a point inside it but on no child gives the parent itself. Only direct
    // children are checked, from the top of the stack down.
    std::lock_guard<std::mutex> g(WindowLock());
    auto w = FindWindowObjectLocked(parent);
    if (!w) return nullptr;
    RECT c = ClientScreenRectLocked(*w);
    POINT s{pt.x + c.left, pt.y + c.top};
    RECT all = WindowScreenRectLocked(*w);
    if (!Contains(all, s)) return nullptr;
    for (HWND h : w->children) {
        auto x = FindWindowObjectLocked(h);
        if (!x) continue;
        if ((flags & CWP_SKIPINVISIBLE) && !(x->style & WS_VISIBLE)) continue;
        if ((flags & CWP_SKIPDISABLED) && (x->style & WS_DISABLED)) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (x->exStyle & WS_EX_TRANSPARENT)) continue;
        if (Contains(WindowScreenRectLocked(*x), s)) return h;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

BOOL AdjustWindowRectEx(RECT* r, DWORD style, BOOL menu, DWORD exStyle)
{
    // The frame is measured on a 1000 by 1000 sample window, and r is grown by its margins, with
    // scroll bars left out. Example: if the sample's client were (4,30,996,996), an r of
    // (0,0,300,200) would become (-4,-30,304,204).
    if (!r) return FALSE;
    CNcLayout l = NcLayoutOf(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle, (style & WS_CHILD) != 0, menu != 0 ? 1 : 0, 1000, 1000);
    r->left -= l.client.left;
    r->top -= l.client.top;
    r->right += 1000 - l.client.right;
    r->bottom += 1000 - l.client.bottom;
    return TRUE;
}
