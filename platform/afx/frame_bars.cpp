// CFrameWnd's bars: docking, floating, showing, layout, the message pane,
// the View toggles and the saved bar state.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/afx/app_access.h"
#include "platform/afx/control_bar.h"
#include "platform/afx/resources.h"
#include "platform/afx/settings_file.h"

namespace {
// The dock bar ids, paired index by index with kDockAlign below, so entry k of both arrays names
// the same side. The loops in EnableDocking, DockControlBar and RepositionBars walk them in this
// order: top, bottom, left, right.
const UINT kDockIds[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT};
const DWORD kDockAlign[] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};

// Finds a floating bar's mini frame by taking the window parent of the bar's dock bar. Returns
// nullptr when the bar is docked, when its dock bar has no window, or when that parent has no
// permanent CWnd of the mini frame type.
CMiniDockFrameWnd* MiniFrameOf(CControlBar* bar)
{
    if (!bar->IsFloating() || !bar->m_pDockBar->m_hWnd) return nullptr;
    return DynamicDowncast<CMiniDockFrameWnd>(CWnd::FromHandlePermanent(::GetParent(bar->m_pDockBar->m_hWnd)));
}
}  // namespace

// Creates a dock bar for each side named in dockStyle, skipping any side whose id already has a
// bar, so a repeated call adds nothing. For example, CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT makes
// AFX_IDW_DOCKBAR_TOP and AFX_IDW_DOCKBAR_LEFT. A dock bar whose Create fails is deleted here,
// since it has no window to free it.
void CFrameWnd::EnableDocking(DWORD dockStyle)
{
    for (int k = 0; k < 4; ++k) {
        if (!(dockStyle & kDockAlign[k]) || GetControlBar(kDockIds[k])) continue;
        CDockBar* d = new CDockBar(FALSE);
        d->m_bAutoDelete = TRUE;
        if (!d->Create(this, WS_CHILD | WS_VISIBLE | kDockAlign[k], kDockIds[k])) {
            delete d;
            continue;
        }
    }
}

// Adding the same pointer again does nothing, so each bar appears in the list at most once.
void CFrameWnd::AddControlBar(CControlBar* bar)
{
    if (std::find(m_listControlBars.begin(), m_listControlBars.end(), bar) == m_listControlBars.end())
        m_listControlBars.push_back(bar);
}

// Erases every copy of the pointer. Its placeholders are cleared only while the bar still has a
// window, because the id comes from GetDlgCtrlID.
void CFrameWnd::RemoveControlBar(CControlBar* bar)
{
    m_listControlBars.erase(std::remove(m_listControlBars.begin(), m_listControlBars.end(), bar), m_listControlBars.end());
    // Its placeholders go too: nothing keeps the id of a bar that is gone.
    if (bar->m_hWnd)
        for (CControlBar* b : m_listControlBars)
            if (CDockBar* d = DynamicDowncast<CDockBar>(b)) d->RemovePlaceholder((UINT)bar->GetDlgCtrlID());
}

// Linear search in list order, and the first match wins. A bar without a window is skipped, so a
// destroyed bar is never returned.
CControlBar* CFrameWnd::GetControlBar(UINT id) const
{
    for (CControlBar* b : m_listControlBars)
        if (b->m_hWnd && (UINT)b->GetDlgCtrlID() == id) return b;
    return nullptr;
}

