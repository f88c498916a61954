// Tab control (used by property sheets), status bar (parts, simple mode) and
// tooltip (callback text, relayed mouse input, delays, maximum width,
// TTN_SHOW repositioning; a non-activating top-most pop-up).
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/controls/control_internal.h"

namespace {

// --- tab -------------------------------------------------------------------------

struct Tab {
    HWND hwnd = nullptr;
    struct Item {
        std::string text;
        LPARAM param = 0;
    };
    std::vector<Item> items;
    // The selected tab, always a valid index while there are tabs and -1 only when there are none:
    // an insert into an empty control selects tab 0, and a delete pulls it back to the new last
    // index.
    int cur = -1;
    bool focused = false;
    HFONT font = nullptr;

    // Measures the control font in a temporary DC and adds 8 pixels of padding. For example, a
    // font 13 pixels high gives a row of 21. Painting, hit testing and rectangle queries each call
    // it again, so a font change shows at once.
    int RowHeight()
    {
        HDC dc = GetDC(hwnd);
        HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
        return tm.tmHeight + 8;
    }

    // Tabs sit left to right from x = 2, each as wide as its text plus 12, so tab i's rectangle
    // needs the widths of every tab before it. With text widths 30 and 40, tab 0 is {2,2,44,2+h}
    // and tab 1 is {44,2,96,2+h}. An index past the end yields the last tab's rectangle; a
    // negative one, or no tabs, yields an empty rectangle.
    RECT ItemRect(int i)
    {
        HDC dc = GetDC(hwnd);
        HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
        int x = 2;
        RECT r{};
        const int h = RowHeight();
        for (int k = 0; k <= i && k < (int)items.size(); ++k) {
            SIZE sz{};
            GetTextExtentPoint32(dc, items[(size_t)k].text.c_str(), (int)items[(size_t)k].text.size(), &sz);
            r = RECT{x, 2, x + sz.cx + 12, 2 + h};
            x = r.right;
        }
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
        return r;
    }

    // Each ItemRect call re-measures from the first tab. The result is -1 when the point is on no
    // tab.
    int HitTest(POINT pt)
    {
        for (int i = 0; i < (int)items.size(); ++i) {
            RECT r = ItemRect(i);
            if (PtInRect(&r, pt)) return i;
        }
        return -1;
    }

    // A user's choice: TCN_SELCHANGING may veto it.
    void Choose(int i)
    {
        // Arrow keys past either end land here: Left on tab 0 asks for -1 and is ignored. Choosing
        // the current tab sends no notifications.
        if (i < 0 || i >= (int)items.size() || i == cur) return;
        NMHDR hdr{};
        // A non-zero reply to TCN_SELCHANGING keeps the current tab. TCN_SELCHANGE goes out only
        // after cur has changed, so the parent reads the new selection.
        if (NotifyParent(hwnd, &hdr, TCN_SELCHANGING)) return;
        cur = i;
        InvalidateRect(hwnd, nullptr, TRUE);
        NotifyParent(hwnd, &hdr, TCN_SELCHANGE);
    }

