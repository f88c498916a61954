/*
 * Makes a static control behave as a hyperlink. When the window is subclassed it turns on click
 * notification, swaps in an underlined copy of its font, loads the hand cursor and registers one
 * tooltip tool, which starts inactive. Mouse moves toggle m_mouseInside and take the mouse
 * capture, so the move that leaves the control still arrives here; each toggle repaints, and the
 * reflected colour message then picks the text colour from CurrentColor. Erasing paints the
 * parent's background under the control, and a click either notifies the parent or opens the
 * address before marking the link clicked.
 */
#include "ui_controls/link/link_static.h"

#include "platform/afx/resources.h"

BEGIN_MESSAGE_MAP(CLinkStatic, CStatic)
    ON_MESSAGE(WM_SETCURSOR, OnSetCursorMsg)
    ON_MESSAGE(WM_MOUSEMOVE, OnMouseMoveMsg)
    ON_MESSAGE(WM_DESTROY, OnDestroyMsg)
    ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgndMsg)
    ON_WM_CTLCOLOR_REFLECT()
    ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
END_MESSAGE_MAP()

CLinkStatic::~CLinkStatic()
{
    // The window is destroyed first, so the underlined font it was given through WM_SETFONT is
    // deleted only once nothing draws with it.
    if (m_hWnd) DestroyWindow();
    if (m_underlineFont) DeleteObject(m_underlineFont);
}

void CLinkStatic::SetShownText(const std::string& text)
{
    // The text is kept even before a window exists; PreSubclassWindow uses it when the window has
    // no text of its own.
    m_shownText = text;
    if (m_hWnd) SetWindowText(text);
}

void CLinkStatic::ChangeTipText(const std::string& text)
{
    // Nothing is stored unless the tip is enabled and the tooltip exists, so GetTipText keeps its
    // old value otherwise; the tool is found by this window and kToolId, the pair added in
    // PreSubclassWindow, and m_tipText owns the buffer the TOOLINFO points at.
    if (!m_tipActive || !m_tipCtrl.m_hWnd) return;
    m_tipText = text;
    TOOLINFO ti{sizeof ti, 0, m_hWnd, kToolId, {}, nullptr, (char*)m_tipText.c_str(), 0};
    m_tipCtrl.Send(TTM_UPDATETIPTEXT, 0, (LPARAM)&ti);
}

COLORREF CLinkStatic::CurrentColor() const
{
    // The clicked colour outranks hover, and nothing here clears m_clicked, so after one click
    // hovering no longer changes the colour.
    if (m_clicked) return m_clickedColor;
    return m_mouseInside ? m_mouseOverColor : m_normalColor;
}

void CLinkStatic::PreSubclassWindow()
{
    // SS_NOTIFY makes the static send STN_CLICKED, which the reflect entry routes to OnClicked.
    ModifyStyle(0, SS_NOTIFY);
    if (GetWindowText().empty()) SetWindowText(m_shownText);

    // The copy keeps every attribute of the current font, or of the stock GUI font when the
    // control has none, except that underline is on; an earlier underlined font is deleted before
    // it is replaced, and FALSE defers the redraw.
    HFONT current = (HFONT)SendMessage(WM_GETFONT);
    if (!current) current = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    LOGFONT lf{};
    if (GetObject(current, sizeof lf, &lf) == (int)sizeof lf) {
        lf.lfUnderline = 1;
        if (m_underlineFont) DeleteObject(m_underlineFont);
        m_underlineFont = CreateFontIndirect(&lf);
        if (m_underlineFont) SendMessage(WM_SETFONT, (WPARAM)m_underlineFont, FALSE);
    }
    // The platform's own hand cursor.
    m_handCursor = LoadCursor(nullptr, IDC_HAND);

    CStatic::PreSubclassWindow();

    // A single tool covering the client area as it is now, with empty text, is created once and
    // left inactive.
    if (!m_tipCtrl.m_hWnd && m_tipCtrl.Create(this)) {
        TOOLINFO ti{sizeof ti, 0, m_hWnd, kToolId, {}, nullptr, (char*)"", 0};
        ::GetClientRect(m_hWnd, &ti.rect);
        m_tipCtrl.Send(TTM_ADDTOOL, 0, (LPARAM)&ti);
        m_tipCtrl.Activate(FALSE);
    }
}