// When dockBarId is zero, picks the first side, in top, bottom, left, right order, that the bar's
// dock style allows and that has a dock bar. A style of CBRS_ALIGN_LEFT | CBRS_ALIGN_BOTTOM
// therefore docks at the bottom. If no dock bar is found, the call returns without changing
// anything.
void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId, const RECT* rect)
{
    if (!bar || !bar->m_hWnd) return;
    CDockBar* d = nullptr;
    if (dockBarId) {
        d = DynamicDowncast<CDockBar>(GetControlBar(dockBarId));
    } else {
        for (int k = 0; k < 4 && !d; ++k)
            if (bar->m_dwDockStyle & kDockAlign[k]) d = DynamicDowncast<CDockBar>(GetControlBar(kDockIds[k]));
    }
    if (!d) return;
    CWndProtector protect(bar);
    // Taken before the bar moves, so the floating frame it leaves can still be found and destroyed
    // below once it is empty.
    CMiniDockFrameWnd* oldMini = MiniFrameOf(bar);
    // A bar without a dock context gets one from its own dock style, or from any side when that
    // style is zero.
    if (!bar->m_pDockContext) bar->EnableDocking(bar->m_dwDockStyle ? bar->m_dwDockStyle : CBRS_ALIGN_ANY);
    bar->m_pDockContext->m_pDockSite = this;
    d->DockControlBar(bar, rect);
    // Placeholders elsewhere are stale now.
    for (CControlBar* b : m_listControlBars)
        if (CDockBar* other = DynamicDowncast<CDockBar>(b))
            if (other != d) other->RemovePlaceholder((UINT)bar->GetDlgCtrlID());
    // Records this side as the last dock bar used. The on-screen rect is read only after
    // RecalcLayout has placed the bar.
    bar->m_pDockContext->m_uMRUDockID = (UINT)d->GetDlgCtrlID();
    // The old floating frame is destroyed only when no bar is left docked in it.
    if (oldMini && oldMini->m_hWnd && oldMini->m_wndDockBar.GetDockedCount() == 0) oldMini->DestroyWindow();
    RecalcLayout();
    if (bar->m_hWnd) bar->GetWindowRect(&bar->m_pDockContext->m_rectMRUDockPos);
}