    // The body's raised frame starts just under the tab row (2 + h). The selected tab is grown by
    // 2 pixels and one more downward, so it covers the body's top edge and looks joined to it. The
    // focus rectangle is drawn 3 pixels inside the selected tab, only while the control has focus.
    void Paint(HDC hdc)
    {
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
        const int h = RowHeight();
        RECT body{rc.left, rc.top + 2 + h, rc.right, rc.bottom};
        DrawEdge(hdc, &body, EDGE_RAISED, BF_RECT);
        const bool disabled = !IsWindowEnabled(hwnd);
        for (int i = 0; i < (int)items.size(); ++i) {
            RECT r = ItemRect(i);
            if (i == cur) InflateRect(&r, 2, 2), r.bottom += 1;
            FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
            RECT e = r;
            DrawEdge(hdc, &e, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
            SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
            PaintControlText(hdc, hwnd, items[(size_t)i].text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, disabled);
            if (i == cur && focused) {
                RECT f = r;
                InflateRect(&f, -3, -3);
                PaintFocus(hdc, f);
            }
        }
    }

    LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l);
    LRESULT OnFocus(bool on);
    LRESULT OnKeyDown(UINT vk);
    LRESULT OnLButtonDown(POINT pt);
    LRESULT OnInsertItem(int at, const TCITEM* it);
    LRESULT OnDeleteItem(int i);
    LRESULT OnDeleteAllItems();
    LRESULT OnSetCurSel(int i);
    LRESULT OnGetItem(int i, TCITEM* it) const;
    LRESULT OnSetItem(int i, const TCITEM* it);
    LRESULT OnGetItemRect(int i, RECT* out);
    LRESULT OnAdjustRect(bool toWindow, RECT* r);
};

LRESULT Tab::OnMessage(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    // Paint fills the whole client area itself, so the erase is reported as done.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT: font = (HFONT)w; return 0;
    case WM_GETFONT: return (LRESULT)font;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return OnFocus(msg == WM_SETFOCUS);
    // The dialog manager then hands the arrow keys to OnKeyDown instead of using them to move
    // focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: return OnKeyDown((UINT)w);
    case WM_LBUTTONDOWN:
    // A double click counts as another press, so quick clicks on different tabs each select.
    case WM_LBUTTONDBLCLK: return OnLButtonDown(PointOf(l));
    case TCM_INSERTITEM: return OnInsertItem((int)w, (const TCITEM*)l);
    case TCM_DELETEITEM: return OnDeleteItem((int)w);
    case TCM_DELETEALLITEMS: return OnDeleteAllItems();
    case TCM_GETITEMCOUNT: return (LRESULT)items.size();
    case TCM_GETCURSEL: return cur;
    case TCM_SETCURSEL: return OnSetCurSel((int)w);
    case TCM_GETITEM: return OnGetItem((int)w, (TCITEM*)l);
    case TCM_SETITEM: return OnSetItem((int)w, (const TCITEM*)l);
    case TCM_GETITEMRECT: return OnGetItemRect((int)w, (RECT*)l);
    case TCM_HITTEST: return l ? HitTest(((TCHITTESTINFO*)l)->pt) : -1;
    case TCM_ADJUSTRECT: return OnAdjustRect(w != 0, (RECT*)l);
    default: return DefWindowProc(hwnd, msg, w, l);
    }
}

LRESULT Tab::OnFocus(bool on)
{
    focused = on;
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
}

LRESULT Tab::OnKeyDown(UINT vk)
{
    if (vk == VK_LEFT) Choose(cur - 1);
    else if (vk == VK_RIGHT) Choose(cur + 1);
    return 0;
}

LRESULT Tab::OnLButtonDown(POINT pt)
{
    int i = HitTest(pt);
    if (i >= 0) Choose(i);
    return 0;
}

// The position is clamped to [0, count]: -5 becomes 0, and 99 with 3 tabs appends at 3. Inserting
// at or before the selection moves cur up so the same tab stays selected; with cur 1 and an insert
// at 0, cur becomes 2. The index actually used is returned.
LRESULT Tab::OnInsertItem(int w, const TCITEM* it)
{
    if (!it) return -1;
    const int count = (int)items.size();
    int at = std::clamp(w, 0, count);
    Item item;
    if ((it->mask & TCIF_TEXT) && it->pszText) item.text = it->pszText;
    if (it->mask & TCIF_PARAM) item.param = it->lParam;
    items.insert(items.begin() + at, item);
    if (cur < 0) cur = 0;
    else if (cur >= at && count > 0) ++cur;
    InvalidateRect(hwnd, nullptr, TRUE);
    return at;
}

