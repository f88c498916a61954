// The sizing bar: non-client layout and hit test, edge dragging, row fitting
// and the sizes in the settings file.
#include "ui_controls/bars/resizable_bar.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/afx/win_app.h"

// Registers run-time class information. This lets the DynamicDowncast<CResizableBar> calls below
// pick sizing bars out from among plain control bars.
IMPLEMENT_DYNAMIC(CResizableBar, CControlBar)

namespace {
// Only the four side codes count, so a press on a corner code never starts an edge drag.
bool IsEdgeCode(UINT ht) { return ht == HTLEFT || ht == HTRIGHT || ht == HTTOP || ht == HTBOTTOM; }
// Docked horizontally, length runs along x and thickness along y; vertically the two swap. For
// example, SIZE{200,40} with horz true gives Len 200 and ThickRef 40.
int Len(SIZE s, bool horz) { return horz ? s.cx : s.cy; }
int& LenRef(SIZE& s, bool horz) { return horz ? s.cx : s.cy; }
int& ThickRef(SIZE& s, bool horz) { return horz ? s.cy : s.cx; }
// Each dimension is raised separately, so {30,90} against a minimum of {50,40} gives {50,90}.
SIZE Raised(SIZE s, SIZE min) { return SIZE{std::max(s.cx, min.cx), std::max(s.cy, min.cy)}; }
}  // namespace

CResizableBar::CResizableBar() = default;

// All three stored sizes start from the one default before the window exists. The BOOL argument is
// not used.
BOOL CResizableBar::Create(const char* title, CWnd* parent, SIZE defaultSize, BOOL, UINT id, DWORD style)
{
    m_szHorz = m_szVert = m_szFloat = defaultSize;
    return Create(title, parent, id, style);
}

BOOL CResizableBar::Create(const char* title, CWnd* parent, UINT id, DWORD style)
{
    // The frame's dock bars ask sizing bars for their docked size with length -1.
    return CreateBar(title, style | CBRS_SIZE_DYNAMIC, parent, id);
}

// A bar that has no dock bar yet also counts as floating.
bool CResizableBar::IsFloatingBar() const { return !m_pDockBar || m_pDockBar->m_bFloating; }

bool CResizableBar::IsHorzDocked() const
{
    if (IsFloatingBar()) return false;
    // Only the top and bottom dock bars make a bar horizontal. Any other docked id counts as
    // vertical in IsVertDocked.
    const UINT id = (UINT)m_pDockBar->GetDlgCtrlID();
    return id == AFX_IDW_DOCKBAR_TOP || id == AFX_IDW_DOCKBAR_BOTTOM;
}

bool CResizableBar::IsVertDocked() const { return !IsFloatingBar() && !IsHorzDocked(); }

// --- sizes in the settings file -------------------------------------------------------

namespace {
// Builds one settings section per bar from the profile and the control ID; for example, profile
// "Main" and ID 5 give "Main-SCBar-5". A null profile is treated as empty, and snprintf cuts names
// longer than the buffer.
std::string SizeSection(const char* profile, int id)
{
    char buf[256];
    snprintf(buf, sizeof buf, "%s-SCBar-%d", profile ? profile : "", id);
    return buf;
}
// The order must match the value arrays in LoadSizes and SaveSizes, which index them in parallel.
const char* const kSizeNames[6] = {"sizeHorzCX", "sizeHorzCY", "sizeVertCX", "sizeVertCY", "sizeFloatCX", "sizeFloatCY"};
}  // namespace

// Each stored value is read with the current size as its default, so a missing key leaves that
// size unchanged. Every value is then raised to its minimum, so the minimums must be set before
// this runs. For example, a stored width of 10 with a minimum of 50 loads as 50.
void CResizableBar::LoadSizes(const char* profile)
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    const std::string section = SizeSection(profile, GetDlgCtrlID());
    int* values[6] = {&m_szHorz.cx, &m_szHorz.cy, &m_szVert.cx, &m_szVert.cy, &m_szFloat.cx, &m_szFloat.cy};
    const int mins[6] = {m_szMinHorz.cx, m_szMinHorz.cy, m_szMinVert.cx, m_szMinVert.cy, m_szMinFloat.cx, m_szMinFloat.cy};
    // A size from a damaged file is kept within the coordinate bound.
    for (int i = 0; i < 6; ++i)
        *values[i] = std::max(mins[i], ClampCoord((int)app->GetProfileInt(section.c_str(), kSizeNames[i], *values[i])));
}

