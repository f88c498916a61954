#include "ide/run/debug_run.h"

#include <algorithm>

#include "interpreter/program.h"
#include "interpreter/statement_module.h"
#include "interpreter/user_function.h"
#include "platform/afx/app_access.h"
#include "platform/afx/wnd.h"
#include "platform/kernel/clock.h"
#include "platform/user/input.h"
#include "platform/user/message.h"
#include "platform/user/message_box.h"
#include "platform/user/window.h"
#include "values/app_settings.h"
#include "values/output_stream.h"

namespace {

// A statement of a library function has no text in any document.
bool HasSource(CStatement* st)
{
    if (!st || !st->owner) return false;
    CStatementBlock* root = st->owner->Context();
    if (root->GetKind() == 2) return static_cast<CUserFunction*>(root)->sourceFile.empty();
    return true;
}

HWND MainWindow()
{
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

}  // namespace

UINT ProgramRequestMessage()
{
    static const UINT id = RegisterWindowMessage(kProgramRequestName);
    return id;
}

void CDebugRun::Begin(HWND view)
{
    runView = view;
    sinceBreak = -1;
    // Before the program thread starts.
    m_attempts.clear();
    m_retried = nullptr;
    foregroundAtBreak = nullptr;
}

void CDebugRun::End()
{
    foregroundAtBreak = nullptr;
    sinceBreak = -1;
}

void CDebugRun::DropAttempts(size_t from)
{
    for (size_t k = from; k < m_attempts.size(); ++k)
        if (m_attempts[k].st == m_retried) {
            // Left by a jump, a break or a return: its retry is over.
            m_retried = nullptr;
            EndThreadRepeatFilter();
        }
    m_attempts.resize(std::min(from, m_attempts.size()));
}

void CDebugRun::StatementBegins(CStatement* st)
{
    if (!m_program.debugging) {
        // The debugger was left during the run.
        if (m_retried || !m_attempts.empty()) {
            m_attempts.clear();
            m_retried = nullptr;
            RecordThreadMessages(false);
        }
        return;
    }
    if (!st) return;
    // A statement of the main block: nothing before it is needed.
    if (st != m_retried && (m_attempts.empty() || st->owner == &m_program)) {
        m_attempts.clear();
        m_retried = nullptr;
        RecordThreadMessages(true);
    }
    // An earlier statement of the same block, in the same call, is over
    // (a jump or a loop's next turn skips the end of a statement).
    const size_t depth = m_program.frames.size();
    for (size_t k = m_attempts.size(); k-- > 0;)
        if (m_attempts[k].st->owner == st->owner && m_attempts[k].depth == depth) {
            DropAttempts(k);
            break;
        }
    m_attempts.push_back({st, ThreadMessagesRecorded(), depth});
}

// slot 8: a failed statement under the debugger breaks and runs again.
int CDebugRun::AfterStatement(CStatement* st, StatusWord* status)
{
    size_t mark = SIZE_MAX;
    for (size_t k = m_attempts.size(); k-- > 0;)
        if (m_attempts[k].st == st) {
            mark = m_attempts[k].mark;
            // With it go those above: statements left by a jump or a return.
            DropAttempts(k);
            break;
        }
    if (status && IsErrorStatus(*status) && m_program.debugging && !m_program.stopRequested) {
        // The retry writes what differs from this attempt's messages.
        if (mark != SIZE_MAX) FilterThreadRepeats(mark);
        m_retried = st;
        m_program.StepInto();
        *status = 0;
        if (runView) ::SendMessage(runView, ProgramRequestMessage(), REQUEST_ERROR_BOX, 0);
        return 1;
    }
    if (st == m_retried) {
        m_retried = nullptr;
        EndThreadRepeatFilter();
    }
    const DWORD now = GetTickCount();
    if (now - lastRefreshTick >= (DWORD)std::max(0, AppSettings::VariablesUpdatePeriod)) {
        if (runView) ::SendMessage(runView, WM_VELDRA_REFRESH, 2, (LPARAM)&m_program);
        lastRefreshTick = now;
    }
    return 0;
}

// slot 22
bool CDebugRun::IsBreakpoint(CStatement* st)
{
    if (!HasSource(st) || !runView) return false;
    return ::SendMessage(runView, WM_VELDRA_IS_BREAKPOINT, 0, (LPARAM)st) != 0;
}

// slot 23
int CDebugRun::OnBreak(CStatement* st)
{
    if (!HasSource(st) || !runView) {
        if (runView) ::SendMessage(runView, ProgramRequestMessage(), REQUEST_NO_SOURCE_BOX, 0);
        return m_program.WaitResume();
    }
    ::SendMessage(runView, WM_VELDRA_SHOW_STATEMENT, 0, (LPARAM)st);
    ::SendMessage(runView, WM_VELDRA_REFRESH, 0x200E, (LPARAM)&m_program);
    ::SendMessage(runView, ProgramRequestMessage(), REQUEST_FOREGROUND, 0);
    m_program.WaitResume();
    ::SendMessage(runView, WM_VELDRA_REFRESH, 0x2008, (LPARAM)&m_program);
    sinceBreak = 0;
    return 0;
}

// slot 7: after a break, a device window that had the foreground gets it back
// before the seventh statement.
void CDebugRun::CountAfterBreak()
{
    if (!m_program.debugging || sinceBreak == -1) return;
    if (sinceBreak > 5 && foregroundAtBreak.load()) {
        if (runView) ::SendMessage(runView, ProgramRequestMessage(), REQUEST_GIVE_BACK, 0);
        sinceBreak = -1;
    } else {
        ++sinceBreak;
    }
}

LRESULT CDebugRun::OnRequest(WPARAM kind, bool stopping, IDebugHost& host)
{
    // A stop may have come while the request waited.
    if (m_program.stopRequested || stopping) return 0;
    switch (kind) {
    case REQUEST_ERROR_BOX:
        ::MessageBox(MainWindow(), "Veldra error is occured", AfxGetAppName(), MB_OK | MB_ICONERROR);
        return 0;
    case REQUEST_NO_SOURCE_BOX:
        ::MessageBox(MainWindow(), "No a contents to view", AfxGetAppName(), MB_OK | MB_ICONERROR);
        return 0;
    case REQUEST_FOREGROUND: {
        HWND fg = ::GetForegroundWindow();
        if (fg && CStatementModuleList::FindDeviceByWindow(fg)) foregroundAtBreak = fg;
        if (HWND main = MainWindow()) ::SetForegroundWindow(main);
        host.FocusProgramEditor();
        return 0;
    }
    case REQUEST_GIVE_BACK: {
        HWND back = foregroundAtBreak.exchange(nullptr);
        if (back && ::IsWindow(back)) ::SetForegroundWindow(back);
        return 0;
    }
    default: return 0;
    }
}
