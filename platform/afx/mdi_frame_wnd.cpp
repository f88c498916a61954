// CMDIFrameWnd.
#include "platform/afx/mdi_frame_wnd.h"
#include "platform/afx/mdi_child_wnd.h"

#include <algorithm>

#include "platform/afx/afx_ids.h"
#include "platform/afx/cmd_ui.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/document.h"
#include "platform/afx/nested_loop.h"
#include "platform/afx/resources.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_COMMAND(ID_WINDOW_CASCADE, OnWindowCascade)
    ON_COMMAND(ID_WINDOW_TILE_HORZ, OnWindowTile)
    ON_COMMAND(ID_WINDOW_TILE_VERT, OnWindowTile)
    ON_COMMAND(ID_WINDOW_ARRANGE, OnWindowArrange)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, OnUpdateMDIWindowCmd)
    ON_MESSAGE(WM_NCACTIVATE, OnNcActivateMessage)
END_MESSAGE_MAP()

// The active child's caption goes with the frame's: redrawn as it changes.
LRESULT CMDIFrameWnd::OnNcActivateMessage(WPARAM, LPARAM)
{
    // Default processing runs first. The child is checked by handle because it may already be
    // gone.
    const LRESULT r = Default();
    if (m_pActiveChild && ::IsWindow(m_pActiveChild->m_hWnd))
        ::RedrawWindow(m_pActiveChild->m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    return r;
}

BOOL CMDIFrameWnd::OnCreateClient(CREATESTRUCT*, CCreateContext*)
{
    // The window class is registered once, on the first call, through the static initializer.
    // Every later frame reuses the name.
    static const char* clientClass = [] {
        WNDCLASS wc{};
        // The client answers which child is active for its frame.
        wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
            // The active child comes from the parent frame's own record. A parent with no known
            // frame gives a null handle.
            if (msg == WM_MDIGETACTIVE) {
                auto* frame = DynamicDowncast<CMDIFrameWnd>(CWnd::FromHandlePermanent(::GetParent(hwnd)));
                CMDIChildWnd* active = frame ? frame->MDIGetActive() : nullptr;
                return (LRESULT)(intptr_t)(active ? active->m_hWnd : nullptr);
            }
            return ::DefWindowProc(hwnd, msg, wParam, lParam);
        };
        wc.lpszClassName = "AfxMDIClient";
        // A system colour index plus one, which the window class accepts in place of a brush
        // handle.
        wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_APPWORKSPACE + 1);
        RegisterClass(&wc);
        return "AfxMDIClient";
    }();
    RECT r;
    GetClientRect(&r);
    // Sized to the frame's client area at creation. PlaceClient moves it later to the rect it is
    // given.
    m_hWndMDIClient = CreateWindowEx(WS_EX_CLIENTEDGE, clientClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                     r.right, r.bottom, m_hWnd, (HMENU)(uintptr_t)AFX_IDW_MDICLIENT, nullptr, nullptr);
    return m_hWndMDIClient != nullptr;
}

void CMDIFrameWnd::RecalcLayout(BOOL notify) { CFrameWnd::RecalcLayout(notify); }

