#pragma once
// The frame skeleton of a device window: its toolbar and status bar, the
// bars' saved layout, the host's ping, the close a view may hold back, and
// the frame's end, which the host is told of. A device's frame derives from
// it and adds the messages the host sends that device.
#include <span>
#include <string>
#include <vector>

#include "devices/framework/frame_bars.h"
#include "platform/afx/cmd_ui.h"
#include "platform/afx/document.h"
#include "platform/afx/view.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/message_map.h"
#include "platform/afx/object.h"

// Where a device window the user has not placed opens: `wanted` moved (its
// size kept) inside the work area to where it and the program's other shown
// windows (the IDE, the other devices) cover each other least, the nearest
// such place to `wanted` when several do as well. The desktop's frame around
// each window counts as part of it. Past a dozen such windows the new one
// cascades instead: a title bar down and right from the place last given,
// back to the work area's left or top edge where it would leave it. Where
// the windows keep no images (nothing shows them), only the work area counts.
RECT PlaceWhereItShows(HWND self, RECT wanted);

class CDeviceFrame : public CFrameWnd {
    DECLARE_DYNAMIC(CDeviceFrame)
public:
    // The status-bar panes in order; with a bar-state name the bars' layout
    // is restored on creation and saved as the frame ends.
    explicit CDeviceFrame(std::span<const UINT> panes, const char* barStateName = nullptr);

    // Shows the frame once the host has said Start.
    virtual void ShowOnStart();

    int OnCreate(CREATESTRUCT* cs);
    void OnClose();
    void OnDestroy();
    LRESULT OnHostPing(WPARAM, LPARAM) { return 1; }
    LRESULT OnHostName(WPARAM, LPARAM lParam);

    void OnViewToolbar();
    void OnViewStatusBar();
    void OnUpdateViewToolbar(CCmdUI* ui);
    void OnUpdateViewStatusBar(CCmdUI* ui);

    // The toolbar and status bar.
    CDeviceFrameBars m_bars;

protected:
    // The first view of the active document as a `View`, or null.
    template <class View>
    View* FirstView()
    {
        CDocument* doc = GetActiveDocument();
        if (!doc || doc->Views().empty()) return nullptr;
        return dynamic_cast<View*>(doc->Views().front());
    }
    // The document's title for the connection's name (the console's: the name).
    virtual std::string TitleOfName(const std::string& name) { return name; }
    // True keeps the frame open on this WM_CLOSE (a view is busy).
    virtual bool HoldClose() { return false; }
    // As the frame ends, before its bars' layout is saved and the host told.
    virtual void BeforeDestroy() {}
    DECLARE_MESSAGE_MAP()

private:
    std::vector<UINT> m_panes;
    const char* m_barStateName;
};