// Writes the stored sizes as they are, without raising them to the minimums.
void CResizableBar::SaveSizes(const char* profile)
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    const std::string section = SizeSection(profile, GetDlgCtrlID());
    const int values[6] = {m_szHorz.cx, m_szHorz.cy, m_szVert.cx, m_szVert.cy, m_szFloat.cx, m_szFloat.cy};
    for (int i = 0; i < 6; ++i) app->WriteProfileInt(section.c_str(), kSizeNames[i], values[i]);
}

// Bars that are not sizing bars are skipped; a null frame saves nothing.
void CResizableBar::SaveAllSizes(CFrameWnd* frame, const char* profile)
{
    if (!frame) return;
    for (CControlBar* b : frame->ControlBars())
        if (CResizableBar* s = DynamicDowncast<CResizableBar>(b)) s->SaveSizes(profile);
}

// --- non-client layout -------------------------------------------------------------------

void CResizableBar::ComputeClientArea(RECT& r, UINT dockBarId)
{
    // Any id other than the four docked ones, the floating dock bar included, is handled as
    // floating.
    const bool floating = dockBarId != AFX_IDW_DOCKBAR_TOP && dockBarId != AFX_IDW_DOCKBAR_LEFT &&
                          dockBarId != AFX_IDW_DOCKBAR_RIGHT && dockBarId != AFX_IDW_DOCKBAR_BOTTOM;
    // For example, a window rect of {0,0,200,300} becomes {3,5,197,297}. Docked, it then becomes
    // {5,5,195,295}, before any edge width is taken off.
    r.left += 3;
    r.top += 5;
    r.right -= 3;
    r.bottom -= 3;
    if (!floating) {
        r.left += 2;
        r.right -= 2;
        r.bottom -= 2;
    }
    // The edge facing the view is ORed into the style as a side effect, and no bit is ever cleared
    // here. WM_NCCALCSIZE clears the sizable bits first, and a caller that only measures must
    // restore m_dwSCBStyle afterwards.
    switch (dockBarId) {
    case AFX_IDW_DOCKBAR_TOP: m_dwSCBStyle |= SizableBottom; break;
    case AFX_IDW_DOCKBAR_LEFT: m_dwSCBStyle |= SizableRight; break;
    case AFX_IDW_DOCKBAR_RIGHT: m_dwSCBStyle |= SizableLeft; break;
    case AFX_IDW_DOCKBAR_BOTTOM: m_dwSCBStyle |= SizableTop; break;
    default: break;
    }
    // Edge strips take client space only when the edges are painted.
    if (m_dwSCBStyle & PaintEdges) {
        if (m_dwSCBStyle & SizableLeft) r.left += m_cxEdge;
        if (m_dwSCBStyle & SizableTop) r.top += m_cxEdge;
        if (m_dwSCBStyle & SizableRight) r.right -= m_cxEdge;
        if (m_dwSCBStyle & SizableBottom) r.bottom -= m_cxEdge;
    }
}

// Returns the visible sizing bars of this bar's row, in row order. When `all` is given, it also
// collects every visible bar of the row. The result is empty if the bar is undocked or the dock
// bar cannot find it.
std::vector<CResizableBar*> CResizableBar::RowSizingBars(std::vector<CControlBar*>* all) const
{
    std::vector<CResizableBar*> out;
    if (!m_pDockBar) return out;
    int row = -1;
    if (m_pDockBar->FindBar(const_cast<CResizableBar*>(this), &row) < 0 || row < 0) return out;
    for (CControlBar* b : m_pDockBar->RowBars((size_t)row)) {
        if (!b->IsVisible()) continue;
        if (all) all->push_back(b);
        if (CResizableBar* s = DynamicDowncast<CResizableBar>(b)) out.push_back(s);
    }
    return out;
}