// A bar that already floats only has its mini frame moved to pt. Otherwise the side it leaves and
// its screen rect are recorded as the last dock position, the bar is taken out of that dock bar,
// and a new mini frame is created, given the bar and moved to pt. The third parameter is unused.
void CFrameWnd::FloatControlBar(CControlBar* bar, POINT pt, DWORD)
{
    if (!bar || !bar->m_hWnd) return;
    CWndProtector protect(bar);
    if (!bar->m_pDockContext) bar->EnableDocking(CBRS_ALIGN_ANY);
    bar->m_pDockContext->m_pDockSite = this;
    if (CMiniDockFrameWnd* mf = MiniFrameOf(bar)) {
        ::SetWindowPos(mf->m_hWnd, nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    if (CDockBar* old = bar->m_pDockBar) {
        bar->m_pDockContext->m_uMRUDockID = (UINT)old->GetDlgCtrlID();
        bar->GetWindowRect(&bar->m_pDockContext->m_rectMRUDockPos);
        old->RemoveControlBar(bar, true);
    }
    CMiniDockFrameWnd* mf = new CMiniDockFrameWnd;
    // If Create made a window, destroying that window is the cleanup. Without a window, the object
    // is deleted directly.
    if (!mf->Create(this, bar->GetBarStyle())) {
        if (mf->m_hWnd) mf->DestroyWindow();
        else delete mf;
        return;
    }
    mf->m_wndDockBar.DockControlBar(bar);
    ::SetWindowPos(mf->m_hWnd, nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // SaveBarState later reads this point as the bar's float position.
    bar->m_pDockContext->m_ptMRUFloatPos = pt;
    mf->RecalcLayout();
    RecalcLayout();
}

// With delay set, this only records the request and marks the layout as due, and the idle pass
// does the work. Otherwise the bar is shown or hidden now. A floating bar relays out only its mini
// frame; a docked bar relays out the frame.
void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay)
{
    if (!bar || !bar->m_hWnd) return;
    if (delay) {
        bar->DelayShow(show);
        DelayRecalcLayout();
        return;
    }
    // Both pending flags are cleared, so an earlier delayed show or hide is dropped in favour of
    // this call.
    bar->m_nStateFlags &= ~(CControlBar::delayHide | CControlBar::delayShow);
    bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    if (CMiniDockFrameWnd* mf = MiniFrameOf(bar))
        mf->RecalcLayout();
    else
        RecalcLayout();
}

// Only marks the layout as due. OnIdleUpdateCmdUI runs RecalcLayout on the next idle pass. The
// argument is ignored.
void CFrameWnd::DelayRecalcLayout(BOOL) { m_bLayoutDue = true; }

// Shrinks the client rect r edge by edge. First, visible non-dock bars parented to the frame take
// their fixed size from their edge. Then the dock bars take theirs in top, bottom, left, right
// order, so top and bottom span the full remaining width and left and right fit between them. With
// query true nothing moves. Example: an 800x600 client, a 20-high bottom status bar and a 30-high
// top dock give leftOver {0,30,800,580}.
void CFrameWnd::RepositionBars(RECT* leftOver, bool query)
{
    RECT r;
    GetClientRect(&r);
    auto place = [&](CControlBar* b, const RECT& at) {
        if (!query) ::SetWindowPos(b->m_hWnd, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // Bars that sit on the frame itself (the status bar) are outermost.
    for (CControlBar* b : m_listControlBars) {
        if (b->IsDockBar() || !b->m_hWnd || ::GetParent(b->m_hWnd) != m_hWnd || !b->IsVisible()) continue;
        const DWORD s = b->GetBarStyle();
        // A bar with neither orientation bit is laid out as horizontal.
        const bool horz = (s & CBRS_ORIENT_HORZ) || !(s & CBRS_ORIENT_VERT);
        SIZE sz = b->CalcFixedLayout(TRUE, horz);
        // A bar with no bottom, left or right bit goes on top.
        if (s & CBRS_ALIGN_BOTTOM) {
            place(b, RECT{r.left, r.bottom - sz.cy, r.right, r.bottom});
            r.bottom -= sz.cy;
        } else if (s & CBRS_ALIGN_LEFT) {
            place(b, RECT{r.left, r.top, r.left + sz.cx, r.bottom});
            r.left += sz.cx;
        } else if (s & CBRS_ALIGN_RIGHT) {
            place(b, RECT{r.right - sz.cx, r.top, r.right, r.bottom});
            r.right -= sz.cx;
        } else {
            place(b, RECT{r.left, r.top, r.right, r.top + sz.cy});
            r.top += sz.cy;
        }
    }
    for (int k = 0; k < 4; ++k) {
        CDockBar* d = DynamicDowncast<CDockBar>(GetControlBar(kDockIds[k]));
        if (!d) continue;
        const bool horz = k < 2;
        // The extent along the side, which gives the row length the dock bar wraps its bars to. It
        // is clamped at zero when earlier bars overran the client area.
        const int length = std::max<int>(0, horz ? r.right - r.left : r.bottom - r.top);
        // Never more than the room left: a bar docked later is cut, not covered.
        const int room = std::max<int>(0, horz ? r.bottom - r.top : r.right - r.left);
        // LayoutRows with false only measures. With true, below, after the dock bar is placed, it
        // arranges the rows. Rows needing 90 pixels with 50 left give a thickness of 50.
        const int thick = std::min(d->LayoutRows(length, false), room);
        RECT at;
        switch (k) {
        case 0: at = RECT{r.left, r.top, r.right, r.top + thick}; r.top += thick; break;
        case 1: at = RECT{r.left, r.bottom - thick, r.right, r.bottom}; r.bottom -= thick; break;
        case 2: at = RECT{r.left, r.top, r.left + thick, r.bottom}; r.left += thick; break;
        default: at = RECT{r.right - thick, r.top, r.right, r.bottom}; r.right -= thick; break;
        }
        if (!query) {
            place(d, at);
            d->LayoutRows(length, true);
        }
    }
    // When bars took more than the client area, the rect left over is collapsed to zero width or
    // height rather than left inverted.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    if (leftOver) *leftOver = r;
}

// The text goes to the parent frame's status bar when there is a parent frame, otherwise to this
// frame's own status bar. It is written to pane 0. Without a status bar nothing happens.
void CFrameWnd::SetMessageText(const char* text)
{
    CFrameWnd* top = this;
    if (CWnd* parentFrame = GetParentFrame()) top = static_cast<CFrameWnd*>(parentFrame);
    if (CStatusBar* s = DynamicDowncast<CStatusBar>(top->GetControlBar(AFX_IDW_STATUS_BAR))) s->SetPaneText(0, text);
}

// Only the part of the resource string before the first newline is shown. For example, "Opens a
// file\nOpen" shows "Opens a file". With no newline, find gives npos and the whole string is used.
void CFrameWnd::SetMessageText(UINT id)
{
    std::string s;
    AfxLoadString(id, s);
    SetMessageText(s.substr(0, s.find('\n')).c_str());
}

// A nonzero wParam is a string id. Otherwise lParam is a text pointer, and a null pointer shows an
// empty line.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    if (wParam)
        SetMessageText((UINT)wParam);
    else
        SetMessageText(lParam ? (const char*)lParam : "");
    return 0;
}

// The high word of wParam holds the menu flags and the low word the item id. Flags of 0xFFFF with
// no menu handle mean the menu closed, which restores the idle message. Popups, separators and id
// 0 clear the pane. Default() keeps the default processing.
LRESULT CFrameWnd::OnMenuSelectPrompt(WPARAM wParam, LPARAM lParam)
{
    const UINT flags = HIWORD(wParam), id = LOWORD(wParam);
    if (flags == 0xFFFFu && !lParam)
        SetMessageText(AFX_IDS_IDLEMESSAGE);   // the menu closed
    else if ((flags & (MF_POPUP | MF_SEPARATOR)) || id == 0)
        SetMessageText("");
    else
        SetMessageText(id);
    return Default();
}

// Flips the bar's visibility at once. Returns FALSE when no bar has this id, so the command counts
// as unhandled.
BOOL CFrameWnd::OnBarCheck(UINT id)
{
    CControlBar* bar = GetControlBar(id);
    if (!bar) return FALSE;
    ShowControlBar(bar, !bar->IsVisible(), FALSE);
    return TRUE;
}

// Checks the menu item while the bar is visible. For an id with no bar, routing continues so
// another handler can update the item.
void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* ui)
{
    CControlBar* bar = GetControlBar(ui->m_nID);
    if (!bar) {
        ui->ContinueRouting();
        return;
    }
    ui->SetCheck(bar->IsVisible() ? 1 : 0);
}

// Bit 0 is for the caps indicator, bit 1 for num, and bit 2 for any other id. A KeyboardLocks
// value of binary 010 enables only the num indicator.
void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* ui)
{
    const int bit = ui->m_nID == ID_INDICATOR_CAPS ? 0 : ui->m_nID == ID_INDICATOR_NUM ? 1 : 2;
    // The keyboard's state, not the presses this window's thread saw: a lock
    // may have been toggled in another application or another window.
    ui->Enable(((KeyboardLocks() >> bit) & 1) != 0);
}

// Runs the layout that DelayRecalcLayout deferred, during the idle update pass.
LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    if (m_bLayoutDue) RecalcLayout();
    return 0;
}

