// The editor's document view: command routing, the find/replace dialog and
// printing.
#include "ui_controls/edit/edit_view.h"

#include <algorithm>

#include "platform/afx/cmd_ui.h"
#include "platform/afx/document.h"
#include "platform/afx/win_app.h"

IMPLEMENT_DYNCREATE(KyrEditView, CView)

BEGIN_MESSAGE_MAP(KyrEditView, CView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_SETFOCUS()
    ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
    ON_COMMAND(ID_EDIT_REDO, OnEditRedo)
    ON_COMMAND(ID_EDIT_CUT, OnEditCut)
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
    ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
    ON_COMMAND(ID_EDIT_FIND, OnEditFind)
    ON_COMMAND(ID_EDIT_REPLACE, OnEditReplace)
    ON_COMMAND(ID_EDIT_REPEAT, OnEditRepeat)
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, OnUpdateEditRedo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditCut)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
    ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, OnUpdateNoDialog)
    ON_UPDATE_COMMAND_UI(ID_EDIT_REPLACE, OnUpdateNoDialog)
    ON_UPDATE_COMMAND_UI(ID_EDIT_REPEAT, OnUpdateEditRepeat)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrint)
    ON_REGISTERED_MESSAGE("commdlg_FindReplace", OnFindReplace)
    ON_REGISTERED_MESSAGE("KYR_ON_EDITCHANGE", OnEditChange)
END_MESSAGE_MAP()

KyrSearchState& KyrLastSearch()
{
    // One search state per thread, shared by every view on that thread, so the dialog, F3 and the
    // Repeat command's enabling all read and write the same what, with and flags.
    thread_local KyrSearchState state;
    return state;
}

UINT KyrFindReplaceMessage()
{
    // RegisterWindowMessage returns the same id for the same name within a session, so the static
    // caches it after the first call.
    static const UINT id = RegisterWindowMessage("commdlg_FindReplace");
    return id;
}

KyrFindReplaceDialog::~KyrFindReplaceDialog()
{
    // The box is modeless: the main window stayed usable and gets the focus
    // back (at exit it may already be gone).
    CWnd* main = AfxGetMainWnd();
    // Focus is handed back only when the box itself is the active window, so closing it while
    // another window is active does not steal that window's focus.
    if (main && ::IsWindow(main->m_hWnd) && GetSafeHwnd() && ::GetActiveWindow() == GetSafeHwnd()) ::SetFocus(main->m_hWnd);
    // The view nulls m_view before it deletes the dialog itself, so this callback runs only when
    // the dialog goes away on its own.
    if (m_view) m_view->DialogClosed();
}

KyrEditView::~KyrEditView()
{
    if (m_findDialog) {
        // The back pointer is cleared first so the dialog's destructor does not call DialogClosed
        // on a view that is being destroyed.
        m_findDialog->m_view = nullptr;
        delete m_findDialog;
        m_findDialog = nullptr;
    }
}

int KyrEditView::OnCreate(CREATESTRUCT* cs)
{
    if (CView::OnCreate(cs) == -1) return -1;
    // A null control or a failed Create makes OnCreate return -1, which fails the view's window
    // creation.
    m_edit = CreateEditCtrl();
    if (!m_edit) return -1;
    // Created with an empty rectangle; OnSize later stretches it over the client area.
    if (!m_edit->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, this, AFX_IDW_PANE_FIRST)) {
        delete m_edit;
        m_edit = nullptr;
        return -1;
    }
    return 0;
}

void KyrEditView::OnDestroy()
{
    if (m_findDialog) {
        // m_findDialog is cleared before the delete, so nothing reached from the dialog's teardown
        // sees a pointer to a dialog being freed.
        KyrFindReplaceDialog* d = m_findDialog;
        d->m_view = nullptr;
        m_findDialog = nullptr;
        delete d;   // closes the box
    }
    if (m_edit) {
        // The child window is destroyed before its C++ object is freed.
        m_edit->DestroyWindow();
        delete m_edit;
        m_edit = nullptr;
    }
    CView::OnDestroy();
}