void CMDIFrameWnd::PlaceClient(const RECT& r)
{
    if (m_hWndMDIClient) ::MoveWindow(m_hWndMDIClient, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// The list order is both the window-menu order and the cycle order used by MDINext. Adding a child
// twice does nothing.
void CMDIFrameWnd::AddChild(CMDIChildWnd* child)
{
    if (std::find(m_children.begin(), m_children.end(), child) == m_children.end()) m_children.push_back(child);
}

// A null child, the already active child, or no zoomed active child all go straight to
// MDIActivate.
void CMDIFrameWnd::ActivateChosen(CMDIChildWnd* child)
{
    // Over a maximised child the chosen one comes maximised too, through its
    // frame as a new one would; among arranged ones it keeps its place.
    if (child && child != m_pActiveChild && m_pActiveChild && m_pActiveChild->m_hWnd && ::IsZoomed(m_pActiveChild->m_hWnd))
        child->ActivateFrame(SW_SHOWMAXIMIZED);
    else
        MDIActivate(child);
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* child)
{
    // Reselecting the active child only refreshes the title.
    if (child == m_pActiveChild) {
        OnUpdateFrameTitle(TRUE);
        return;
    }
    // Each step may end this frame or the children: re-checked by handle.
    CWndProtector protect(this);
    CMDIChildWnd* old = m_pActiveChild;
    // Set before any message is sent, so handlers run below already see the new child.
    m_pActiveChild = child;
    HWND oldHwnd = old ? old->m_hWnd : nullptr, childHwnd = child ? child->m_hWnd : nullptr;
    // Only the active child's caption is drawn active.
    if (oldHwnd && ::IsWindow(oldHwnd)) ::SendMessage(oldHwnd, WM_NCACTIVATE, FALSE, 0);
    // A view is notified only while its handle still maps to the same object.
    if (oldHwnd && FromHandlePermanent(oldHwnd) == old)
        if (CView* v = old->GetActiveView()) v->OnActivateView(FALSE, nullptr, v);
    if (childHwnd && m_hWnd) {
        BringWindowToTop(childHwnd);
        if (::IsWindow(childHwnd)) ::SendMessage(childHwnd, WM_NCACTIVATE, TRUE, 0);
        if (m_hWnd && FromHandlePermanent(childHwnd) == child)
            if (CView* v = child->GetActiveView()) v->OnActivateView(TRUE, v, nullptr);
    }
    if (m_hWnd) OnUpdateFrameTitle(TRUE);
}

void CMDIFrameWnd::OnChildDestroyed(CMDIChildWnd* child)
{
    // Once the destroyed child is removed, the last child in the list becomes active.
    // m_pActiveChild is cleared first so MDIActivate sends nothing to the destroyed one. With no
    // children left, the title is simply refreshed.
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
    if (m_pActiveChild == child) {
        m_pActiveChild = nullptr;
        MDIActivate(m_children.empty() ? nullptr : m_children.back());
    }
}

// Without an active child, the frame itself is the active frame, and there is no active view or
// document.
CFrameWnd* CMDIFrameWnd::GetActiveFrame() { return m_pActiveChild ? static_cast<CFrameWnd*>(m_pActiveChild) : this; }

CView* CMDIFrameWnd::GetActiveView() const { return m_pActiveChild ? m_pActiveChild->GetActiveView() : nullptr; }

CDocument* CMDIFrameWnd::GetActiveDocument() { return m_pActiveChild ? m_pActiveChild->GetActiveDocument() : nullptr; }

// The title is m_strTitle plus " - " and the document title when asked for and non-empty, for
// example "Editor - notes.txt".
void CMDIFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    if (!m_hWnd) return;
    CWndProtector protect(this);
    CDocument* doc = GetActiveDocument();
    std::string title = m_strTitle;
    if (addToTitle && doc && !doc->GetTitle().empty()) title += " - " + doc->GetTitle();
    // Set only when it differs, which avoids a redundant caption update.
    if (GetWindowText() != title && m_hWnd) SetWindowText(title);
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* info)
{
    // Keyed apart from this frame's own step (CFrameWnd::OnCmdMsg), which
    // would otherwise see itself already on the route and answer FALSE.
    CRouteGuard guard(reinterpret_cast<const char*>(this) + 1, nID, nCode);
    // A second entry on the same route returns FALSE instead of recursing.
    if (!guard.Entered()) return FALSE;
    // The active child is offered the command first, then this frame's own route.
    if (m_pActiveChild && m_pActiveChild->OnCmdMsg(nID, nCode, pExtra, info)) return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, info);
}

// Ctrl+F6 moves to the next child and Ctrl+Shift+F6 to the previous one, but not with Alt held and
// only while there are children. The key is then consumed.
BOOL CMDIFrameWnd::PreTranslateMessage(MSG* msg)
{
    // The MDI keys come before the accelerators.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F6 && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 &&
        !m_children.empty()) {
        MDINext(GetKeyState(VK_SHIFT) < 0);
        return TRUE;
    }
    return CFrameWnd::PreTranslateMessage(msg);
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // A zero lParam means the command came from a menu, not a control. An id in the window-list
    // range is consumed even when its index is past the current children.
    if (!lParam && id >= AFX_IDM_FIRST_MDICHILD && id < AFX_IDM_FIRST_MDICHILD + AFX_MDI_LISTED_CHILDREN) {
        const size_t i = id - AFX_IDM_FIRST_MDICHILD;
        if (i < m_children.size()) ActivateChosen(m_children[i]);
        return TRUE;
    }
    return CFrameWnd::OnCommand(wParam, lParam);
}

namespace {
// A popup counts as the Window menu when any item id falls between ID_WINDOW_NEW and
// ID_WINDOW_TILE_VERT.
bool IsWindowMenu(HMENU popup)
{
    const int n = GetMenuItemCount(popup);
    for (int i = 0; i < n; ++i) {
        const UINT id = GetMenuItemID(popup, i);
        if (id >= ID_WINDOW_NEW && id <= ID_WINDOW_TILE_VERT) return true;
    }
    return false;
}
}  // namespace

// Removes the old list entries, walking backwards so the positions not yet visited stay valid.
void CMDIFrameWnd::UpdateWindowList(HMENU popup)
{
    for (int i = GetMenuItemCount(popup) - 1; i >= 0; --i) {
        const UINT id = GetMenuItemID(popup, i);
        if (id >= AFX_IDM_FIRST_MDICHILD && id < AFX_IDM_FIRST_MDICHILD + AFX_MDI_LISTED_CHILDREN)
            DeleteMenu(popup, (UINT)i, MF_BYPOSITION);
    }
    // The separator before the list.
    const int last = GetMenuItemCount(popup) - 1;
    if (last >= 0 && (GetMenuState(popup, (UINT)last, MF_BYPOSITION) & MF_SEPARATOR)) DeleteMenu(popup, (UINT)last, MF_BYPOSITION);
    if (m_children.empty()) return;
    // Rebuilds one separator and up to AFX_MDI_LISTED_CHILDREN entries. With three children and
    // the second active, this gives a separator, "&1 A", "&2 B" checked, "&3 C".
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    for (size_t i = 0; i < m_children.size() && i < AFX_MDI_LISTED_CHILDREN; ++i) {
        CMDIChildWnd* child = m_children[i];
        const std::string text = "&" + std::to_string(i + 1) + " " + (child->m_hWnd ? child->GetWindowText() : std::string());
        AppendMenu(popup, MF_STRING | (child == m_pActiveChild ? MF_CHECKED : MF_UNCHECKED),
                   AFX_IDM_FIRST_MDICHILD + (UINT)i, text.c_str());
    }
}

