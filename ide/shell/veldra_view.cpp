// The program view and its editor.
#include "ide/shell/veldra_view.h"

#include <cstring>

#include "ide/run/hidden_run.h"
#include "ide/run/program_loader.h"
#include "ide/bars/variables_bar.h"
#include "ide/shell/veldra_doc.h"
#include "interpreter/func_records.h"
#include "interpreter/statement_module.h"
#include "interpreter/user_calls.h"
#include "interpreter/user_function.h"
#include "platform/afx/mdi_child_wnd.h"
#include "values/app_settings.h"

namespace {

// The statement words every group shares with the block statements.
const char* const kBlockWords[] = {"end", "else", "elseif", "case", "default", "function"};

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace


// ---- the editor -------------------------------------------------------------

bool CVeldraEditCtrl::CanInsert(int offset, const std::string&)
{
    // Edits are refused while the program runs, and before executedMark once that mark is zero or
    // more. A negative mark lifts the limit. For example, with the mark at 120, an insert at 119
    // is refused and an insert at 120 is allowed.
    if (readOnlyRunning) return false;
    return executedMark < 0 || offset >= executedMark;
}

// This is the same rule as CanInsert, judged only by the offset where the deletion starts. The
// deleted text itself is not looked at.
bool CVeldraEditCtrl::CanDelete(int offset, const std::string&)
{
    if (readOnlyRunning) return false;
    return executedMark < 0 || offset >= executedMark;
}

// Called on scrolls, before the caret line is current; the next message reports again.
void CVeldraEditCtrl::OnCaretMoved() { ReportCaret(false); }

// Writes the caret's one-based file line and column into the shell's cursor pane. With always
// false it skips an unchanged position and any editor whose frame is not the active child. The
// reported pair is stored only after SetCursorPosText succeeds, so a failed write is tried again
// on the next call.
void CVeldraEditCtrl::ReportCaret(bool always)
{
    CVeldraDoc* doc = view ? view->GetDocument() : nullptr;
    IProgramShell* shell = doc ? doc->m_pShell : nullptr;
    if (!shell || !m_hWnd) return;
    // The file's line, not the piece of a long line the editor shows.
    int line = CaretLine(), column = CaretColumn();
    // With soft breaks the editor's caret line is a piece of a wrapped line. FilePosition maps the
    // offset back to the line and column in the file itself.
    if (!SoftBreaks().empty()) FilePosition(CaretOffset(), &line, &column);
    if (!always) {
        if (line == reportedLine && column == reportedColumn) return;
        // Only the active document's editor owns the pane.
        CMDIChildWnd* active = shell->ActiveChildFrame();
        if (!active || view->GetParentFrame() != active) return;
    }
    if (!shell->SetCursorPosText((unsigned)line + 1, (unsigned)column + 1)) return;
    reportedLine = line;
    reportedColumn = column;
}

// On entry, text holds the word under the pointer. It is taken and cleared, so a word with no tip
// shows nothing. The result is true on every path; only the text tells whether there is a tip.
bool CVeldraEditCtrl::GetTipText(std::string& text, POINT&)
{
    const std::string word = text;
    text.clear();
    // The word the editor found under the pointer.
    const int start = TipWordOffset();
    if (start < 0 || !view) return true;
    std::string tip;
    // wordEnd is the offset just after the word. For example, "sum" starting at 40 gives 43, where
    // ShowValueTip looks past blanks for "(".
    if (view->ShowValueTip(word, start + (int)word.size(), &tip)) text = tip;
    return true;
}

// ---- the view ---------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVeldraView, KyrEditView)

BEGIN_MESSAGE_MAP(CVeldraView, KyrEditView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_CONTEXTMENU()
    ON_MESSAGE(WM_VELDRA_REFRESH, OnRefresh)
    ON_MESSAGE(WM_VELDRA_IS_BREAKPOINT, OnIsBreakpoint)
    ON_MESSAGE(WM_VELDRA_SHOW_STATEMENT, OnShowStatement)
    ON_MESSAGE(WM_VELDRA_FIND_VIEW, OnFindProgramView)
    ON_REGISTERED_MESSAGE(kProgramRequestName, OnProgramRequest)
    ON_COMMAND(ID_TOGGLE_BREAKPOINT, OnToggleBreakpoint)
    ON_COMMAND(ID_REMOVE_ALL_BREAKPOINTS, OnRemoveAllBreakpoints)
    ON_COMMAND(ID_EDIT_COMMENT, OnEditComment)
    ON_COMMAND(ID_EDIT_UNCOMMENT, OnEditUncomment)
    ON_COMMAND(ID_EDIT_CUT, OnViewEditCut)
    ON_COMMAND(ID_EDIT_PASTE, OnViewEditPaste)
    ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
    ON_UPDATE_COMMAND_UI(ID_TOGGLE_BREAKPOINT, OnUpdateToggleBreakpoint)
    ON_UPDATE_COMMAND_UI(ID_REMOVE_ALL_BREAKPOINTS, OnUpdateRemoveAllBreakpoints)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COMMENT, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNCOMMENT, OnUpdateAlways)
END_MESSAGE_MAP()

CVeldraView::~CVeldraView()
{
    // Both fonts are created by ApplySettings and belong to the view, so they are deleted only
    // here.
    if (m_font) DeleteObject(m_font);
    if (m_tipFont) DeleteObject(m_tipFont);
}

CVeldraDoc* CVeldraView::GetDocument() const { return dynamic_cast<CVeldraDoc*>(m_pDocument); }

// The back pointer lets the editor reach the document, the shell and ShowValueTip.
KyrEditCtrl* CVeldraView::CreateEditCtrl()
{
    auto* edit = new CVeldraEditCtrl;
    edit->view = this;
    return edit;
}

int CVeldraView::OnCreate(CREATESTRUCT* cs)
{
    // Settings are applied after the base class has made the editor window, so the WM_SETFONT in
    // ApplySettings has a window to reach.
    if (KyrEditView::OnCreate(cs) == -1) return -1;
    ApplySettings();
    return 0;
}

void CVeldraView::OnDestroy()
{
    // The load is finished and the run stopped while the document is still reachable, before this
    // view's timers are killed.
    if (CVeldraDoc* doc = GetDocument()) {
        doc->FinishLoad(false);  // its end was this view's timer
        doc->StopRun();
    }
    KillTimer(TIMER_RUN_END);
    KillTimer(TIMER_LOAD);
    KillTimer(TIMER_HIDDEN_CLOSE);
    KyrEditView::OnDestroy();
}

void CVeldraView::OnInitialUpdate()
{
    KyrEditView::OnInitialUpdate();
    CVeldraDoc* doc = GetDocument();
    // Each bar is created only when the document has none yet, so a second view of the same
    // document reuses the bars.
    if (doc && !FindFunctionsBar(doc))
        if (CFrameWnd* frame = GetParentFrame()) CreateFunctionsBar(doc, frame, doc);
    if (doc && !FindVariablesBar(doc))
        if (CFrameWnd* frame = GetParentFrame()) CreateVariablesBar(doc, frame);
    // The cursor pane shows this editor's caret from the start.
    if (CVeldraEditCtrl* edit = GetVeldraEdit(); edit && edit->m_hWnd) edit->ReportCaret(true);
    // A document without a path is never run from here.
    if (!doc || doc->GetPathName().empty()) return;
    // A hidden run starts the program at once. Otherwise it runs only with autoCalculate, after
    // setting a negative executed mark that CanInsert treats as no limit.
    if (IsHiddenRun()) {
        doc->RunProgram();
    } else if (doc->autoCalculate) {
        if (CVeldraEditCtrl* edit = GetVeldraEdit()) edit->SetExecutedMark(-2);
        doc->RunProgram();
    }
}

// Activation forces a report. reportedLine may still match this editor's last report while the
// pane shows another document's caret.
void CVeldraView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    KyrEditView::OnActivateView(activate, activateView, deactiveView);
    if (activate)
        if (CVeldraEditCtrl* edit = GetVeldraEdit(); edit && edit->m_hWnd) edit->ReportCaret(true);
}

