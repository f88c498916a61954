// DefWindowProc for the non-client area, input, activation and painting.
#include "platform/user/cursor.h"
#include "platform/user/geometry.h"
#include "platform/user/input.h"
#include "platform/user/keyboard.h"
#include "platform/user/message.h"
#include "platform/user/scrollbar.h"
#include "platform/user/window.h"
#include "platform/user/nonclient.h"
#include "platform/user/input_internal.h"
#include "platform/user/menu_internal.h"
#include "platform/user/menu.h"

namespace {

// Alt went down and nothing else was pressed before it came up: the menu
// bar opens on the release.
thread_local bool t_altAlone = false;
// Set only by an F10 key-down that reaches this procedure, and cleared by the next system key-up
// of any key.
thread_local bool t_f10Down = false;

// For an unknown window this returns a default layout and leaves *windowScreen unchanged. Layout
// rectangles are relative to the window's top-left corner.
CNcLayout LayoutOf(HWND hwnd, RECT* windowScreen)
{
    std::lock_guard<std::mutex> g(WindowLock());
    auto w = FindWindowObjectLocked(hwnd);
    if (!w) return CNcLayout{};
    if (windowScreen) *windowScreen = WindowScreenRectLocked(*w);
    return NcLayoutOfLocked(*w);
}

// Only child windows with a parent forward. Otherwise the result is 0, which callers read as "not
// handled".
LRESULT ToParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)) return 0;
    HWND parent = GetParent(hwnd);
    return parent ? SendMessage(parent, msg, wParam, lParam) : 0;
}

// The eight edges and corners get resize shapes. Every other hit gets the arrow.
HCURSOR CursorForHit(int hit)
{
    switch (hit) {
    case HTLEFT:
    case HTRIGHT: return LoadCursor(nullptr, IDC_SIZEWE);
    case HTTOP:
    case HTBOTTOM: return LoadCursor(nullptr, IDC_SIZENS);
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return LoadCursor(nullptr, IDC_SIZENWSE);
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return LoadCursor(nullptr, IDC_SIZENESW);
    default: return LoadCursor(nullptr, IDC_ARROW);
    }
}

void OnNcLButtonDown(HWND hwnd, int hit, POINT pt)
{
    RECT win;
    CNcLayout l = LayoutOf(hwnd, &win);
    switch (hit) {
    case HTCLOSE: {
        // The close box acts on release inside it.
        RECT box = l.closeBox;
        // The close box is moved into screen coordinates so it can be compared with the message
        // points.
        OffsetRect(&box, win.left, win.top);
        SetCapture(hwnd);
        MSG m;
        bool inside = false;
        // The loop runs until the button is released or ModalLoopGetMessage returns false. Mouse
        // moves and key-downs are dropped, so nothing else reacts while the button is held.
        while (ModalLoopGetMessage(&m, hwnd)) {
            if (m.message == WM_LBUTTONUP) {
                inside = PtInRect(&box, m.pt);
                break;
            }
            if (m.message != WM_MOUSEMOVE && m.message != WM_KEYDOWN) DispatchMessage(&m);
        }
        // Capture may have been taken by a dispatched message, so it is released only if still
        // held here.
        if (GetCapture() == hwnd) ReleaseCapture();
        // The window may have been destroyed by a dispatched message. SC_CLOSE carries the point
        // of the press.
        if (inside && IsWindow(hwnd)) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, MakePointParam(pt.x, pt.y));
        break;
    }
    case HTCAPTION:
        // A maximised window does not move by its caption.
        if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MAXIMIZE))
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, MakePointParam(pt.x, pt.y));
        break;
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTBOTTOM:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
        // The edge is packed into the low bits of the command: HTLEFT gives SC_SIZE + 1. The
        // SC_SIZE handler reverses this, which needs the eight edge hits to follow HTLEFT one
        // after another.
        SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + (UINT)(hit - HTLEFT + 1), MakePointParam(pt.x, pt.y));
        break;
    case HTVSCROLL:
    case HTHSCROLL: {
        RECT bar = hit == HTVSCROLL ? l.vscroll : l.hscroll;
        OffsetRect(&bar, win.left, win.top);
        TrackScrollBar(hwnd, hit == HTVSCROLL ? SB_VERT : SB_HORZ, hwnd, bar, pt);
        break;
    }
    case HTMENU:
        TrackMenuBarWithMouse(hwnd, pt);
        break;
    default: break;
    }
}

}  // namespace