// Gives the grab strip, m_cxEdge wide, on one side, or false if that side is not sizable. On a
// horizontal dock the left and right strips are shortened at both ends, and on a vertical dock the
// top and bottom strips are; the corners therefore go to the thickness edges.
bool CResizableBar::GetEdgeRect(const RECT& w, UINT ht, RECT& e) const
{
    RECT r = w;
    if (m_dwSCBStyle & PaintEdges) {
        r.left += 1;
        r.top += 1;
        r.right -= 1;
        r.bottom -= 1;
    }
    const bool horz = IsHorzDocked();
    switch (ht) {
    case HTLEFT:
        if (!(m_dwSCBStyle & SizableLeft)) return false;
        e = RECT{r.left, r.top, r.left + m_cxEdge, r.bottom};
        if (horz) e.top += m_cxEdge, e.bottom -= m_cxEdge;
        return true;
    case HTRIGHT:
        if (!(m_dwSCBStyle & SizableRight)) return false;
        e = RECT{r.right - m_cxEdge, r.top, r.right, r.bottom};
        if (horz) e.top += m_cxEdge, e.bottom -= m_cxEdge;
        return true;
    case HTTOP:
        if (!(m_dwSCBStyle & SizableTop)) return false;
        e = RECT{r.left, r.top, r.right, r.top + m_cxEdge};
        if (!horz) e.left += m_cxEdge, e.right -= m_cxEdge;
        return true;
    case HTBOTTOM:
        if (!(m_dwSCBStyle & SizableBottom)) return false;
        e = RECT{r.left, r.bottom - m_cxEdge, r.right, r.bottom};
        if (!horz) e.left += m_cxEdge, e.right -= m_cxEdge;
        return true;
    default: return false;
    }
}

LRESULT CResizableBar::OnNcHitTest(POINT pt)
{
    // Floating bars have no grab edges; only docked bars can be sized here.
    if (IsFloatingBar()) return HTCLIENT;
    RECT w;
    GetWindowRect(&w);
    // The first strip containing the point wins, in the order left, top, right, bottom. Everything
    // else is client area.
    for (UINT ht : {(UINT)HTLEFT, (UINT)HTTOP, (UINT)HTRIGHT, (UINT)HTBOTTOM}) {
        RECT e;
        if (GetEdgeRect(w, ht, e) && PtInRect(&e, pt)) return ht;
    }
    return HTCLIENT;
}

// Draws in window-relative coordinates, with the window's top-left corner at 0,0. The client rect
// is moved there by the offset between the client origin and the window origin on screen, and the
// gripper area is painted into it.
void CResizableBar::DrawNcInto(HDC dc, const RECT& w)
{
    RECT all{0, 0, w.right - w.left, w.bottom - w.top};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    if (m_dwSCBStyle & PaintEdges) {
        for (UINT ht : {(UINT)HTLEFT, (UINT)HTTOP, (UINT)HTRIGHT, (UINT)HTBOTTOM}) {
            RECT e;
            if (!GetEdgeRect(all, ht, e)) continue;
            DrawEdge(dc, &e, BDR_RAISEDINNER, BF_RECT);
        }
    }
    RECT c;
    GetClientRect(&c);
    POINT o{0, 0};
    ClientToScreen(m_hWnd, &o);
    OffsetRect(&c, o.x - w.left, o.y - w.top);
    PaintGripperArea(dc, c);
}

void CResizableBar::OnNcPaintBar()
{
    RECT w;
    GetWindowRect(&w);
    const int cx = w.right - w.left, cy = w.bottom - w.top;
    // A window with no area has nothing to paint, and a zero-sized bitmap would be created
    // otherwise.
    if (cx <= 0 || cy <= 0) return;
    HDC wdc = GetWindowDC(m_hWnd);
    if (!wdc) return;
    // Everything is composed in a memory bitmap and copied with a single blit. The client rect is
    // excluded from the clip so the hosted content is not painted over.
    HDC mem = CreateCompatibleDC(wdc);
    HBITMAP bmp = CreateCompatibleBitmap(wdc, cx, cy);
    HGDIOBJ old = SelectObject(mem, bmp);
    DrawNcInto(mem, w);
    RECT c;
    GetClientRect(&c);
    POINT o{0, 0};
    ClientToScreen(m_hWnd, &o);
    OffsetRect(&c, o.x - w.left, o.y - w.top);
    ExcludeClipRect(wdc, c.left, c.top, c.right, c.bottom);
    BitBlt(wdc, 0, 0, cx, cy, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(m_hWnd, wdc);
}

// --- layout -----------------------------------------------------------------------------

SIZE CResizableBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    // In stretch mode the length is fixed at 32767, and only the thickness comes from the stored
    // docked size.
    if (stretch) return horz ? SIZE{32767, m_szHorz.cy} : SIZE{m_szVert.cx, 32767};
    // Only the first sizing bar of the row refits and aligns it, once per sizing pass started by a
    // length of -1 in CalcDynamicLayout. The flag is cleared next, so a later call without that
    // pass does not refit.
    if (IsVisible() && !IsFloatingBar() && m_bParentSizing) {
        const bool h = IsHorzDocked();
        std::vector<CResizableBar*> row = RowSizingBars();
        if (!row.empty() && row.front() == this && FitRow(m_pDockBar->m_nAvailLength, h)) AlignRowBars();
    }
    m_bParentSizing = FALSE;
    // For example, with m_szHorz {300,20}, minimum {50,40} and a frame client 200 high, s becomes
    // {300,40}. The thickness limit of 100 leaves it at 40.
    SIZE s = horz ? Raised(m_szHorz, m_szMinHorz) : Raised(m_szVert, m_szMinVert);
    LONG& thick = horz ? s.cy : s.cx;
    thick = std::min<LONG>(thick, ThicknessLimit(horz));
    return s;
}

