// The in-place edit box.
#include "ui_controls/grid/grid_edit.h"

#include <algorithm>

#include "platform/user/user.h"
#include "ui_controls/grid/grid_types.h"

namespace {
// Boxes constructed and not yet destroyed on this thread, as LiveCount reports.
thread_local int t_liveBoxes = 0;
// FinishEdit closes the window, which loses the focus and would finish again.
thread_local bool t_finishing = false;
}  // namespace

int CDataGridEditBox::LiveCount() { return t_liveBoxes; }

// The first character decides the opening selection: a click or Enter starts at the end of the
// text, Backspace does too and then replays itself, and Tab, Space, flagged keys and other
// characters select everything, other characters being posted so they replace the text.
CDataGridEditBox::CDataGridEditBox(CWnd* parent, const RECT& rect, DWORD style, UINT id, int row, int col,
                                   const std::string& text, UINT firstChar)
    : m_editRow(row), m_editColumn(col), m_originalText(text), m_editRect(rect)
{
    t_liveBoxes++;
    bool flagged = (firstChar & kGridEditKeyFlag) != 0;
    UINT ch = firstChar & ~kGridEditKeyFlag;
    // Arrow and page keys end the edit unless the box was opened by a click (VK_LBUTTON, flagged
    // or not, as F2 sends); then they end it only with Ctrl held.
    m_navKeysExit = ch != VK_LBUTTON;
    if (!Create(style | WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, parent, id)) return;
    HFONT font = (HFONT)::SendMessage(parent->m_hWnd, WM_GETFONT, 0, 0);
    SendMessage(WM_SETFONT, (WPARAM)font, TRUE);
    SetWindowText(text);
    SetFocus();
    int len = (int)text.size();
    // Navigation keys (and F2) carry the flag; only a typed character is posted.
    if (flagged && ch != VK_LBUTTON) {
        SetSel(0, -1);
        SendMessage(EM_SCROLLCARET);
        return;
    }
    switch (ch) {
    case VK_LBUTTON:
    case '\r':
        SetSel(len, -1);
        SendMessage(EM_SCROLLCARET);
        break;
    case '\b':
        SetSel(len, -1);
        SendMessage(EM_SCROLLCARET);
        PostMessage(WM_CHAR, ch, 0);
        break;
    case '\t':
    case ' ':
        SetSel(0, -1);
        SendMessage(EM_SCROLLCARET);
        break;
    default:
        SetSel(0, -1);
        SendMessage(EM_SCROLLCARET);
        PostMessage(WM_CHAR, ch, 0);
        break;
    }
}

CDataGridEditBox::~CDataGridEditBox() { t_liveBoxes--; }

// The box owns itself: once its window is gone the object deletes itself.
void CDataGridEditBox::PostNcDestroy()
{
    CEdit::PostNcDestroy();
    delete this;
}

BOOL CDataGridEditBox::PreTranslateMessage(MSG* msg)
{
    // Alt+key characters are dropped before translation.
    if (msg->message == WM_SYSCHAR) return TRUE;
    return CEdit::PreTranslateMessage(msg);
}

BOOL CDataGridEditBox::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_KEYDOWN:
        OnKeyDown((UINT)wParam);
        *result = 0;
        return TRUE;
    case WM_CHAR:
    case WM_IME_CHAR:   // an input method's character grows the box as a typed one
        OnChar((UINT)wParam);
        *result = 0;
        return TRUE;
    case WM_KILLFOCUS:
        // The edit control handles the focus loss before the edit is reported.
        Default();
        *result = 0;
        FinishEdit();   // may destroy this object: touch nothing after it
        return TRUE;
    case WM_GETDLGCODE:
        *result = DLGC_WANTALLKEYS;
        return TRUE;
    default:
        return CEdit::OnWndMsg(message, wParam, lParam, result);
    }
}

// Records the key that ended the edit, then gives the parent the focus; the lost focus runs
// FinishEdit, which reports that key.
void CDataGridEditBox::EndWith(UINT key)
{
    m_endKey = key;
    if (CWnd* p = GetParent()) p->SetFocus();
}

void CDataGridEditBox::OnKeyDown(UINT key)
{
    if ((key == VK_PRIOR || key == VK_NEXT || (key >= VK_LEFT && key <= VK_DOWN)) &&
        (m_navKeysExit || (GetKeyState(VK_CONTROL) & 0x8000))) {
        EndWith(key);
        return;
    }
    Default();
}

void CDataGridEditBox::OnChar(UINT ch)
{
    if (ch == '\t' || ch == '\r') {
        EndWith(ch);
        return;
    }
    // Escape restores the opening text, so ApplyCellEdit finds nothing changed and keeps the old
    // value.
    if (ch == 27) {
        SetWindowText(m_originalText);
        EndWith(27);
        return;
    }
    Default();
    GrowToText();
}

// Widens, never narrows, the box to the text plus two spaces, up to the parent's client right
// edge: a box from 10 to 70 whose padded text measures 80 pixels gets right edge 90 if the client
// reaches that far.
void CDataGridEditBox::GrowToText()
{
    if (!m_hWnd) return;
    const std::string text = GetWindowText();
    const std::string padded = text + "  ";
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessage(WM_GETFONT));
    SIZE size{0, 0}, bare{0, 0};
    GetTextExtentPoint32(dc, padded.c_str(), (int)padded.size(), &size);
    GetTextExtentPoint32(dc, text.c_str(), (int)text.size(), &bare);
    SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    if (size.cx <= m_editRect.right - m_editRect.left) return;
    RECT client{};
    if (CWnd* p = GetParent()) p->GetClientRect(&client);
    const LONG right = std::min<LONG>(m_editRect.left + size.cx, client.right);
    const bool grew = right != m_editRect.right;
    m_editRect.right = right;
    MoveWindow(m_editRect, TRUE);
    if (!grew) return;
    // The narrower box scrolled the text as it was typed; where the whole
    // text now fits, its start comes back into view.
    RECT room{};
    SendMessage(EM_GETRECT, 0, (LPARAM)&room);
    if (bare.cx >= room.right - room.left) return;
    int start = 0, end = 0;
    GetSel(start, end);
    SetSel(0, 0);
    SendMessage(EM_SCROLLCARET);
    SetSel(start, end);
    SendMessage(EM_SCROLLCARET);
}

void CDataGridEditBox::FinishEdit()
{
    if (t_finishing) return;
    t_finishing = true;
    HWND hwnd = m_hWnd;
    GridDispInfo info{};
    info.hdr.hwndFrom = hwnd;
    info.hdr.idFrom = (UINT_PTR)GetDlgCtrlID();
    info.hdr.code = (UINT)GVN_ENDLABELEDIT;
    info.item.mask = 5;
    info.item.row = m_editRow;
    info.item.column = m_editColumn;
    // The ending key travels in param for OnEditBoxClosed to replay.
    info.item.param = (LPARAM)m_endKey;
    info.item.text = GetWindowText();
    HWND target = ::GetWindow(hwnd, GW_OWNER);
    if (!target) target = ::GetParent(hwnd);
    // The receiver may open the next box; this one is closed afterwards.
    ::SendMessage(target, WM_NOTIFY, info.hdr.idFrom, (LPARAM)&info);
    if (::IsWindow(hwnd)) ::SendMessage(hwnd, WM_CLOSE, 0, 0);
    // Reset through the thread-local rather than a member, as the close may already have deleted
    // this object.
    t_finishing = false;
}