// Handles are collected first and the mini frames destroyed in a second loop, so m_listControlBars
// is not walked while windows are torn down.
void CFrameWnd::DestroyFloatingBars()
{
    std::vector<HWND> minis;
    for (CControlBar* b : m_listControlBars)
        if (CMiniDockFrameWnd* mf = MiniFrameOf(b)) minis.push_back(mf->m_hWnd);
    // Bars sharing one mini frame add its handle more than once. IsWindow skips the copies after
    // the first destroy.
    for (HWND h : minis)
        if (IsWindow(h)) ::DestroyWindow(h);
    // Bars left (children going with the frame) forget it.
    std::vector<CControlBar*> bars;
    // Swapping leaves the frame's list empty, and each bar that was in it has both dock site links
    // cleared.
    bars.swap(m_listControlBars);
    for (CControlBar* b : bars) {
        b->m_pDockSite = nullptr;
        if (b->m_pDockContext) b->m_pDockContext->m_pDockSite = nullptr;
    }
}

// Runs the idle command-UI update on every descendant of a visible, known top-level window, then
// on the window itself.
void AfxIdleUpdateFrames(HWND top)
{
    CWnd* w = CWnd::FromHandlePermanent(top);
    if (!w || !::IsWindowVisible(top)) return;
    w->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    // An update handler may have destroyed the window, so it is checked again before the last
    // send.
    if (!::IsWindow(top)) return;
    ::SendMessage(top, WM_IDLEUPDATECMDUI, TRUE, 0);
}