LRESULT DefWindowProcMore(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_NCCALCSIZE: {
        // A nonzero wParam means lParam is an NCCALCSIZE_PARAMS whose first rectangle is
        // rewritten; otherwise lParam is a plain RECT.
        RECT* r = wParam ? &((NCCALCSIZE_PARAMS*)lParam)->rgrc[0] : (RECT*)lParam;
        if (!r) return 0;
        DWORD style, ex;
        HMENU menu;
        {
            std::lock_guard<std::mutex> g(WindowLock());
            auto w = FindWindowObjectLocked(hwnd);
            if (!w) return 0;
            style = w->style;
            ex = w->exStyle;
            menu = w->menu;
        }
        const bool child = (style & WS_CHILD) != 0;
        // Only a top-level window with a menu has a bar. The one-row layout gives the bar's width,
        // the menu's items set the real row count, and that count is recorded on the window
        // object.
        int rows = menu && !child ? 1 : 0;
        if (rows) {
            // Measured outside the window lock: the menu's items at this width.
            const CNcLayout one = NcLayoutOf(style, ex, child, 1, r->right - r->left, r->bottom - r->top);
            rows = MenuBarRows(menu, one.menuBar.right - one.menuBar.left);
            std::lock_guard<std::mutex> g(WindowLock());
            if (auto w = FindWindowObjectLocked(hwnd)) w->menuRows = rows;
        }
        CNcLayout l = NcLayoutOf(style, ex, child, rows, r->right - r->left, r->bottom - r->top);
        *r = RECT{r->left + l.client.left, r->top + l.client.top, r->left + l.client.right, r->top + l.client.bottom};
        return 0;
    }
    case WM_NCHITTEST: {
        RECT win;
        CNcLayout l = LayoutOf(hwnd, &win);
        // lParam holds a screen point; it is made window-relative to match the layout.
        POINT p{GET_X_LPARAM(lParam) - win.left, GET_Y_LPARAM(lParam) - win.top};
        return NcHitTestLayout(l, p, win.right - win.left, win.bottom - win.top);
    }
    case WM_WINDOWPOSCHANGED: {
        const WINDOWPOS* wp = (const WINDOWPOS*)lParam;
        if (!wp) return 0;
        RECT c{}, r{};
        DWORD style;
        {
            std::lock_guard<std::mutex> g(WindowLock());
            auto w = FindWindowObjectLocked(hwnd);
            if (!w) return 0;
            r = w->rect;
            c = w->client;
            style = w->style;
        }
        if (!(wp->flags & 0x1000u /* client did not move */))
            SendMessage(hwnd, WM_MOVE, 0, MakePointParam(r.left + c.left, r.top + c.top));
        if (!(wp->flags & 0x0800u /* client kept its size */)) {
            WPARAM kind = (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED;
            // The size kind follows the style bits, and width and height are cut to 16 bits each.
            SendMessage(hwnd, WM_SIZE, kind, MAKELONG((WORD)(c.right - c.left), (WORD)(c.bottom - c.top)));
        }
        return 0;
    }
    case WM_NCPAINT:
        PaintNonClient(hwnd);
        return 0;
    case WM_SETCURSOR: {
        // The parent may choose first.
        if ((GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) && ToParent(hwnd, msg, wParam, lParam)) return TRUE;
        // The hit code is read as signed, because HTERROR is a negative code.
        int hit = (SHORT)LOWORD(lParam);
        if (hit == HTCLIENT) {
            HCURSOR c = (HCURSOR)GetClassCursorOf(hwnd);
            if (c) SetCursor(c);
            // Without a class cursor, FALSE leaves the current cursor as it is.
            return c ? TRUE : FALSE;
        }
        if (hit == HTERROR) return FALSE;
        SetCursor(CursorForHit(hit));
        return TRUE;
    }
    case WM_MOUSEACTIVATE: {
        LRESULT r = ToParent(hwnd, msg, wParam, lParam);
        // A nonzero answer from the parent wins; otherwise the window activates.
        return r ? r : MA_ACTIVATE;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MINIMIZE)) SetFocus(hwnd);
        return 0;
    case WM_NCACTIVATE: {
        {
            std::lock_guard<std::mutex> g(WindowLock());
            if (auto w = FindWindowObjectLocked(hwnd)) w->ncActive = wParam != 0;
        }
        static const RECT none{0, 0, 0, 0};
        // An empty rectangle adds no client area to the invalidation. TRUE lets the activation
        // change go ahead.
        InvalidateInternal(hwnd, &none, false, true);
        return TRUE;
    }
    case WM_NCLBUTTONDOWN:
        OnNcLButtonDown(hwnd, (int)wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_NCLBUTTONDBLCLK:
        // Without a maximise box, a double-click acts like a plain press, so the close box and
        // edges still track.
        if (wParam == HTCAPTION && (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX))
            SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        else
            OnNcLButtonDown(hwnd, (int)wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits carry data, such as the edge for SC_SIZE, so they are masked off.
        switch (wParam & 0xFFF0u) {
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MOVE: TrackMoveSize(hwnd, HTCAPTION, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); break;
        case SC_SIZE: {
            // Reverses the packing made in OnNcLButtonDown.
            int hit = (int)(wParam & 0xF) + HTLEFT - 1;
            TrackMoveSize(hwnd, hit, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            break;
        }
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        // lParam is the character from WM_SYSCHAR, or 0 from Alt or F10.
        case SC_KEYMENU: TrackMenuBarWithKey(hwnd, (UINT)lParam); break;
        default: break;
        }
        return 0;
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Client coordinates become screen coordinates; the non-client case below already has
        // screen coordinates.
        ClientToScreen(hwnd, &p);
        SendMessage(hwnd, WM_CONTEXTMENU, (WPARAM)hwnd, MakePointParam(p.x, p.y));
        return 0;
    }
    case WM_NCRBUTTONUP:
        SendMessage(hwnd, WM_CONTEXTMENU, (WPARAM)hwnd, lParam);
        return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
        // A child passes these on to its parent. A top-level window returns 0.
        return ToParent(hwnd, msg, wParam, lParam);
    case WM_KEYDOWN:
        t_altAlone = false;
        return 0;
    case WM_KEYUP:
        // lParam -1 means the menu comes from the keyboard, with no point, as for Shift+F10.
        if (wParam == VK_APPS) SendMessage(hwnd, WM_CONTEXTMENU, (WPARAM)hwnd, -1);
        return 0;
    case WM_SYSKEYDOWN:
        // An Alt press starts "alone"; any other system key-down, such as the X of Alt+X, clears
        // it.
        t_altAlone = wParam == VK_MENU || wParam == VK_LMENU || wParam == VK_RMENU;
        // Only an F10 that no accelerator took opens the menu at its key-up.
        t_f10Down = wParam == VK_F10;
        if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0) SendMessage(hwnd, WM_CONTEXTMENU, (WPARAM)hwnd, -1);
        // Bit 29 of lParam is set while Alt is held, so Alt+F4 asks the root window to close.
        if (wParam == VK_F4 && (lParam & (1 << 29))) {
            HWND top = GetAncestor(hwnd, GA_ROOT);
            if (top) SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSKEYUP: {
        // Not when the press went to a window that had the focus before it
        // left us (Alt+Tab away and back).
        bool alone = t_altAlone && (wParam == VK_MENU || wParam == VK_LMENU || wParam == VK_RMENU) &&
                     LastAltReleaseWasTap();
        t_altAlone = false;
        const bool f10 = t_f10Down && wParam == VK_F10;
        t_f10Down = false;
        // Shift+F10 is left out: it already opened the context menu at its key-down.
        if (alone || (f10 && GetKeyState(VK_SHIFT) >= 0)) {
            HWND top = GetAncestor(hwnd, GA_ROOT);
            if (top) SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    }
    case WM_SYSCHAR: {
        t_altAlone = false;
        HWND top = GetAncestor(hwnd, GA_ROOT);
        // Alt plus a character sends it to the root window's menu. Space and control codes send
        // nothing.
        if (top && wParam > ' ') SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, (LPARAM)wParam);
        return 0;
    }
    case WM_BACKEND_ACTIVATE: {
        // The desktop gave the window the focus: its keys come here even when
        // it already was its thread's active window and another thread's
        // window held the foreground. The desktop stacked it already.
        // Not once the desktop has given the keys to another window since
        // (this thread was busy): taken late, the activation would draw the
        // keys typed there to this window.
        if (!DesktopActivationIsLatest(wParam)) return 0;
        CDesktopStackingScope fromDesktop;
        SetActiveWindow(hwnd);
        HWND top = GetAncestor(hwnd, GA_ROOT);
        // Foreground is set only when the activation reached the root window.
        if (top && GetActiveWindow() == top) SetForegroundInternal(top);
        return 0;
    }
    case WM_BACKEND_MOVE: {
        // Packing: wParam holds signed x and y, so 0xFFF8 reads as -8. lParam's low words hold
        // width and height, bits 32-39 the show state, and bit 40 is passed to FollowDesktopState.
        const int x = (SHORT)LOWORD(wParam), y = (SHORT)HIWORD(wParam);
        const UINT state = (UINT)(((uint64_t)lParam >> 32) & 0xFFu);
        CDesktopMoveScope fromDesktop(RECT{x, y, x + LOWORD(lParam), y + HIWORD(lParam)});
        const bool stateChanged = FollowDesktopState(hwnd, state, ((uint64_t)lParam >> 40) & 1u);
        RECT before{};
        GetWindowRect(hwnd, &before);
        SetWindowPos(hwnd, nullptr, x, y, LOWORD(lParam), HIWORD(lParam), SWP_NOZORDER | SWP_NOACTIVATE);
        if (stateChanged) {
            // The size may have come before the state: the window still hears
            // that it is maximised or restored, and the display knows we know.
            RECT after{}, client{};
            GetWindowRect(hwnd, &after);
            // The WM_SIZE from the position change is sent only when the size changed. When the
            // state changed but the size did not, nothing else reports the new state, so it is
            // sent here.
            if (after.right - after.left == before.right - before.left &&
                after.bottom - after.top == before.bottom - before.top) {
                GetClientRect(hwnd, &client);
                const WPARAM kind = state == SW_SHOWMAXIMIZED   ? SIZE_MAXIMIZED
                                    : state == SW_SHOWMINIMIZED ? SIZE_MINIMIZED
                                                                : SIZE_RESTORED;
                SendMessage(hwnd, WM_SIZE, kind, MAKELONG((WORD)client.right, (WORD)client.bottom));
            }
            TellBackendAboutWindow(hwnd);
        }
        return 0;
    }
    case WM_CANCELMODE:
        // Cancelling a mode drops this window's capture and closes any open menu.
        if (GetCapture() == hwnd) ReleaseCapture();
        EndMenu();
        return 0;
    case WM_GETDLGCODE:
    case WM_DROPFILES:
        return 0;
    default:
        return 0;
    }
}