int CResizableBar::ThicknessLimit(bool horz) const
{
    // Docked, it leaves the frame's view at least half the frame: a small
    // frame keeps room for its text and the bar's edge stays in reach. The
    // size asked for comes back when the frame grows.
    if (!IsVisible() || IsFloatingBar() || !m_pDockSite || !m_pDockSite->m_hWnd) return INT_MAX;
    RECT site;
    ::GetClientRect(m_pDockSite->m_hWnd, &site);
    // For example, a client 600 high, docked horizontally, gives a half of 300. A minimum
    // thickness of 350 returns 350 instead, so the minimum wins over the half.
    const int half = (horz ? site.bottom - site.top : site.right - site.left) / 2;
    // A frame with no client size yet sets no limit.
    if (half <= 0) return INT_MAX;
    return std::max<int>(half, horz ? m_szMinHorz.cy : m_szMinVert.cx);
}

SIZE CResizableBar::CalcDynamicLayout(int length, DWORD mode)
{
    // Docked requests go to the fixed layout. A length of -1 marks the sizing pass in which the
    // row is refitted.
    if (mode & (LM_HORZDOCK | LM_VERTDOCK)) {
        if (length == -1) m_bParentSizing = TRUE;
        return CalcFixedLayout(mode & LM_STRETCH, (mode & LM_HORZ) != 0);
    }
    // The dock context sizes a floating frame with a length per move and
    // commits the last; a length equal to the most recent width only asks.
    SIZE s = m_szFloat;
    // LM_LENGTHY applies the length to the height, and otherwise to the width. For example,
    // m_szFloat {200,150}, a width request of 260 and m_nMRUWidth 200 give {260,150}. A length of
    // zero or less changes nothing.
    if (length > 0 && ((mode & LM_LENGTHY) || length != m_nMRUWidth)) {
        if (mode & LM_LENGTHY)
            s.cy = length;
        else
            s.cx = length;
    }
    s = Raised(s, m_szMinFloat);
    // The size is kept only on a commit, or on a request that is not an MRU-width query.
    if ((mode & LM_COMMIT) || !(mode & LM_MRUWIDTH)) m_szFloat = s;
    return s;
}