// Rebuilds the highlighting from scratch. Layer 0 gives the text colours and layer 1 the keywords:
// every statement module's words plus kBlockWords. Layer 3 gives "%" comments to the end of the
// line, and layer 2 gives quoted strings.
void CVeldraView::ApplySettings()
{
    KyrEditCtrl* edit = GetEditCtrl();
    if (!edit) return;
    const LayerColor* layers = AppSettings::LayerColors;
    edit->RemoveAllKeywords();
    edit->RemoveAllRegions();
    edit->textColour = layers[0].foreground;
    edit->backgroundColour = layers[0].background;
    const COLORREF kwFore = layers[1].foreground, kwBack = layers[1].background;
    for (int i = 0; i < CStatementModuleList::Count(); ++i) {
        const CmdrInfo* info = CStatementModuleList::At(i).info;
        if (!info || !info->statements) continue;
        for (int k = 0; k < info->statementCount; ++k)
            if (info->statements[k].keyword) edit->AddKeyword(info->statements[k].keyword, kwFore, kwBack, 0);
    }
    for (const char* w : kBlockWords) edit->AddKeyword(w, kwFore, kwBack, 0);
    edit->AddRegion("%", "\n", layers[3].foreground, layers[3].background, 0, 0);
    edit->AddRegion("\"", "\"", layers[2].foreground, layers[2].background, 0, 0);

    HFONT old = m_font;
    const int tenths = AppSettings::EditorFont.size;
    // The size is in tenths of a point. This turns it into pixels at 96 per inch, rounded to the
    // nearest: 100 tenths gives (9600 + 360) / 720 = 13. The negative sign asks for character
    // height.
    m_font = CreateFont(-(tenths * 96 + 360) / 720, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0,
                        0, AppSettings::EditorFont.face.c_str());
    if (edit->m_hWnd) edit->SendMessage(WM_SETFONT, (WPARAM)m_font, TRUE);
    // The old font is deleted only after the editor holds the new one, so the editor never points
    // at a deleted font.
    if (old) DeleteObject(old);
    HFONT oldTip = m_tipFont;
    const int tipTenths = AppSettings::TooltipFont.size;
    m_tipFont = CreateFont(-(tipTenths * 96 + 360) / 720, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                           0, 0, AppSettings::TooltipFont.face.c_str());
    if (edit->ToolTip().m_hWnd) edit->ToolTip().SendMessage(WM_SETFONT, (WPARAM)m_tipFont, TRUE);
    if (oldTip) DeleteObject(oldTip);
    // These settings turn on the hover tips that reach GetTipText.
    edit->hoverTips = 1;
    edit->ActivateToolTip(true);
    if (edit->m_hWnd) edit->Invalidate();
}

