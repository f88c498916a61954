// Menu records, menu bars of windows and accelerators.
#include "platform/user/geometry.h"
#include "platform/user/keyboard.h"
#include "platform/user/menu.h"
#include "platform/user/nonclient.h"
#include "platform/user/message.h"
#include "platform/user/window.h"
#include "platform/user/menu_internal.h"

#include <atomic>
#include <cctype>
#include <cstring>

#include "platform/generation_table.h"

namespace {

CGenerationTable<std::shared_ptr<CMenu>>& Menus()
{
    static auto* t = new CGenerationTable<std::shared_ptr<CMenu>>;
    return *t;
}

std::atomic<int (*)(const char*, int)> g_measure{nullptr};

// Builds an empty menu record and stores it in the table under MenuLock. The key that Insert
// returns becomes the HMENU, so every later lookup turns the handle back into that key.
HMENU NewMenu(bool popup)
{
    auto m = std::make_shared<CMenu>();
    m->popup = popup;
    std::lock_guard<std::mutex> g(MenuLock());
    return (HMENU)(uintptr_t)Menus().Insert(m);
}

// Finds an item by command (searching pop-ups too) or by position.
CMenuItem* FindItemLocked(HMENU menu, UINT item, UINT flags, CMenu** owner = nullptr)
{
    // The caller must hold MenuLock. The returned pointer points into a menu's items vector, so
    // any insertion or erase in that menu makes it invalid.
    CMenu* m = FindMenuLocked(menu);
    if (!m) return nullptr;
    // Lookup by position looks only in this menu and never goes into pop-ups.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return nullptr;
        if (owner) *owner = m;
        return &m->items[item];
    }
    // Lookup by command first checks the plain command items of this menu before going down into
    // any pop-up.
    for (CMenuItem& it : m->items) {
        if (!it.sub && it.id == item) {
            if (owner) *owner = m;
            return &it;
        }
    }
    // Searches each pop-up depth first, in item order, and takes the first match. This branch runs
    // only without MF_BYPOSITION, so the recursion also searches by command.
    for (CMenuItem& it : m->items)
        if (it.sub)
            if (CMenuItem* found = FindItemLocked(it.sub, item, flags, owner)) return found;
    // A pop-up item may also be named by its id.
    for (CMenuItem& it : m->items)
        if (it.sub && it.id == item) {
            if (owner) *owner = m;
            return &it;
        }
    return nullptr;
}

// Builds an item from AppendMenu-style arguments. MF_BYPOSITION is stripped because it only says
// how to address an item, not what the item is.
CMenuItem MakeItem(UINT flags, UINT_PTR idOrPopup, const char* text)
{
    CMenuItem it;
    it.flags = flags & ~(MF_BYPOSITION);
    // For a pop-up, the argument is the submenu handle, and the id gets the 0xFFFFFFFF that
    // GetMenuItemID reports for pop-ups.
    if (flags & MF_POPUP) {
        it.sub = (HMENU)idOrPopup;
        it.id = 0xFFFFFFFFu;
    } else {
        it.id = (UINT)idOrPopup;
    }
    // Text is kept only for plain string items.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text) it.text = text;
    // For owner-draw items, the text pointer's value itself is kept as the item data, not the
    // characters it points to.
    if (flags & MF_OWNERDRAW) it.data = (UINT_PTR)text;
    return it;
}

}  // namespace

// The single mutex that guards every menu record. It is allocated once and never freed, so it
// outlives static destruction.
std::mutex& MenuLock()
{
    static auto* m = new std::mutex;
    return *m;
}

// The caller must hold MenuLock. The record belongs to the table's shared_ptr, so the raw pointer
// is valid only until that handle is removed.
CMenu* FindMenuLocked(HMENU menu)
{
    std::shared_ptr<CMenu>* m = Menus().Find((uint64_t)(uintptr_t)menu);
    return m ? m->get() : nullptr;
}

// Copies the items under the lock so that callers can walk them after releasing it. An unknown
// handle gives an empty list.
std::vector<CMenuItem> MenuItemsOf(HMENU menu)
{
    std::lock_guard<std::mutex> g(MenuLock());
    CMenu* m = FindMenuLocked(menu);
    return m ? m->items : std::vector<CMenuItem>{};
}

void SetMenuTextMeasure(int (*measure)(const char*, int)) { g_measure = measure; }

