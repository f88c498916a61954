// The debugger's windows for a program document: the debug commands, the
// watcher and variables bars, the current line in the view. What the program
// thread does at a statement or a break is the run's (ide/run/debug_run.h).
#include <sstream>

#include "ide/shell/child_frame.h"
#include "ide/shell/veldra_doc.h"
#include "ide/shell/veldra_view.h"
#include "ide/run/run_lock.h"
#include "ui_controls/bars/resizable_bar.h"
#include "ide/bars/variables_bar.h"
#include "ide/bars/watcher_bar.h"
#include "interpreter/statement_module.h"
#include "interpreter/user_function.h"
#include "platform/afx/win_app.h"
#include "values/app_settings.h"
#include "values/value_text.h"
#include "interpreter/var_table.h"

// ---- state --------------------------------------------------------------------

bool CVeldraDoc::IsAtBreak() const { return IsThreadAlive() && debugging && atBreak; }

// Unlike IsAtBreak, this stays true while the debugged program runs freely between breaks, so it
// drives Break and Stop rather than the step commands.
bool CVeldraDoc::IsDebugRunning() const { return IsThreadAlive() && debugging; }

// ---- commands -----------------------------------------------------------------

void CVeldraDoc::OnDebugStart()
{
    // A Stop in progress, or an abandoned thread that still runs, blocks both a new run and the
    // resumption of the current one.
    if (stopping || AbandonedThreadRunning()) return;
    // A held thread handle means a run exists: only a live debug run is resumed; a finished one is
    // left for the view's timer to clean up.
    if (thread) {
        // At a break (or running under the debugger) Start Debug goes on to
        // the next breakpoint; a finished run waits for the view's timer.
        if (debugging && IsThreadAlive()) RunToBreakpoint();
        return;
    }
    debugging = 1;
    targetOffset = -1;
    // The step mode is set before RunProgram creates the thread, so the thread finds it from its
    // first statement.
    StepOver();
    // A run that cannot start must not leave the document flagged as debugging, or IsDebugRunning
    // and the command updates would report a run that does not exist.
    if (!RunProgram()) debugging = 0;
}

void CVeldraDoc::OnDebugStep()
{
    if (IsAtBreak()) StepOver();
}

void CVeldraDoc::OnDebugStepInto()
{
    if (IsAtBreak()) StepInto();
}

void CVeldraDoc::OnDebugBreak()
{
    // Break while the program runs freely uses the same request as Step Into at a break.
    if (IsDebugRunning() && !atBreak) StepInto();
}

void CVeldraDoc::OnDebugRunToCursor()
{
    if (stopping || AbandonedThreadRunning()) return;
    CVeldraView* view = GetProgramView();
    KyrEditCtrl* edit = view ? view->GetEditCtrl() : nullptr;
    if (!edit) return;
    // The target is a text offset taken from the caret before any run starts; RunToLine receives
    // it unchanged in both branches.
    const int target = edit->CaretOffset();
    if (thread) {
        if (!debugging || !IsThreadAlive()) return;
        // Resuming re-arms the view's 500 ms run-end timer, as AutoCalculate does after starting
        // its thread.
        view->SetTimer(TIMER_RUN_END, 500);
        RunToLine(target);
        return;
    }
    debugging = 1;
    // The old target is cleared, as in OnDebugStart, before RunToLine gives the new one.
    targetOffset = -1;
    RunToLine(target);
    if (!RunProgram()) debugging = 0;
}

void CVeldraDoc::OnDebugStop()
{
    // Stop acts only on a live debug run; a plain Calculate run is not stopped from here.
    if (!IsThreadAlive() || !debugging) return;
    StopRun();
}

void CVeldraDoc::OnToolsWatcher()
{
    // The watcher toggles only at a break; EndDebugRun removes it when the run ends.
    if (!IsAtBreak()) return;
    CVeldraView* view = GetProgramView();
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    if (!frame) return;
    if (CWatcherBar* bar = FindWatcherBar(this)) {
        // Every watcher bar of this document is removed, then the frame is laid out again to
        // reclaim their space.
        RemoveWatcherBars(this);
        frame->RecalcLayout();
        (void)bar;
        return;
    }
    // A freshly created watcher is filled with the same flags OnViewWatcher uses.
    if (CreateWatcherBar(this, frame)) UpdateWatcherBars(2 | 8);
}

void CVeldraDoc::OnToolsVariables()
{
    CVeldraView* view = GetProgramView();
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    if (!frame) return;
    // Unlike the watcher, the variables bar toggles at any time, run or not.
    if (CVariablesBar* bar = FindVariablesBar(this)) {
        bar->DestroyWindow();
        frame->RecalcLayout();
        return;
    }
    if (CreateVariablesBar(this, frame)) ::RefreshVariablesBars(this, 8);
}