void CVeldraView::SetReadOnly(bool on)
{
    // CanInsert, CanDelete, cut and paste all check this flag.
    if (CVeldraEditCtrl* edit = GetVeldraEdit()) edit->readOnlyRunning = on;
}

void CVeldraView::OnTimer(UINT_PTR id)
{
    CVeldraDoc* doc = GetDocument();
    switch (id) {
    // TIMER_LOAD ticks the document's load and kills itself once loading has ended, or once the
    // document is gone.
    case TIMER_LOAD:
        if (doc && doc->IsLoading())
            doc->OnLoadTick();
        else
            KillTimer(TIMER_LOAD);
        return;
    case TIMER_RUN_END:
        if (doc)
            doc->OnRunEndTimer();
        else
            KillTimer(TIMER_RUN_END);
        return;
    case TIMER_ONE_SHOT:
        KillTimer(TIMER_ONE_SHOT);
        return;
    // Polls until no device window is left, then closes the main window.
    case TIMER_HIDDEN_CLOSE:
        if (!CStatementModuleList::AnyDeviceWindow()) {
            KillTimer(TIMER_HIDDEN_CLOSE);
            // Posting lets the close happen after this handler has returned.
            if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_CLOSE);
        }
        return;
    // Any other timer id goes to default handling.
    default: Default();
    }
}

LRESULT CVeldraView::OnRefresh(WPARAM flags, LPARAM)
{
    CVeldraDoc* doc = GetDocument();
    if (!doc) return 0;
    doc->RefreshVariablesBars((int)flags);
    // Bit 0x2000 also updates the watcher bars. The variables bars and matrix editors are
    // refreshed for any flags.
    if (flags & 0x2000) doc->UpdateWatcherBars((int)flags);
    doc->RefreshMatrixEditors();
    return 0;
}

