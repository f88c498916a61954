// Tab control, status bar and tooltip.
#include <gtest/gtest.h>

#include "platform/backend/headless_input.h"
#include "platform/controls/controls.h"
#include "platform/platform_test_util.h"

namespace {

// A fixture with a parent popup whose handler records every WM_NOTIFY code. The handler answers
// tab-change vetoes, tooltip text requests and tooltip placement according to fields the tests
// set.
class Bars : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Control classes and the injected input state are reset before any window is created.
        RegisterControlClasses();
        ResetHeadlessInput();
        handler = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_NOTIFY) {
                NMHDR* n = (NMHDR*)l;
                codes.push_back((int)n->code);
                // A nonzero return from TCN_SELCHANGING vetoes the tab change, so vetoTab decides
                // the outcome.
                if (n->code == (UINT)TCN_SELCHANGING) return vetoTab;
                if (n->code == (UINT)TTN_GETDISPINFO) {
                    // Fills the tooltip's text buffer, 80 chars by its declaration. idFrom is the
                    // tool's ID, which with TTF_IDISHWND is the button's handle, so the text reads
                    // "tip " followed by that handle as a number.
                    snprintf(((NMTTDISPINFO*)l)->szText, 80, "tip %d", (int)n->idFrom);
                    return 0;
                }
                // Moves the tip to (5,6) and returns 1, which tells the tooltip its owner has
                // positioned it.
                if (n->code == (UINT)TTN_SHOW && moveTip) {
                    SetWindowPos(n->hwndFrom, nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                    return 1;
                }
            }
            return DefWindowProc(h, m, w, l);
        };
        // Called before CreateWindowEx so that the PlatformTestWindow class exists.
        MakeWindow(&handler);
        parent = CreateWindowEx(0, "PlatformTestWindow", "Dialog", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                                nullptr, nullptr, &handler);
        PumpUntilIdle();
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        PumpUntilIdle();
        ResetHeadlessInput();
    }
    // The window calls this handler through its pointer, so the handler must outlive parent;
    // TearDown destroys parent first.
    Handler handler;
    HWND parent = nullptr;
    std::vector<int> codes;
    LRESULT vetoTab = 0;
    bool moveTip = false;
};

TEST_F(Bars, TabClickChangesPageUnlessVetoed)
{
    HWND tab = CreateWindowEx(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, parent, (HMENU)90,
                              nullptr, nullptr);
    for (const char* s : {"General", "Axes", "Colours"}) {
        TCITEM it{TCIF_TEXT, 0, 0, (char*)s, 0, 0, 0};
        // Index 99 is past the end, so each new item is appended after the last.
        SendMessage(tab, TCM_INSERTITEM, 99, (LPARAM)&it);
    }
    EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    // The first item is selected as soon as it exists.
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
    RECT r;
    SendMessage(tab, TCM_GETITEMRECT, 1, (LPARAM)&r);
    // Centre of item 1's rectangle, converted from the tab's client coordinates to screen
    // coordinates for InjectClick.
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(tab, &p);
    vetoTab = 1;
    InjectClick(p.x, p.y);
    PumpUntilIdle();
    // The handler returned 1 to TCN_SELCHANGING, so the selection stayed on item 0.
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
    vetoTab = 0;
    // Starting empty, codes then holds only the second click's notifications.
    codes.clear();
    InjectClick(p.x, p.y);
    PumpUntilIdle();
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);
    // Exactly these two notifications arrive, in this order.
    EXPECT_EQ(codes, (std::vector<int>{TCN_SELCHANGING, TCN_SELCHANGE}));
    RECT disp{0, 0, 300, 200};
    // FALSE turns a window rectangle into the display area below the tab row, so the top moves
    // down past the tabs.
    SendMessage(tab, TCM_ADJUSTRECT, FALSE, (LPARAM)&disp);
    EXPECT_GT(disp.top, 10);
    // TRUE turns the display area back into the window rectangle, so the top returns to 0.
    SendMessage(tab, TCM_ADJUSTRECT, TRUE, (LPARAM)&disp);
    EXPECT_EQ(disp.top, 0);
}