// --- saved bar state ------------------------------------------------------------------

namespace {
// Writes v as four little-endian bytes: 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back((uint8_t)(v >> (8 * i)));
}
// Reads the four bytes at at. The caller must ensure they exist; LoadBarState checks blob sizes
// before reading.
uint32_t GetU32(const std::vector<uint8_t>& d, size_t at)
{
    return (uint32_t)d[at] | ((uint32_t)d[at + 1] << 8) | ((uint32_t)d[at + 2] << 16) | ((uint32_t)d[at + 3] << 24);
}
// For example, name "Main" and id 100 give the section "Main-Bar-100".
std::string BarSection(const char* name, UINT id) { return std::string(name) + "-Bar-" + std::to_string(id); }

// One bar's saved record, filled and checked by LoadBarState before anything is applied. bars
// holds the dock bar's row entries: 0 separates rows, and values from AFX_BAR_PLACEHOLDER up are
// placeholders. hasBars is set only when a Bars entry exists.
struct BarInfo {
    UINT id = 0;
    bool visible = true, floating = false, horz = true;
    POINT floatPos{};
    UINT dockBar = 0;
    RECT dockRect{};
    bool hasBars = false;
    std::vector<uint32_t> bars;
};
// The value, or all bits set when it is missing.
UINT ProfileInt(CSettingsFile& settings, const char* section, const char* entry)
{
    // A stored all-ones value reads the same as a missing entry, and LoadBarState rejects it the
    // same way for every field.
    uint32_t v = 0;
    return settings.GetInt(section, entry, v) ? v : (UINT)-1;
}
}  // namespace