// cur only moves when it falls past the end, and no notification is sent. With 3 tabs and cur 2,
// deleting tab 2 leaves cur 1. With cur 1, deleting tab 0 keeps cur 1, which is now the former tab
// 2.
LRESULT Tab::OnDeleteItem(int i)
{
    if (i < 0 || i >= (int)items.size()) return FALSE;
    items.erase(items.begin() + (ptrdiff_t)i);
    if (cur >= (int)items.size()) cur = (int)items.size() - 1;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT Tab::OnDeleteAllItems()
{
    items.clear();
    cur = -1;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

// A selection by the program: unlike Choose, it sends no TCN notifications and cannot be vetoed.
// It returns the previous selection, or -1 for an out-of-range index, which changes nothing.
LRESULT Tab::OnSetCurSel(int i)
{
    if (i < 0 || i >= (int)items.size()) return -1;
    int old = cur;
    cur = i;
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

LRESULT Tab::OnGetItem(int i, TCITEM* it) const
{
    if (!it || i < 0 || i >= (int)items.size()) return FALSE;
    const Item& item = items[(size_t)i];
    // snprintf cuts the text to cchTextMax - 1 characters and always ends it with a terminator.
    if ((it->mask & TCIF_TEXT) && it->pszText && it->cchTextMax > 0)
        snprintf(it->pszText, (size_t)it->cchTextMax, "%s", item.text.c_str());
    if (it->mask & TCIF_PARAM) it->lParam = item.param;
    return TRUE;
}

LRESULT Tab::OnSetItem(int i, const TCITEM* it)
{
    if (!it || i < 0 || i >= (int)items.size()) return FALSE;
    if ((it->mask & TCIF_TEXT) && it->pszText) items[(size_t)i].text = it->pszText;
    if (it->mask & TCIF_PARAM) items[(size_t)i].param = it->lParam;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT Tab::OnGetItemRect(int i, RECT* out)
{
    if (!out || i < 0 || i >= (int)items.size()) return FALSE;
    *out = ItemRect(i);
    return TRUE;
}

// Converts between the window rectangle and the display area under the tab row. Three sides take a
// 4-pixel border; the top takes the row height plus 2 plus 4. With a 21-pixel row the top moves by
// 27. The two directions undo each other.
LRESULT Tab::OnAdjustRect(bool toWindow, RECT* r)
{
    if (!r) return 0;
    const int h = RowHeight() + 2;
    if (toWindow) {   // display rectangle -> window rectangle
        r->left -= 4, r->right += 4, r->bottom += 4, r->top -= h + 4;
    } else {
        r->left += 4, r->right -= 4, r->bottom -= 4, r->top += h + 4;
    }
    return 0;
}

// --- status bar --------------------------------------------------------------------

struct Status {
    HWND hwnd = nullptr;
    // The right edges of the parts in client coordinates; -1 stretches a part to the client's
    // right edge. texts holds one string per part. Both start as a single part spanning the bar.
    std::vector<int> parts{-1};
    std::vector<std::string> texts{std::string()};
    std::string simpleText;
    bool simple = false;
    HFONT font = nullptr;

    // A part starts at the previous part's right edge and ends 2 pixels short of its own, clipped
    // to the client area. With parts {100, -1} and width 300, part 0 is {0,2,98,bottom} and part 1
    // is {100,2,298,bottom}.
    RECT PartRect(int i)
    {
        RECT rc;
        GetClientRect(hwnd, &rc);
        int left = i > 0 ? parts[(size_t)i - 1] : 0;
        int right = parts[(size_t)i] < 0 ? rc.right : parts[(size_t)i];
        return RECT{left, rc.top + 2, std::min<LONG>(right, rc.right) - 2, rc.bottom};
    }

    void Paint(HDC hdc)
    {
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
        SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
        const bool disabled = !IsWindowEnabled(hwnd);
        auto one = [&](RECT r, const std::string& text) {
            RECT e = r;
            DrawEdge(hdc, &e, BDR_SUNKENOUTER, BF_RECT);
            InflateRect(&r, -3, -1);
            PaintControlText(hdc, hwnd, text, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, disabled);
        };
        if (simple) {
            one(RECT{rc.left, rc.top + 2, rc.right, rc.bottom}, simpleText);
        } else {
            for (int i = 0; i < (int)parts.size(); ++i) one(PartRect(i), texts[(size_t)i]);
        }
        // Three diagonal strokes, 3, 7 and 11 pixels from the corner, draw the size grip in the
        // bottom-right corner.
        if ((GetWindowLongPtr(hwnd, GWL_STYLE) & SBARS_SIZEGRIP)) {
            HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
            HGDIOBJ old = SelectObject(hdc, dark);
            for (int k = 3; k <= 11; k += 4) {
                MoveToEx(hdc, rc.right - 1, rc.bottom - 1 - k, nullptr);
                LineTo(hdc, rc.right - 1 - k, rc.bottom - 1);
            }
            SelectObject(hdc, old);
            DeleteObject(dark);
        }
    }

    static LRESULT OnNcCreate(HWND hwnd, WPARAM w, LPARAM l);
    LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l);
    LRESULT OnSetText(WPARAM w, LPARAM l);
    LRESULT OnSetParts(int n, const int* rights);
    LRESULT OnGetParts(int n, int* rights) const;
    LRESULT OnSetPartText(int part, const char* text);
    LRESULT OnGetPartText(int part, char* out) const;
    LRESULT OnGetRect(int part, RECT* out);
    LRESULT OnSimple(bool on);
};

LRESULT Status::OnNcCreate(HWND hwnd, WPARAM w, LPARAM l)
{
    // The state is created before DefWindowProc sees WM_NCCREATE, and the window's creation name
    // becomes the first part's text.
    Status* s = NewControlState<Status>(hwnd);
    const CREATESTRUCT* cs = (const CREATESTRUCT*)l;
    if (cs->lpszName) s->texts[0] = cs->lpszName;
    return DefWindowProc(hwnd, WM_NCCREATE, w, l);
}

LRESULT Status::OnMessage(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT: font = (HFONT)w; return 0;
    case WM_GETFONT: return (LRESULT)font;
    // Updates part 0, then lets DefWindowProc store the window text as well, so both stay in step.
    case WM_SETTEXT: return OnSetText(w, l);
    case SB_SETPARTS: return OnSetParts((int)w, (const int*)l);
    case SB_GETPARTS: return OnGetParts((int)w, (int*)l);
    // Only the low byte of wParam names the part; the higher bits, which carry the drawing type in
    // SB_SETTEXT's usual form, are dropped.
    case SB_SETTEXT: return OnSetPartText((int)(w & 0xFF), (const char*)l);
    case SB_GETTEXT: return OnGetPartText((int)w, (char*)l);
    case SB_GETTEXTLENGTH: return OnGetPartText((int)w, nullptr);
    case SB_GETRECT: return OnGetRect((int)w, (RECT*)l);
    case SB_SIMPLE: return OnSimple(w != 0);
    case SB_ISSIMPLE: return simple;
    default: return DefWindowProc(hwnd, msg, w, l);
    }
}

LRESULT Status::OnSetText(WPARAM w, LPARAM l)
{
    texts[0] = l ? (const char*)l : "";
    InvalidateRect(hwnd, nullptr, TRUE);
    return DefWindowProc(hwnd, WM_SETTEXT, w, l);
}

LRESULT Status::OnSetParts(int count, const int* rights)
{
    // The count is clamped to 1..256. The resize keeps the texts of parts that remain and gives
    // new parts empty text.
    int n = std::clamp(count, 1, 256);
    if (!rights) return FALSE;
    parts.assign(rights, rights + n);
    texts.resize((size_t)n);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT Status::OnGetParts(int room, int* rights) const
{
    // Writes at most `room` edges but always returns the full count, so a null array asks for the
    // count alone.
    int n = (int)parts.size();
    if (rights)
        for (int i = 0; i < std::min(n, room); ++i) rights[i] = parts[(size_t)i];
    return n;
}

LRESULT Status::OnSetPartText(int part, const char* l)
{
    std::string text = l ? l : "";
    // The SB_SIMPLEID text is kept apart from the part texts and shows only in simple mode.
    if (part == SB_SIMPLEID) simpleText = text;
    else if (part < (int)texts.size()) texts[(size_t)part] = text;
    else return FALSE;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

// SB_GETTEXT with `out`, SB_GETTEXTLENGTH without.
LRESULT Status::OnGetPartText(int part, char* out) const
{
    const std::string* t = part == SB_SIMPLEID                      ? &simpleText
                           : part >= 0 && part < (int)texts.size() ? &texts[(size_t)part]
                                                                   : nullptr;
    if (!t) return 0;
    if (out) memcpy(out, t->c_str(), t->size() + 1);
    // The low word is the length, capped at 0xFFFF, and the high word is 0. A 12-character text
    // returns 12.
    return MAKELONG((WORD)std::min<size_t>(t->size(), 0xFFFF), 0);
}

LRESULT Status::OnGetRect(int part, RECT* out)
{
    if (!out || part < 0 || part >= (int)parts.size()) return FALSE;
    *out = PartRect(part);
    return TRUE;
}

// Switches only what is drawn: the part texts and the simple text are both kept, so leaving simple
// mode shows the parts unchanged.
LRESULT Status::OnSimple(bool on)
{
    simple = on;
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
}

// --- tooltip -----------------------------------------------------------------------

struct Tool {
    // rect is in the owner window's client coordinates. callback is set when lpszText was
    // LPSTR_TEXTCALLBACK; such a tool's text is asked for with TTN_GETDISPINFO each time its tip
    // shows.
    UINT flags;
    HWND hwnd;
    UINT_PTR id;
    RECT rect;
    std::string text;
    bool callback;
    LPARAM param;
};

struct ToolTip {
    HWND hwnd = nullptr;
    std::vector<Tool> tools;
    int hot = -1;        // the tool under the pointer
    int shown = -1;      // the tool whose tip shows
    bool active = true;
    // Zero or less means no maximum: the text is drawn as one line.
    int maxWidth = -1;
    bool wraps = true;   // with a maximum width: the text needs wrapping at it
    // Delays in milliseconds: before a first tip shows, how long a tip stays, and the shorter wait
    // when the pointer moves from a shown tip to another tool.
    UINT initial = 500, autopop = 5000, reshow = 100;
    std::string text;
    HFONT font = nullptr;   // null: the default GUI font

    HGDIOBJ Font() const { return font ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT); }

    // With a maximum width the text wraps at it and breaks at its line ends
    // (CR LF, CR or LF); without one it is one line, line ends as blanks.
    UINT Format() const
    {
        // When a maximum width is set but the text fits, wraps is false and no line flag is added.
        // DrawText then still breaks at the text's own line ends without breaking words.
        return DT_NOPREFIX | DT_EXPANDTABS | (maxWidth <= 0 ? DT_SINGLELINE : wraps ? DT_WORDBREAK : 0u);
    }
    // Without a maximum width, each CR and LF becomes a blank, so "a\r\nb" draws as "a  b" on one
    // line.
    std::string Drawn() const
    {
        if (maxWidth > 0) return text;
        std::string one = text;
        for (char& c : one)
            if (c == '\r' || c == '\n') c = ' ';
        return one;
    }

    // A TTF_IDISHWND tool covers the whole window whose handle is its id. Any other tool covers
    // its rectangle in its owner window, tested against the point in the message window's client
    // coordinates.
    bool Contains(const Tool& t, HWND over, POINT client) const
    {
        if (t.flags & TTF_IDISHWND) return (HWND)t.id == over;
        return t.hwnd == over && PtInRect(&t.rect, client);
    }

    // The owner may point lpszText at its own string or fill szText. If lpszText is left as
    // LPSTR_TEXTCALLBACK, szText is read, with its last byte forced to a terminator so the read
    // stays inside the buffer.
    std::string TextOf(Tool& t)
    {
        if (!t.callback) return t.text;
        NMTTDISPINFO di{};
        di.hdr.hwndFrom = hwnd;
        di.hdr.idFrom = t.id;
        di.hdr.code = (UINT)TTN_GETDISPINFO;
        di.uFlags = t.flags;
        di.lParam = t.param;
        SendMessage(t.hwnd, WM_NOTIFY, t.id, (LPARAM)&di);
        if (di.lpszText && di.lpszText != LPSTR_TEXTCALLBACK) return di.lpszText;
        di.szText[sizeof di.szText - 1] = '\0';
        return di.szText;
    }

    // The steps run in order. The text comes first, and empty text shows no tip. Then the tip is
    // measured and placed 20 pixels below the pointer, and TTN_SHOW goes to the owner. Finally the
    // tip is shown top-most with SWP_NOMOVE, so a move the owner made during TTN_SHOW stands, and
    // timer 2 starts the auto-pop delay.
    void Show()
    {
        if (hot < 0 || hot >= (int)tools.size()) return;
        Tool& t = tools[(size_t)hot];
        text = TextOf(t);
        if (text.empty()) return;
        HDC dc = GetDC(hwnd);
        HGDIOBJ old = SelectObject(dc, Font());
        const std::string drawn = Drawn();
        // Never wider than the screen, frame included.
        const int limit = std::max(1, GetSystemMetrics(SM_CXSCREEN) - 8);
        // For example, a maximum of 300 on a 1920-pixel screen gives a limit of 1912 and a wrap
        // width of 300. Without a maximum the text is single-line, and 2000 is only the rectangle
        // DrawText measures in.
        const int wrap = maxWidth > 0 ? std::min(maxWidth, limit) : 2000;
        // Lines that fit need no wrapping: the tip is as wide as the widest.
        RECT natural{0, 0, 1, 0};
        // Clearing wraps first makes Format leave out DT_WORDBREAK, so the first measure gives the
        // widest line as written. With a wrap width of 300, a natural width of 250 needs no
        // wrapping and makes the tip 258 wide; a natural width of 450 is measured again at 300.
        wraps = false;
        DrawText(dc, drawn.c_str(), (int)drawn.size(), &natural, DT_CALCRECT | Format());
        wraps = maxWidth > 0 && natural.right > wrap;
        RECT r = natural;
        if (wraps) {
            r = RECT{0, 0, wrap, 0};
            DrawText(dc, drawn.c_str(), (int)drawn.size(), &r, DT_CALCRECT | Format());
            // A word longer than the width is not broken: the tip stays within it.
            r.right = std::min<LONG>(r.right, wrap);
        }
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
        POINT pt;
        GetCursorPos(&pt);
        // The 8 and 6 added to the text size match the 4 and 3 pixel insets Paint uses on each
        // side.
        SetWindowPos(hwnd, HWND_TOPMOST, pt.x, pt.y + 20, r.right + 8, r.bottom + 6,
                     SWP_NOACTIVATE | SWP_NOZORDER);
        // TTN_SHOW: a non-zero reply means the owner moved the tip itself.
        NMHDR hdr{hwnd, t.id, (UINT)TTN_SHOW};
        SendMessage(t.hwnd, WM_NOTIFY, t.id, (LPARAM)&hdr);
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        shown = hot;
        InvalidateRect(hwnd, nullptr, TRUE);
        SetTimer(hwnd, 2, autopop, nullptr);
    }

    // Timers 1 and 2 are killed even when nothing shows, which cancels a pending show; timer 3
    // keeps running. The tool index is clamped because tools may have been removed since the tip
    // was shown.
    void Pop()
    {
        KillTimer(hwnd, 1);
        KillTimer(hwnd, 2);
        if (shown < 0) return;
        const Tool& t = tools[(size_t)std::min(shown, (int)tools.size() - 1)];
        shown = -1;
        ShowWindow(hwnd, SW_HIDE);
        NMHDR hdr{hwnd, t.id, (UINT)TTN_POP};
        SendMessage(t.hwnd, WM_NOTIFY, t.id, (LPARAM)&hdr);
    }

    // On a move, the last added tool under the pointer wins. Staying on the same tool does
    // nothing, so moves within it do not restart the delay. A change of tool pops the tip and arms
    // timer 1 with the reshow delay if a tip was showing, otherwise with the initial delay. A
    // button press hides the tip until the next move over a tool.
    void Relay(const MSG& m)
    {
        if (!active) return;
        if (m.message == WM_MOUSEMOVE) {
            POINT pt{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
            int found = -1;
            for (int i = 0; i < (int)tools.size(); ++i)
                if (Contains(tools[(size_t)i], m.hwnd, pt)) found = i;
            if (found == hot) return;
            const bool wasShown = shown >= 0;
            Pop();
            hot = found;
            if (hot >= 0) {
                SetTimer(hwnd, 1, wasShown ? reshow : initial, nullptr);
                // No move comes once the pointer is off the tool's window: watch for its leaving.
                SetTimer(hwnd, 3, 100, nullptr);
            }
        } else if (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN) {
            Pop();
            hot = -1;
        }
    }

    static LRESULT OnNcCreate(HWND hwnd, WPARAM w, LPARAM l);
    void OnNcDestroy();
    void Paint(HDC hdc);
    LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l);
    LRESULT OnTimer(WPARAM id);
    LRESULT OnActivate(bool on);
    LRESULT OnAddTool(const TOOLINFO* ti);
    LRESULT OnDelTool(const TOOLINFO* ti);
    LRESULT OnUpdateTipText(const TOOLINFO* ti);
    LRESULT OnSetMaxTipWidth(int width);
    LRESULT OnSetDelayTime(WPARAM which, LPARAM value);
    LRESULT OnPop();
    LRESULT OnNewToolRect(const TOOLINFO* ti);
    LRESULT OnSetFont(HFONT f, bool redraw);
};

// TTF_SUBCLASS: the tool's window is subclassed so that its mouse messages
// reach every tooltip that asked, without the owner relaying them.
struct ToolHook {
    WNDPROC old = nullptr;
    std::vector<HWND> tips;
};
// Guards the hook table that every tooltip shares. ToolHookProc releases it before sending to tips
// or calling the old procedure, so those calls can reach HookTool or UnhookTool without blocking
// on it.
std::mutex g_hookLock;
std::unordered_map<HWND, ToolHook> g_hooks;

LRESULT ToolHookProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    WNDPROC old = nullptr;
    std::vector<HWND> tips;
    {
        std::lock_guard<std::mutex> g(g_hookLock);
        auto it = g_hooks.find(h);
        // A window no longer in the table, but still reaching this procedure through a later
        // subclass, falls back to DefWindowProc.
        if (it == g_hooks.end()) return DefWindowProc(h, m, w, l);
        old = it->second.old;
        // The copies let the table change while the messages below are sent.
        tips = it->second.tips;
        // On WM_NCDESTROY the entry goes away, and the old procedure is put back only if this one
        // is still installed, all before the message is forwarded.
        if (m == WM_NCDESTROY) {
            g_hooks.erase(it);
            if ((WNDPROC)GetWindowLongPtr(h, GWLP_WNDPROC) == ToolHookProc) SetWindowLongPtr(h, GWLP_WNDPROC, (LONG_PTR)old);
        }
    }
    // This range covers the client mouse moves and button messages. The MSG is given the pointer's
    // screen position, as a relayed message carries.
    if (m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK) {
        POINT pt;
        GetCursorPos(&pt);
        MSG msg{h, m, w, l, 0, pt};
        for (HWND tip : tips)
            if (IsWindow(tip)) SendMessage(tip, TTM_RELAYEVENT, 0, (LPARAM)&msg);
    }
    return CallWindowProc(old, h, m, w, l);
}

// Only the first hook on a window saves and replaces its procedure; later tips are only added to
// the list, and a tip already listed is not added again.
void HookTool(HWND target, HWND tip)
{
    if (!IsWindow(target)) return;
    std::lock_guard<std::mutex> g(g_hookLock);
    auto it = g_hooks.find(target);
    if (it == g_hooks.end()) {
        ToolHook hook;
        hook.old = (WNDPROC)GetWindowLongPtr(target, GWLP_WNDPROC);
        it = g_hooks.emplace(target, hook).first;
        SetWindowLongPtr(target, GWLP_WNDPROC, (LONG_PTR)ToolHookProc);
    }
    if (std::find(it->second.tips.begin(), it->second.tips.end(), tip) == it->second.tips.end())
        it->second.tips.push_back(tip);
}

// The tip no longer wants `target`'s messages (null: any window's). The
// original procedure comes back once nobody wants them and no one has
// subclassed the window on top of us.
void UnhookTool(HWND target, HWND tip)
{
    std::lock_guard<std::mutex> g(g_hookLock);
    for (auto it = g_hooks.begin(); it != g_hooks.end();) {
        if (target && it->first != target) {
            ++it;
            continue;
        }
        std::erase(it->second.tips, tip);
        // When another procedure has been installed over ours, the entry stays with an empty list,
        // so ToolHookProc keeps forwarding to the saved procedure.
        if (it->second.tips.empty() && (WNDPROC)GetWindowLongPtr(it->first, GWLP_WNDPROC) == ToolHookProc) {
            SetWindowLongPtr(it->first, GWLP_WNDPROC, (LONG_PTR)it->second.old);
            it = g_hooks.erase(it);
        } else {
            ++it;
        }
    }
}

HWND ToolWindow(const Tool& t) { return (t.flags & TTF_IDISHWND) ? (HWND)t.id : t.hwnd; }

LRESULT ToolTip::OnNcCreate(HWND hwnd, WPARAM w, LPARAM l)
{
    NewControlState<ToolTip>(hwnd);
    // Top-most and non-activating, so a tip never takes focus from the window it describes;
    // tool-window style keeps it off the taskbar.
    SetWindowLongPtr(hwnd, GWL_EXSTYLE,
                     GetWindowLongPtr(hwnd, GWL_EXSTYLE) | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
    return DefWindowProc(hwnd, WM_NCCREATE, w, l);
}

// Removes this tip from every hooked window, so no window's subclass keeps sending to it.
void ToolTip::OnNcDestroy() { UnhookTool(nullptr, hwnd); }

void ToolTip::Paint(HDC hdc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_INFOBK));
    FrameRect(hdc, &rc, GetSysColorBrush(COLOR_INFOTEXT));
    SetTextColor(hdc, GetSysColor(COLOR_INFOTEXT));
    SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ old = SelectObject(hdc, Font());
    InflateRect(&rc, -4, -3);
    const std::string drawn = Drawn();
    DrawText(hdc, drawn.c_str(), (int)drawn.size(), &rc, Format());
    SelectObject(hdc, old);
}

LRESULT ToolTip::OnMessage(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_ERASEBKGND: return 1;
    // The tip lets the pointer through, so moves and clicks over it reach the window underneath
    // and the tool keeps its hover.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_TIMER: return OnTimer(w);
    case TTM_ACTIVATE: return OnActivate(w != 0);
    case TTM_ADDTOOL: return OnAddTool((const TOOLINFO*)l);
    case TTM_DELTOOL: return OnDelTool((const TOOLINFO*)l);
    case TTM_UPDATETIPTEXT: return OnUpdateTipText((const TOOLINFO*)l);
    case TTM_GETTOOLCOUNT: return (LRESULT)tools.size();
    case TTM_RELAYEVENT:
        if (l) Relay(*(const MSG*)l);
        return 0;
    case TTM_SETMAXTIPWIDTH: return OnSetMaxTipWidth((int)l);
    case TTM_SETDELAYTIME: return OnSetDelayTime(w, l);
    case TTM_POP: return OnPop();
    case TTM_NEWTOOLRECT: return OnNewToolRect((const TOOLINFO*)l);
    case WM_SETFONT: return OnSetFont((HFONT)w, l != 0);
    case WM_GETFONT: return (LRESULT)font;
    default: return DefWindowProc(hwnd, msg, w, l);
    }
}