// Measures only the text that is shown. Mnemonic markers are dropped and the text stops at a tab.
// For example, "&File\tCtrl+F" is shown as "File", which is 28 wide without a measure callback.
// "a&&b" is shown as "a&b".
int MenuTextWidth(const std::string& text)
{
    std::string shown;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '&' && i + 1 < text.size()) i++;
        if (text[i] == '\t') break;
        shown.push_back(text[i]);
    }
    // With no callback set, each character counts as 7 units.
    if (auto m = g_measure.load()) return m(shown.data(), (int)shown.size());
    return 7 * (int)shown.size();
}

// Returns the lowercased character after the first single '&', skipping "&&" pairs. For example,
// "Save &As" gives 'a', and "A&&B" gives 0. A trailing '&' gives 0.
char MnemonicOf(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); i++) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            i++;
            continue;
        }
        return (char)std::tolower((unsigned char)text[i + 1]);
    }
    return 0;
}

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

// Reads one level of a flat table in depth-first order. The children of an MF_POPUP entry follow
// it directly, and MF_END marks the last entry of a level. The function returns the index after
// everything it consumed. For example, with [File POPUP, Open, Exit END, Help END], the recursion
// reads Open and Exit and returns 3, File is appended, and Help ends the top level.
static size_t LoadLevel(HMENU menu, const MenuTableItem* items, size_t count, size_t i)
{
    while (i < count) {
        const MenuTableItem& e = items[i++];
        bool last = (e.flags & MF_END) != 0;
        UINT flags = e.flags & ~MF_END;
        if (flags & MF_POPUP) {
            HMENU sub = CreatePopupMenu();
            i = LoadLevel(sub, items, count, i);
            AppendMenu(menu, flags, (UINT_PTR)sub, e.text);
        } else {
            AppendMenu(menu, flags, e.id, e.text);
        }
        if (last) break;
    }
    return i;
}

// The result is a bar menu, not a pop-up. A null table gives null.
HMENU LoadMenuTable(const MenuTableItem* items, size_t count)
{
    if (!items) return nullptr;
    HMENU m = CreateMenu();
    LoadLevel(m, items, count, 0);
    return m;
}

// Takes the record out of the table under the lock and collects its pop-up handles. The pop-ups
// are destroyed only after the lock is released, because DestroyMenu locks again and std::mutex is
// not recursive. If a pop-up is shared by two items, the second destroy just fails with
// ERROR_INVALID_HANDLE.
BOOL DestroyMenu(HMENU menu)
{
    std::vector<HMENU> subs;
    {
        std::lock_guard<std::mutex> g(MenuLock());
        std::shared_ptr<CMenu> m = Menus().Remove((uint64_t)(uintptr_t)menu);
        if (!m) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        for (CMenuItem& it : m->items)
            if (it.sub) subs.push_back(it.sub);
    }
    for (HMENU s : subs) DestroyMenu(s);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    std::lock_guard<std::mutex> g(MenuLock());
    return FindMenuLocked(menu) != nullptr;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, const char* text)
{
    std::lock_guard<std::mutex> g(MenuLock());
    CMenu* m = FindMenuLocked(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    m->items.push_back(MakeItem(flags, idOrPopup, text));
    return TRUE;
}

// By position, a position past the end appends. By command, the new item goes before the found
// item in whichever menu holds it, which may be a nested pop-up. If the command is not found, the
// item is appended to this menu.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, const char* text)
{
    std::lock_guard<std::mutex> g(MenuLock());
    CMenu* m = FindMenuLocked(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    size_t at = m->items.size();
    if (flags & MF_BYPOSITION) {
        if (position < at) at = position;
    } else {
        CMenu* owner = nullptr;
        CMenuItem* it = FindItemLocked(menu, position, 0, &owner);
        if (it && owner) {
            owner->items.insert(owner->items.begin() + (it - owner->items.data()), MakeItem(flags, idOrPopup, text));
            return TRUE;
        }
    }
    m->items.insert(m->items.begin() + (ptrdiff_t)at, MakeItem(flags, idOrPopup, text));
    return TRUE;
}

// Replaces the whole item, flags included. The submenu the item held before stays in the table.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, const char* text)
{
    std::lock_guard<std::mutex> g(MenuLock());
    CMenuItem* it = FindItemLocked(menu, position, flags);
    if (!it) return FALSE;
    *it = MakeItem(flags, idOrPopup, text);
    return TRUE;
}

// Erases the item under the lock. For DeleteMenu, the removed pop-up is destroyed after the lock
// is released, since DestroyMenu takes the lock again.
static BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroy)
{
    HMENU sub = nullptr;
    {
        std::lock_guard<std::mutex> g(MenuLock());
        CMenu* owner = nullptr;
        CMenuItem* it = FindItemLocked(menu, position, flags, &owner);
        if (!it || !owner) return FALSE;
        sub = it->sub;
        owner->items.erase(owner->items.begin() + (it - owner->items.data()));
    }
    if (destroy && sub) DestroyMenu(sub);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }

int GetMenuItemCount(HMENU menu)
{
    std::lock_guard<std::mutex> g(MenuLock());
    CMenu* m = FindMenuLocked(menu);
    // Returns -1 for an unknown handle.
    return m ? (int)m->items.size() : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    std::lock_guard<std::mutex> g(MenuLock());
    CMenu* m = FindMenuLocked(menu);
    // Returns 0xFFFFFFFF both for a position outside the menu and for a pop-up item.
    if (!m || position < 0 || (size_t)position >= m->items.size()) return 0xFFFFFFFFu;
    const CMenuItem& it = m->items[(size_t)position];
    return it.sub ? 0xFFFFFFFFu : it.id;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    std::lock_guard<std::mutex> g(MenuLock());
    CMenu* m = FindMenuLocked(menu);
    if (!m || position < 0 || (size_t)position >= m->items.size()) return nullptr;
    return m->items[(size_t)position].sub;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard<std::mutex> g(MenuLock());
    CMenuItem* it = FindItemLocked(menu, item, flags);
    if (!it) return 0xFFFFFFFFu;
    UINT state = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_SEPARATOR | MF_POPUP | MF_DEFAULT |
                              MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW | MF_BITMAP);
    // For a pop-up, the low byte of the flags is kept and the submenu's item count goes in bits 8
    // and up. For example, a pop-up with 3 items gives (flags & 0xFF) | 0x300.
    if (it->sub)
        if (CMenu* s = FindMenuLocked(it->sub)) state = (state & 0xFF) | ((UINT)s->items.size() << 8);
    return state;
}