void CMDIFrameWnd::OnInitMenuPopup(HMENU popup, UINT index, BOOL sysMenu)
{
    // Only non-system popups that look like the Window menu are rebuilt, before the base class
    // updates the items.
    if (!sysMenu && popup && IsWindowMenu(popup)) UpdateWindowList(popup);
    CFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
}

// The arrange commands are enabled only while a child is active.
void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* ui) { ui->Enable(m_pActiveChild != nullptr); }

void CMDIFrameWnd::MDINext(BOOL previous)
{
    if (m_children.empty()) return;
    const size_t n = m_children.size();
    auto at = std::find(m_children.begin(), m_children.end(), m_pActiveChild);
    // Cycles with wrap-around. With three children and index 0 active, the previous child is
    // (0+3-1)%3 = 2. An active child missing from the list counts as index 0.
    size_t i = at == m_children.end() ? 0 : (size_t)(at - m_children.begin());
    i = previous ? (i + n - 1) % n : (i + 1) % n;
    ActivateChosen(m_children[i]);
}

namespace {
// The children in the order to arrange them: the active one last, on top.
std::vector<HWND> ArrangeOrder(const std::vector<CMDIChildWnd*>& children, CMDIChildWnd* active)
{
    // Minimized children are left out. The active child goes last, so it ends on top.
    std::vector<HWND> out;
    for (CMDIChildWnd* c : children)
        if (c != active && c->m_hWnd && !IsIconic(c->m_hWnd)) out.push_back(c->m_hWnd);
    if (active && active->m_hWnd && !IsIconic(active->m_hWnd)) out.push_back(active->m_hWnd);
    return out;
}
}  // namespace

// Each window is offset by one step down and right, and all share a size that lets the last one
// fit, but never smaller than 200x150. A step of 30 with four windows in an 800x600 client gives
// 710x510 at offsets 0, 30, 60 and 90.
void CMDIFrameWnd::MDICascade()
{
    CWndProtector protect(this);
    const std::vector<HWND> order = ArrangeOrder(m_children, m_pActiveChild);
    if (order.empty() || !m_hWndMDIClient) return;
    RECT client;
    ::GetClientRect(m_hWndMDIClient, &client);
    // The caption height plus the sizing frame height.
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    const int span = step * (int)(order.size() - 1);
    const int w = std::max<int>(client.right - span, 200), h = std::max<int>(client.bottom - span, 150);
    for (size_t i = 0; i < order.size(); ++i) {
        if (!IsWindow(order[i])) continue;
        if (IsZoomed(order[i])) ::ShowWindow(order[i], SW_RESTORE);
        const int at = step * (int)i;
        ::SetWindowPos(order[i], HWND_TOP, at, at, w, h, SWP_NOACTIVATE);
    }
}

// Stacks the windows as full-width horizontal strips. Integer division spreads the remainder, so a
// 100-high client with three windows gives rows 0-33, 33-66 and 66-100.
void CMDIFrameWnd::MDITile()
{
    CWndProtector protect(this);
    const std::vector<HWND> order = ArrangeOrder(m_children, m_pActiveChild);
    if (order.empty() || !m_hWndMDIClient) return;
    RECT client;
    ::GetClientRect(m_hWndMDIClient, &client);
    const int n = (int)order.size();
    // The active one on top of the column, the others below in their order.
    for (int i = 0; i < n; ++i) {
        // Row 0 takes the last entry, the active one, and the remaining rows follow in list order.
        const HWND h = order[(size_t)((i + n - 1) % n)];
        if (!IsWindow(h)) continue;
        if (IsZoomed(h)) ::ShowWindow(h, SW_RESTORE);
        const int top = client.bottom * i / n, bottom = client.bottom * (i + 1) / n;
        ::SetWindowPos(h, nullptr, 0, top, client.right, bottom - top, SWP_NOACTIVATE | SWP_NOZORDER);
    }
}

// Minimized children are laid left to right along the client's bottom edge, each keeping its
// current size.
void CMDIFrameWnd::MDIIconArrange()
{
    if (!m_hWndMDIClient) return;
    RECT client;
    ::GetClientRect(m_hWndMDIClient, &client);
    int x = 0;
    for (CMDIChildWnd* c : m_children) {
        if (!c->m_hWnd || !IsIconic(c->m_hWnd)) continue;
        RECT r;
        ::GetWindowRect(c->m_hWnd, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        ::SetWindowPos(c->m_hWnd, nullptr, x, client.bottom - h, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
        x += w;
    }
}