TEST_F(Bars, StatusBarPartsAndSimpleMode)
{
    HWND sb = CreateWindowEx(0, STATUSCLASSNAME, "Ready", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 278, 400, 22,
                             parent, (HMENU)91, nullptr, nullptr);
    // Right edges of the parts: part 0 ends at 200, part 1 at 300, and -1 extends part 2 to the
    // bar's right edge.
    int rights[] = {200, 300, -1};
    SendMessage(sb, SB_SETPARTS, 3, (LPARAM)rights);
    SendMessage(sb, SB_SETTEXT, 1, (LPARAM) "Ln 3");
    // The simple-mode text is stored now but drawn only once simple mode is on, as the next checks
    // show.
    SendMessage(sb, SB_SETTEXT, SB_SIMPLEID, (LPARAM) "Menu help");
    HDC dc = CreateRecordingDC(FALSE);
    SendMessage(sb, WM_PRINTCLIENT, (WPARAM)dc, 0);
    std::string log = GetRecordingLog(dc);
    // The log quotes each drawn string, hence the quotes around "Ln 3".
    EXPECT_NE(log.find("\"Ln 3\""), std::string::npos);
    EXPECT_EQ(log.find("Menu help"), std::string::npos);
    // In simple mode only the simple text is drawn, and the parts are hidden.
    SendMessage(sb, SB_SIMPLE, TRUE, 0);
    ClearRecordingLog(dc);
    SendMessage(sb, WM_PRINTCLIENT, (WPARAM)dc, 0);
    log = GetRecordingLog(dc);
    EXPECT_NE(log.find("Menu help"), std::string::npos);
    EXPECT_EQ(log.find("Ln 3"), std::string::npos);
    SendMessage(sb, SB_SIMPLE, FALSE, 0);
    char buf[32];
    SendMessage(sb, SB_GETTEXT, 0, (LPARAM)buf);
    // Part 0 holds the window text given at creation.
    EXPECT_STREQ(buf, "Ready");
    RECT r;
    SendMessage(sb, SB_GETRECT, 2, (LPARAM)&r);
    // Part 2 begins where part 1 ends, at 300.
    EXPECT_EQ(r.left, 300);
    DeleteDC(dc);
}

