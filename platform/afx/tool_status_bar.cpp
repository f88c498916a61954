// CToolBar and CStatusBar: the toolbar and status-bar controls inside a bar.
#include <algorithm>

#include "platform/afx/control_bar.h"
#include "platform/afx/module_bitmaps.h"
#include "platform/afx/resources.h"

// --- CToolBar ---------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CToolBar::CToolBar()
{
    // The inner toolbar control keeps a pointer back to its bar. Its WindowProc uses that pointer
    // to reach the tooltip, the tip text and OnHover, so it must be set before the control is
    // created.
    m_ctrl.m_pBar = this;
    m_cxLeftBorder = m_cxRightBorder = 1;
    m_cyTopBorder = m_cyBottomBorder = 1;
}

// The bar owns the image list. SetBitmap destroys the previous list each time it installs a new
// one, so only the current list is left to free here.
CToolBar::~CToolBar()
{
    if (m_images) ImageList_Destroy(m_images);
}

// The steps run in order: the bar window, then the toolbar control as its child with the same id,
// then a tooltip only when CBRS_TOOLTIPS is asked for. Any failure returns FALSE and leaves
// whatever was already created in place.
BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    if (!CreateBar("", style, parent, id)) return FALSE;
    if (!m_ctrl.Create(WS_VISIBLE | TBSTYLE_FLAT, RECT{0, 0, 0, 0}, this, id)) return FALSE;
    if ((style & CBRS_TOOLTIPS) && !m_tips.Create(this)) return FALSE;
    return TRUE;
}

// The tooltip exists only when CBRS_TOOLTIPS was given, so it is destroyed only if its window was
// made.
void CToolBar::OnDestroyBar()
{
    if (m_tips.m_hWnd) m_tips.DestroyWindow();
}

// The tip is the part of the command's string after the first newline. For example, "Open a
// file\nOpen" gives "Open". A string with no newline gives an empty tip, and UpdateTools then
// registers no tool for that button.
std::string CToolBar::TipText(UINT id) const
{
    std::string s;
    AfxLoadString(id, s);
    size_t nl = s.find('\n');
    return nl == std::string::npos ? std::string() : s.substr(nl + 1);
}

// Tools are keyed by command id on the inner control. Every tool added last time is removed before
// the current button rectangles are registered again. This runs on each OnSize, so tips follow
// wrapped and moved buttons. It does nothing until both the control and the tooltip exist.
void CToolBar::UpdateTools()
{
    if (!m_tips.m_hWnd || !m_ctrl.m_hWnd) return;
    for (UINT id : m_tipIds) {
        TOOLINFO ti{sizeof ti, 0, m_ctrl.m_hWnd, id, {}, nullptr, nullptr, 0};
        m_tips.Send(TTM_DELTOOL, 0, (LPARAM)&ti);
    }
    m_tipIds.clear();
    for (size_t i = 0; i < m_ids.size(); ++i) {
        if (m_ids[i] == ID_SEPARATOR) continue;
        std::string text = TipText(m_ids[i]);
        if (text.empty()) continue;
        TOOLINFO ti{sizeof ti, 0, m_ctrl.m_hWnd, m_ids[i], {}, nullptr, text.data(), 0};
        m_ctrl.Send(TB_GETITEMRECT, i, (LPARAM)&ti.rect);
        m_tips.Send(TTM_ADDTOOL, 0, (LPARAM)&ti);
        m_tipIds.push_back(m_ids[i]);
    }
}

// The strip is cut into cx by cy images, and magenta pixels become transparent. The new list is
// handed to the control before the old one is destroyed. Buttons get 7 pixels of padding in each
// direction, so 16x15 images give 23x22 buttons. A null strip returns FALSE and leaves the current
// images in place. The caller keeps the strip.
BOOL CToolBar::SetBitmap(HBITMAP strip, int cx, int cy)
{
    if (!strip) return FALSE;
    HIMAGELIST il = ImageList_Create(cx, cy, ILC_COLOR32 | ILC_MASK, 8, 0);
    ImageList_AddMasked(il, strip, RGB(255, 0, 255));
    m_ctrl.SetImageList(il);
    if (m_images) ImageList_Destroy(m_images);
    m_images = il;
    m_sizeButton = SIZE{cx + 7, cy + 7};
    m_ctrl.Send(TB_SETBUTTONSIZE, 0, MAKELONG(m_sizeButton.cx, m_sizeButton.cy));
    return TRUE;
}

