// The frame skeleton of a device window (see device_frame.h).
#include "devices/framework/device_frame.h"

#include "devices/framework/device_framework.h"
#include "devices/framework/device_resources.h"
#include "platform/port/backend.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

static_assert(IDD_ABOUTBOX == kDeviceAboutDialogId);

namespace {

int64_t Overlap(const RECT& a, const RECT& b)
{
    const int64_t w = std::min<int64_t>(a.right, b.right) - std::max<int64_t>(a.left, b.left);
    const int64_t h = std::min<int64_t>(a.bottom, b.bottom) - std::max<int64_t>(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The search below looks at every pair of places and windows: up to this
// many shown windows it runs; past them the new window cascades from the
// last place given, so a program that opens hundreds of windows spends the
// same on its last as on its first.
constexpr size_t kSearchedWindows = 12;

struct ShownWindows {
    HWND self;
    std::vector<RECT> rects;
    bool more = false;
};

BOOL CollectShown(HWND hwnd, LPARAM param)
{
    auto* shown = (ShownWindows*)param;
    const LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
    if (hwnd == shown->self || !IsWindowVisible(hwnd) || (style & WS_CHILD) || (style & WS_CAPTION) != WS_CAPTION ||
        IsIconic(hwnd))
        return TRUE;
    RECT r;
    if (!GetWindowRect(hwnd, &r) || r.right <= r.left || r.bottom <= r.top) return TRUE;
    if (shown->rects.size() == kSearchedWindows) {
        shown->more = true;
        return FALSE;
    }
    shown->rects.push_back(r);
    return TRUE;
}

// The place last given, where the cascade goes on from.
std::mutex g_lastPlaceLock;
bool g_hasLastPlace = false;
RECT g_lastPlace{};

// The desktop draws its frame around the window: a title bar above, a border
// on the other sides.
struct Frame {
    int side, top;
    RECT Around(const RECT& r) const { return RECT{r.left - side, r.top - top, r.right + side, r.bottom + side}; }
    // `wanted`'s size at (x, y), moved inside the work area; larger than the
    // work area, its top left corner stays in reach.
    RECT Inside(const RECT& work, const RECT& wanted, LONG x, LONG y) const
    {
        const LONG w = wanted.right - wanted.left, h = wanted.bottom - wanted.top;
        x = std::max(work.left + side, std::min(x, work.right - side - w));
        y = std::max(work.top + top, std::min(y, work.bottom - side - h));
        return RECT{x, y, x + w, y + h};
    }
};

RECT LeastCovering(const std::vector<RECT>& shown, const RECT& wanted, const RECT& work, const Frame& frame)
{
    const int side = frame.side, top = frame.top;
    const int w = wanted.right - wanted.left, h = wanted.bottom - wanted.top;
    // Places along the work area's edges and beside each shown window.
    std::vector<LONG> xs{wanted.left, work.left + side, work.right - side - w};
    std::vector<LONG> ys{wanted.top, work.top + top, work.bottom - side - h};
    for (const RECT& r : shown) {
        const RECT f = frame.Around(r);
        xs.insert(xs.end(), {f.right + side, f.left - side - w, r.left});
        ys.insert(ys.end(), {f.bottom + top, f.top - side - h, r.top});
    }
    struct Place {
        RECT at;
        int64_t cover;
    };
    std::vector<Place> places;
    places.reserve(xs.size() * ys.size());
    int64_t least = -1;
    for (LONG x0 : xs)
        for (LONG y0 : ys) {
            const RECT at = frame.Inside(work, wanted, x0, y0);
            int64_t cover = 0;
            for (const RECT& r : shown) cover += Overlap(frame.Around(at), frame.Around(r));
            places.push_back(Place{at, cover});
            if (least < 0 || cover < least) least = cover;
        }
    // Places that cover about as little as the least (an eighth more) do as
    // well: the place asked for when it is one, else the highest (a window
    // keeps the bottom of the others, where their bars and output lie, in
    // view), the nearest to the place asked for among those.
    const int64_t enough = least + least / 8;
    const Place* best = nullptr;
    auto distance = [&](const RECT& r) {
        const int64_t dx = r.left - wanted.left, dy = r.top - wanted.top;
        return dx * dx + dy * dy;
    };
    for (const Place& p : places) {
        if (p.cover > enough) continue;
        if (EqualRect(&p.at, &wanted)) return wanted;
        if (!best || p.at.top < best->at.top || (p.at.top == best->at.top && distance(p.at) < distance(best->at)))
            best = &p;
    }
    return best ? best->at : wanted;
}

}  // namespace

RECT PlaceWhereItShows(HWND self, RECT wanted)
{
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const Frame frame{GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME)};
    // Windows nobody sees (a batch run's) cover nothing: the place does not
    // hang on which of the others happened to show first, and a figure saved
    // there records the same placement run after run.
    if (!Backend().KeepsImages()) return frame.Inside(work, wanted, wanted.left, wanted.top);
    ShownWindows shown{self, {}};
    EnumWindows(CollectShown, (LPARAM)&shown);
    std::lock_guard<std::mutex> g(g_lastPlaceLock);
    if (shown.more) {
        // A title bar down and right from the last place; past the work
        // area's right or bottom edge, back to its left or top.
        const int w = wanted.right - wanted.left, h = wanted.bottom - wanted.top;
        LONG x = wanted.left, y = wanted.top;
        if (g_hasLastPlace) {
            x = g_lastPlace.left + frame.top;
            y = g_lastPlace.top + frame.top;
            if (x > work.right - frame.side - w) x = work.left + frame.side;
            if (y > work.bottom - frame.side - h) y = work.top + frame.top;
        }
        g_lastPlace = frame.Inside(work, wanted, x, y);
    } else {
        g_lastPlace = LeastCovering(shown.rects, wanted, work, frame);
    }
    g_hasLastPlace = true;
    return g_lastPlace;
}

IMPLEMENT_DYNAMIC(CDeviceFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CDeviceFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_DEVICE_PING, OnHostPing)
    ON_MESSAGE(WM_DEVICE_BREAK, OnHostPing)
    ON_MESSAGE(WM_DEVICE_NAME, OnHostName)
    ON_COMMAND(ID_VIEW_TOOLBAR, OnViewToolbar)
    ON_COMMAND(ID_VIEW_STATUS_BAR, OnViewStatusBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateViewToolbar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateViewStatusBar)
END_MESSAGE_MAP()

// The host names the connection before the frame shows: its title is the
// one the first request would give it.
LRESULT CDeviceFrame::OnHostName(WPARAM, LPARAM lParam)
{
    const char* name = reinterpret_cast<const char*>(lParam);
    if (CDocument* doc = GetActiveDocument(); doc && name) doc->SetTitle(TitleOfName(name).c_str());
    return 0;
}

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
