// The layout engine of resizable windows.
#include "ui_controls/layout/dynamic_layout.h"

#include <algorithm>
#include <cstdint>

#include "platform/afx/afx_controls.h"
#include "ui_controls/layout/size_icon_ctrl.h"

// Keeps child controls placed as their dialog window is resized, using for each control its normal
// rectangle at attach time and four percentages saying how far its left, top, right and bottom
// edges follow the change in client size. AttachWindow records the starting client size and fills
// the per-handle records from the layout table, direct child enumeration and an optional size
// grip. On each size message, ArrangeControls takes a snapshot from BuildLayoutInfo, asks
// ComputeControlRect for every child's target rectangle and moves the changed ones in one deferred
// batch. LayoutOnGetMinMaxInfo bounds the tracking size. LayoutOnSizing and LayoutOnTimer briefly
// change the shared window class's redraw bits and restore them after a quiet period or on detach.
IMPLEMENT_DYNAMIC(LytDynamicLayoutInfo, CObject)

namespace {
constexpr UINT kMoveFlags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;

// Uses the placement's normal position rather than the current rectangle; on failure it returns
// false and leaves r unchanged.
bool NormalRect(HWND h, RECT& r)
{
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if (!GetWindowPlacement(h, &wp)) return false;
    r = wp.rcNormalPosition;
    return true;
}

// Turns a table mode into the percentages of one edge pair: mode 1 pins the first edge and moves
// the second by the full change (stretch), 2 moves both (shift), 3 moves both by half (stays
// centred), any other mode pins both.
void ModePair(int mode, signed char& a, signed char& b)
{
    switch (mode) {
    case 1: a = 0, b = 100; break;
    case 2: a = 100, b = 100; break;
    case 3: a = 50, b = 50; break;
    default: a = 0, b = 0; break;
    }
}
}  // namespace

// Kind 1 copies four raw percentages and kind 2 reads b[0] as the horizontal mode and b[1] as the
// vertical one; any other kind leaves pct untouched, so AttachWindow's loop carries the previous
// entry's values forward.
void LytEntryPercentages(const LayoutTableEntry& e, signed char pct[4])
{
    if (e.kind == 1) {
        for (int i = 0; i < 4; ++i) pct[i] = e.b[i];
    } else if (e.kind == 2) {
        ModePair(e.b[0], pct[0], pct[2]);
        ModePair(e.b[1], pct[1], pct[3]);
    }
}

LytDynamicLayout::~LytDynamicLayout() { delete m_pSizeGrip; }

bool LytDynamicLayout::LayoutValid() const { return m_pLayoutWnd && m_pLayoutWnd->m_hWnd && IsWindow(m_pLayoutWnd->m_hWnd); }