void CVeldraDoc::OnViewVariables()
{
    CVeldraView* view = GetProgramView();
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    if (!frame) return;
    CVariablesBar* bar = FindVariablesBar(this);
    // View Variables never hides the bar: it creates one when missing, shows it and gives it the
    // focus.
    if (!bar) bar = CreateVariablesBar(this, frame);
    if (!bar) return;
    frame->ShowControlBar(bar, TRUE, FALSE);
    bar->m_dlg.SetFocus();
}

void CVeldraDoc::OnViewWatcher()
{
    if (!IsAtBreak()) return;
    CVeldraView* view = GetProgramView();
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    if (!frame) return;
    CWatcherBar* bar = FindWatcherBar(this);
    // Only a newly created watcher is filled; an existing one keeps its contents and just takes
    // the focus.
    if (!bar && (bar = CreateWatcherBar(this, frame)) != nullptr) UpdateWatcherBars(2 | 8);
    if (bar) bar->m_dlg.SetFocus();
}

void CVeldraDoc::OnUpdateToolsVariables(CCmdUI* ui) { ui->SetCheck(FindVariablesBar(this) ? 1 : 0); }

void CVeldraDoc::RefreshVariablesBars(int flags) { ::RefreshVariablesBars(this, flags); }

// The functions lists hold user functions too: they empty at the same moments.
void CVeldraDoc::EmptyVariablesBars()
{
    ::EmptyVariablesBars(this);
    ::EmptyFunctionsBars(this);
}

void CVeldraDoc::SaveBarSizes()
{
    CVeldraView* view = GetProgramView();
    // Both window handles are checked because the view or frame may be gone or not yet created
    // when sizes are saved.
    CFrameWnd* frame = view && view->m_hWnd ? view->GetParentFrame() : nullptr;
    if (frame && frame->m_hWnd) CResizableBar::SaveAllSizes(frame, "DOC");
}

void CVeldraDoc::OnToolsAutoCalc() { SetAutoCalculate(!autoCalculate); }

void CVeldraDoc::OnUpdateDebugStart(CCmdUI* ui)
{
    // As Calculate when no run is on; else only a debug run goes on.
    ui->Enable(CanStartRun() || (!stopping && IsDebugRunning()));
}

void CVeldraDoc::OnUpdateAtBreak(CCmdUI* ui) { ui->Enable(IsAtBreak()); }

// Break is offered only while a debug run is going and not already paused.
void CVeldraDoc::OnUpdateDebugBreak(CCmdUI* ui) { ui->Enable(IsDebugRunning() && !atBreak); }

void CVeldraDoc::OnUpdateDebugStop(CCmdUI* ui) { ui->Enable(!stopping && IsDebugRunning()); }

void CVeldraDoc::OnUpdateToolsWatcher(CCmdUI* ui)
{
    ui->Enable(IsAtBreak());
    ui->SetCheck(FindWatcherBar(this) ? 1 : 0);
}

void CVeldraDoc::OnUpdateToolsAutoCalc(CCmdUI* ui) { ui->SetCheck(autoCalculate ? 1 : 0); }

void CVeldraDoc::UpdateWatcherBars(int flags) { ::UpdateWatcherBars(this, flags); }

// ---- start and end of a debug run ---------------------------------------------

void CVeldraDoc::EndDebugRun()
{
    // RemoveWatcherBars reports whether any bar existed, so the layout is recalculated only when
    // space was freed.
    const bool hadBar = RemoveWatcherBars(this);
    CVeldraView* view = GetProgramView();
    if (view && view->m_hWnd) {
        if (hadBar)
            if (CFrameWnd* frame = view->GetParentFrame()) frame->RecalcLayout();
        // Both the current-line and call-frame markers go, so nothing of the break stays visible
        // in the editor.
        if (KyrEditCtrl* edit = view->GetEditCtrl())
            edit->RemoveMarkersOfType(MARKER_CURRENT_LINE | MARKER_FRAME_LINE);
    }
    // BeginRun hid the output bar for the debug run; its visibility before the run is restored
    // here.
    if (m_pShell) m_pShell->ShowOutputBar(outputWasVisible);
    // The run's own state ends last, after the windows of the debug run are gone.
    debugRun.End();
}

// ---- the program thread's side: the run's debugger -------------------------------

int CVeldraDoc::AfterStatement(CStatement* st, StatusWord* status) { return debugRun.AfterStatement(st, status); }