// All existing buttons are removed by deleting index 0 until none remain. Image indexes count only
// real buttons, so ids {A, separator, B} use images 0 and 1. No button has a text string. The call
// always returns TRUE.
BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    while (m_ctrl.GetButtonCount() > 0) m_ctrl.Send(TB_DELETEBUTTON, 0);
    m_ids.assign(ids, ids + count);
    int image = 0;
    std::vector<TBBUTTON> bs;
    for (UINT id : m_ids) {
        TBBUTTON b{};
        b.idCommand = (int)id;
        b.iString = -1;
        if (id == ID_SEPARATOR) {
            b.fsStyle = BTNS_SEP;
            b.iBitmap = -1;
        } else {
            b.fsStyle = BTNS_BUTTON;
            b.fsState = TBSTATE_ENABLED;
            b.iBitmap = image++;
        }
        bs.push_back(b);
    }
    if (!bs.empty()) m_ctrl.AddButtons((int)bs.size(), bs.data());
    return TRUE;
}

// The bitmap is looked up by the toolbar id written in decimal, so id 128 loads "128". The strip
// is deleted after SetBitmap because the image list keeps its own images. Buttons are set only
// when the bitmap was installed.
BOOL CToolBar::LoadToolBar(UINT id)
{
    AfxToolbarResource res;
    if (!AfxFindToolbar(id, res)) return FALSE;
    HBITMAP strip = AfxLoadBitmap(std::to_string(id).c_str());
    if (!strip) return FALSE;
    BOOL ok = SetBitmap(strip, res.width, res.height);
    DeleteObject(strip);
    return ok && SetButtons(res.buttons.data(), (int)res.buttons.size());
}

// Returns the first index with that id. A separator id never matches, so it always gives -1.
int CToolBar::CommandToIndex(UINT id) const
{
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id && id != ID_SEPARATOR) return (int)i;
    return -1;
}

// An out-of-range index gives 0.
UINT CToolBar::GetItemID(int index) const { return index >= 0 && index < (int)m_ids.size() ? m_ids[(size_t)index] : 0; }

// The rectangle is zeroed first, so a missing control or a failed query gives an empty rectangle.
// TB_GETITEMRECT reports control coordinates, and the control sits inset by the bar's borders
// (OnSize), so the rectangle is mapped into the bar's coordinates.
void CToolBar::GetItemRect(int index, RECT* r) const
{
    *r = RECT{0, 0, 0, 0};
    if (!m_ctrl.m_hWnd || !m_ctrl.Send(TB_GETITEMRECT, (WPARAM)index, (LPARAM)r)) return;
    ::MapWindowPoints(m_ctrl.m_hWnd, m_hWnd, (POINT*)r, 2);
}

// The live control is asked first. Without the control, or when the query fails, the style follows
// from the id: separator or plain button.
UINT CToolBar::GetButtonStyle(int index) const
{
    if (index < 0 || index >= (int)m_ids.size()) return 0;
    TBBUTTON b{};
    if (m_ctrl.m_hWnd && m_ctrl.Send(TB_GETBUTTON, (WPARAM)index, (LPARAM)&b)) return b.fsStyle;
    return m_ids[(size_t)index] == ID_SEPARATOR ? BTNS_SEP : BTNS_BUTTON;
}

// TB_SETBUTTONINFO here addresses the button by command id, so separators, which cannot be
// addressed that way, are skipped. Only the low byte of the style is kept.
void CToolBar::SetButtonStyle(int index, UINT style)
{
    if (index < 0 || index >= (int)m_ids.size() || !m_ctrl.m_hWnd || m_ids[(size_t)index] == ID_SEPARATOR) return;
    TBBUTTONINFO info{sizeof info, TBIF_STYLE, 0, 0, 0, (BYTE)style, 0, 0, nullptr, 0};
    m_ctrl.Send(TB_SETBUTTONINFO, (WPARAM)m_ids[(size_t)index], (LPARAM)&info);
}

