// The dialog manager.
#include "platform/user/dialog_manager.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <unordered_map>

#include "platform/user/geometry.h"
#include "platform/user/input.h"
#include "platform/user/keyboard.h"
#include "platform/user/message.h"
#include "platform/user/message_box.h"
#include "platform/user/window.h"
#include "platform/user/input_internal.h"

namespace {

std::mutex g_defLock;
std::unordered_map<HWND, UINT> g_defIds;   // dialogs with DM_SETDEFID
std::unordered_map<HWND, HWND> g_focusSaved;   // the control that had the focus as the dialog went inactive

DWORD Style(HWND h) { return (DWORD)GetWindowLongPtr(h, GWL_STYLE); }

// The dialog's controls in order; a shown child that holds controls of its
// own (WS_EX_CONTROLPARENT, as a property page) gives its controls instead.
void AddControls(HWND parent, std::vector<HWND>& out, int depth)
{
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (depth < 4 && (GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && (Style(h) & WS_VISIBLE))
            AddControls(h, out, depth + 1);
        else
            out.push_back(h);
    }
}

std::vector<HWND> Controls(HWND dialog)
{
    std::vector<HWND> out;
    AddControls(dialog, out, 0);
    return out;
}

bool Usable(HWND h) { return (Style(h) & WS_VISIBLE) && !(Style(h) & WS_DISABLED); }

// The dialog's control that is or holds hwnd.
HWND ControlOf(HWND dialog, HWND hwnd)
{
    const std::vector<HWND> all = Controls(dialog);
    for (; hwnd && hwnd != dialog; hwnd = (Style(hwnd) & WS_CHILD) ? GetParent(hwnd) : nullptr)
        if (std::find(all.begin(), all.end(), hwnd) != all.end()) return hwnd;
    return nullptr;
}

void FocusControl(HWND h)
{
    if (!h) return;
    SetFocus(h);
    // The keys may land in a child of the control (a combo box's edit): its
    // text is selected too, so that typing replaces it.
    HWND f = GetFocus();
    if (f != h && !IsChild(h, f)) f = h;
    if (SendMessage(f, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(f, EM_SETSEL, 0, -1);
}

UINT DefaultId(HWND dialog)
{
    LRESULT r = SendMessage(dialog, DM_GETDEFID, 0, 0);
    return HIWORD(r) == DC_HASDEFID ? LOWORD(r) : (UINT)IDOK;
}

void Command(HWND dialog, UINT id)
{
    HWND ctl = GetDlgItem(dialog, (int)id);
    if (ctl && !IsWindowEnabled(ctl)) return;
    SendMessage(dialog, WM_COMMAND, MAKELONG((WORD)id, BN_CLICKED), (LPARAM)ctl);
}

// The character a control's text marks with "&" (0: none).
char ControlMnemonic(HWND h)
{
    char text[256];
    GetWindowText(h, text, sizeof text);
    for (size_t k = 0; text[k] && text[k + 1]; k++)
        if (text[k] == '&') {
            if (text[k + 1] != '&') return (char)std::tolower((unsigned char)text[k + 1]);
            k++;
        }
    return 0;
}

// Alt+letter. One control with the letter acts at once (a button is
// pressed). Several share it: each press focuses the next of them after
// the focus, round, and presses nothing, so every one can be reached.
bool Mnemonic(HWND dialog, UINT ch)
{
    if (ch <= ' ' || ch >= 0x7F) return false;
    const char c = (char)std::tolower((int)ch);
    const std::vector<HWND> all = Controls(dialog);
    struct Hit {
        size_t at;     // the control with the letter
        HWND target;   // what takes the focus: a label names the next control that does
        UINT code;
    };
    std::vector<Hit> hits;
    for (size_t i = 0; i < all.size(); i++) {
        if (ControlMnemonic(all[i]) != c || !Usable(all[i])) continue;
        const UINT code = (UINT)SendMessage(all[i], WM_GETDLGCODE, 0, 0);
        HWND target = all[i];
        if (code & DLGC_STATIC) {
            target = nullptr;
            for (size_t k = i + 1; k < all.size() && !target; k++)
                if (Usable(all[k]) && !(SendMessage(all[k], WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) target = all[k];
        }
        hits.push_back(Hit{i, target, target == all[i] ? code : 0u});
    }
    if (hits.empty()) return false;
    if (hits.size() == 1) {
        const Hit& h = hits.front();
        if (!h.target) return true;
        FocusControl(h.target);
        if (h.code & (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_RADIOBUTTON))
            SendMessage(h.target, BM_CLICK, 0, 0);
        return true;
    }
    const HWND focus = ControlOf(dialog, GetFocus());
    const auto here = std::find(all.begin(), all.end(), focus);
    const size_t from = here == all.end() ? 0 : (size_t)(here - all.begin()) + 1;
    const Hit* next = nullptr;
    for (const Hit& h : hits)
        if (h.target && h.target != focus && h.at >= from) {
            next = &h;
            break;
        }
    for (size_t k = 0; k < hits.size() && !next; k++)
        if (hits[k].target && hits[k].target != focus) next = &hits[k];
    if (next) FocusControl(next->target);
    return true;
}

}  // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> all = Controls(dialog);
    if (all.empty()) return nullptr;
    int n = (int)all.size();
    int at = -1;
    HWND ctl = ControlOf(dialog, control);
    for (int i = 0; i < n; i++)
        if (all[(size_t)i] == ctl) at = i;
    for (int k = 1; k <= n; k++) {
        int i = at < 0 ? (previous ? n - k : k - 1) : ((at + (previous ? -k : k)) % n + n) % n;
        HWND h = all[(size_t)i];
        if (Usable(h) && (Style(h) & WS_TABSTOP)) return h;
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> all = Controls(dialog);
    HWND ctl = ControlOf(dialog, control);
    int n = (int)all.size(), at = -1;
    for (int i = 0; i < n; i++)
        if (all[(size_t)i] == ctl) at = i;
    if (at < 0) return nullptr;
    // The group: from the WS_GROUP control at or before, up to the next one.
    int first = at;
    while (first > 0 && !(Style(all[(size_t)first]) & WS_GROUP)) first--;
    int last = at;
    while (last + 1 < n && !(Style(all[(size_t)last + 1]) & WS_GROUP)) last++;
    int size = last - first + 1;
    for (int k = 1; k < size; k++) {
        int i = first + (((at - first) + (previous ? -k : k)) % size + size) % size;
        if (Usable(all[(size_t)i])) return all[(size_t)i];
    }
    return control;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    for (int id = first; id <= last; id++)
        if (HWND h = GetDlgItem(dialog, id)) SendMessage(h, 0x00F1 /* BM_SETCHECK */, id == check, 0);
    return TRUE;
}

LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_NEXTDLGCTL: {
        HWND next = lParam ? (HWND)wParam : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
        FocusControl(next);
        return 0;
    }
    case DM_GETDEFID: {
        std::lock_guard<std::mutex> g(g_defLock);
        auto it = g_defIds.find(dialog);
        return it == g_defIds.end() ? 0 : MAKELONG((WORD)it->second, DC_HASDEFID);
    }
    case DM_SETDEFID: {
        std::lock_guard<std::mutex> g(g_defLock);
        g_defIds[dialog] = (UINT)wParam;
        return TRUE;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            // The control that has the focus gets it back with the activation.
            HWND focus = GetFocus();
            std::lock_guard<std::mutex> g(g_defLock);
            if (focus && IsChild(dialog, focus)) g_focusSaved[dialog] = focus;
            return 0;
        }
        break;
    case WM_SETFOCUS: {
        // A dialog takes no keys itself: the focus goes on to the control
        // that had it (the one it came from, or the one saved as the dialog
        // went inactive), else to the first that takes Tab.
        HWND from = (HWND)wParam, to = nullptr;
        if (from && IsChild(dialog, from) && Usable(from)) to = from;
        if (!to) {
            std::lock_guard<std::mutex> g(g_defLock);
            auto it = g_focusSaved.find(dialog);
            if (it != g_focusSaved.end() && IsWindow(it->second) && IsChild(dialog, it->second) && Usable(it->second))
                to = it->second;
        }
        if (!to) to = GetNextDlgTabItem(dialog, nullptr, FALSE);
        if (to && to != dialog && IsChild(dialog, to)) SetFocus(to);
        return 0;
    }
    case WM_NCDESTROY: {
        std::lock_guard<std::mutex> g(g_defLock);
        g_defIds.erase(dialog);
        g_focusSaved.erase(dialog);
        break;
    }
    default: break;
    }
    return DefWindowProc(dialog, msg, wParam, lParam);
}

BOOL IsDialogMessage(HWND dialog, MSG* msg)
{
    if (!msg || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    UINT code = msg->hwnd ? (UINT)SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, (LPARAM)msg) : 0;
    auto pass = [&] {
        TranslateMessage(msg);
        DispatchMessage(msg);
        return TRUE;
    };
    if (code & DLGC_WANTMESSAGE) return pass();
    switch (msg->message) {
    case WM_KEYDOWN:
        switch (msg->wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) return pass();
            SendMessage(dialog, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0, FALSE);
            return TRUE;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS) return pass();
            HWND next = GetNextDlgGroupItem(dialog, GetFocus(), msg->wParam == VK_LEFT || msg->wParam == VK_UP);
            if (next && next != GetFocus()) {
                FocusControl(next);
                if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessage(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            if (code & DLGC_WANTALLKEYS) return pass();
            HWND focus = GetFocus();
            UINT fcode = focus ? (UINT)SendMessage(focus, WM_GETDLGCODE, 0, 0) : 0;
            if (focus && (fcode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus))
                Command(dialog, (UINT)GetDlgCtrlID(focus));
            else
                Command(dialog, DefaultId(dialog));
            return TRUE;
        }
        case VK_ESCAPE:
            SendMessage(dialog, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDCANCEL));
            return TRUE;
        default: return pass();
        }
    case WM_CHAR:
        if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) return pass();
        if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 27) return TRUE;
        if (Mnemonic(dialog, (UINT)msg->wParam)) return TRUE;
        return pass();
    case WM_SYSCHAR:
        if (Mnemonic(dialog, (UINT)msg->wParam)) return TRUE;
        return pass();
    default: return pass();
    }
}