BOOL CLinkStatic::PreTranslateMessage(MSG* msg)
{
    // Mouse messages are relayed so the tooltip can time its own showing and hiding.
    if (m_tipCtrl.m_hWnd) m_tipCtrl.RelayEvent(msg);
    return CStatic::PreTranslateMessage(msg);
}

LRESULT CLinkStatic::OnSetCursorMsg(WPARAM, LPARAM)
{
    // Returning TRUE stops the default handling from restoring the class cursor.
    if (m_handCursor) SetCursor(m_handCursor);
    return TRUE;
}

LRESULT CLinkStatic::OnMouseMoveMsg(WPARAM, LPARAM lParam)
{
    LRESULT r = Default();
    // The coordinates are sign-extended because, under capture, a point left of or above the
    // control is negative.
    POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
    if (!m_mouseInside) {
        m_mouseInside = true;
        Invalidate();
        // The capture keeps moves arriving after the cursor leaves, which is what lets the else
        // branch notice the exit.
        SetCapture(m_hWnd);
    } else {
        RECT client;
        GetClientRect(&client);
        if (!PtInRect(&client, pt)) {
            m_mouseInside = false;
            if (GetCapture() == m_hWnd) ReleaseCapture();
            Invalidate();
        }
    }
    return r;
}

LRESULT CLinkStatic::OnDestroyMsg(WPARAM, LPARAM)
{
    // The tooltip is destroyed before the control's own default destroy runs.
    if (m_tipCtrl.m_hWnd) m_tipCtrl.DestroyWindow();
    return Default();
}

// The text is drawn with no background of its own: what shows behind it is
// the parent's, erased again under the control before every redraw, so that
// a hover does not lay the antialiased text over itself until it darkens.
LRESULT CLinkStatic::OnEraseBkgndMsg(WPARAM wParam, LPARAM)
{
    HDC dc = (HDC)wParam;
    HWND parent = ::GetParent(m_hWnd);
    if (!dc || !parent) return Default();
    POINT origin{0, 0};
    ::MapWindowPoints(m_hWnd, parent, &origin, 1);
    POINT old{0, 0};
    // Example: a control whose top-left corner is at (10,20) in the parent shifts the origin by
    // (-10,-20), so the parent's painting at (10,20) lands at the control's (0,0); returning 1
    // reports the background as erased.
    OffsetViewportOrgEx(dc, -origin.x, -origin.y, &old);
    ::SendMessage(parent, WM_ERASEBKGND, (WPARAM)dc, 0);
    SetViewportOrgEx(dc, old.x, old.y, nullptr);
    return 1;
}

HBRUSH CLinkStatic::CtlColor(HDC dc, UINT)
{
    SetTextColor(dc, CurrentColor());
    SetBkMode(dc, TRANSPARENT);
    // A transparent text background and a null brush leave the erased parent background untouched.
    return (HBRUSH)GetStockObject(NULL_BRUSH);
}

void CLinkStatic::OnClicked()
{
    if (m_reportClicks) {
        if (CWnd* parent = GetParent()) parent->SendMessage(WM_LINK_CLICKED, (WPARAM)GetDlgCtrlID(), 0);
    } else {
        // One argument vector element, never a shell command line.
        AfxOpenExternal(m_linkAddress);
    }
    // The handle is tested again because the parent's handler or the opened address may have
    // removed the window by then.
    if (!m_hWnd) return;
    m_clicked = true;
    Invalidate();
}