int GetMenuString(HMENU menu, UINT item, char* buffer, int size, UINT flags)
{
    std::lock_guard<std::mutex> g(MenuLock());
    CMenuItem* it = FindItemLocked(menu, item, flags);
    if (!it) return 0;
    // With no buffer, the full text length is returned. Otherwise at most size-1 characters are
    // copied and the text is terminated. For example, "Open" with a size of 3 gives "Op" and
    // returns 2.
    if (!buffer || size <= 0) return (int)it->text.size();
    int n = std::min((int)it->text.size(), size - 1);
    memcpy(buffer, it->text.data(), (size_t)n);
    buffer[n] = 0;
    return n;
}

BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFO* info)
{
    if (!info) return FALSE;
    std::lock_guard<std::mutex> g(MenuLock());
    CMenuItem* it = FindItemLocked(menu, item, byPosition ? MF_BYPOSITION : 0);
    if (!it) return FALSE;
    if (info->fMask & (MIIM_STATE)) info->fState = it->flags & (MFS_GRAYED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    if (info->fMask & MIIM_ID) info->wID = it->id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it->sub;
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it->flags & (MF_SEPARATOR | MF_RADIOCHECK | MF_OWNERDRAW | MF_BITMAP | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
    if (info->fMask & MIIM_DATA) info->dwItemData = it->data;
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        if (info->dwTypeData && info->cch > 0) {
            UINT n = std::min((UINT)it->text.size(), info->cch - 1);
            memcpy(info->dwTypeData, it->text.data(), n);
            info->dwTypeData[n] = 0;
        }
        // cch always receives the full text length, even when the copy was cut short.
        info->cch = (UINT)it->text.size();
    }
    return TRUE;
}

BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info)
{
    if (!info) return FALSE;
    std::lock_guard<std::mutex> g(MenuLock());
    CMenuItem* it = FindItemLocked(menu, item, byPosition ? MF_BYPOSITION : 0);
    if (!it) return FALSE;
    const UINT stateBits = MFS_GRAYED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
    if (info->fMask & MIIM_STATE) it->flags = (it->flags & ~stateBits) | (info->fState & stateBits);
    if (info->fMask & MIIM_ID) it->id = info->wID;
    if (info->fMask & MIIM_SUBMENU) it->sub = info->hSubMenu;
    if (info->fMask & MIIM_DATA) it->data = info->dwItemData;
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) {
        const UINT typeBits = MF_SEPARATOR | MF_RADIOCHECK | MF_OWNERDRAW | MF_BITMAP | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY;
        it->flags = (it->flags & ~typeBits) | (info->fType & typeBits);
    }
    if ((info->fMask & (MIIM_STRING | MIIM_TYPE)) && info->dwTypeData) it->text = info->dwTypeData;
    // Any item that has a submenu is marked MF_POPUP, so GetMenuState and the bar code treat it as
    // a pop-up.
    if (it->sub) it->flags |= MF_POPUP;
    return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard<std::mutex> g(MenuLock());
    CMenuItem* it = FindItemLocked(menu, item, flags);
    // Returns the previous MF_CHECKED bit, or 0xFFFFFFFF when no item matches.
    if (!it) return 0xFFFFFFFFu;
    DWORD old = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard<std::mutex> g(MenuLock());
    CMenuItem* it = FindItemLocked(menu, item, flags);
    // Returns the previous grayed and disabled bits, or -1 when no item matches.
    if (!it) return -1;
    BOOL old = (BOOL)(it->flags & (MF_GRAYED | MF_DISABLED));
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