// Timer 1: the initial or reshow delay is over; timer 2: the tip has shown
// long enough; timer 3: is the pointer still over the hot tool?
LRESULT ToolTip::OnTimer(WPARAM id)
{
    if (id == 1) {
        // Timer 1 is a one-shot: it is killed before Show so the tip is not shown again at each
        // interval.
        KillTimer(hwnd, 1);
        Show();
    } else if (id == 2) {
        Pop();
    } else if (id == 3) {
        POINT pt;
        GetCursorPos(&pt);
        // Only a pointer over none of our windows (the desktop, another
        // application) sends no move: over ours, the moves that window gets
        // decide, and a stacking the desktop has not told yet cannot end a
        // tip the user still points at.
        const bool still = hot >= 0 && hot < (int)tools.size() && WindowFromPoint(pt) != nullptr;
        if (!still) {
            Pop();
            hot = -1;
            KillTimer(hwnd, 3);
        }
    }
    return 0;
}

LRESULT ToolTip::OnActivate(bool on)
{
    active = on;
    if (!active) Pop();
    return 0;
}

LRESULT ToolTip::OnAddTool(const TOOLINFO* ti)
{
    if (!ti) return FALSE;
    // A tool with the same owner and id as an earlier one is appended, not merged; TTM_DELTOOL
    // removes every match.
    Tool t{ti->uFlags, ti->hwnd, ti->uId, ti->rect, std::string(), ti->lpszText == LPSTR_TEXTCALLBACK, ti->lParam};
    if (!t.callback && ti->lpszText) t.text = ti->lpszText;
    tools.push_back(t);
    if (t.flags & TTF_SUBCLASS) HookTool(ToolWindow(t), hwnd);
    return TRUE;
}