bool CVeldraDoc::IsBreakpoint(CStatement* st) { return debugRun.IsBreakpoint(st); }

int CVeldraDoc::OnBreak(CStatement* st) { return debugRun.OnBreak(st); }

int CVeldraDoc::DebugHook(CStatement* st, int index)
{
    // The order matters: the message mark is taken before the base hook, which may break, and the
    // count after a break runs only once the hook returns.
    debugRun.StatementBegins(st);
    const int result = CProgram::DebugHook(st, index);
    debugRun.CountAfterBreak();
    return result;
}

// The document's stopping flag is handed on so the run knows a Stop is waiting for its answer; the
// LPARAM is unused.
LRESULT CVeldraDoc::OnProgramRequest(WPARAM kind, LPARAM) { return debugRun.OnRequest(kind, stopping, *this); }

// The keys of the next step go to the editor.
void CVeldraDoc::FocusProgramEditor()
{
    if (CVeldraView* view = GetProgramView())
        if (KyrEditCtrl* edit = view->GetEditCtrl(); edit && edit->m_hWnd) edit->SetFocus();
}

// ---- the view -----------------------------------------------------------------

namespace {

// The line of a statement's last character.
int LastCharLine(KyrEditCtrl* edit, CStatement* st)
{
    const std::string& text = edit->Text();
    // An empty range (textEnd not past textStart) counts as one character from textStart; the end
    // is then clamped to the text.
    int end = st->textEnd > st->textStart ? st->textEnd : st->textStart + 1;
    end = std::min(end, (int)text.size());
    int p = end - 1;
    // Trailing blanks and line breaks are skipped, never below textStart: with textStart 10,
    // textEnd 15 and "\r\n" at 13 and 14, p falls from 14 to 12, and 12's line is returned.
    while (p > st->textStart && p >= 0 && (text[(size_t)p] == ' ' || text[(size_t)p] == '\t' ||
                                           text[(size_t)p] == '\r' || text[(size_t)p] == '\n'))
        --p;
    // p is -1 when the clamped end is 0, hence the floor at offset 0.
    return edit->GetLineOfOffset(std::max(0, p));
}

int StartLine(KyrEditCtrl* edit, CStatement* st)
{
    return edit->GetLineOfOffset(std::clamp(st->textStart, 0, edit->Length()));
}

void SelectStatement(KyrEditCtrl* edit, CStatement* st)
{
    const int len = edit->Length();
    const int start = std::clamp(st->textStart, 0, len);
    // An end before the start collapses to the start, giving an empty selection at the statement.
    const int end = std::clamp(st->textEnd >= start ? st->textEnd : start, start, len);
    edit->SetCaretOffset(start, true, false);
    // The selection runs from the end back to the start, so the caret sits at the statement's
    // start.
    edit->SetSel(end, start);
    edit->SetCaretOffset(start, true, true);
}

}  // namespace

LRESULT CVeldraView::OnIsBreakpoint(WPARAM, LPARAM statement)
{
    KyrEditCtrl* edit = GetEditCtrl();
    auto* st = reinterpret_cast<CStatement*>(statement);
    // A statement with no place in the text (textStart below 0) never counts as a breakpoint.
    if (!edit || !st || st->textStart < 0) return 0;
    // The marker is looked up on the line of the statement's last character, so a statement spread
    // over several lines stops at a breakpoint on its last line.
    return edit->FindMarker(edit->FirstPieceOfLine(LastCharLine(edit, st)), MARKER_BREAKPOINT) ? 1 : 0;
}

LRESULT CVeldraView::OnShowStatement(WPARAM, LPARAM statement)
{
    ShowCurrentStatement(reinterpret_cast<CStatement*>(statement));
    return 0;
}

LRESULT CVeldraView::OnFindProgramView(WPARAM program, LPARAM out)
{
    auto** result = reinterpret_cast<CVeldraView**>(out);
    CVeldraView* found = nullptr;
    // The WPARAM carries a CProgram pointer; when it is a document its own view answers, otherwise
    // this view does.
    if (auto* doc = dynamic_cast<CVeldraDoc*>(reinterpret_cast<CProgram*>(program))) found = doc->GetProgramView();
    if (!found) found = this;
    if (CFrameWnd* frame = found->GetParentFrame()) frame->ActivateFrame();
    if (result) *result = found;
    return 0;
}

LRESULT CVeldraView::OnProgramRequest(WPARAM kind, LPARAM data)
{
    CVeldraDoc* doc = GetDocument();
    return doc ? doc->OnProgramRequest(kind, data) : 0;
}