// Looks only at the items of this menu, by position or by id, within the inclusive range
// first..last. The chosen item also gets MF_RADIOCHECK. The other items in the range lose only
// MF_CHECKED. The result says whether `check` fell in the range.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    std::lock_guard<std::mutex> g(MenuLock());
    CMenu* m = FindMenuLocked(menu);
    if (!m) return FALSE;
    bool found = false;
    for (size_t i = 0; i < m->items.size(); i++) {
        CMenuItem& it = m->items[i];
        UINT key = (flags & MF_BYPOSITION) ? (UINT)i : it.id;
        if (key < first || key > last) continue;
        if (key == check) {
            it.flags |= MF_CHECKED | MF_RADIOCHECK;
            found = true;
        } else {
            it.flags &= ~MF_CHECKED;
        }
    }
    return found;
}

// Every item loses MF_DEFAULT except the match. If nothing matches, all defaults are cleared and
// the call still returns TRUE.
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition)
{
    std::lock_guard<std::mutex> g(MenuLock());
    CMenu* m = FindMenuLocked(menu);
    if (!m) return FALSE;
    for (size_t i = 0; i < m->items.size(); i++) {
        CMenuItem& it = m->items[i];
        bool is = byPosition ? i == item : it.id == item;
        it.flags = is ? (it.flags | MF_DEFAULT) : (it.flags & ~MF_DEFAULT);
    }
    return TRUE;
}