BOOL CResizableBar::FitRow(int avail, bool horz)
{
    if (!m_pDockBar) return FALSE;
    int rowIndex = -1;
    // Returns FALSE without change when this bar is not in its dock bar.
    if (m_pDockBar->FindBar(this, &rowIndex) < 0) return FALSE;
    auto& rows = m_pDockBar->Rows();
    // Breaks row `rowIndex` before the visible bar `bar`.
    auto breakBefore = [&](CControlBar* bar) {
        auto& row = rows[(size_t)rowIndex];
        for (size_t i = 1; i < row.size(); ++i)
            if (row[i].bar == bar) {
                std::vector<CDockBar::Slot> rest(row.begin() + (ptrdiff_t)i, row.end());
                row.erase(row.begin() + (ptrdiff_t)i, row.end());
                rows.insert(rows.begin() + rowIndex + 1, rest);
                return;
            }
    };
    std::vector<CControlBar*> all;
    std::vector<CResizableBar*> sizing = RowSizingBars(&all);
    // Sizing bars count their stored docked length, and other bars their fixed layout length.
    auto lengthOf = [&](CControlBar* b) {
        if (CResizableBar* s = DynamicDowncast<CResizableBar>(b)) return Len(s->DockedSize(horz), horz);
        return Len(b->CalcFixedLayout(FALSE, horz), horz);
    };
    // Overflow by minimums: the row breaks.
    const auto me = std::find(all.begin(), all.end(), static_cast<CControlBar*>(this)) - all.begin();
    // Sums minimum lengths, and full lengths for non-sizing bars, until they pass `avail`.
    // Overflow before this bar breaks after the overflowing bar, so this bar moves down a row, and
    // returns FALSE. Overflow at this bar shrinks it to its minimum and breaks after it. Overflow
    // later breaks before that bar and drops it and the rest from the fit. For example, with avail
    // 300 and minimums 100 (this bar), 120 and 150, the row breaks before the third.
    int sum = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        CResizableBar* s = DynamicDowncast<CResizableBar>(all[i]);
        sum += s ? Len(s->MinSize(horz), horz) : lengthOf(all[i]);
        if (sum <= avail) continue;
        if ((ptrdiff_t)i < me) {
            if (i + 1 < all.size()) breakBefore(all[i + 1]);
            m_pDockSite->DelayRecalcLayout();
            return FALSE;
        }
        if ((ptrdiff_t)i == me) {
            LenRef(DockedSize(horz), horz) = Len(MinSize(horz), horz);
            if (i + 1 < all.size()) breakBefore(all[i + 1]);
            return TRUE;
        }
        breakBefore(all[i]);
        all.resize(i);
        sizing = RowSizingBars();
        break;
    }
    // Positive diff is spare room to hand out; negative is overflow to take back.
    int diff = avail;
    for (CControlBar* b : all) diff -= lengthOf(b);
    // Every sizing bar in the row takes the largest thickness present, so the row stays even.
    int thick = 0;
    for (CResizableBar* s : sizing) thick = std::max(thick, Len(s->DockedSize(horz), !horz));
    for (CResizableBar* s : sizing) ThickRef(s->DockedSize(horz), horz) = thick;
    // A bar alone in its row fills it, but never below its minimum.
    if (sizing.size() == 1 && all.size() == 1) {
        int& l = LenRef(DockedSize(horz), horz);
        l = std::max(Len(MinSize(horz), horz), l + diff);
        m_bKeepSize = FALSE;
        return TRUE;
    }
    bool clearedOnce = false;
    // Hands out or takes back one pixel per bar per pass, skipping held bars, and stops shrinking
    // a bar at its minimum. For example, diff -3 over two bars above their minimums takes 1 from
    // the first, 1 from the second, then 1 from the first.
    while (diff != 0) {
        bool changed = false;
        for (CResizableBar* s : sizing) {
            if (diff == 0) break;
            if (s->m_bKeepSize) continue;
            int& l = LenRef(s->DockedSize(horz), horz);
            if (diff < 0) {
                if (l <= Len(s->MinSize(horz), horz)) continue;
                --l;
                ++diff;
            } else {
                ++l;
                --diff;
            }
            changed = true;
        }
        if (changed) continue;
        // Nothing could give a pixel: free the held bars once, then stop.
        bool anyHeld = false;
        // Records whether any bar was held and clears every hold in the same pass.
        for (CResizableBar* s : sizing) anyHeld |= s->m_bKeepSize != FALSE, s->m_bKeepSize = FALSE;
        if (anyHeld && !clearedOnce) {
            clearedOnce = true;
            continue;
        }
        // Overflow left after the retry pushes the last bar to a new row. Spare room that no bar
        // could take is left unused.
        if (diff < 0 && all.size() > 1) breakBefore(all.back());
        break;
    }
    return TRUE;
}

// Places the row's bars end to end from 0 in row order; for example, lengths 120 and 180 give
// positions 0 and 120. Layout is requested only when a position changed, which stops a relayout
// from triggering another forever.
void CResizableBar::AlignRowBars()
{
    std::vector<CControlBar*> all;
    RowSizingBars(&all);
    const bool horz = IsHorzDocked();
    int pos = 0;
    bool moved = false;
    for (CControlBar* b : all) {
        if (b->m_nRowPos != pos) moved = true;
        b->m_nRowPos = pos;
        CResizableBar* s = DynamicDowncast<CResizableBar>(b);
        pos += s ? Len(s->DockedSize(horz), horz) : Len(b->CalcFixedLayout(FALSE, horz), horz);
    }
    if (moved && m_pDockSite) m_pDockSite->DelayRecalcLayout();
}

// --- edge dragging ------------------------------------------------------------------------