// The editor's context menu (143); every item's update runs first.
void CVeldraView::OnContextMenu(HWND, POINT screen)
{
    HMENU menu = AfxLoadMenu(IDR_EDITOR_MENU);
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (popup) {
        // WM_CONTEXTMENU reports -1, -1 when the menu comes from the keyboard rather than the
        // mouse.
        if (screen.x == -1 && screen.y == -1) {
            // From the keyboard: at the caret.
            screen = POINT{0, 0};
            // PointFromOffset gives editor client coordinates. The conversion uses the editor's
            // window, or the view's when there is no editor.
            if (KyrEditCtrl* edit = GetEditCtrl()) edit->PointFromOffset(edit->CaretOffset(), &screen);
            ::ClientToScreen(GetEditCtrl() ? GetEditCtrl()->m_hWnd : m_hWnd, &screen);
        }
        // Update handlers run first, so the breakpoint item has the right text and enabled state.
        AfxUpdateMenu(popup, this, TRUE);
        // The view owns the menu, so the chosen command goes through this view's message map.
        TrackPopupMenu(popup, TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
    }
    // The whole menu resource is destroyed whether or not a popup was shown; the popup is part of
    // it.
    if (menu) DestroyMenu(menu);
}

// ---- hover tip --------------------------------------------------------------

bool CVeldraView::ShowValueTip(const std::string& word, int wordEnd, std::string* tip)
{
    // Answers in order: the function overloads when "(" follows the word, then a statement
    // keyword, then a variable's value. Returns false for an empty word or during a load.
    KyrEditCtrl* edit = GetEditCtrl();
    // A translation on its own thread is writing functions and variables.
    if (word.empty() || ProgramLoading()) return false;
    std::string text;
    // Prototypes and descriptions wrap at a quarter of the screen; a value
    // may take the screen's width.
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    int width = screen / 4;
    const std::string& all = edit ? edit->Text() : std::string();
    // A negative wordEnd is clamped to the start of the text.
    size_t i = (size_t)std::max(0, wordEnd);
    while (i < all.size() && IsBlankChar(all[i])) ++i;
    if (i < all.size() && all[i] == '(') {
        std::vector<FunctionOverload> list;
        CountFunctionOverloads(word.c_str(), 0, 0, list);
        for (const FunctionOverload& o : list) {
            std::string proto, description;
            // Kind 2 entries are read as CUserFunction; every other kind is read as FuncEntry.
            if (o.kind == 2) {
                auto* f = static_cast<const CUserFunction*>(o.pointer);
                proto = FormatUserPrototype(f);
                description = f->helpText;
            } else {
                auto* e = static_cast<const FuncEntry*>(o.pointer);
                // A stored prototype wins; otherwise one is formatted from the entry.
                proto = e->prototype ? e->prototype : FormatFunctionPrototype(e);
                // The help is the syntax line, CR LF, then the description.
                if (e->help) {
                    const char* nl = std::strstr(e->help, "\r\n");
                    // Help without CR LF gives a prototype with no description.
                    if (nl) description = nl + 2;
                }
            }
            // Overloads are separated by a newline, each prototype followed by its description.
            if (!text.empty()) text += "\n";
            text += proto;
            if (!description.empty()) text += "\n" + description;
        }
    }
    // "while (" is a statement, not a call: keywords answer when no function does.
    if (text.empty()) {
        // The lookup uses a lowercase copy, but the tip shows the word as typed.
        std::string lower = word;
        for (char& c : lower) c = (char)std::tolower((unsigned char)c);
        if (const CmdrStatementEntry* st = CStatementModuleList::FindStatement(lower.c_str())) {
            text = word;
            text += "\n";
            if (st->help) text += st->help;
        }
        if (text.empty()) {
            VariableValueTip(GetDocument(), word, wordEnd, text);
            // Only a value tip may be as wide as the screen.
            width = screen;
        }
    }
    if (edit && edit->ToolTip().m_hWnd && !text.empty()) edit->ToolTip().SetMaxTipWidth(width);
    if (tip) *tip = text;
    return !text.empty();
}

// ---- comment ----------------------------------------------------------------

void CVeldraView::CommentLines(bool comment)
{
    // Commenting puts "%" at the start of every line in range. Uncommenting removes the first "%"
    // after leading spaces and tabs, only on lines that have one.
    CVeldraEditCtrl* edit = GetVeldraEdit();
    if (!edit) return;
    int anchor = 0, end = 0;
    edit->GetSel(&anchor, &end);
    const bool selected = anchor >= 0 && end >= 0 && anchor != end;
    if (!selected) anchor = end = edit->CaretOffset();
    int a = std::min(anchor, end), b = std::max(anchor, end);
    // A selection that ends at a line start leaves that line alone.
    if (b > a && edit->GetLineStartOf(b) == b) --b;
    const int first = edit->GetLineOfOffset(a), last = edit->GetLineOfOffset(b);
    // Where each "%" goes or comes from, bottom up: an edit never moves the
    // lines still to do.
    std::vector<int> at;
    // Lines are collected bottom up, so each recorded offset is still right when its edit comes.
    for (int line = last; line >= first; --line) {
        const int start = edit->GetLineOffset(line);
        if (comment) {
            at.push_back(start);
            continue;
        }
        const std::string& t = edit->Text();
        int p = start;
        while (p < (int)t.size() && (t[p] == ' ' || t[p] == '\t')) ++p;
        if (p < (int)t.size() && t[p] == '%') at.push_back(p);
    }
    // One undo takes back the whole command.
    size_t done = 0;
    for (; done < at.size(); ++done) {
        const bool ok = comment ? edit->InsertText("%", at[done]) : edit->DeleteText(at[done], at[done] + 1);
        // The loop stops at the first refused edit, such as one before the executed mark. done
        // counts only the edits made.
        if (!ok) break;
        // Every edit but the last is chained to the next one.
        if (done + 1 < at.size()) edit->GroupWithNext();
    }
    // The selection stays on the same lines, so Uncomment right after
    // works on them all; a lone caret stays by its character.
    auto moved = [&](int offset) {
        // Each edit made before the offset shifts it by one character. For example, commenting
        // lines at 20 and 0 moves an anchor at 5 to 6.
        int shift = 0;
        for (size_t i = 0; i < done; ++i)
            if (at[i] < offset) shift += comment ? 1 : -1;
        return offset + shift;
    };
    // With no selection, the caret moves only when at least one edit was made.
    if (selected)
        edit->SetSel(moved(anchor), moved(end));
    else if (done > 0)
        edit->SetCaretOffset(moved(anchor), true, true);
}

// ---- breakpoints ------------------------------------------------------------

void CVeldraView::OnToggleBreakpoint()
{
    KyrEditCtrl* edit = GetEditCtrl();
    // The marker goes on the first piece of the caret's line, so a wrapped line keeps one
    // breakpoint. The update handler looks in the same place.
    if (edit) edit->ToggleMarker(edit->FirstPieceOfLine(edit->CaretLine()), MARKER_BREAKPOINT);
}

void CVeldraView::OnRemoveAllBreakpoints()
{
    if (KyrEditCtrl* edit = GetEditCtrl()) edit->RemoveMarkersOfType(MARKER_BREAKPOINT);
}

void CVeldraView::OnUpdateToggleBreakpoint(CCmdUI* ui)
{
    KyrEditCtrl* edit = GetEditCtrl();
    // The item's text follows whether that first piece already has a breakpoint.
    const bool has = edit && edit->FindMarker(edit->FirstPieceOfLine(edit->CaretLine()), MARKER_BREAKPOINT);
    ui->SetText(has ? "Remove &Breakpoint" : "Insert &Breakpoint");
    ui->Enable(edit != nullptr);
}

void CVeldraView::OnUpdateRemoveAllBreakpoints(CCmdUI* ui)
{
    std::vector<KyrMarker*> list;
    if (KyrEditCtrl* edit = GetEditCtrl()) edit->GetMarkersOfType(list, MARKER_BREAKPOINT);
    // The item is enabled only while at least one breakpoint exists.
    ui->Enable(!list.empty());
}

// Comment and Uncomment stay enabled; CommentLines does nothing without an editor.
void CVeldraView::OnUpdateAlways(CCmdUI* ui) { ui->Enable(TRUE); }

// ---- cut and paste ----------------------------------------------------------

void CVeldraView::OnViewEditCut()
{
    CVeldraEditCtrl* edit = GetVeldraEdit();
    // Nothing is cut while the program runs.
    if (!edit || edit->readOnlyRunning) return;
    int a = 0, b = 0;
    edit->GetSel(&a, &b);
    // A selection reaching before the executed mark is copied but not removed. For example, with
    // the mark at 50, a selection from 40 to 60 stays in place.
    if (edit->executedMark >= 0 && a >= 0 && (std::min(a, b) < edit->executedMark)) {
        edit->Copy();
        return;
    }
    KyrEditView::OnEditCut();
}

void CVeldraView::OnViewEditPaste()
{
    CVeldraEditCtrl* edit = GetVeldraEdit();
    if (!edit || edit->readOnlyRunning) return;
    // With a mark set, the paste is moved to the mark. A selection reaching before the mark is
    // dropped, so nothing in it is replaced, and a lone caret before the mark goes to the mark.
    if (edit->executedMark >= 0) {
        int a = 0, b = 0;
        edit->GetSel(&a, &b);
        if (a >= 0 && a != b && std::min(a, b) < edit->executedMark) {
            edit->SetSel(-1, 0);
            edit->SetCaretOffset(edit->executedMark, true, true);
        } else if ((a < 0 || a == b) && edit->CaretOffset() < edit->executedMark) {
            edit->SetCaretOffset(edit->executedMark, true, true);
        }
    }
    KyrEditView::OnEditPaste();
}