// The extent is the furthest right and bottom edge of any button after wrapping. With no buttons
// it is one button's size, so an empty bar still has a size.
SIZE CToolBar::ControlExtent() const
{
    SIZE s{0, 0};
    const int n = m_ctrl.m_hWnd ? m_ctrl.GetButtonCount() : 0;
    for (int i = 0; i < n; ++i) {
        RECT r{};
        m_ctrl.Send(TB_GETITEMRECT, (WPARAM)i, (LPARAM)&r);
        s.cx = std::max<LONG>(s.cx, r.right);
        s.cy = std::max<LONG>(s.cy, r.bottom);
    }
    if (n == 0) s = m_sizeButton;
    return s;
}

// Sets each button's TBSTATE_WRAP for a row length and returns the resulting extent. Separators
// count as 8 pixels wide. A length of 0 or less means one row when horizontal. Example: with
// length 100 and 23-pixel buttons, the fourth button starts at 69, and 69+23+23 = 115 > 100, so
// the row wraps after it, giving rows of four.
SIZE CToolBar::WrapButtons(int length, bool vertical)
{
    const int n = m_ctrl.m_hWnd ? m_ctrl.GetButtonCount() : 0;
    int x = 0;
    for (int i = 0; i < n; ++i) {
        const UINT id = m_ids[(size_t)i];
        const int w = id == ID_SEPARATOR ? 8 : m_sizeButton.cx;
        int state = (int)m_ctrl.Send(TB_GETSTATE, (WPARAM)id, 0);
        bool wrap = false;
        if (vertical) {
            wrap = i + 1 < n;   // one button per row
        } else if (length > 0 && id != ID_SEPARATOR) {
            // A row ends after a button (a separator holds no state to end
            // one) when the separators after it and the next button do not fit.
            int k = i + 1, need = 0;
            for (; k < n && m_ids[(size_t)k] == ID_SEPARATOR; ++k) need += 8;
            wrap = k < n && x + w + need + m_sizeButton.cx > length;
        }
        x = wrap ? 0 : x + w;
        if (id == ID_SEPARATOR) {
            // Separators have no id to address; rebuild its state through the index.
            continue;
        }
        if (state >= 0) {
            // Only the wrap bit changes, and the state is sent only when it differs, which avoids
            // redrawing buttons whose wrap is unchanged. TB_GETSTATE's -1 failure skips the
            // update.
            BYTE st = (BYTE)(wrap ? (state | TBSTATE_WRAP) : (state & ~TBSTATE_WRAP));
            if (st != state) m_ctrl.Send(TB_SETSTATE, (WPARAM)id, MAKELONG(st, 0));
        }
    }
    return ControlExtent();
}

// CalcInsideRect shrinks an empty rectangle by the borders, so left minus right is the total
// horizontal padding. The padding is added to the inner size to get the bar's outer size.
SIZE CToolBar::FromInside(SIZE inner, BOOL horz) const
{
    RECT r{0, 0, 0, 0};
    CalcInsideRect(r, horz);
    return SIZE{inner.cx + r.left - r.right, inner.cy + r.top - r.bottom};
}

// Length -1 means a horizontal fixed layout never wraps, while a vertical one puts one button per
// row.
SIZE CToolBar::CalcFixedLayout(BOOL, BOOL horz)
{
    return CalcDynamicLayout(-1, horz ? (LM_HORZ | LM_HORZDOCK) : LM_VERTDOCK);
}