SIZE LytDynamicLayout::QueryClientSize() const
{
    if (!LayoutValid()) return SIZE{0, 0};
    RECT r;
    ::GetClientRect(m_pLayoutWnd->m_hWnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

const LayoutRecord* LytDynamicLayout::FindRecord(HWND h) const
{
    auto it = m_controls.find(h);
    return it == m_controls.end() ? nullptr : &it->second;
}

// For each visible control and axis, finds how far the client can shrink before the control
// reaches its minimum: spare pixels times 100 over its percentage span. Example: width 200, min
// 80, percentages 0 and 100 give 120; with 0 and 50 the control shrinks half as fast, giving 240.
SIZE LytDynamicLayout::ShrinkRoom() const
{
    int64_t room[2] = {-1, -1};
    for (const auto& [h, rec] : m_controls) {
        if (!(::GetWindowLongPtr(h, GWL_STYLE) & WS_VISIBLE)) continue;
        const int64_t span[2] = {rec.pct[2] - rec.pct[0], rec.pct[3] - rec.pct[1]};
        const int64_t spare[2] = {(int64_t)rec.rc.right - rec.rc.left - rec.minSize.cx,
                                  (int64_t)rec.rc.bottom - rec.rc.top - rec.minSize.cy};
        for (int axis = 0; axis < 2; ++axis) {
            // A span of zero or less means the control never narrows on that axis, so it sets no
            // limit.
            if (span[axis] <= 0) continue;
            const int64_t r = std::max<int64_t>(0, spare[axis]) * 100 / span[axis];
            if (room[axis] < 0 || r < room[axis]) room[axis] = r;
        }
    }
    // A room still at -1 means no control limited that axis; it is reported as 0.
    return SIZE{ClampCoord(std::max<int64_t>(room[0], 0)), ClampCoord(std::max<int64_t>(room[1], 0))};
}

// The caller owns the returned object and must delete it.
LytDynamicLayoutInfo* LytDynamicLayout::BuildLayoutInfo() const
{
    auto* info = new LytDynamicLayoutInfo;
    info->count = CountRecords();
    info->init = m_szInit;
    info->followScroll = m_bFollowScroll;
    // A missing or minimised window carries no sizes: no change.
    if (!LayoutValid() || IsIconic(m_pLayoutWnd->m_hWnd)) {
        info->cur = m_szInit;
        return info;
    }
    info->cur = QueryClientSize();
    info->change = SIZE{info->cur.cx - m_szInit.cx, info->cur.cy - m_szInit.cy};
    // Scroll positions are read only when following the scroll; otherwise they keep their
    // constructed values.
    if (m_bFollowScroll) {
        info->hScroll = GetScrollPos(m_pLayoutWnd->m_hWnd, SB_HORZ);
        info->vScroll = GetScrollPos(m_pLayoutWnd->m_hWnd, SB_VERT);
    }
    return info;
}

// The control id argument is not used here; children without a record, or a null snapshot, yield
// false.
bool LytDynamicLayout::ComputeControlRect(HWND h, UINT, RECT& rc, const LytDynamicLayoutInfo* info) const
{
    const LayoutRecord* rec = FindRecord(h);
    if (!rec || !info) return false;
    // Sizes come from stored settings: computed in 64 bits, clamped at the end.
    int64_t left = rec->rc.left, top = rec->rc.top, right = rec->rc.right, bottom = rec->rc.bottom;
    const int64_t dx = info->change.cx, dy = info->change.cy;
    const int64_t pl = rec->pct[0], pt = rec->pct[1], pr = rec->pct[2], pb = rec->pct[3];
    // Each edge moves by its percentage of the size change, and integer division truncates toward
    // zero: percentage 50 with dx -7 moves the edge by -3.
    if (!info->followScroll) {
        left += pl * dx / 100;
        right += pr * dx / 100;
        top += pt * dy / 100;
        bottom += pb * dy / 100;
    } else {
        left -= info->hScroll;
        right -= info->hScroll;
        top -= info->vScroll;
        bottom -= info->vScroll;
        if (dx >= 0) left += pl * dx / 100, right += pr * dx / 100;
        if (dy >= 0) top += pt * dy / 100, bottom += pb * dy / 100;
    }
    // Too small: out of sight on the left or top.
    if (left + rec->minSize.cx >= right) {
        right = -10;
        left = -10 - (int64_t)rec->minSize.cx;
    }
    if (top + rec->minSize.cy >= bottom) {
        bottom = -10;
        top = -10 - (int64_t)rec->minSize.cy;
    }
    rc = RECT{ClampCoord(left), ClampCoord(top), ClampCoord(right), ClampCoord(bottom)};
    return true;
}

bool LytDynamicLayout::SetControlRecord(HWND h, const LayoutRecord& rec, bool reposition)
{
    // A handle that already has a record is overwritten.
    if (!LayoutValid() || !h || !IsWindow(h)) return false;
    m_controls[h] = rec;
    if (reposition) {
        LytDynamicLayoutInfo* info = BuildLayoutInfo();
        // At the initial size with no scroll, the stored rectangle is already correct, so nothing
        // is moved.
        const bool atInit = info->change.cx == 0 && info->change.cy == 0 && info->hScroll == 0 && info->vScroll == 0;
        RECT cur, r;
        if (!atInit && NormalRect(h, cur) && ComputeControlRect(h, (UINT)GetDlgCtrlID(h), r, info) && !EqualRect(&cur, &r))
            SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, kMoveFlags);
        delete info;
    }
    return true;
}

void LytDynamicLayout::DropControlRecord(HWND h)
{
    m_controls.erase(h);
    if (m_controls.empty()) m_controls = {};
}

void LytDynamicLayout::ArrangeControls()
{
    if (!LayoutValid()) return;
    LytDynamicLayoutInfo* info = BuildLayoutInfo();
    if (!info) return;
    // Without CopyBits, SWP_NOCOPYBITS discards the old client contents so moved controls repaint
    // fully.
    const UINT flags = kMoveFlags | ((m_flags & CopyBits) ? 0u : (UINT)SWP_NOCOPYBITS);
    // Every direct child is visited; those without a record fail ComputeControlRect and are
    // skipped.
    HDWP dwp = BeginDeferWindowPos((int)m_controls.size());
    for (HWND c = ::GetWindow(m_pLayoutWnd->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        RECT cur, r;
        if (!NormalRect(c, cur)) continue;
        if (!ComputeControlRect(c, (UINT)GetDlgCtrlID(c), r, info) || EqualRect(&cur, &r)) continue;
        // Once a deferral fails the batch is dropped: this control and each later one move at once
        // via SetWindowPos, and EndDeferWindowPos is skipped.
        if (dwp) {
            HDWP next = DeferWindowPos(dwp, c, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
            if (next) {
                dwp = next;
                continue;
            }
            dwp = nullptr;
        }
        SetWindowPos(c, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
    }
    if (dwp) EndDeferWindowPos(dwp);
    delete info;
}

// Records each direct child with the given percentages; without overwrite, existing records are
// kept. Returns the count stored and relays out only when that count is non-zero.
int LytDynamicLayout::AddChildRecords(const signed char pct[4], bool overwrite, bool relayout)
{
    if (!LayoutValid()) return 0;
    int added = 0;
    for (HWND c = ::GetWindow(m_pLayoutWnd->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (!overwrite && FindRecord(c)) continue;
        LayoutRecord rec{};
        if (!NormalRect(c, rec.rc)) continue;
        for (int i = 0; i < 4; ++i) rec.pct[i] = pct[i];
        if (SetControlRecord(c, rec, false)) ++added;
    }
    if (added && relayout) ArrangeControls();
    return added;
}

// The starting client size is also the minimum. The table ends at kind 0, and an entry with id 0
// applies its percentages to every child not yet recorded.
void LytDynamicLayout::AttachWindow(CWnd* wnd)
{
    m_pLayoutWnd = wnd;
    m_nDisabled = 0;
    m_szInit = m_szMin = QueryClientSize();
    const int n = CountRecords();
    if (const LayoutTableEntry* e = GetLayoutTable()) {
        signed char pct[4] = {0, 0, 0, 0};
        for (; e->kind != 0; ++e) {
            LytEntryPercentages(*e, pct);
            if (e->id == 0) {
                AddChildRecords(pct, false, false);
                continue;
            }
            HWND item = GetDlgItem(wnd->m_hWnd, (int)e->id);
            if (!item) continue;
            LayoutRecord rec{};
            WINDOWPLACEMENT wp{};
            wp.length = sizeof wp;
            if (!GetWindowPlacement(item, &wp)) continue;
            rec.rc = wp.rcNormalPosition;
            for (int i = 0; i < 4; ++i) rec.pct[i] = pct[i];
            SetControlRecord(item, rec, false);
        }
    }
    if (m_flags & CreateGrip) {
        auto* grip = new LytSizeIconCtrl;
        if (grip->Create(wnd, m_nGripId)) {
            m_pSizeGrip = grip;
            LayoutRecord rec{};
            NormalRect(grip->m_hWnd, rec.rc);
            // All four edges at 100 make the grip follow the bottom-right corner without resizing.
            for (int i = 0; i < 4; ++i) rec.pct[i] = 100;
            SetControlRecord(grip->m_hWnd, rec, false);
            grip->ShowWindow(SW_SHOW);
        } else {
            delete grip;
        }
    }
    m_bStyleChanged = false;
    m_nTimerId = 0x7164;
    OnAttached();
    // Arranging runs only if attaching added records.
    if (CountRecords() > n) ArrangeControls();
}

void LytDynamicLayout::DetachWindow()
{
    // OnDetaching runs while the window is still valid; the timer is killed and the class style
    // restored before the window pointer is cleared.
    if (LayoutValid()) OnDetaching();
    if (m_pLayoutWnd && m_nTimerId && m_pLayoutWnd->m_hWnd) KillTimer(m_pLayoutWnd->m_hWnd, m_nTimerId);
    // Closed in the middle of a drag: the shared class gets its style back.
    if (m_bStyleChanged && m_pLayoutWnd && m_pLayoutWnd->m_hWnd)
        SetClassLongPtr(m_pLayoutWnd->m_hWnd, GCL_STYLE, (LONG_PTR)m_nSavedClassStyle);
    m_bStyleChanged = false;
    // A non-zero value blocks the size, min-max and sizing handlers until the next attach resets
    // it.
    m_nDisabled = 1;
    m_pLayoutWnd = nullptr;
    m_controls = {};
    if (m_pSizeGrip) {
        if (m_pSizeGrip->m_hWnd) m_pSizeGrip->DestroyWindow();
        delete m_pSizeGrip;
        m_pSizeGrip = nullptr;
    }
}

void LytDynamicLayout::LayoutOnSize(UINT type)
{
    if (m_nDisabled == 0 && LayoutValid() && type != SIZE_MINIMIZED) ArrangeControls();
}

// The minimum track size is the stored client minimum plus the frame (window size minus client
// size). An axis missing from m_axes gets a maximum equal to its minimum, which locks that
// dimension; a maximum of zero or less leaves the system value.
void LytDynamicLayout::LayoutOnGetMinMaxInfo(MINMAXINFO* mmi)
{
    if (!LayoutValid() || m_nDisabled > 0 || !mmi) return;
    SIZE frame{0, 0};
    if (!IsIconic(m_pLayoutWnd->m_hWnd)) {
        RECT w, c;
        ::GetWindowRect(m_pLayoutWnd->m_hWnd, &w);
        ::GetClientRect(m_pLayoutWnd->m_hWnd, &c);
        frame = SIZE{(w.right - w.left) - c.right, (w.bottom - w.top) - c.bottom};
    }
    mmi->ptMinTrackSize.x = m_szMin.cx + frame.cx;
    mmi->ptMinTrackSize.y = m_szMin.cy + frame.cy;
    if (m_axes & 1) {
        if (m_szMax.cx > 0) mmi->ptMaxTrackSize.x = m_szMax.cx + frame.cx;
    } else {
        mmi->ptMaxTrackSize.x = mmi->ptMinTrackSize.x;
    }
    if (m_axes & 2) {
        if (m_szMax.cy > 0) mmi->ptMaxTrackSize.y = m_szMax.cy + frame.cy;
    } else {
        mmi->ptMaxTrackSize.y = mmi->ptMinTrackSize.y;
    }
}

// Each call restarts a 120 ms timer, and the style is saved only on the first call of a burst, so
// the saved value is the unchanged style. Dragging the right or bottom edge clears the redraw
// bits; other edges set them.
void LytDynamicLayout::AdjustClassRedraw(bool rightOrBottom)
{
    if (!LayoutValid()) return;
    HWND h = m_pLayoutWnd->m_hWnd;
    KillTimer(h, m_nTimerId);
    SetTimer(h, m_nTimerId, 120, nullptr);
    if (m_bStyleChanged) return;
    // The class is shared by every dialog: only the redraw bits change, and
    // the whole style is put back when the timer fires.
    m_nSavedClassStyle = (UINT)GetClassLongPtr(h, GCL_STYLE);
    const UINT redraw = CS_HREDRAW | CS_VREDRAW;
    const UINT style = rightOrBottom ? (m_nSavedClassStyle & ~redraw) : (m_nSavedClassStyle | redraw);
    SetClassLongPtr(h, GCL_STYLE, (LONG_PTR)style);
    m_bStyleChanged = true;
}

void LytDynamicLayout::LayoutOnSizing(UINT edge)
{
    if (!m_nTimerId || m_nDisabled > 0 || !LayoutValid() || !(m_flags & AdjustRedraw)) return;
    AdjustClassRedraw(edge == WMSZ_RIGHT || edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMRIGHT);
}

void LytDynamicLayout::LayoutOnTimer(UINT_PTR id)
{
    // Other timers are ignored; on this timer's first tick after a drag pause the saved class
    // style is put back.
    if (id != m_nTimerId || !m_nTimerId || !LayoutValid()) return;
    KillTimer(m_pLayoutWnd->m_hWnd, m_nTimerId);
    if (m_bStyleChanged) SetClassLongPtr(m_pLayoutWnd->m_hWnd, GCL_STYLE, (LONG_PTR)m_nSavedClassStyle);
    m_bStyleChanged = false;
}

void LytDynamicLayout::LayoutOnParentNotify(WPARAM wParam, LPARAM lParam)
{
    // For a child's WM_DESTROY, lParam carries the child's handle, and its record is dropped so a
    // later window reusing that handle does not inherit it.
    if (LOWORD(wParam) == WM_DESTROY && lParam) DropControlRecord((HWND)lParam);
}