LRESULT ToolTip::OnDelTool(const TOOLINFO* ti)
{
    if (!ti) return 0;
    Pop();
    hot = -1;
    HWND target = nullptr;
    // The window to unhook is found before the erase, because the erase removes the tools whose
    // flags say they subclass.
    for (const Tool& t : tools)
        if (t.hwnd == ti->hwnd && t.id == ti->uId && (t.flags & TTF_SUBCLASS)) target = ToolWindow(t);
    std::erase_if(tools, [&](const Tool& t) { return t.hwnd == ti->hwnd && t.id == ti->uId; });
    // Another subclassing tool of this tip on the same window keeps the hook.
    if (target && std::none_of(tools.begin(), tools.end(), [&](const Tool& t) {
            return (t.flags & TTF_SUBCLASS) && ToolWindow(t) == target;
        }))
        UnhookTool(target, hwnd);
    return 0;
}

LRESULT ToolTip::OnUpdateTipText(const TOOLINFO* ti)
{
    if (!ti) return 0;
    for (Tool& t : tools)
        if (t.hwnd == ti->hwnd && t.id == ti->uId) {
            // Switching a tool to callback text clears its stored text, and a null text stores an
            // empty one.
            t.callback = ti->lpszText == LPSTR_TEXTCALLBACK;
            t.text = !t.callback && ti->lpszText ? ti->lpszText : "";
        }
    return 0;
}