// A layout is vertical only when LM_VERTDOCK comes without LM_HORZ, and floating is signalled by
// LM_MRUWIDTH. Lengths of 32767 or more count as unlimited. When docked, the wrap is never
// narrower than one button. With LM_LENGTHY, the width grows one button at a time until the
// wrapped height fits, or a single row is reached. For example, with buttons 22 high and 50 pixels
// wanted, widths are tried until two rows (44) or fewer result.
SIZE CToolBar::CalcDynamicLayout(int length, DWORD mode)
{
    const bool vertical = (mode & LM_VERTDOCK) != 0 && !(mode & LM_HORZ);
    const bool floating = (mode & LM_MRUWIDTH) != 0;
    RECT in{0, 0, 0, 0};
    CalcInsideRect(in, TRUE);
    const int padX = in.left - in.right, padY = in.top - in.bottom;
    const bool docked = (mode & LM_HORZDOCK) && !vertical && !floating;
    int wrapAt = -1;
    if (floating && length > 0 && length < 32767) wrapAt = std::max(1, length - padX);
    if (docked && length > 0 && length < 32767) wrapAt = std::max<int>(m_sizeButton.cx, length - padX);
    if (floating && (mode & LM_LENGTHY) && length > 0) {
        // The narrowest wrap whose height fits the length.
        const int want = length - padY;
        wrapAt = -1;
        for (int w = m_sizeButton.cx; w <= 32767; w += m_sizeButton.cx) {
            SIZE e = WrapButtons(w, false);
            wrapAt = w;
            if (e.cy <= want || e.cy <= m_sizeButton.cy) break;
        }
        length = wrapAt + padX;
    }
    SIZE inner = WrapButtons(wrapAt, vertical);
    const BOOL horz = !vertical;
    SIZE out = FromInside(inner, horz);

    // Only a committed layout records the floating width or the docked wrap. These are the values
    // used below to rebuild the current place's wrap.
    if (floating && (mode & LM_COMMIT) && length > 0 && length < 32767) m_nMRUWidth = length;
    if (docked && (mode & LM_COMMIT)) m_nDockedWrap = wrapAt;
    // The wrap state stays as computed for the current place.
    if (!(mode & LM_COMMIT)) {
        const bool nowVert = !(m_dwStyle & CBRS_FLOATING) && (m_dwStyle & CBRS_ORIENT_VERT);
        const bool nowFloat = (m_dwStyle & CBRS_FLOATING) != 0;
        const int nowWrap = nowFloat ? (m_nMRUWidth < 32767 ? std::max(1, m_nMRUWidth - padX) : -1)
                                     : nowVert ? -1 : m_nDockedWrap;
        if (nowVert != vertical || nowFloat != floating || (!nowFloat && nowWrap != wrapAt)) WrapButtons(nowWrap, nowVert);
    }
    return out;
}

// The control fills the inside rectangle, with negative sizes clamped to 0. Tooltip rectangles are
// rebuilt because buttons may have moved. The bar is invalidated so its borders repaint.
void CToolBar::OnSize(UINT, int cx, int cy)
{
    RECT r{0, 0, cx, cy};
    CalcInsideRect(r, IsHorz() || (m_dwStyle & CBRS_FLOATING));
    if (m_ctrl.m_hWnd) ::SetWindowPos(m_ctrl.m_hWnd, nullptr, r.left, r.top, std::max<LONG>(0, r.right - r.left),
                                      std::max<LONG>(0, r.bottom - r.top), SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateTools();
    Invalidate();
}

namespace {
// Routes a command's update to its button by command id. Buttons have no text, so SetText does
// nothing. Enable records that the state was set, so DoUpdate's no-handler disabling does not
// override it.
class CToolCmdUI : public CCmdUI {
public:
    CToolBarCtrl* ctrl = nullptr;
    void Enable(BOOL on) override
    {
        m_bEnableChanged = TRUE;
        ctrl->EnableButton((int)m_nID, on);
    }
    void SetCheck(int check) override { ctrl->CheckButton((int)m_nID, check != 0); }
    void SetText(const char*) override {}
};
}  // namespace

// Each non-separator button is updated by its command id. If a handler destroys the bar, the loop
// stops before touching the vanished window.
void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    CToolCmdUI ui;
    ui.ctrl = &m_ctrl;
    ui.m_pOther = this;
    ui.m_nIndexMax = (UINT)m_ids.size();
    for (ui.m_nIndex = 0; ui.m_nIndex < ui.m_nIndexMax; ++ui.m_nIndex) {
        ui.m_nID = m_ids[ui.m_nIndex];
        if (ui.m_nID == ID_SEPARATOR) continue;
        ui.DoUpdate(target, disableIfNoHandler);
        if (!m_hWnd) return;
    }
}