void CResizableBar::BeginEdgeDrag(UINT ht, POINT pt)
{
    if (!m_pDockSite) return;
    SetCapture(m_hWnd);
    // Without full-window dragging, pending paints are flushed first so none lands between the
    // tracker's two inversions.
    if (!m_bDragShowContent) RedrawWindow(m_pDockSite->m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    m_htEdge = ht;
    m_bTracking = TRUE;
    const bool lr = ht == HTLEFT || ht == HTRIGHT;
    m_nTrackPosOld = m_nTrackStart = lr ? pt.x : pt.y;
    // Positions run along x for left and right edges and along y otherwise. The allowed range
    // starts as the single start point and is widened below.
    m_nTrackPosMin = m_nTrackPosMax = m_nTrackPosOld;
    const bool horz = IsHorzDocked();
    // `across` is true for an edge between bars in the row, and false for the thickness edge
    // facing the view.
    const bool across = horz == lr;
    std::vector<CResizableBar*> row = RowSizingBars();
    RECT w;
    GetWindowRect(&w);
    RECT strip{};
    GetEdgeRect(w, ht, strip);
    if (across) {
        const auto me = std::find(row.begin(), row.end(), this) - row.begin();
        const bool farEdge = ht == HTRIGHT || ht == HTBOTTOM;
        // Bars on the near side of the edge limit how far it moves one way, by their spare length
        // above the minimum; the rest limit the other way. For example, dragging this bar's right
        // edge with this bar's spare at 80 and the next bar's at 50 allows start-80 to start+50.
        for (ptrdiff_t i = 0; i < (ptrdiff_t)row.size(); ++i) {
            const int spare = Len(row[(size_t)i]->DockedSize(horz), horz) - Len(row[(size_t)i]->MinSize(horz), horz);
            const bool near = i < me || (farEdge && i == me);
            if (near)
                m_nTrackPosMin -= std::max(0, spare);
            else
                m_nTrackPosMax += std::max(0, spare);
        }
    } else {
        RECT left;
        m_pDockSite->RepositionBars(&left, true);
        // The drag starts from the thickness shown, which a small frame may
        // hold below the one asked for: every move of the edge shows.
        const int shown = horz ? w.bottom - w.top : w.right - w.left;
        m_nTrackThickStart = shown;
        // Growth is capped by the space reported in `left` less 2 and by ThicknessLimit. Shrinking
        // stops at the largest minimum thickness in the row. For example, shown 100, limit 150 and
        // left 300 high give free 50.
        int free = (horz ? left.bottom - left.top : left.right - left.left) - 2;
        free = std::min(free, ThicknessLimit(horz) - shown);
        int minThick = 0;
        for (CResizableBar* s : row) minThick = std::max(minThick, Len(s->MinSize(horz), !horz));
        const int spare = std::max(0, shown - minThick);
        // Moving a left or top edge toward smaller coordinates makes the bar thicker, so the two
        // limits swap sides.
        if (ht == HTLEFT || ht == HTTOP) {
            m_nTrackPosMin = m_nTrackPosOld - std::max(0, free);
            m_nTrackPosMax = m_nTrackPosOld + spare;
        } else {
            m_nTrackPosMin = m_nTrackPosOld - spare;
            m_nTrackPosMax = m_nTrackPosOld + std::max(0, free);
        }
        // The tracker spans the whole row.
        for (CResizableBar* s : row) {
            RECT o;
            s->GetWindowRect(&o);
            if (horz) {
                strip.left = std::min(strip.left, o.left);
                strip.right = std::max(strip.right, o.right);
            } else {
                strip.top = std::min(strip.top, o.top);
                strip.bottom = std::max(strip.bottom, o.bottom);
            }
        }
    }
    // The tracker counts as hidden until this first inversion draws it.
    m_rcTrackStrip = strip;
    m_bTrackerShown = false;
    InvertDragTracker();
}

void CResizableBar::UpdateEdgeDrag(POINT pt)
{
    if (!m_bTracking) return;
    const bool lr = m_htEdge == HTLEFT || m_htEdge == HTRIGHT;
    // The std::max keeps the clamp valid if the maximum ever lies below the minimum.
    const int pos = std::clamp(lr ? (int)pt.x : (int)pt.y, m_nTrackPosMin, std::max(m_nTrackPosMin, m_nTrackPosMax));
    if (pos == m_nTrackPosOld) return;
    InvertDragTracker();   // erase
    const int change = pos - m_nTrackPosOld;
    m_nTrackPosOld = pos;
    const bool horz = IsHorzDocked();
    std::vector<CResizableBar*> row = RowSizingBars();
    if (horz == lr) {
        const auto me = std::find(row.begin(), row.end(), this) - row.begin();
        // The edge lies between row[e - 1] and row[e].
        const ptrdiff_t e = (m_htEdge == HTRIGHT || m_htEdge == HTBOTTOM) ? me + 1 : me;
        if (e >= 1 && e < (ptrdiff_t)row.size()) {
            int need = std::abs(change);
            int given = 0;
            // Bars beyond the edge give length, nearest first, down to their minimums, and the bar
            // before the edge gains exactly what was given; the reverse applies for a negative
            // move. For example, +30 with spares of 20 and 50 takes 20 and 10, and the bar before
            // the edge grows by 30.
            if (change > 0) {
                for (ptrdiff_t i = e; i < (ptrdiff_t)row.size() && need > 0; ++i) {
                    int& l = LenRef(row[(size_t)i]->DockedSize(horz), horz);
                    const int take = std::min(need, std::max(0, l - Len(row[(size_t)i]->MinSize(horz), horz)));
                    l -= take, need -= take, given += take;
                }
                LenRef(row[(size_t)e - 1]->DockedSize(horz), horz) += given;
            } else {
                for (ptrdiff_t i = e - 1; i >= 0 && need > 0; --i) {
                    int& l = LenRef(row[(size_t)i]->DockedSize(horz), horz);
                    const int take = std::min(need, std::max(0, l - Len(row[(size_t)i]->MinSize(horz), horz)));
                    l -= take, need -= take, given += take;
                }
                LenRef(row[(size_t)e]->DockedSize(horz), horz) += given;
            }
        }
    } else {
        // Thickness comes from the start thickness and the total movement, not from each step, so
        // every bar in the row gets the same value. For example, a start of 100 with the top edge
        // moved by -20 gives 120.
        const int moved = pos - m_nTrackStart;
        const int thick = m_nTrackThickStart + ((m_htEdge == HTLEFT || m_htEdge == HTTOP) ? -moved : moved);
        for (CResizableBar* s : row) ThickRef(s->DockedSize(horz), horz) = thick;
    }
    InvertDragTracker();   // draw at the new place
    // With full-window dragging the layout follows each move at once.
    if (m_bDragShowContent && m_pDockSite) m_pDockSite->RecalcLayout();
}

void CResizableBar::EndEdgeDrag()
{
    if (!m_bTracking) return;
    // An inversion still on screen is undone before the final layout.
    if (m_bTrackerShown) InvertDragTracker();
    m_bTracking = FALSE;
    // Capture is released only if this bar still holds it.
    if (GetCapture() == m_hWnd) ReleaseCapture();
    if (m_pDockSite) m_pDockSite->RecalcLayout();
}

void CResizableBar::InvertDragTracker()
{
    // Nothing is drawn under full-window dragging, so m_bTrackerShown then stays false.
    if (m_bDragShowContent || !m_pDockSite || !m_pDockSite->m_hWnd) return;
    RECT r = m_rcTrackStrip;
    const int shift = m_nTrackPosOld - m_nTrackStart;
    if (m_htEdge == HTLEFT || m_htEdge == HTRIGHT)
        OffsetRect(&r, shift, 0);
    else
        OffsetRect(&r, 0, shift);
    // The log is emptied past 4096 entries, so it cannot grow without bound during a long drag.
    if (m_trackerLog.size() > 4096) m_trackerLog.clear();
    m_trackerLog.push_back(r);
    RECT fw;
    ::GetWindowRect(m_pDockSite->m_hWnd, &fw);
    // The strip is in screen coordinates, and the frame's window DC starts at the frame's top-left
    // corner.
    OffsetRect(&r, -fw.left, -fw.top);
    HDC dc = GetWindowDC(m_pDockSite->m_hWnd);
    if (!dc) return;
    static const uint16_t kPattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, kPattern);
    HBRUSH brush = CreatePatternBrush(bits);
    HGDIOBJ old = SelectObject(dc, brush);
    // PATINVERT on the same rect twice restores the pixels. This is why each move erases the
    // tracker at its old place before drawing it again, and why the shown flag toggles.
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATINVERT);
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteObject(bits);
    ReleaseDC(m_pDockSite->m_hWnd, dc);
    m_bTrackerShown = !m_bTrackerShown;
}