void KyrEditView::OnSize(UINT, int cx, int cy)
{
    // Only the size changes; the control stays at the client origin and fills the view.
    if (m_edit && m_edit->m_hWnd)
        ::SetWindowPos(m_edit->m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void KyrEditView::OnSetFocus(HWND)
{
    // Focus is forwarded so keystrokes reach the edit control rather than the empty view.
    if (m_edit && m_edit->m_hWnd) m_edit->SetFocus();
}

LRESULT KyrEditView::OnEditChange(WPARAM wParam, LPARAM)
{
    // Undone back to the saved text, the document is clean again.
    if (CDocument* doc = GetDocument())
        doc->SetModifiedFlag(wParam == kEditChangeHistoryMoved && m_edit ? m_edit->IsModified() : TRUE);
    return 0;
}

BOOL KyrEditView::CanOpenFile(const char*, uint64_t size)
{
    // The size is compared unsigned and 64-bit, so a size equal to kEditorMaxBytes is still opened
    // and any larger one shows the message and returns FALSE.
    if (size <= (uint64_t)kEditorMaxBytes) return TRUE;   // 2^31 bytes or more: refused
    AfxMessageBox(kEditorTooLargeMessage, MB_ICONEXCLAMATION);
    return FALSE;
}

void KyrEditView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    // For a printer DC the base preparation is skipped, leaving the DC as OnPrint hands it to
    // PrintPage.
    if (!dc->IsPrinting()) CView::OnPrepareDC(dc, info);
}

// --- Edit commands ---------------------------------------------------------------

void KyrEditView::OnEditUndo()
{
    if (m_edit) m_edit->Undo(true);
}
void KyrEditView::OnEditRedo()
{
    if (m_edit) m_edit->Redo(true);
}
void KyrEditView::OnEditCut()
{
    if (m_edit) m_edit->Cut();
}
void KyrEditView::OnEditCopy()
{
    if (m_edit) m_edit->Copy();
}
void KyrEditView::OnEditPaste()
{
    if (m_edit) m_edit->Paste();
}
void KyrEditView::OnEditSelectAll()
{
    if (m_edit) m_edit->ExtendSelection(12);
}
void KyrEditView::OnUpdateEditUndo(CCmdUI* ui) { ui->Enable(m_edit && m_edit->CanUndo()); }
void KyrEditView::OnUpdateEditRedo(CCmdUI* ui) { ui->Enable(m_edit && m_edit->CanRedo()); }
void KyrEditView::OnUpdateEditCut(CCmdUI* ui)
{
    // Both ends start at -1, so Cut is disabled when there is no control, and also when a equals
    // b, which is a bare caret.
    int a = -1, b = -1;
    if (m_edit) m_edit->GetSel(&a, &b);
    ui->Enable(m_edit && a >= 0 && b >= 0 && a != b);
}
void KyrEditView::OnUpdateEditCopy(CCmdUI* ui)
{
    int a = -1, b = -1;
    if (m_edit) m_edit->GetSel(&a, &b);
    // Copy is also enabled with no selection when the control is set to copy everything in that
    // case.
    ui->Enable(m_edit && ((a >= 0 && b >= 0 && a != b) || m_edit->copyAllWithoutSelection));
}
// Find and Replace stay disabled while a box is open, since OpenDialog would only refocus it.
void KyrEditView::OnUpdateNoDialog(CCmdUI* ui) { ui->Enable(m_edit && !m_findDialog); }
void KyrEditView::OnUpdateEditRepeat(CCmdUI* ui) { ui->Enable(m_edit && !KyrLastSearch().what.empty()); }

// --- find and replace ------------------------------------------------------------

void KyrEditView::OnTextNotFound(const std::string& what)
{
    AfxMessageBox(("Cannot find the string '" + what + "'").c_str(), MB_ICONEXCLAMATION);
}

bool KyrEditView::FindNext(const std::string& what, DWORD flags)
{
    if (!m_edit) return false;
    // The dialog's FR_ bits become the three booleans the control's search takes.
    return m_edit->FindText(what, (flags & FR_DOWN) != 0, (flags & FR_WHOLEWORD) != 0, (flags & FR_MATCHCASE) != 0);
}

bool KyrEditView::ReplaceSelection(const std::string& replacement)
{
    if (!m_edit) return false;
    int a, b;
    m_edit->GetSel(&a, &b);
    if (a < 0 || b < 0 || a == b) return false;
    // The selection ends may come in either order, so they are sorted before deleting.
    const int lo = std::min(a, b), hi = std::max(a, b);
    m_edit->DeleteText(lo, hi);
    int end = lo;
    if (!replacement.empty()) {
        const int before = (int)m_edit->Text().size();
        // The end is taken from the size change rather than replacement.size(), so it covers
        // whatever the insert added; e.g. lo 10 and a growth of 3 give end 13. If the insert
        // fails, the caret stays at lo.
        if (m_edit->InsertText(replacement, lo, KYR_INS_REDRAW, true)) end = lo + (int)m_edit->Text().size() - before;
    }
    m_edit->SetCaretOffset(end, true, false);
    m_edit->SetSel(end, end);
    return true;
}

int KyrEditView::ReplaceAll(const std::string& what, const std::string& with, DWORD flags)
{
    if (!m_edit || what.empty()) return 0;
    const bool down = (flags & FR_DOWN) != 0;
    const bool whole = (flags & FR_WHOLEWORD) != 0, matchCase = (flags & FR_MATCHCASE) != 0;
    // The matches of the text as it is now, in the order the pass meets them;
    // offsets count the text without soft breaks, which a replacement may move.
    const std::vector<int> matches = m_edit->FindAllLogical(what, whole, matchCase);
    const int n = (int)what.size();
    if (matches.empty()) return 0;
    const int caret = m_edit->LogicalOffsetOf(m_edit->CaretOffset());
    std::vector<int> order;
    // Down starts at the caret and wraps to the top; e.g. matches 5, 20, 40 with caret 18 give 20,
    // 40, 5.
    if (down) {
        for (int p : matches)
            if (p >= caret) order.push_back(p);
        for (int p : matches)
            if (p < caret) order.push_back(p);
    } else {
        // Up first takes matches ending at or before the caret, last first, then wraps from the
        // end; with n 3 and caret 18 the order is 5, 40, 20.
        for (auto it = matches.rbegin(); it != matches.rend(); ++it)
            if (*it + n <= caret) order.push_back(*it);
        for (auto it = matches.rbegin(); it != matches.rend(); ++it)
            if (*it + n > caret) order.push_back(*it);
    }
    // Each replacement shifts the later original offsets by the size change.
    std::vector<std::pair<int, int>> done;   // original offset, size change
    auto logicalSize = [&] { return (int)(m_edit->Text().size() - m_edit->SoftBreaks().size()); };
    int count = 0;
    for (int p : order) {
        int at = p;
        // Only replacements made at earlier original offsets move p; e.g. "ab" to "xyz" at 5 adds
        // 1, so the match at 20 is now at 21.
        for (auto& [q, delta] : done)
            if (q < p) at += delta;
        const int before = logicalSize();
        m_edit->SetLogicalSel(at, at + n);
        // The pass stops at the first replacement that fails; count holds only those done.
        if (!ReplaceSelection(with)) break;
        // Soft breaks are left out of the sizes, so the delta is in the same logical offsets as
        // the matches.
        done.emplace_back(p, logicalSize() - before);
        ++count;
    }
    return count;
}

void KyrEditView::OpenDialog(bool findOnly)
{
    if (m_findDialog) {
        // The open dialog only takes the focus.
        if (HWND box = m_findDialog->GetSafeHwnd()) ::SetActiveWindow(box);
        return;
    }
    if (!m_edit) return;
    KyrSearchState& last = KyrLastSearch();
    // The box is seeded with the selection, or else the word at the caret, which also overwrites
    // the F3 string even if the box is then cancelled.
    std::string initial = m_edit->GetSelectedText();
    if (initial.empty()) initial = m_edit->GetWordAt(m_edit->CaretOffset());
    last.what = initial;
    auto* dialog = new KyrFindReplaceDialog(this);
    m_findDialog = dialog;
    // A find-only box gets no replace string; on failure the dialog is freed with m_view cleared
    // so it does not call back.
    if (!dialog->Create(findOnly ? TRUE : FALSE, last.what.c_str(), findOnly ? nullptr : last.with.c_str(), last.flags, this)) {
        dialog->m_view = nullptr;
        delete dialog;
        m_findDialog = nullptr;
    }
}

void KyrEditView::OnEditFind() { OpenDialog(true); }
void KyrEditView::OnEditReplace() { OpenDialog(false); }

void KyrEditView::OnEditRepeat()
{
    // Sent with lParam 0, which OnFindReplace treats as a repeat of the last search.
    if (!KyrLastSearch().what.empty()) SendMessage(KyrFindReplaceMessage(), 0, 0);
}

LRESULT KyrEditView::OnFindReplace(WPARAM, LPARAM l)
{
    KyrSearchState& last = KyrLastSearch();
    if (l == 0) {
        // F3: the last search, no dialog.
        if (last.what.empty()) return 0;
        if (FindNext(last.what, last.flags)) MoveDialogOffSelection();
        else OnTextNotFound(last.what);
        return 0;
    }
    CFindReplaceDialog* dialog = CFindReplaceDialog::GetNotifier(l);
    if (!dialog) return 0;
    if (dialog->IsTerminating()) {
        // Only the box this view owns is deleted; a terminating box of another view is left alone.
        if (dialog == m_findDialog) delete m_findDialog;   // clears m_findDialog
        return 0;
    }
    last.what = dialog->GetFindString();
    // The flags are rebuilt from the box's checkboxes on each notification, so F3 reuses the
    // latest choices.
    last.flags = (dialog->SearchDown() ? FR_DOWN : 0) | (dialog->MatchWholeWord() ? FR_WHOLEWORD : 0) |
                 (dialog->MatchCase() ? FR_MATCHCASE : 0);
    if (dialog->FindNext()) {
        if (FindNext(last.what, last.flags)) MoveDialogOffSelection();
        else OnTextNotFound(last.what);
    } else if (dialog->ReplaceCurrent()) {
        last.with = dialog->GetReplaceString();
        int a, b;
        if (m_edit) m_edit->GetSel(&a, &b);
        // Only a non-empty selection is replaced, so a first Replace press without a selection
        // just finds the next match.
        if (m_edit && a >= 0 && b >= 0 && a != b) ReplaceSelection(last.with);
        if (FindNext(last.what, last.flags)) MoveDialogOffSelection();
        else OnTextNotFound(last.what);
    } else if (dialog->ReplaceAll()) {
        last.with = dialog->GetReplaceString();
        ReplaceAll(last.what, last.with, last.flags);
        // The message is shown whatever count ReplaceAll returns, including zero.
        AfxMessageBox(("Finished searching for '" + last.what + "'").c_str(), MB_ICONINFORMATION);
    }
    return 0;
}

// The box opens over the middle of the frame, where a match often lies: one
// it covers is shown by moving the box above the match, or below it when
// there is no room above, as editors do.
void KyrEditView::MoveDialogOffSelection()
{
    HWND box = m_findDialog ? m_findDialog->GetSafeHwnd() : nullptr;
    if (!box || !m_edit || !::IsWindowVisible(box)) return;
    int a, b;
    m_edit->GetSel(&a, &b);
    if (a < 0 || b < 0) return;
    POINT from, to;
    int firstLine, lastLine;
    if (!m_edit->PointFromOffset(std::min(a, b), &from, &firstLine) ||
        !m_edit->PointFromOffset(std::max(a, b), &to, &lastLine))
        return;
    // The match's box runs from the top of its start to the bottom of its end line, at least one
    // pixel wide so the intersection test cannot miss an empty match.
    RECT match{from.x, from.y, std::max(to.x, from.x + 1), to.y + m_edit->LineHeight()};
    if (firstLine != lastLine) {
        RECT client;
        ::GetClientRect(m_edit->m_hWnd, &client);
        match.left = client.left;
        match.right = client.right;
    }
    ::MapWindowPoints(m_edit->m_hWnd, nullptr, (POINT*)&match, 2);
    RECT at, overlap;
    ::GetWindowRect(box, &at);
    // A gap for the frame a window manager may draw around the box.
    const int gap = 8;
    InflateRect(&match, 0, gap);
    if (!IntersectRect(&overlap, &at, &match)) return;
    RECT work{};
    // Without a usable work area, the whole primary screen is used.
    if (!::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) || IsRectEmpty(&work)) {
        const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        work = RECT{0, 0, screen.cx, screen.cy};
    }
    const int height = at.bottom - at.top;
    const int above = match.top - height, below = match.bottom;
    int top;
    // Above is tried first, then below; if neither fits, the box goes to the work area's top or
    // bottom edge, whichever side of the match has more room. E.g. height 200 and match.top 150
    // with work.top 0 rule out above, so below is used if it fits.
    if (above >= work.top) top = above;
    else if (below + height <= work.bottom) top = below;
    else top = match.top - work.top >= work.bottom - match.bottom ? work.top : work.bottom - height;
    ::SetWindowPos(box, nullptr, at.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- printing ----------------------------------------------------------------------

void KyrEditView::OnBeginPrinting(CDC* dc, CPrintInfo*)
{
    // The print font made here is used by PrintPage for each page and freed in OnEndPrinting.
    if (m_edit && dc) m_edit->CreatePrintFont(*dc);
}

void KyrEditView::OnPrint(CDC* dc, CPrintInfo* info)
{
    if (m_edit && dc) m_edit->PrintPage(*dc, info);
}

void KyrEditView::OnEndPrinting(CDC*, CPrintInfo*)
{
    if (m_edit) m_edit->DeletePrintFont();
}