// A drop-down from this bar's own control is offered to OnChildNotify first. If nothing handles it
// there, or for any other notification, the base control bar's handling runs.
BOOL CToolBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The drop-down reaches the bar's own map first (reflected to the bar).
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h && h->hwndFrom == m_ctrl.m_hWnd && h->code == (UINT)TBN_DROPDOWN && OnChildNotify(WM_NOTIFY, wParam, lParam, result))
        return TRUE;
    return CControlBar::OnNotify(wParam, lParam, result);
}

// Acts only when the hovered index changes. Fly-by text needs CBRS_FLYBY and a frame window as
// owner. The status line shows the string before the first newline, or the whole string if there
// is none. A negative index or an id of 0 restores the idle message.
void CToolBar::OnHover(int index)
{
    if (index == m_hover) return;
    m_hover = index;
    if (!(m_dwStyle & CBRS_FLYBY)) return;
    CFrameWnd* f = DynamicDowncast<CFrameWnd>(GetOwner());
    if (!f) return;
    const UINT id = index >= 0 ? GetItemID(index) : 0;
    if (id) {
        std::string s;
        AfxLoadString(id, s);
        f->SetMessageText(s.substr(0, s.find('\n')).c_str());
    } else {
        f->SetMessageText(AFX_IDS_IDLEMESSAGE);
    }
}

namespace {
// Looks whether the mouse is still over the bar (no message says it left).
constexpr UINT_PTR kLeaveCheckTimer = 0xE001;
}  // namespace

// The tooltip only sees the mouse messages relayed here. Notifications from the tooltip are
// consumed, and on TTN_SHOW the shown tip's text is kept in m_lastTip. Hover follows the pointer
// only while the left button is up, so pressing a button keeps its text.
LRESULT CToolBar::CInnerCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pBar && m_pBar->m_tips.m_hWnd &&
        (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN)) {
        MSG m{m_hWnd, message, wParam, lParam, 0, {}};
        m_pBar->m_tips.RelayEvent(&m);
    }
    if (message == WM_NOTIFY && m_pBar && lParam) {
        const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
        if (h->hwndFrom == m_pBar->m_tips.m_hWnd) {
            if (h->code == (UINT)TTN_SHOW) m_pBar->m_lastTip = m_pBar->TipText((UINT)h->idFrom);
            return 0;
        }
    }
    if (message == WM_MOUSEMOVE && m_pBar) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int i = (int)::SendMessage(m_hWnd, TB_HITTEST, 0, (LPARAM)&pt);
        // No fly-by text while another application has the desktop's focus.
        if (!(GetKeyState(VK_LBUTTON) & 0x8000) && DesktopFocusIsOurs()) m_pBar->OnHover(i);
        // No move tells that the mouse has left the bar, nor that the focus
        // came back while it rests on a button: look now and then.
        m_awayLooks = 0;
        ::SetTimer(m_hWnd, kLeaveCheckTimer, 200, nullptr);
    }
    // Every 200 ms the check looks at the window under the cursor. Each new move re-arms the timer
    // and resets the count, and SetTimer with the same id replaces the running one.
    if (message == WM_TIMER && wParam == kLeaveCheckTimer) {
        POINT pt{};
        ::GetCursorPos(&pt);
        const HWND under = ::WindowFromPoint(pt);
        if (!m_pBar || (under != m_hWnd && !::IsChild(m_hWnd, under))) {
            ::KillTimer(m_hWnd, kLeaveCheckTimer);
            if (m_pBar) {
                m_pBar->OnHover(-1);
                // The tip hears only the bar's own moves: it goes, and the
                // next move over a button arms it again (else a tip that had
                // shown and gone stayed away from that button for good).
                if (m_pBar->m_tips.m_hWnd) m_pBar->m_tips.Pop();
            }
            return 0;
        }
        // The pointer's moves over another application's window never come
        // here: while that application has the focus, the bar shows nothing,
        // and the button under the pointer once the focus is ours again (the
        // desktop may tell us of our own activation after the first move).
        if (!DesktopFocusIsOurs()) {
            m_pBar->OnHover(-1);
            // The pointer may long have gone to the other application's
            // window: stop looking after a few seconds without a move.
            if (++m_awayLooks >= 25) ::KillTimer(m_hWnd, kLeaveCheckTimer);
        } else if (!(GetKeyState(VK_LBUTTON) & 0x8000)) {
            ::ScreenToClient(m_hWnd, &pt);
            // TB_HITTEST gives a negative value off any button, and OnHover turns that into the
            // idle message.
            m_pBar->OnHover((int)::SendMessage(m_hWnd, TB_HITTEST, 0, (LPARAM)&pt));
        }
        return 0;
    }
    return CToolBarCtrl::WindowProc(message, wParam, lParam);
}