void CVeldraView::ShowCurrentStatement(CStatement* st)
{
    KyrEditCtrl* edit = GetEditCtrl();
    if (!edit) return;
    // Old markers go first, so a null or unplaced statement just clears the current line.
    edit->RemoveMarkersOfType(MARKER_CURRENT_LINE | MARKER_FRAME_LINE);
    if (!st || st->textStart < 0) return;
    SelectStatement(edit, st);
    // The current-line marker sits on the statement's first line, while the breakpoint test uses
    // its last.
    edit->ToggleMarker(StartLine(edit, st), MARKER_CURRENT_LINE);
}

void CVeldraDoc::ShowFrameLine(CStatement* st)
{
    if (CVeldraView* view = GetProgramView()) view->ShowFrameLine(st);
}

void CVeldraDoc::SetKeyboardPassThrough(bool on)
{
    if (CVeldraView* view = GetProgramView())
        if (auto* frame = dynamic_cast<CChildFrame*>(view->GetParentFrame())) frame->SetKeyboardPassThrough(on);
}

void CVeldraView::ShowFrameLine(CStatement* st)
{
    KyrEditCtrl* edit = GetEditCtrl();
    if (!edit) return;
    edit->RemoveMarkersOfType(MARKER_FRAME_LINE);
    // Without a frame statement the caret goes back to the start of the line holding the
    // current-line marker, if one exists.
    if (!st || st->textStart < 0) {
        std::vector<KyrMarker*> current;
        edit->GetMarkersOfType(current, MARKER_CURRENT_LINE);
        if (!current.empty()) {
            const int offset = edit->GetLineOffset(current.front()->line);
            edit->SetCaretOffset(offset, true, true);
        }
        return;
    }
    SelectStatement(edit, st);
    const int line = StartLine(edit, st);
    // A frame line that is also the current line keeps only the current-line marker.
    if (!edit->FindMarker(line, MARKER_CURRENT_LINE)) edit->ToggleMarker(line, MARKER_FRAME_LINE);
}

// ---- the hover tip of a variable ------------------------------------------------

bool VariableValueTip(CVeldraDoc* doc, const std::string& word, int offset, std::string& tip)
{
    if (!doc || word.empty()) return false;
    const bool atBreak = doc->IsAtBreak();
    // A running program may change or free its values under the tip.
    if ((doc->IsThreadAlive() && !atBreak) || doc->HoldsAbandonedThread()) return false;
    std::string text;
    auto write = [&](const CValue* value) {
        if (!value) {
            // A missing value shows as "UNLINK" rather than failing the tip.
            text = "UNLINK";
            return;
        }
        ValueTextFormat fmt = CurrentDisplayTextFormat();
        fmt.maxLength = 16384;
        fmt.flags |= 0x1;
        std::ostringstream os;
        WriteValue(os, *value, fmt);
        text = os.str();
        // The tip ends at the first NUL character in the written text.
        const size_t nul = text.find('\0');
        if (nul != std::string::npos) text.erase(nul);
    };
    const CVarTable* table = nullptr;
    // At a break the watcher's selected call frame is the scope: its evaluation block is refreshed
    // before its variable table is read.
    if (atBreak)
        if (CWatcherBar* bar = FindWatcherBar(doc))
            if (CCallFrame* f = bar->m_dlg.SelectedFrame(); f && f->evalBlock && f->evalBlock->scratch) {
                f->evalBlock->Refresh();
                table = f->evalBlock->scratch->Vars();
            }
    if (!table && doc->Functions())
        for (CStatementBlock* b : doc->Functions()->functions)
            if (b && b->GetKind() == 2) {
                auto* f = static_cast<CUserFunction*>(b);
                if (f->sourceFile.empty() && f->headerPos <= offset && offset < f->endPos) table = f->Vars();
            }
    // Without a frame or an enclosing function, the program's own variables are searched.
    if (!table) table = doc->Vars();
    if (CVarSlot* s = table ? table->Find(word) : nullptr) {
        write(CurrentValue(*s));
        tip = text;
        return true;
    }
    // Another program may be writing the globals: only when none runs outside a break.
    CProgram* holder = RunLockHolder();
    // For example, another program holding the run lock while running freely blocks the tip, but
    // the same program stopped at a debug break does not.
    if (RunLockHeld() && holder && !(holder->thread && holder->debugging && holder->atBreak)) return false;
    // The global slots stay locked from lookup through writing the value, until the function
    // returns.
    auto guard = LockGlobalSlots();
    CVarSlot* g = GlobalVariables.Find(word);
    // A word found in no table gives no tip.
    if (!g) return false;
    write(g->value);
    tip = text;
    return true;
}