// ---- Menu bars ----

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    {
        std::lock_guard<std::mutex> g(WindowLock());
        auto w = FindWindowObjectLocked(hwnd);
        // Child windows cannot hold a menu bar.
        if (!w || (w->style & WS_CHILD)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        w->menu = menu;
    }
    // Called after WindowLock is released. The frame change makes the non-client layout make room
    // for the bar.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

HMENU GetMenu(HWND hwnd)
{
    std::lock_guard<std::mutex> g(WindowLock());
    auto w = FindWindowObjectLocked(hwnd);
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

namespace {
// Each item's rectangle in a bar of `width` from (0, 0), rows of `rowHeight`.
std::vector<RECT> LayMenuBar(HMENU menu, int width, int rowHeight)
{
    // Each item is its text width plus 16. An item that would pass the right edge starts a new
    // row, but only when the current row already has an item, so an item wider than the bar sits
    // alone on its row. For example, with a width of 100 and items 60 wide, the second item moves
    // to row 2.
    std::vector<RECT> rects;
    int x = 0, y = 0;
    for (const CMenuItem& it : MenuItemsOf(menu)) {
        const int w = MenuTextWidth(it.text) + 16;
        if (x > 0 && x + w > width) {
            x = 0;
            y += rowHeight;
        }
        rects.push_back(RECT{x, y, x + w, y + rowHeight});
        x += w;
    }
    return rects;
}
}  // namespace

int MenuBarRows(HMENU menu, int width)
{
    // Lays out with a row height of 1, so the bottom of the last rectangle is the number of rows.
    // For the example above, that is 2. An empty menu still counts as one row.
    const std::vector<RECT> rects = LayMenuBar(menu, width, 1);
    return rects.empty() ? 1 : (int)rects.back().bottom;
}

BOOL DrawMenuBar(HWND hwnd)
{
    if (!IsWindow(hwnd)) return FALSE;
    // Items came or went: the bar may need another number of rows.
    HMENU menu = nullptr;
    int rows = 1, width = 0;
    {
        std::lock_guard<std::mutex> g(WindowLock());
        if (auto w = FindWindowObjectLocked(hwnd)) {
            menu = w->menu;
            rows = w->menuRows;
            const RECT bar = NcLayoutOfLocked(*w).menuBar;
            width = bar.right - bar.left;
        }
    }
    // The frame is changed only when the row count differs from the one stored with the window,
    // and only for a bar with some width.
    if (menu && width > 0 && MenuBarRows(menu, width) != rows)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    static const RECT none{0, 0, 0, 0};
    InvalidateInternal(hwnd, &none, false, true);
    return TRUE;
}

HMENU GetSystemMenu(HWND, BOOL) { return nullptr; }

// Gives each bar item's rectangle in screen coordinates. The bar's window-relative place is offset
// by the window's screen rectangle, and rows are SM_CYMENU tall. An unknown window gives an empty
// list.
std::vector<RECT> MenuBarRects(HWND hwnd, HMENU menu)
{
    RECT bar{}, win{};
    {
        std::lock_guard<std::mutex> g(WindowLock());
        auto w = FindWindowObjectLocked(hwnd);
        if (!w) return {};
        bar = NcLayoutOfLocked(*w).menuBar;
        win = WindowScreenRectLocked(*w);
    }
    OffsetRect(&bar, win.left, win.top);
    std::vector<RECT> rects = LayMenuBar(menu, bar.right - bar.left, GetSystemMetrics(SM_CYMENU));
    for (RECT& r : rects) OffsetRect(&r, bar.left, bar.top);
    return rects;
}

std::vector<VisibleMenuItem> MenuBarItems(HWND hwnd)
{
    HMENU menu = GetMenu(hwnd);
    std::vector<CMenuItem> items = MenuItemsOf(menu);
    std::vector<RECT> rects = MenuBarRects(hwnd, menu);
    std::vector<VisibleMenuItem> out;
    // The items and the rectangles are read under separate lock holds, so the menu may change in
    // between. Pairing them stops at the shorter list.
    for (size_t i = 0; i < items.size() && i < rects.size(); i++)
        out.push_back(VisibleMenuItem{items[i].text, items[i].id, items[i].flags & (MF_GRAYED | MF_CHECKED | MF_POPUP | MF_SEPARATOR),
                                      (items[i].flags & MF_HILITE) != 0, rects[i]});
    return out;
}

// ---- Accelerators ----

namespace {
// An HACCEL is the pointer to one of these heap objects.
struct AccelTable {
    std::vector<ACCEL> entries;
};
}  // namespace

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count)
{
    if (!entries || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* t = new AccelTable;
    t->entries.assign(entries, entries + count);
    return (HACCEL)t;
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    delete (AccelTable*)table;
    // Returns FALSE only for a null handle.
    return table != nullptr;
}

int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count)
{
    auto* t = (AccelTable*)table;
    if (!t) return 0;
    // With no buffer, returns the number of entries. Otherwise copies at most `count` entries and
    // returns how many were copied.
    if (!entries) return (int)t->entries.size();
    int n = std::min(count, (int)t->entries.size());
    for (int i = 0; i < n; i++) entries[i] = t->entries[(size_t)i];
    return n;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg)
{
    auto* t = (AccelTable*)table;
    if (!t || !msg || !IsWindow(hwnd)) return 0;
    UINT m = msg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_CHAR && m != WM_SYSCHAR) return 0;
    // Modifiers come from GetKeyState, so they are the state as of the last input message the
    // thread took.
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
    for (const ACCEL& a : t->entries) {
        bool hit;
        // A virtual-key entry matches only a key-down, and the Shift, Ctrl and Alt it requires
        // must match exactly. For example, {FVIRTKEY|FCONTROL, 'S'} hits Ctrl+S but misses
        // Ctrl+Shift+S.
        if (a.fVirt & FVIRTKEY) {
            if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN) continue;
            hit = a.key == msg->wParam && ((a.fVirt & FSHIFT) != 0) == shift && ((a.fVirt & FCONTROL) != 0) == ctrl &&
                  ((a.fVirt & FALT) != 0) == alt;
        } else {
            if (m != WM_CHAR && m != WM_SYSCHAR) continue;
            // A character entry matches WM_CHAR or WM_SYSCHAR, and its FALT must agree with
            // whether the message is WM_SYSCHAR.
            hit = a.key == msg->wParam && ((a.fVirt & FALT) != 0) == (m == WM_SYSCHAR);
        }
        if (!hit) continue;
        // The first matching entry in table order wins. A high word of 1 in WM_COMMAND's wParam
        // marks the command as coming from an accelerator.
        SendMessage(hwnd, WM_COMMAND, MAKELONG(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