// --- CStatusBar -------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CStatusBar::CStatusBar() { m_cxLeftBorder = m_cxRightBorder = m_cyTopBorder = m_cyBottomBorder = 0; }

// A size grip is added only when the top-level window has a sizing frame.
BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    if (!CreateBar("", style, parent, id)) return FALSE;
    DWORD grip = 0;
    if (CWnd* top = GetTopLevelParent())
        if (top->GetStyle() & WS_THICKFRAME) grip = SBARS_SIZEGRIP;
    return m_ctrl.Create(WS_VISIBLE | grip, RECT{0, 0, 0, 0}, this, id);
}

// Each indicator's width is its text's extent in the GUI font plus 8 pixels; for example, text
// measuring 24 pixels gives a 32-pixel pane. Separators become borderless stretching panes of
// width 0. A leading separator shows the idle message.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    m_panes.clear();
    HDC dc = GetDC(m_hWnd);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < count; ++i) {
        Pane p{ids[i], 0, 0, std::string()};
        if (ids[i] == ID_SEPARATOR) {
            p.style = SBPS_STRETCH | SBPS_NOBORDERS;
        } else {
            AfxLoadString(ids[i], p.text);
            SIZE sz{0, 0};
            GetTextExtentPoint32(dc, p.text.c_str(), (int)p.text.size(), &sz);
            p.width = sz.cx + 8;
        }
        m_panes.push_back(p);
    }
    SelectObject(dc, old);
    ReleaseDC(m_hWnd, dc);
    if (!m_panes.empty() && m_panes[0].id == ID_SEPARATOR) m_panes[0].text = AfxLoadString(AFX_IDS_IDLEMESSAGE);
    UpdateParts();
    return TRUE;
}

// Fixed panes keep their width. Each stretching pane gets the width left after the fixed panes and
// a 16-pixel grip, never below 0. Example: width 400 with panes {separator, 32, 40} gives stretch
// 312 and right edges 312, 344, and -1. The last edge is set to -1 so that pane runs to the bar's
// end.
void CStatusBar::UpdateParts()
{
    if (!m_ctrl.m_hWnd || m_panes.empty()) return;
    RECT r;
    m_ctrl.GetClientRect(&r);
    int fixed = 0;
    for (const Pane& p : m_panes)
        if (!(p.style & SBPS_STRETCH)) fixed += p.width;
    const int grip = (m_ctrl.GetStyle() & SBARS_SIZEGRIP) ? 16 : 0;
    int stretch = std::max(0, (int)(r.right - grip) - fixed);
    std::vector<int> rights;
    int x = 0;
    for (const Pane& p : m_panes) {
        x += (p.style & SBPS_STRETCH) ? stretch : p.width;
        rights.push_back(x);
    }
    rights.back() = -1;
    m_ctrl.SetParts((int)rights.size(), rights.data());
    for (size_t i = 0; i < m_panes.size(); ++i)
        m_ctrl.SetText((m_panes[i].style & SBPS_DISABLED) ? "" : m_panes[i].text.c_str(), (int)i);
}

