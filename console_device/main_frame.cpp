// The console frame.
#include "console_device/main_frame.h"

#include "console_device/nerith_resources.h"
#include "console_device/nerith_settings.h"
#include "console_device/nerith_view.h"
#include "console_device/sets_sheet.h"
#include "devices/framework/device_framework.h"

// Lets the framework create the frame at run time from its class.
IMPLEMENT_DYNCREATE(CMainFrame, CDeviceFrame)

BEGIN_MESSAGE_MAP(CMainFrame, CDeviceFrame)
    ON_COMMAND(ID_TOOLS_SETTINGS, OnToolsSettings)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_SETTINGS, OnUpdateToolsSettings)
    ON_MESSAGE(WM_DEVICE_BREAK, OnHostBreak)
    ON_MESSAGE(WM_CONSOLE_TITLE, OnHostTitle)
    ON_MESSAGE(WM_CONSOLE_CLEAR, OnHostClear)
    ON_MESSAGE(WM_CONSOLE_IO, OnHostPrint)
END_MESSAGE_MAP()

// The bars' layout is kept under "Brenholt" in Nerith.conf.
CMainFrame::CMainFrame() : CDeviceFrame(kNerithStatusPanes, "Brenholt") {}

void CMainFrame::ShowOnStart()
{
    // A saved placement, marked by a nonzero length, restores position, size and show state.
    // Without one, the current rectangle is moved to a visible place and its size is kept.
    const WINDOWPLACEMENT wp = NerithSettingsCopy().placement;
    if (wp.length) {
        SetWindowPlacement(m_hWnd, &wp);
    } else {
        RECT r;
        GetWindowRect(&r);
        r = PlaceWhereItShows(m_hWnd, r);
        ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(SW_SHOW);
    }
    UpdateWindow();
}

CNerithView* CMainFrame::ConsoleView() { return FirstView<CNerithView>(); }

bool CMainFrame::HoldClose()
{
    // Not while an input waits: a break or Escape ends it first.
    CNerithView* view = ConsoleView();
    // True keeps the window open.
    return view && view->IsInputPending();
}

void CMainFrame::BeforeDestroy()
{
    WINDOWPLACEMENT wp{};
    // The length must be set before GetWindowPlacement. Saving here lets the next ShowOnStart
    // restore the placement.
    wp.length = sizeof wp;
    if (GetWindowPlacement(m_hWnd, &wp)) UpdateNerithSettings([&](NerithSettings& s) { s.placement = wp; });
}

LRESULT CMainFrame::OnHostBreak(WPARAM, LPARAM)
{
    // Only a flag is set; the waiting input loop notices it and ends.
    if (CNerithView* view = ConsoleView()) view->m_cancelInput = 1;
    return 0;
}

LRESULT CMainFrame::OnHostTitle(WPARAM, LPARAM lParam)
{
    auto* request = reinterpret_cast<ConsoleTitleRequest*>(lParam);
    CNerithView* view = ConsoleView();
    // A null request, or a missing view or document, leaves the title as it is.
    if (view && request && view->GetDocument()) view->GetDocument()->SetTitle(request->title.c_str());
    return 0;
}

LRESULT CMainFrame::OnHostClear(WPARAM wParam, LPARAM lParam)
{
    // Queued prints are shown first, so the clear below also removes them.
    if (CNerithView* view = ConsoleView()) view->ShowQueuedPrints();
    // The same lParam is read as a title request, so a clear also sets the title.
    OnHostTitle(wParam, lParam);
    if (CNerithView* view = ConsoleView()) {
        view->SetWindowText("");
        view->SetDefaultCharFormat();
    }
    return 0;
}

LRESULT CMainFrame::OnHostPrint(WPARAM wParam, LPARAM lParam)
{
    // An input waits in a loop of its own: the window shows as started first.
    if (auto* thread = dynamic_cast<CDeviceAppThread*>(AfxGetThread())) thread->ShowIfStarted();
    CNerithView* view = ConsoleView();
    if (wParam == CONSOLE_IO_QUEUED) {
        auto* queue = reinterpret_cast<CConsolePrintQueue*>(lParam);
        if (!view || !queue) return 0;
        view->TakeHostQueue(queue);
        view->ShowQueuedPrints();
        // The view has taken the queue; this return value tells the host so, and 0 means it was
        // not taken.
        return kConsoleQueueAccepted;
    }
    if (!view) return 0;
    // Pending queued prints go out first, so output keeps its order.
    view->ShowQueuedPrints();
    return view->OnHostPrint(reinterpret_cast<ConsoleIoRequest*>(lParam));
}

void CMainFrame::OnToolsSettings()
{
    CSetsSheet sheet("Settings", this);
    // The view's format is reapplied only when the sheet closes with OK.
    if (sheet.DoModal() == IDOK)
        if (CNerithView* view = ConsoleView()) view->SetDefaultCharFormat();
}