TEST_F(Bars, TooltipShowsCallbackTextNonActivatingAndCanBeMoved)
{
    HWND button = CreateWindowEx(0, WC_BUTTON, "B", WS_CHILD | WS_VISIBLE, 20, 20, 60, 24, parent, (HMENU)92, nullptr,
                                 nullptr);
    HWND tip = CreateWindowEx(0, TOOLTIPS_CLASS, "", WS_POPUP, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
    // TTF_IDISHWND makes uId the button's handle. Notifications go to parent, and
    // LPSTR_TEXTCALLBACK makes the tip ask for its text with TTN_GETDISPINFO each time.
    TOOLINFO ti{sizeof ti, TTF_IDISHWND, parent, (UINT_PTR)button, {}, nullptr, LPSTR_TEXTCALLBACK, 0};
    SendMessage(tip, TTM_ADDTOOL, 0, (LPARAM)&ti);
    SendMessage(tip, TTM_SETMAXTIPWIDTH, 0, 120);
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    // Saved to show later that showing the tip does not change the active window.
    HWND active = GetActiveWindow();
    // A mouse move at (5,5) in the button's client coordinates, handed to the tip as if relayed by
    // the owner.
    MSG m{button, WM_MOUSEMOVE, 0, MAKELONG(5, 5), 0, {}};
    SendMessage(tip, TTM_RELAYEVENT, 0, (LPARAM)&m);
    EXPECT_FALSE(IsWindowVisible(tip));   // the initial delay has not passed
    // Timer 1 is sent directly, standing in for the initial delay running out.
    SendMessage(tip, WM_TIMER, 1, 0);     // it passes
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(GetActiveWindow(), active);
    EXPECT_TRUE(GetWindowLongPtr(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
    char text[32];
    HDC dc = CreateRecordingDC(FALSE);
    SendMessage(tip, WM_PRINTCLIENT, (WPARAM)dc, 0);
    // Builds the text the handler writes, formatted the same way, to look for in the paint log.
    snprintf(text, sizeof text, "tip %d", (int)(UINT_PTR)button);
    EXPECT_NE(GetRecordingLog(dc).find(text), std::string::npos) << GetRecordingLog(dc);
    // A click hides it; TTN_SHOW may place it.
    MSG click{button, WM_LBUTTONDOWN, 0, MAKELONG(5, 5), 0, {}};
    SendMessage(tip, TTM_RELAYEVENT, 0, (LPARAM)&click);
    EXPECT_FALSE(IsWindowVisible(tip));
    // With moveTip set, the next show sends TTN_SHOW, the handler moves the tip to (5,6) and
    // returns 1, and the tip stays where it was put.
    moveTip = true;
    SendMessage(tip, TTM_RELAYEVENT, 0, (LPARAM)&m);
    SendMessage(tip, WM_TIMER, 1, 0);
    RECT r;
    GetWindowRect(tip, &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 6);
    DeleteDC(dc);
    DestroyWindow(tip);
}

// The pointer leaving for a place no window of ours covers sends the tool no
// move: the tip still goes, and the next move over the tool arms it again.
TEST_F(Bars, ATipGoesOnceThePointerIsOffItsTool)
{
    HWND button = CreateWindowEx(0, WC_BUTTON, "B", WS_CHILD | WS_VISIBLE, 20, 20, 60, 24, parent, (HMENU)94, nullptr,
                                 nullptr);
    HWND tip = CreateWindowEx(0, TOOLTIPS_CLASS, "", WS_POPUP, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
    // TTF_SUBCLASS makes the tip hook the button's window procedure, so injected moves reach the
    // tip without any relaying.
    TOOLINFO ti{sizeof ti, TTF_IDISHWND | TTF_SUBCLASS, parent, (UINT_PTR)button, {}, nullptr, LPSTR_TEXTCALLBACK, 0};
    SendMessage(tip, TTM_ADDTOOL, 0, (LPARAM)&ti);
    SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 60000);   // not gone because its time is up
    RECT r;
    GetWindowRect(button, &r);
    // The pointer goes 5 pixels into the button, in screen coordinates.
    InjectMouseMove(r.left + 5, r.top + 5);
    PumpUntilIdle();
    SendMessage(tip, WM_TIMER, 1, 0);   // the initial delay passes
    ASSERT_TRUE(IsWindowVisible(tip));
    InjectMouseMove(1500, 900);
    // Waits up to 10 seconds, 200 ms per round, dispatching everything that arrives, until the tip
    // hides. The unsigned difference of tick counts stays correct across a wrap.
    const DWORD start = GetTickCount();
    while (IsWindowVisible(tip) && GetTickCount() - start < 10000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
    EXPECT_FALSE(IsWindowVisible(tip)) << "the tip outlived the pointer's leaving";
    // A move one pixel over, on the tool again, arms the tip anew, and the timer shows it.
    InjectMouseMove(r.left + 6, r.top + 5);
    PumpUntilIdle();
    SendMessage(tip, WM_TIMER, 1, 0);
    EXPECT_TRUE(IsWindowVisible(tip));
    DestroyWindow(tip);
}

TEST_F(Bars, SubclassingToolsGetTheirMouseMessagesRelayedWithoutTheOwner)
{
    HWND button = CreateWindowEx(0, WC_BUTTON, "B", WS_CHILD | WS_VISIBLE, 20, 20, 60, 24, parent, (HMENU)93, nullptr,
                                 nullptr);
    // The button's own procedure, saved to compare against while the tip hooks and unhooks it.
    const LONG_PTR buttonProc = GetWindowLongPtr(button, GWLP_WNDPROC);
    HWND tip = CreateWindowEx(0, TOOLTIPS_CLASS, "", WS_POPUP, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
    TOOLINFO ti{sizeof ti, TTF_IDISHWND | TTF_SUBCLASS, parent, (UINT_PTR)button, {}, nullptr, LPSTR_TEXTCALLBACK, 0};
    SendMessage(tip, TTM_ADDTOOL, 0, (LPARAM)&ti);
    RECT r;
    GetWindowRect(button, &r);
    InjectMouseMove(r.left + 5, r.top + 5);
    PumpUntilIdle();
    SendMessage(tip, WM_TIMER, 1, 0);   // the initial delay passes
    EXPECT_TRUE(IsWindowVisible(tip));
    // A press on the tool hides the tip; the button still gets its click.
    InjectClick(r.left + 5, r.top + 5);
    PumpUntilIdle();
    EXPECT_FALSE(IsWindowVisible(tip));
    // Deleting the tool gives the button its own procedure back; moves no longer arm the tip.
    SendMessage(tip, TTM_DELTOOL, 0, (LPARAM)&ti);
    EXPECT_EQ(GetWindowLongPtr(button, GWLP_WNDPROC), buttonProc);
    // Destroying the tip unhooks as well.
    SendMessage(tip, TTM_ADDTOOL, 0, (LPARAM)&ti);
    // Adding the tool again with TTF_SUBCLASS installs the hook again.
    EXPECT_NE(GetWindowLongPtr(button, GWLP_WNDPROC), buttonProc);
    DestroyWindow(tip);
    EXPECT_EQ(GetWindowLongPtr(button, GWLP_WNDPROC), buttonProc);
    // A tool window destroyed while hooked leaves nothing behind.
    HWND tip2 = CreateWindowEx(0, TOOLTIPS_CLASS, "", WS_POPUP, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
    SendMessage(tip2, TTM_ADDTOOL, 0, (LPARAM)&ti);
    // The button goes first and the tip second, with the hook still in place. No assertion
    // follows: the test checks that this order completes.
    DestroyWindow(button);
    DestroyWindow(tip2);
}

}  // namespace