// A null text is taken as empty. Unchanged text returns early without redrawing. The text is
// stored even before the control exists and is shown by the next UpdateParts.
BOOL CStatusBar::SetPaneText(int index, const char* text, BOOL)
{
    if (index < 0 || index >= (int)m_panes.size()) return FALSE;
    Pane& p = m_panes[(size_t)index];
    std::string t = text ? text : "";
    if (p.text == t) return TRUE;
    p.text = t;
    if (m_ctrl.m_hWnd) m_ctrl.SetText((p.style & SBPS_DISABLED) ? "" : t.c_str(), index);
    return TRUE;
}

std::string CStatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < (int)m_panes.size() ? m_panes[(size_t)index].text : std::string();
}

// Any change resends all parts and texts through UpdateParts.
void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    if (index < 0 || index >= (int)m_panes.size()) return;
    Pane& p = m_panes[(size_t)index];
    p.id = id;
    p.style = style;
    p.width = width;
    UpdateParts();
}

// An out-of-range index leaves the outputs untouched.
void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const
{
    if (index < 0 || index >= (int)m_panes.size()) return;
    id = m_panes[(size_t)index].id;
    style = m_panes[(size_t)index].style;
    width = m_panes[(size_t)index].width;
}

// Unlike the toolbar, a separator's id can match here.
int CStatusBar::CommandToIndex(UINT id) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id) return (int)i;
    return -1;
}

UINT CStatusBar::GetItemID(int index) const { return index >= 0 && index < (int)m_panes.size() ? m_panes[(size_t)index].id : 0; }

void CStatusBar::CalcInsideRect(RECT& r, BOOL horz) const { CControlBar::CalcInsideRect(r, horz); }

// The width asks for as much as the frame allows. The height is the font height plus 8, at least
// 20; for example, a 13-pixel font gives 21.
SIZE CStatusBar::CalcFixedLayout(BOOL, BOOL)
{
    TEXTMETRIC tm{};
    HDC dc = GetDC(m_hWnd);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(m_hWnd, dc);
    return SIZE{32767, std::max<LONG>(tm.tmHeight + 8, 20)};
}

// Status-bar borders are 0, so the control fills the bar. Parts are recomputed because the
// stretching width depends on the bar's width.
void CStatusBar::OnSize(UINT, int cx, int cy)
{
    if (m_ctrl.m_hWnd) ::SetWindowPos(m_ctrl.m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateParts();
}

namespace {
// Enable toggles SBPS_DISABLED, and a check toggles SBPS_POPOUT. Each calls SetPaneInfo only when
// the style changes, since that call re-lays every pane.
class CPaneCmdUI : public CCmdUI {
public:
    CStatusBar* bar = nullptr;
    void Enable(BOOL on) override
    {
        m_bEnableChanged = TRUE;
        UINT id, style;
        int width;
        bar->GetPaneInfo((int)m_nIndex, id, style, width);
        UINT ns = on ? (style & ~SBPS_DISABLED) : (style | SBPS_DISABLED);
        if (ns != style) bar->SetPaneInfo((int)m_nIndex, id, ns, width);
    }
    void SetCheck(int check) override
    {
        UINT id, style;
        int width;
        bar->GetPaneInfo((int)m_nIndex, id, style, width);
        UINT ns = check ? (style | SBPS_POPOUT) : (style & ~SBPS_POPOUT);
        if (ns != style) bar->SetPaneInfo((int)m_nIndex, id, ns, width);
    }
    void SetText(const char* text) override { bar->SetPaneText((int)m_nIndex, text); }
};
}  // namespace

// The caller's disable flag is ignored. A pane whose command has no handler is never disabled, so
// panes filled by other code stay as written.
void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL)
{
    CPaneCmdUI ui;
    ui.bar = this;
    ui.m_pOther = this;
    ui.m_nIndexMax = (UINT)m_panes.size();
    for (ui.m_nIndex = 0; ui.m_nIndex < ui.m_nIndexMax; ++ui.m_nIndex) {
        ui.m_nID = m_panes[ui.m_nIndex].id;
        if (ui.m_nID == ID_SEPARATOR) continue;
        // A pane is updated by its handler only: one without keeps the text
        // its owner writes there.
        ui.DoUpdate(target, FALSE);
        if (!m_hWnd) return;
    }
}
