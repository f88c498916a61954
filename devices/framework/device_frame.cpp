// The frame skeleton of a device window (see device_frame.h).
#include "devices/framework/device_frame.h"

#include "devices/framework/device_framework.h"
#include "devices/framework/device_resources.h"

#include <algorithm>
#include <cstdint>
#include <vector>

static_assert(IDD_ABOUTBOX == kDeviceAboutDialogId);

namespace {

int64_t Overlap(const RECT& a, const RECT& b)
{
    const int64_t w = std::min<int64_t>(a.right, b.right) - std::max<int64_t>(a.left, b.left);
    const int64_t h = std::min<int64_t>(a.bottom, b.bottom) - std::max<int64_t>(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

struct ShownWindows {
    HWND self;
    std::vector<RECT> rects;
};

BOOL CollectShown(HWND hwnd, LPARAM param)
{
    auto* shown = (ShownWindows*)param;
    const LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
    if (hwnd == shown->self || !IsWindowVisible(hwnd) || (style & WS_CHILD) || (style & WS_CAPTION) != WS_CAPTION ||
        IsIconic(hwnd))
        return TRUE;
    RECT r;
    if (GetWindowRect(hwnd, &r) && r.right > r.left && r.bottom > r.top) shown->rects.push_back(r);
    return TRUE;
}

}  // namespace

RECT PlaceWhereItShows(HWND self, RECT wanted)
{
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // The desktop draws its frame around the window: a title bar above, a
    // border on the other sides.
    const int side = GetSystemMetrics(SM_CXFRAME), top = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    auto framed = [&](RECT r) { return RECT{r.left - side, r.top - top, r.right + side, r.bottom + side}; };
    ShownWindows shown{self, {}};
    EnumWindows(CollectShown, (LPARAM)&shown);
    const int w = wanted.right - wanted.left, h = wanted.bottom - wanted.top;
    // Places along the work area's edges and beside each shown window.
    std::vector<LONG> xs{wanted.left, work.left + side, work.right - side - w};
    std::vector<LONG> ys{wanted.top, work.top + top, work.bottom - side - h};
    for (const RECT& r : shown.rects) {
        const RECT f = framed(r);
        xs.insert(xs.end(), {f.right + side, f.left - side - w, r.left});
        ys.insert(ys.end(), {f.bottom + top, f.top - side - h, r.top});
    }
    // Larger than the work area: its top left corner stays in reach.
    auto inWork = [&](LONG v, LONG lo, LONG hi) { return std::max(lo, std::min(v, hi)); };
    RECT best = wanted;
    int64_t bestCover = -1, bestDistance = 0;
    for (LONG x0 : xs)
        for (LONG y0 : ys) {
            const LONG x = inWork(x0, work.left + side, work.right - side - w);
            const LONG y = inWork(y0, work.top + top, work.bottom - side - h);
            const RECT at{x, y, x + w, y + h};
            int64_t cover = 0;
            for (const RECT& r : shown.rects) cover += Overlap(framed(at), framed(r));
            const int64_t dx = x - wanted.left, dy = y - wanted.top, distance = dx * dx + dy * dy;
            if (bestCover < 0 || cover < bestCover || (cover == bestCover && distance < bestDistance)) {
                best = at;
                bestCover = cover;
                bestDistance = distance;
            }
        }
    return best;
}

IMPLEMENT_DYNAMIC(CDeviceFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CDeviceFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_DEVICE_PING, OnHostPing)
    ON_MESSAGE(WM_DEVICE_BREAK, OnHostPing)
    ON_COMMAND(ID_VIEW_TOOLBAR, OnViewToolbar)
    ON_COMMAND(ID_VIEW_STATUS_BAR, OnViewStatusBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateViewToolbar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateViewStatusBar)
END_MESSAGE_MAP()

CDeviceFrame::CDeviceFrame(std::span<const UINT> panes, const char* barStateName)
    : m_panes(panes.begin(), panes.end()), m_barStateName(barStateName)
{
}

void CDeviceFrame::ShowOnStart()
{
    ShowWindow(SW_SHOW);
    UpdateWindow();
}

int CDeviceFrame::OnCreate(CREATESTRUCT* cs)
{
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    if (!m_bars.Create(this, TheDeviceProfile().templateId, m_panes.data(), m_panes.size())) return -1;
    // A saved layout that names a bar this frame lacks is not applied
    // (LoadBarState leaves the default layout then).
    if (m_barStateName) LoadBarState(m_barStateName);
    return 0;
}

void CDeviceFrame::OnClose()
{
    if (HoldClose()) return;
    // The base ends a nested loop first (a dialog, a drag, a preview) and
    // closes the frame only on a WM_CLOSE with none running.
    CFrameWnd::OnClose();
}

void CDeviceFrame::OnDestroy()
{
    BeforeDestroy();
    if (m_barStateName) SaveBarState(m_barStateName);
    // An abandoned thread's late destroy finds the host gone and calls nothing.
    if (auto* thread = dynamic_cast<CDeviceAppThread*>(AfxGetThread()))
        if (CDeviceHostCallbacks* host = thread->Host()) host->OnFrameDestroyed();
    CFrameWnd::OnDestroy();
}

void CDeviceFrame::OnViewToolbar() { m_bars.ShowToolbar(!m_bars.ToolbarVisible()); }

void CDeviceFrame::OnViewStatusBar() { m_bars.ShowStatusBar(!m_bars.StatusBarVisible()); }

void CDeviceFrame::OnUpdateViewToolbar(CCmdUI* ui) { ui->SetCheck(m_bars.ToolbarVisible() ? 1 : 0); }

void CDeviceFrame::OnUpdateViewStatusBar(CCmdUI* ui) { ui->SetCheck(m_bars.StatusBarVisible() ? 1 : 0); }