// Writes the head section "<name>-Bars" with an Ids blob listing each bar that has a window, then
// one section per such bar. Each section holds Visible, Floating, Horizontal, FloatPos, DockBar
// and DockRect, plus a Bars blob for dock bars. Sections are deleted before writing, so no stale
// entry survives. Without settings or a name, nothing is written.
void CFrameWnd::SaveBarState(const char* name) const
{
    CSettingsFile* settings = AfxGetAppSettings();
    if (!settings || !name) return;
    CSettingsFile::CBatch batch(*settings);
    std::vector<uint8_t> ids;
    for (CControlBar* b : m_listControlBars)
        if (b->m_hWnd) PutU32(ids, (uint32_t)b->GetDlgCtrlID());
    const std::string head = std::string(name) + "-Bars";
    settings->DeleteSection(head.c_str());
    settings->WriteBinary(head.c_str(), "Ids", ids.data(), ids.size());
    for (CControlBar* b : m_listControlBars) {
        if (!b->m_hWnd) continue;
        const UINT id = (UINT)b->GetDlgCtrlID();
        const std::string sec = BarSection(name, id);
        settings->DeleteSection(sec.c_str());
        settings->WriteInt(sec.c_str(), "Visible", (uint32_t)(b->IsVisible() ? 1 : 0));
        settings->WriteInt(sec.c_str(), "Floating", (uint32_t)(b->IsFloating() ? 1 : 0));
        settings->WriteInt(sec.c_str(), "Horizontal", (uint32_t)(b->IsHorz() ? 1 : 0));
        POINT fp{0, 0};
        // The float position is the mini frame's current origin while the bar floats. Otherwise it
        // is the last float point, unless that is CW_USEDEFAULT, in which case it is 0,0.
        if (CMiniDockFrameWnd* mf = MiniFrameOf(b)) {
            RECT w;
            mf->GetWindowRect(&w);
            fp = POINT{w.left, w.top};
        } else if (b->m_pDockContext && b->m_pDockContext->m_ptMRUFloatPos.x != CW_USEDEFAULT) {
            fp = b->m_pDockContext->m_ptMRUFloatPos;
        }
        std::vector<uint8_t> bytes;
        PutU32(bytes, (uint32_t)fp.x);
        PutU32(bytes, (uint32_t)fp.y);
        settings->WriteBinary(sec.c_str(), "FloatPos", bytes.data(), bytes.size());
        settings->WriteInt(sec.c_str(), "DockBar", (uint32_t)(b->m_pDockBar ? b->m_pDockBar->GetDlgCtrlID() : 0));
        RECT r{0, 0, 0, 0};
        // Stored in the dock bar's client coordinates, converted from screen coordinates. It is
        // all zeros for a floating or undocked bar.
        if (b->m_pDockBar && !b->IsFloating()) {
            b->GetWindowRect(&r);
            ::MapWindowPoints(nullptr, b->m_pDockBar->m_hWnd, (POINT*)&r, 2);
        }
        bytes.clear();
        // Negative values are stored as two's complement, so -5 becomes FB FF FF FF. LoadBarState
        // casts them back through int32_t.
        for (LONG v : {r.left, r.top, r.right, r.bottom}) PutU32(bytes, (uint32_t)v);
        settings->WriteBinary(sec.c_str(), "DockRect", bytes.data(), bytes.size());
        if (CDockBar* d = DynamicDowncast<CDockBar>(b)) {
            bytes.clear();
            bool first = true;
            // Rows are flattened with a 0 between them. Real bars are written by id, placeholders
            // by id plus AFX_BAR_PLACEHOLDER. Rows [[A],[B, placeholder C]] give A, 0, B,
            // C+AFX_BAR_PLACEHOLDER.
            for (const auto& row : d->Rows()) {
                if (!first) PutU32(bytes, 0);
                first = false;
                for (const auto& s : row) PutU32(bytes, s.bar ? s.id : s.id + AFX_BAR_PLACEHOLDER);
            }
            settings->WriteBinary(sec.c_str(), "Bars", bytes.data(), bytes.size());
        }
    }
}

