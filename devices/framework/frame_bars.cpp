// The frame's bars (see frame_bars.h).
#include "devices/framework/frame_bars.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/afx/control_bar.h"
#include "platform/afx/module_bitmaps.h"
#include "platform/controls/controls.h"

// Only the bar objects are made here; their windows appear in Create, and the accessors below
// check m_hWnd, so calls made before Create do nothing.
CDeviceFrameBars::CDeviceFrameBars() : m_wndToolBar(new CToolBar), m_wndStatusBar(new CStatusBar) {}

CDeviceFrameBars::~CDeviceFrameBars()
{
    // This object owns the image list that Create hands to the toolbar as its disabled list, so it
    // is destroyed here.
    if (m_disabled) ImageList_Destroy(m_disabled);
}

namespace {

// The disabled look of the strip: its transparent parts (white once loaded)
// and its magenta mask colour become the mask colour, every drawn pixel the
// shadow colour.
HIMAGELIST GreyedStrip(UINT toolbarId, int cx, int cy)
{
    char name[16];
    // The bitmap is looked up by the toolbar id written as decimal text; 16 characters hold any
    // UINT's digits.
    std::snprintf(name, sizeof name, "%u", toolbarId);
    HBITMAP strip = AfxLoadBitmap(name);
    if (!strip) return nullptr;
    BITMAP info{};
    GetObject(strip, sizeof info, &info);
    const int w = info.bmWidth, h = info.bmHeight;
    HIMAGELIST list = nullptr;
    // On the bitmap's bits as a whole: a pixel at a time through a DC costs
    // a window a few milliseconds of its start.
    const LONG size = GetBitmapBits(strip, 0, nullptr);
    // A failed size query (zero or negative) gives an empty buffer, and the size check below then
    // skips the conversion.
    std::vector<unsigned char> bits((size_t)std::max<LONG>(size, 0));
    HBITMAP grey = nullptr;
    const int step = info.bmBitsPixel / 8;
    // Rows are padded to 4 bytes, e.g. width 5 at 3 bytes a pixel: (15 + 3) & ~3 = 16.
    const size_t row = (size_t)((w * step + 3) & ~3);
    // Only 24- or 32-bit strips whose bits fill exactly row * h bytes are greyed; otherwise no
    // list is made.
    if (w > 0 && h > 0 && (step == 3 || step == 4) && size == (LONG)(row * h) &&
        GetBitmapBits(strip, size, bits.data()) == size) {
        const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = &bits[(size_t)y * row + (size_t)x * step];   // blue, green, red
                // A pixel is clear when it is white or magenta (blue and red 255, green 255 or 0).
                const bool clear = p[0] == 255 && p[2] == 255 && (p[1] == 255 || p[1] == 0);
                p[0] = clear ? 255 : GetBValue(shadow);
                p[1] = clear ? 0 : GetGValue(shadow);
                p[2] = clear ? 255 : GetRValue(shadow);
            }
        grey = CreateBitmap(w, h, 1, (UINT)info.bmBitsPixel, bits.data());
    }
    const COLORREF key = RGB(255, 0, 255);
    // The strip must hold at least one button of cx by cy; AddMasked cuts it into cx-wide images.
    if (grey && w >= cx && h >= cy) {
        list = ImageList_Create(cx, cy, ILC_COLOR32 | ILC_MASK, 8, 0);
        ImageList_AddMasked(list, grey, key);
    }
    // The image list keeps its own copy of the images, so both bitmaps can go.
    if (grey) DeleteObject(grey);
    DeleteObject(strip);
    return list;
}

}  // namespace

bool CDeviceFrameBars::Create(CFrameWnd* frame, UINT toolbarId, const UINT* panes, size_t paneCount)
{
    m_frame = frame;
    AfxToolbarResource toolbar;
    // A null frame or unknown toolbar fails before any window is made, though m_frame is already
    // set.
    if (!frame || !AfxFindToolbar(toolbarId, toolbar)) return false;
    m_buttonSize = SIZE{toolbar.width, toolbar.height};
    m_buttons.clear();
    for (UINT id : toolbar.buttons) {
        Button b;
        b.id = id;
        if (id) {
            // A string is split at its first newline, e.g. "Open\nOpen file" gives prompt "Open"
            // and tool tip "Open file"; without a newline the whole text is the prompt. Separators
            // (id 0) get no text.
            std::string text = AfxLoadString(id);
            size_t nl = text.find('\n');
            b.prompt = text.substr(0, nl);
            b.toolTip = nl == std::string::npos ? std::string() : text.substr(nl + 1);
        }
        m_buttons.push_back(b);
    }
    m_panes.assign(panes, panes + paneCount);

    const DWORD barStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                           CBRS_SIZE_DYNAMIC;
    if (!m_wndToolBar->Create(frame, barStyle, AFX_IDW_TOOLBAR) || !m_wndToolBar->LoadToolBar(toolbarId))
        return false;
    // Made after LoadToolBar; on failure the toolbar keeps its default disabled look.
    m_disabled = GreyedStrip(toolbarId, toolbar.width, toolbar.height);
    if (m_disabled) m_wndToolBar->GetToolBarCtrl().Send(TB_SETDISABLEDIMAGELIST, 0, (LPARAM)m_disabled);
    if (!m_wndStatusBar->Create(frame, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar->SetIndicators(panes, (int)paneCount))
        return false;
    // Only the message pane stretches; a second separator (the plot read-out)
    // gets a fixed width wide enough for "x = ..., y = ...".
    for (int i = 1; i < (int)paneCount; ++i)
        if (panes[i] == ID_SEPARATOR) m_wndStatusBar->SetPaneInfo(i, ID_SEPARATOR, SBPS_NORMAL, 200);

    // Both the bar and the frame must allow docking before DockControlBar is called.
    m_wndToolBar->EnableDocking(CBRS_ALIGN_ANY);
    frame->EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(m_wndToolBar.get());
    return true;
}

void CDeviceFrameBars::SetPaneText(size_t index, const std::string& text)
{
    // An index past the pane count, or a call before the status bar exists, is ignored.
    if (m_wndStatusBar->m_hWnd && index < (size_t)m_wndStatusBar->GetCount())
        m_wndStatusBar->SetPaneText((int)index, text.c_str());
}

std::string CDeviceFrameBars::PaneText(size_t index) const
{
    // Empty text in the same cases that SetPaneText ignores.
    if (!m_wndStatusBar->m_hWnd || index >= (size_t)m_wndStatusBar->GetCount()) return {};
    return m_wndStatusBar->GetPaneText((int)index);
}

bool CDeviceFrameBars::ToolbarVisible() const { return m_wndToolBar->m_hWnd && m_wndToolBar->IsVisible(); }

bool CDeviceFrameBars::StatusBarVisible() const { return m_wndStatusBar->m_hWnd && m_wndStatusBar->IsVisible(); }

void CDeviceFrameBars::ShowToolbar(bool show)
{
    // FALSE for the delay argument shows or hides the bar at once.
    if (m_frame && m_wndToolBar->m_hWnd) m_frame->ShowControlBar(m_wndToolBar.get(), show, FALSE);
}

void CDeviceFrameBars::ShowStatusBar(bool show)
{
    if (m_frame && m_wndStatusBar->m_hWnd) m_frame->ShowControlBar(m_wndStatusBar.get(), show, FALSE);
}