// The bar has no command UI of its own; LytDynamicBar adds its dialog's on top of this.
void CResizableBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

// --- messages ---------------------------------------------------------------------------

LRESULT CResizableBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
        if (r == -1) return -1;
        BOOL full = TRUE;
        // The full-drag setting decides between live layout and the inverted tracker. If the query
        // fails, the default of TRUE is kept.
        SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
        m_bDragShowContent = full;
        return r;
    }
    case WM_SETTINGCHANGE: {
        BOOL full = TRUE;
        SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
        m_bDragShowContent = full;
        break;
    }
    // Swallowed, so WM_CLOSE never closes or destroys the bar.
    case WM_CLOSE: return 0;
    case WM_MOUSEMOVE:
        if (m_bTracking) {
            // The coordinates are taken as signed, because negative positions occur with capture.
            // They are then turned into screen coordinates, the space the drag limits are in.
            POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
            ClientToScreen(m_hWnd, &pt);
            UpdateEdgeDrag(pt);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
        if (m_bTracking) {
            EndEdgeDrag();
            return 0;
        }
        break;
    case WM_CAPTURECHANGED:
        // Ends the drag only when capture goes to another window; lParam is the window gaining it.
        if (m_bTracking && (HWND)lParam != m_hWnd) {
            EndEdgeDrag();
            return 0;
        }
        break;
    case WM_WINDOWPOSCHANGING: {
        auto* wp = (WINDOWPOS*)lParam;
        // Forces WM_NCCALCSIZE on every move, so the sizable edges follow the bar's current dock
        // and place in its row. A docked bar being shown is held at its length by FitRow until a
        // fit cannot succeed otherwise.
        wp->flags |= SWP_FRAMECHANGED;
        HWND parent = ::GetParent(m_hWnd);
        m_nDockBarID = parent ? (UINT)::GetDlgCtrlID(parent) : 0;
        if (!IsFloatingBar() && (wp->flags & SWP_SHOWWINDOW)) m_bKeepSize = TRUE;
        break;
    }
    case WM_SIZE: {
        const LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
        // With FitChild, the first child window is sized to the whole client area after each
        // resize.
        if ((m_dwSCBStyle & FitChild) && m_hWnd) {
            if (HWND child = ::GetWindow(m_hWnd, GW_CHILD)) {
                RECT c;
                GetClientRect(&c);
                ::SetWindowPos(child, nullptr, 0, 0, c.right, c.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        return r;
    }
    case WM_NCCALCSIZE: {
        RECT* r = (RECT*)lParam;
        const UINT dockId = m_pDockBar && !m_pDockBar->m_bFloating ? (UINT)m_pDockBar->GetDlgCtrlID() : AFX_IDW_DOCKBAR_FLOAT;
        // The edges between bars are rebuilt here: leading if not first in the row, trailing if
        // not last. ComputeClientArea then adds the edge facing the view. For example, the middle
        // of three bars docked at the top gets left, right and bottom.
        m_dwSCBStyle &= ~(DWORD)SizableAll;
        if (!IsFloatingBar()) {
            std::vector<CControlBar*> all;
            RowSizingBars(&all);
            const auto it = std::find(all.begin(), all.end(), static_cast<CControlBar*>(this));
            if (it != all.end()) {
                const bool horz = IsHorzDocked();
                if (it != all.begin()) m_dwSCBStyle |= horz ? SizableLeft : SizableTop;
                if (it + 1 != all.end()) m_dwSCBStyle |= horz ? SizableRight : SizableBottom;
            }
        }
        ComputeClientArea(*r, dockId);
        // A window too small for the insets gets an empty client area, never a negative one.
        if (r->right < r->left) r->right = r->left;
        if (r->bottom < r->top) r->bottom = r->top;
        return 0;
    }
    case WM_NCHITTEST: return OnNcHitTest(POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
    case WM_NCPAINT: OnNcPaintBar(); return 0;
    // Every non-client click returns 0, so the base class never handles one. Only a docked bar
    // that is not already tracking starts a drag, and only from a side edge.
    case WM_NCLBUTTONDOWN:
        if (!m_bTracking && !IsFloatingBar() && IsEdgeCode((UINT)wParam))
            BeginEdgeDrag((UINT)wParam, POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
        return 0;
    case WM_SETTEXT: {
        const LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
        // The floating frame lays itself out again for the new title, and the bar's non-client
        // area is repainted.
        if (IsFloatingBar() && m_pDockBar)
            if (CMiniDockFrameWnd* mf = DynamicDowncast<CMiniDockFrameWnd>(m_pDockBar->GetParent())) mf->RecalcLayout();
        ::SendMessage(m_hWnd, WM_NCPAINT, 0, 0);
        return r;
    }
    default: break;
    }
    return CControlBar::WindowProc(message, wParam, lParam);
}