// Works in two phases. Every section is read and checked into state first, and any inconsistency
// returns FALSE before a bar is touched. Then the state is applied. Also returns FALSE with no
// settings, name, window or well-formed Ids blob.
BOOL CFrameWnd::LoadBarState(const char* name)
{
    CSettingsFile* settings = AfxGetAppSettings();
    if (!settings || !name || !m_hWnd) return FALSE;
    const std::string head = std::string(name) + "-Bars";
    std::vector<uint8_t> ids;
    if (!settings->GetBinary(head.c_str(), "Ids", ids) || ids.size() % 4 != 0) return FALSE;
    // Read everything into a scratch state first; any fault rejects it all.
    std::map<UINT, BarInfo> state;
    std::vector<UINT> order;
    auto known = [&](UINT id) { return GetControlBar(id) != nullptr; };
    for (size_t at = 0; at < ids.size(); at += 4) {
        const UINT id = GetU32(ids, at);
        // Each id must lie below the placeholder range, name a bar this frame has, and appear only
        // once.
        if (id >= AFX_BAR_PLACEHOLDER || !known(id) || state.count(id)) return FALSE;
        const std::string sec = BarSection(name, id);
        BarInfo info;
        info.id = id;
        const UINT bad = 0xFFFFFFFFu;
        UINT v = ProfileInt(*settings, sec.c_str(), "Visible"), f = ProfileInt(*settings, sec.c_str(), "Floating"),
             h = ProfileInt(*settings, sec.c_str(), "Horizontal"), d = ProfileInt(*settings, sec.c_str(), "DockBar");
        // The three flags must be 0 or 1. DockBar only has to be present here; its range is
        // checked below.
        if (v > 1 || f > 1 || h > 1 || d == bad) return FALSE;
        info.visible = v;
        info.floating = f;
        info.horz = h;
        info.dockBar = d;
        std::vector<uint8_t> bytes;
        if (!settings->GetBinary(sec.c_str(), "FloatPos", bytes) || bytes.size() != 8) return FALSE;
        // The bytes are reinterpreted as int32_t to recover negative coordinates before clamping.
        info.floatPos = POINT{ClampCoord((int32_t)GetU32(bytes, 0)), ClampCoord((int32_t)GetU32(bytes, 4))};
        if (!settings->GetBinary(sec.c_str(), "DockRect", bytes) || bytes.size() != 16) return FALSE;
        info.dockRect = ClampRect(RECT{(int32_t)GetU32(bytes, 0), (int32_t)GetU32(bytes, 4), (int32_t)GetU32(bytes, 8), (int32_t)GetU32(bytes, 12)});
        // DockBar is 0 or within the dock bar id range, and a nonzero, non-float value must be an
        // existing dock bar. Floating must match DockBar being AFX_IDW_DOCKBAR_FLOAT, so Floating
        // 1 with AFX_IDW_DOCKBAR_TOP is rejected.
        if (d != 0 && (d < AFX_IDW_DOCKBAR_TOP || d > AFX_IDW_DOCKBAR_FLOAT)) return FALSE;
        if (d != 0 && d != AFX_IDW_DOCKBAR_FLOAT && !DynamicDowncast<CDockBar>(GetControlBar(d))) return FALSE;
        if (f != (d == AFX_IDW_DOCKBAR_FLOAT)) return FALSE;
        // Bars is optional. If present, the section must belong to a dock bar, and each nonzero
        // entry must be below twice AFX_BAR_PLACEHOLDER and name a known bar once the placeholder
        // offset is removed.
        if (settings->GetBinary(sec.c_str(), "Bars", bytes)) {
            if (bytes.size() % 4 != 0 || !DynamicDowncast<CDockBar>(GetControlBar(id))) return FALSE;
            info.hasBars = true;
            for (size_t k = 0; k < bytes.size(); k += 4) {
                const uint32_t e = GetU32(bytes, k);
                if (e != 0 && (e >= 2 * AFX_BAR_PLACEHOLDER || !known(e % AFX_BAR_PLACEHOLDER))) return FALSE;
                info.bars.push_back(e);
            }
        }
        state[id] = info;
        order.push_back(id);
    }
    // Every bar docked by the state sits in the dock bar its section names.
    for (auto& [id, info] : state)
        if (info.hasBars)
            for (uint32_t e : info.bars)
                if (e != 0 && e < AFX_BAR_PLACEHOLDER) {
                    // A real bar listed in a dock bar's rows must have its own section, and that
                    // section's DockBar must equal this dock bar. Placeholders are not matched
                    // against the state.
                    auto it = state.find(e);
                    if (it == state.end() || it->second.dockBar != id) return FALSE;
                }

    // Apply: empty the dock bars, then rebuild their rows.
    CWndProtector protect(this);
    // For each dock bar with saved rows, fresh rows are built starting from one empty row. They
    // then replace the old rows through the reference.
    for (auto& [id, info] : state) {
        if (!info.hasBars) continue;
        CDockBar* d = static_cast<CDockBar*>(GetControlBar(id));
        auto& rows = d->Rows();
        std::vector<std::vector<CDockBar::Slot>> fresh(1);
        for (uint32_t e : info.bars) {
            // A separator starts a new row. Rows left empty by leading or doubled separators are
            // dropped after the loop.
            if (e == 0) {
                fresh.emplace_back();
                continue;
            }
            if (e >= AFX_BAR_PLACEHOLDER) {
                fresh.back().push_back(CDockBar::Slot{nullptr, e - AFX_BAR_PLACEHOLDER});
                continue;
            }
            CControlBar* bar = GetControlBar(e);
            // A floating bar leaves its mini frame's dock bar and is reparented. The mini frame is
            // destroyed once no bar is docked in it.
            if (CMiniDockFrameWnd* mf = MiniFrameOf(bar)) {
                bar->m_pDockBar->RemoveControlBar(bar);
                ::SetParent(bar->m_hWnd, d->m_hWnd);
                if (mf->m_wndDockBar.GetDockedCount() == 0) mf->DestroyWindow();
            } else if (bar->m_pDockBar && bar->m_pDockBar != d) {
                bar->m_pDockBar->RemoveControlBar(bar);
            }
            if (::GetParent(bar->m_hWnd) != d->m_hWnd) ::SetParent(bar->m_hWnd, d->m_hWnd);
            bar->m_pDockBar = d;
            const BarInfo& bi = state[e];
            // The row position comes from the saved dock rect: left on a horizontal dock bar, top
            // otherwise.
            bar->m_nRowPos = (d->GetBarStyle() & CBRS_ORIENT_HORZ) ? bi.dockRect.left : bi.dockRect.top;
            // The side bits are replaced by the dock bar's, and the floating bit is cleared.
            bar->SetBarStyle((bar->GetBarStyle() & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | (d->GetBarStyle() & CBRS_ALIGN_ANY));
            fresh.back().push_back(CDockBar::Slot{bar, e});
        }
        fresh.erase(std::remove_if(fresh.begin(), fresh.end(), [](const auto& r) { return r.empty(); }), fresh.end());
        // Bars this dock bar held that the state puts elsewhere are handled below.
        for (const auto& row : rows)
            for (const auto& s : row)
                if (s.bar && s.bar->m_pDockBar == d) {
                    // Found by scanning every slot of the fresh rows.
                    bool kept = false;
                    for (const auto& nr : fresh)
                        for (const auto& ns : nr) kept |= ns.bar == s.bar;
                    if (!kept) s.bar->m_pDockBar = nullptr;
                }
        rows = std::move(fresh);
    }
    const int cxScreen = GetSystemMetrics(SM_CXSCREEN), cyScreen = GetSystemMetrics(SM_CYSCREEN);
    // Runs in saved order and skips dock bars. Floating bars are floated at their saved point,
    // clamped so at least 40 by 20 pixels stay on the primary screen: x 5000 on a 1920-wide screen
    // becomes 1880. Docked bars only keep the point for a later float.
    for (UINT id : order) {
        const BarInfo& info = state[id];
        CControlBar* bar = GetControlBar(id);
        if (!bar || bar->IsDockBar()) continue;
        if (info.floating) {
            // A position off every screen comes back onto the screen.
            POINT p = info.floatPos;
            // The max with 0 keeps the upper bound from falling below the lower one on a tiny
            // screen, since std::clamp requires lo <= hi.
            p.x = std::clamp<LONG>(p.x, 0, std::max(0, cxScreen - 40));
            p.y = std::clamp<LONG>(p.y, 0, std::max(0, cyScreen - 20));
            if (bar->m_pDockBar && !bar->IsFloating()) bar->m_pDockBar->RemoveControlBar(bar, true);
            FloatControlBar(bar, p);
        } else if (bar->m_pDockContext) {
            bar->m_pDockContext->m_ptMRUFloatPos = info.floatPos;
        }
        // Visibility is applied directly, and pending delayed requests are dropped so they cannot
        // override the saved state.
        bar->m_nStateFlags &= ~(CControlBar::delayHide | CControlBar::delayShow);
        bar->ShowWindow(info.visible ? SW_SHOWNA : SW_HIDE);
        if (CMiniDockFrameWnd* mf = MiniFrameOf(bar)) mf->RecalcLayout();
    }
    // One frame layout after all bars are placed.
    RecalcLayout();
    return TRUE;
}