LRESULT ToolTip::OnSetMaxTipWidth(int width)
{
    int old = maxWidth;
    // The new width takes effect at the next Show; the previous width is returned.
    maxWidth = width;
    return old;
}

LRESULT ToolTip::OnSetDelayTime(WPARAM which, LPARAM value)
{
    // A negative value becomes 0, and each delay is then at least 1 ms. TTDT_AUTOMATIC derives all
    // three from one value: 500 gives initial 500, auto-pop 5000 and reshow 100, the same as the
    // defaults.
    UINT v = (UINT)std::max<LPARAM>(value, 0);
    switch (which) {
    case TTDT_INITIAL: initial = std::max(v, 1u); break;
    case TTDT_AUTOPOP: autopop = std::max(v, 1u); break;
    case TTDT_RESHOW: reshow = std::max(v, 1u); break;
    case TTDT_AUTOMATIC:
        initial = std::max(v, 1u);
        autopop = std::max(v * 10, 1u);
        reshow = std::max(v / 5, 1u);
        break;
    default: break;
    }
    return 0;
}

// The next move over a tool arms the tip again.
LRESULT ToolTip::OnPop()
{
    Pop();
    hot = -1;
    return 0;
}

LRESULT ToolTip::OnNewToolRect(const TOOLINFO* ti)
{
    if (!ti) return 0;
    for (Tool& t : tools)
        if (t.hwnd == ti->hwnd && t.id == ti->uId) t.rect = ti->rect;
    return 0;
}

LRESULT ToolTip::OnSetFont(HFONT f, bool redraw)
{
    font = f;
    if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
}
}  // namespace

void RegisterBarClasses()
{
    RegisterControlClass(WC_TABCONTROL, ControlProc<Tab>);
    RegisterControlClass(STATUSCLASSNAME, ControlProc<Status>);
    RegisterControlClass(TOOLTIPS_CLASS, ControlProc<ToolTip>, 0);
}
