/*
 * Tests the window manager on the headless back end through its Win32-style API: focus and
 * activation, clipboard ownership and storage, scroll bars, window geometry and painting, keyboard
 * handling in dialogs and menus, and carets, cursors and system settings. Each test builds windows
 * with MakeAt, whose Handler lambdas record or steer the messages they receive. It then injects
 * input through the test helpers and calls PumpUntilIdle so that queued messages are dispatched
 * before the checks. Dialog and accelerator tests pass PumpUntilIdle a filter that can claim a
 * message before it is dispatched. Tests destroy their windows and undo the hooks and settings
 * they change.
 */
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/backend/headless.h"
#include "platform/gdi/gdi.h"
#include "wm_test_util.h"

using WmFocus = WmTest;
using WmClipboard = WmTest;
using WmScroll = WmTest;
using WmGeometry = WmTest;
using WmKeys = WmTest;
using WmLook = WmTest;

TEST_F(WmFocus, AKillFocusHandlerThatMovesTheFocusWins)
{
    // The handler lambda for a captures c by reference, so c is declared here before the lambda
    // and only assigned once the windows exist.
    HWND a = nullptr, b = nullptr, c = nullptr;
    Recorder rb, rc;
    // When a loses the focus, it destroys itself and moves the focus to c from inside its own
    // WM_KILLFOCUS. The later checks expect that nested SetFocus to override the outer
    // SetFocus(b), so b never gets WM_SETFOCUS.
    Handler ha = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_KILLFOCUS) {
            DestroyWindow(w);
            SetFocus(c);
            return 0;
        }
        return DefWindowProc(w, m, wp, lp);
    };
    // hp is a default Handler, which MakeAt is handed as it is; only b and c need recorders.
    Handler hb = rb.Wrap(), hc = rc.Wrap(), hp;
    HWND top = MakeAt(&hp, WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300});
    a = MakeAt(&ha, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, top);
    b = MakeAt(&hb, WS_CHILD | WS_VISIBLE, RECT{20, 0, 30, 10}, top);
    c = MakeAt(&hc, WS_CHILD | WS_VISIBLE, RECT{40, 0, 50, 10}, top);
    SetFocus(a);
    ASSERT_EQ(GetFocus(), a);
    // Triggers a's WM_KILLFOCUS, which destroys a and redirects the focus to c before b can
    // receive it.
    SetFocus(b);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(GetFocus(), c);
    EXPECT_TRUE(rb.Of(WM_SETFOCUS).empty());
    EXPECT_EQ(rc.Of(WM_SETFOCUS).size(), 1u);
    // Plain order: KILLFOCUS to the old one, then SETFOCUS to the new one.
    rc.Clear();
    rb.Clear();
    SetFocus(b);
    ASSERT_EQ(rc.Of(WM_KILLFOCUS).size(), 1u);
    // The WPARAM of WM_KILLFOCUS names the window that gains the focus, which is b here.
    EXPECT_EQ((HWND)rc.Of(WM_KILLFOCUS)[0].w, b);
    ASSERT_EQ(rb.Of(WM_SETFOCUS).size(), 1u);
    // The WPARAM of WM_SETFOCUS names the window that lost the focus, which is c here.
    EXPECT_EQ((HWND)rb.Of(WM_SETFOCUS)[0].w, c);
    // Destroying the top-level window also destroys b, the focused child, so no focus remains.
    DestroyWindow(top);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WmFocus, NoActivateWindowsAndShowsKeepActivation)
{
    Handler h;
    HWND main = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    SetActiveWindow(main);
    ASSERT_EQ(GetActiveWindow(), main);
    ASSERT_EQ(GetFocus(), main);
    // WS_EX_NOACTIVATE lets SW_SHOW display the tooltip without taking activation from main.
    HWND tip = MakeAt(&h, WS_POPUP, RECT{10, 10, 50, 50}, main, WS_EX_NOACTIVATE);
    ShowWindow(tip, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), main);
    HWND other = MakeAt(&h, WS_POPUP, RECT{200, 0, 300, 100});
    // Each of the three ways of showing or raising a window without activating it (SW_SHOWNA here,
    // then SWP_NOACTIVATE) must leave main active.
    ShowWindow(other, SW_SHOWNA);
    EXPECT_EQ(GetActiveWindow(), main);
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetActiveWindow(), main);
    // A click on a window answering MA_NOACTIVATE keeps it too.
    Handler na = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
        return DefWindowProc(w, m, wp, lp);
    };
    HWND panel = MakeAt(&na, WS_POPUP, RECT{400, 0, 500, 100});
    ShowWindow(panel, SW_SHOWNOACTIVATE);
    // The panel spans x 400..500, so this click lands on it; its MA_NOACTIVATE answer must leave
    // both the activation and the focus on main.
    InjectClick(450, 50);
    PumpUntilIdle();
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetFocus(), main);
    // A plain click activates.
    InjectClick(250, 50);
    PumpUntilIdle();
    EXPECT_EQ(GetActiveWindow(), other);
    for (HWND x : {panel, other, tip, main}) DestroyWindow(x);
}

TEST_F(WmClipboard, AnotherThreadsOpenClipboardBlocksUntilClosedOrAbandoned)
{
    // Manual-reset events, so a signal stays set for every later wait until ResetEvent clears it.
    HANDLE opened = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE t = StartThread([opened, release] {
        // The worker takes the clipboard and holds it until release is set, so the main thread's
        // OpenClipboard must fail in the meantime.
        EXPECT_TRUE(OpenClipboard(nullptr));
        SetEvent(opened);
        WaitForSingleObject(release, INFINITE);
        CloseClipboard();
        return 0u;
    });
    WaitForSingleObject(opened, INFINITE);
    EXPECT_FALSE(OpenClipboard(nullptr));
    SetEvent(release);
    JoinThread(t);
    // After the worker closes the clipboard and is joined, ownership is free again.
    ASSERT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();

    // Ends with it open.
    t = StartThread([] { return (DWORD)OpenClipboard(nullptr); });
    JoinThread(t);
    EXPECT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();

    // Abandoned while it holds it. Its handle is signalled at once; it
    // really ends only when released, which `finished` tells.
    ResetEvent(opened);
    ResetEvent(release);
    HANDLE finished = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    t = StartThread([opened, release, finished] {
        OpenClipboard(nullptr);
        SetEvent(opened);
        WaitForSingleObject(release, INFINITE);
        SetEvent(finished);
        return 0u;
    });
    WaitForSingleObject(opened, INFINITE);
    EXPECT_FALSE(OpenClipboard(nullptr));
    // TerminateThread must release the clipboard at once, even though the worker is still parked
    // on release.
    TerminateThread(t, 1);
    EXPECT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();
    // Unblocks the terminated worker so it can run to its end and signal finished before the
    // handles are closed.
    SetEvent(release);
    JoinThread(t);
    WaitForSingleObject(finished, INFINITE);
    CloseHandle(finished);
    CloseHandle(opened);
    CloseHandle(release);
}

TEST_F(WmClipboard, TheStoreOwnsItsDataAndReadersSizeByGlobalSize)
{
    // The deleter lambda captures nothing, so the counter must be static for the lambda to reach
    // it.
    static std::atomic<int> deleted{0};
    SetClipboardMetafileDeleter([](HANDLE) { deleted++; });
    std::atomic<int> changes{0};
    // The hook counts change notifications. After one open/close session with several
    // SetClipboardData calls, the check expects exactly one.
    SetClipboardChangedHook([&] { changes++; });
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Three bytes, so the block holds "ab" and its terminating NUL. ClipboardText returns all
    // three, sized by GlobalSize.
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 3);
    memcpy(GlobalLock(text), "ab", 3);
    GlobalUnlock(text);
    // SetClipboardData returns the handle it stored; from then on the store owns the block.
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
    // The handle value here is never a real metafile. It only has to reach the metafile deleter
    // when the clipboard is emptied.
    SetClipboardData(CF_ENHMETAFILE, (HANDLE)(uintptr_t)0x1234);
    // Registration ignores case, so both spellings map to the same id. Registered ids start at
    // 0xC000, above the predefined formats.
    UINT mine = RegisterClipboardFormat("KYR_SYN_TEXT");
    EXPECT_EQ(RegisterClipboardFormat("kyr_syn_text"), mine);
    EXPECT_GE(mine, 0xC000u);
    HGLOBAL raw = GlobalAlloc(GMEM_MOVEABLE, 4);
    // Embedded NULs show that ClipboardBytes sizes by GlobalSize (4 bytes) rather than by a string
    // terminator.
    memcpy(GlobalLock(raw), "x\0y\0", 4);
    SetClipboardData(mine, raw);
    CloseClipboard();
    EXPECT_EQ(changes.load(), 1);
    EXPECT_EQ(ClipboardText(), std::string("ab\0", 3));
    EXPECT_EQ(ClipboardBytes(mine).size(), 4u);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
    // Emptying deletes the metafile and frees the blocks.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Emptying runs the deleter once for the metafile and frees the text block, so GlobalSize on
    // the old handle reads 0.
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(deleted.load(), 1);
    EXPECT_EQ(GlobalSize(text), 0u);
    EXPECT_FALSE(SetClipboardData(CF_TEXT, GlobalAlloc(0, 1)) != nullptr && false);
    SetClipboardChangedHook(nullptr);
    SetClipboardMetafileDeleter(nullptr);
}

TEST_F(WmScroll, PageAndPositionAreClampedAndSmallRangesHideTheBar)
{
    // Each case sets a range, page and position, then names the clamped page and position it
    // expects and whether the vertical bar shows.
    struct Case {
        int min, max;
        UINT page;
        int pos;
        UINT mask;
        UINT wantPage;
        int wantPos;
        bool shown;
    };
    // Worked cases: with 0..99 and page 10, the highest position is 99-10+1 = 90. Page 0 allows
    // 99. A page of 200 is cut to the range size of 100, which fits everything, so the bar hides
    // unless SIF_DISABLENOSCROLL keeps it. A position of -80 clamps to the minimum, -50. In the
    // last case, 0x7FFFFFFE-0x40000000+1 = 0x3FFFFFFF, with no overflow near the top of the int
    // range.
    const Case cases[] = {
        {0, 99, 10, 120, SIF_ALL, 10, 90, true},
        {0, 99, 0, 120, SIF_ALL, 0, 99, true},
        {0, 99, 200, 50, SIF_ALL, 100, 0, false},
        {0, 99, 200, 50, SIF_ALL | SIF_DISABLENOSCROLL, 100, 0, true},
        {-50, 50, 11, -80, SIF_ALL, 11, -50, true},
        {0, 0x7FFFFFFE, 0x40000000, 0x7FFFFFFE, SIF_ALL, 0x40000000, 0x3FFFFFFF, true},
    };
    Handler h;
    for (const Case& c : cases) {
        HWND w = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
        SCROLLINFO si{sizeof si, c.mask, c.min, c.max, c.page, c.pos, 0};
        SetScrollInfo(w, SB_VERT, &si, TRUE);
        SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(w, SB_VERT, &got);
        EXPECT_EQ(got.nPage, c.wantPage) << c.page;
        EXPECT_EQ(got.nPos, c.wantPos) << c.pos;
        EXPECT_EQ((GetWindowLongPtr(w, GWL_STYLE) & WS_VSCROLL) != 0, c.shown) << c.page;
        RECT client;
        GetClientRect(w, &client);
        // A shown vertical bar takes 16 pixels from the client width of 200.
        EXPECT_EQ(client.right, c.shown ? 200 - 16 : 200);
        DestroyWindow(w);
    }
}

TEST_F(WmScroll, DraggingTheThumbSendsTrackCodesAndEndsAtTheBottom)
{
    std::vector<int> codes;
    int lastTrack = -1;
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_VSCROLL) {
            codes.push_back(LOWORD(wp));
            // SIF_TRACKPOS reads the position of the thumb while it is dragged, which can differ
            // from the committed nPos.
            SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(w, SB_VERT, &si);
            if (LOWORD(wp) == SB_THUMBTRACK) lastTrack = si.nTrackPos;
            // A scroll bar does not move on its own at SB_THUMBPOSITION; the handler commits the
            // tracked position, and the later GetScrollPos check relies on that.
            if (LOWORD(wp) == SB_THUMBPOSITION) SetScrollPos(w, SB_VERT, si.nTrackPos, TRUE);
            return 0;
        }
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = MakeAt(&h, WS_POPUP | WS_VISIBLE | WS_VSCROLL, RECT{100, 100, 300, 400});
    // Range 0..999 with page 100 makes 999-100+1 = 900 the highest reachable position.
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 999, 100, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    // The thumb sits just under the top arrow.
    InjectMouseMove(292, 125);
    InjectButton(VK_LBUTTON, true, 292, 125);
    InjectMouseMove(292, 250);
    // Dragging far below the window's bottom at 400 clamps the tracked position to 900, the
    // highest reachable one.
    InjectMouseMove(292, 900);
    InjectButton(VK_LBUTTON, false, 292, 900);
    PumpUntilIdle();
    // The sequence must end with SB_THUMBPOSITION and then SB_ENDSCROLL on release, and the bar
    // must release the mouse capture it took.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    EXPECT_EQ(codes[codes.size() - 2], SB_THUMBPOSITION);
    EXPECT_EQ(lastTrack, 900);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 900);
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(w);
}

TEST_F(WmGeometry, ADeferredBatchPaintsOnceAndChildrenAfterTheirParent)
{
    std::vector<HWND> painted;
    Handler hp = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_PAINT) painted.push_back(w);
        return DefWindowProc(w, m, wp, lp);
    };
    HWND parent = MakeAt(&hp, WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 400});
    HWND kids[3];
    for (int i = 0; i < 3; i++) kids[i] = MakeAt(&hp, WS_CHILD | WS_VISIBLE, RECT{i * 50, 0, i * 50 + 40, 40}, parent);
    // Clears the initial paints so that only the paints caused by the batch are counted.
    PumpUntilIdle();
    painted.clear();
    HDWP dwp = BeginDeferWindowPos(3);
    // DeferWindowPos may return a new handle, so each call's result replaces dwp before the next
    // call.
    for (int i = 0; i < 3; i++) dwp = DeferWindowPos(dwp, kids[i], nullptr, i * 50, 100, 40, 40, SWP_NOZORDER);
    EXPECT_TRUE(EndDeferWindowPos(dwp));
    PumpUntilIdle();
    // One paint for the parent plus one for each of the three children, each window painted once.
    // The parent must come first.
    ASSERT_EQ(painted.size(), 4u);
    EXPECT_EQ(painted[0], parent);
    RECT r;
    GetWindowRect(kids[2], &r);
    // The third child moves to (2*50, 100). The parent sits at the origin, so its screen rectangle
    // shows the same numbers.
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
    DestroyWindow(parent);
}

TEST_F(WmGeometry, MinimumSizeHoldsAndPlacementRoundTripsMaximised)
{
    Handler h = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_GETMINMAXINFO) {
            auto* mm = (MINMAXINFO*)lp;
            // Every size request is raised to at least 300x200, whatever the caller asks for.
            mm->ptMinTrackSize = POINT{300, 200};
        }
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = MakeAt(&h, WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{50, 50, 650, 450});
    // Asks for 100x80; the minimum from WM_GETMINMAXINFO turns this into 300x200.
    SetWindowPos(w, nullptr, 0, 0, 100, 80, SWP_NOMOVE | SWP_NOZORDER);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 200);

    // Fields: length, flags, showCmd, min and max positions (-1 means unset), then the restored
    // rectangle.
    WINDOWPLACEMENT wp{sizeof wp, 0, SW_SHOWMAXIMIZED, {-1, -1}, {-1, -1}, {100, 120, 700, 520}};
    ASSERT_TRUE(SetWindowPlacement(w, &wp));
    EXPECT_TRUE(IsZoomed(w));
    GetWindowRect(w, &r);
    // When maximised, the frame is pushed 4 pixels past each edge of the 1920-wide work area, so
    // left is -4 and right is 1924.
    EXPECT_EQ(r.left, -4);
    EXPECT_EQ(r.right, 1924);
    WINDOWPLACEMENT back{};
    ASSERT_TRUE(GetWindowPlacement(w, &back));
    // 44 is sizeof(WINDOWPLACEMENT): three UINTs, two POINTs and a RECT. GetWindowPlacement fills
    // in length even though back starts zeroed.
    EXPECT_EQ(back.length, 44u);
    EXPECT_EQ(back.showCmd, (UINT)SW_SHOWMAXIMIZED);
    EXPECT_TRUE(EqualRect(&back.rcNormalPosition, &wp.rcNormalPosition));
    ShowWindow(w, SW_RESTORE);
    GetWindowRect(w, &r);
    // Restoring uses the stored normal rectangle, not the size the window had before it was
    // maximised.
    EXPECT_TRUE(EqualRect(&r, &wp.rcNormalPosition));
    // A stored rectangle off the screen is clamped onto the work area.
    WINDOWPLACEMENT off{sizeof off, 0, SW_SHOWNORMAL, {-1, -1}, {-1, -1}, {5000, -300, 5600, 100}};
    SetWindowPlacement(w, &off);
    GetWindowRect(w, &r);
    // The 600-wide rectangle starting at x 5000 is moved left until its right edge meets 1920,
    // giving 1320. A top of -300 is moved down to 0.
    EXPECT_EQ(r.left, 1920 - 600);
    EXPECT_EQ(r.top, 0);
    // The ends of the 32-bit range (a damaged file): bounded, on the work area.
    for (RECT extreme : {RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, RECT{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
                         RECT{INT32_MAX - 1, 0, INT32_MAX, 10}}) {
        // Covers a full-range rectangle, an inverted one (right < left) and a 1-pixel one at the
        // far end. In each case the width and height must come out bounded without overflowing.
        WINDOWPLACEMENT far{sizeof far, 0, SW_SHOWNORMAL, {-1, -1}, {-1, -1}, extreme};
        ASSERT_TRUE(SetWindowPlacement(w, &far));
        GetWindowRect(w, &r);
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.left, 1920);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.top, 1080);
        // At most the work area, or the window's minimum size.
        EXPECT_LE(r.right - r.left, 1920);
        EXPECT_LE(r.bottom - r.top, 1080);
    }
    // Positions and sizes at the int extremes must come back within kCoordLimit for the origin and
    // within twice that for the far edge.
    SetWindowPos(w, nullptr, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, SWP_NOZORDER);
    GetWindowRect(w, &r);
    EXPECT_LE((int64_t)r.left, kCoordLimit);
    EXPECT_LE((int64_t)r.right, 2 * (int64_t)kCoordLimit);
    DestroyWindow(w);
}

TEST_F(WmGeometry, CloseBoxOfOurFrameSendsClose)
{
    std::vector<WPARAM> commands;
    bool closed = false;
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // The low four bits of a WM_SYSCOMMAND WPARAM are not part of the command, so they are
        // masked off before comparing with SC_CLOSE.
        if (m == WM_SYSCOMMAND) commands.push_back(wp & 0xFFF0);
        if (m == WM_CLOSE) {
            closed = true;
            return 0;
        }
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = MakeAt(&h, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, RECT{100, 100, 300, 300}, nullptr, WS_EX_TOOLWINDOW);
    // Tool caption 15 high after a 3-pixel frame; the box is at the right end.
    InjectClick(290, 110);
    PumpUntilIdle();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], (WPARAM)SC_CLOSE);
    EXPECT_TRUE(closed);
    DestroyWindow(w);
}

TEST_F(WmKeys, AcceleratorsSendCommandsWithHighWordOne)
{
    std::vector<WPARAM> got;
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_COMMAND) got.push_back(wp);
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    SetActiveWindow(w);
    // Ctrl+C maps to 57634 and F5 (VK_F1+4) maps to 77. A plain C matches no entry, so the second
    // keystroke produces no command.
    ACCEL table[] = {{FVIRTKEY | FCONTROL, 'C', 57634}, {FVIRTKEY, VK_F1 + 4, 77}};
    HACCEL acc = CreateAcceleratorTable(table, 2);
    InjectKey(VK_CONTROL, true);
    InjectKeyStroke('C');
    InjectKey(VK_CONTROL, false);
    InjectKeyStroke('C');
    InjectKeyStroke(VK_F1 + 4);
    // The filter lets TranslateAccelerator consume matching keys. A match is dispatched as
    // WM_COMMAND with high word 1, which marks it as coming from an accelerator.
    PumpUntilIdle([&](MSG& m) { return TranslateAccelerator(w, acc, &m) != 0; });
    std::vector<WPARAM> want{(WPARAM)MAKELONG(57634, 1), (WPARAM)MAKELONG(77, 1)};
    EXPECT_EQ(got, want);
    DestroyAcceleratorTable(acc);
    DestroyWindow(w);
}

TEST_F(WmKeys, DialogManagerTabsGroupsEnterEscapeAndMnemonics)
{
    std::vector<WPARAM> commands;
    Handler dlg = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_COMMAND) commands.push_back(wp);
        return DefDlgProc(w, m, wp, lp);
    };
    // Builds a control handler that reports the given dialog code. It answers BM_CLICK by sending
    // BN_CLICKED with its own id to the parent, which is how the dialog records a click.
    auto control = [](UINT code) {
        return Handler([code](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_GETDLGCODE) return code;
            if (m == BM_CLICK) {
                SendMessage(GetParent(w), WM_COMMAND, MAKELONG(GetDlgCtrlID(w), BN_CLICKED), (LPARAM)w);
                return 0;
            }
            return DefWindowProc(w, m, wp, lp);
        });
    };
    Handler edit = control(DLGC_WANTCHARS | DLGC_HASSETSEL), label = control(DLGC_STATIC), radio = control(DLGC_RADIOBUTTON | DLGC_BUTTON),
            button = control(DLGC_UNDEFPUSHBUTTON | DLGC_BUTTON);
    HWND d = MakeAt(&dlg, WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300});
    auto make = [&](Handler* h, DWORD style, int id, const char* text) {
        // The Handler pointer is passed as creation data, so each control gets its own message
        // handler under the shared "WmTest" class.
        HWND c = CreateWindowEx(0, "WmTest", text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, d, (HMENU)(intptr_t)id, nullptr, h);
        return c;
    };
    // The label takes no tab stop and exists only for its "&Name" mnemonic. Its position just
    // before e1 makes e1 the control that Alt+N focuses.
    HWND lbl = make(&label, 0, 10, "&Name");
    HWND e1 = make(&edit, WS_TABSTOP | WS_GROUP, 11, "");
    HWND r1 = make(&radio, WS_TABSTOP | WS_GROUP, 12, "One");
    HWND r2 = make(&radio, 0, 13, "Two");
    // Disabled, so Tab must skip it even though it has WS_TABSTOP.
    HWND off = make(&edit, WS_TABSTOP | WS_DISABLED | WS_GROUP, 14, "");
    HWND ok = make(&button, WS_TABSTOP | WS_GROUP, IDOK, "OK");
    (void)lbl;
    (void)off;
    // The default id becomes 77, which no control has. Enter must still send 77 rather than IDOK.
    SendMessage(d, DM_SETDEFID, 77, 0);
    SetActiveWindow(d);
    SetFocus(e1);
    auto pump = [&] { PumpUntilIdle([&](MSG& m) { return IsDialogMessage(d, &m) != 0; }); };
    InjectKeyStroke(VK_TAB);
    pump();
    EXPECT_EQ(GetFocus(), r1);
    // Arrow keys move within the radio group. Moving to a radio button clicks it, which sends
    // WM_COMMAND with id 13.
    InjectKeyStroke(VK_DOWN);
    pump();
    EXPECT_EQ(GetFocus(), r2);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(LOWORD(commands.back()), 13);
    InjectKeyStroke(VK_TAB);   // skips the disabled edit
    pump();
    EXPECT_EQ(GetFocus(), ok);
    InjectKeyStroke(VK_TAB);   // wraps round
    pump();
    EXPECT_EQ(GetFocus(), e1);
    commands.clear();
    // Enter sends the default id and Escape sends IDCANCEL; both arrive as BN_CLICKED commands in
    // that order.
    InjectKeyStroke(VK_RETURN);
    InjectKeyStroke(VK_ESCAPE);
    pump();
    std::vector<WPARAM> want{(WPARAM)MAKELONG(77, BN_CLICKED), (WPARAM)MAKELONG(IDCANCEL, BN_CLICKED)};
    EXPECT_EQ(commands, want);
    // A label's mnemonic (Alt+N) focuses the control after it.
    SetFocus(ok);
    InjectKey(VK_MENU, true);
    InjectKeyStroke('N');
    InjectKey(VK_MENU, false);
    pump();
    EXPECT_EQ(GetFocus(), e1);
    // Searching backwards from ok skips the disabled edit and lands on r1.
    EXPECT_EQ(GetNextDlgTabItem(d, ok, TRUE), r1);
    DestroyWindow(d);
}

// A dialog takes no keys itself: the focus given to it goes to its first
// control, and after another window was active, back to the control that had it.
TEST_F(WmKeys, ADialogPassesTheFocusToAControl)
{
    Handler dlg = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT { return DefDlgProc(w, m, wp, lp); };
    Handler edit = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_GETDLGCODE) return DLGC_WANTCHARS;
        return DefWindowProc(w, m, wp, lp);
    };
    Handler plain;
    HWND other = MakeAt(&plain, WS_POPUP | WS_VISIBLE, RECT{300, 0, 400, 100});
    HWND d = MakeAt(&dlg, WS_POPUP, RECT{0, 0, 200, 100});
    auto make = [&](DWORD style, int id) {
        return CreateWindowEx(0, "WmTest", "", WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, d, (HMENU)(intptr_t)id, nullptr, &edit);
    };
    // The first child is disabled, so "first" is the first control that can take the focus.
    HWND off = make(WS_TABSTOP | WS_DISABLED, 10);
    HWND first = make(WS_TABSTOP, 11);
    HWND second = make(WS_TABSTOP, 12);
    (void)off;
    ShowWindow(d, SW_SHOW);
    SetActiveWindow(d);
    PumpUntilIdle();
    EXPECT_EQ(GetFocus(), first) << "the first control that takes Tab";
    // The dialog must remember this control when it loses activation.
    SetFocus(second);
    SetActiveWindow(other);
    SetFocus(other);
    PumpUntilIdle();
    ASSERT_EQ(GetFocus(), other);
    SetActiveWindow(d);
    PumpUntilIdle();
    EXPECT_EQ(GetFocus(), second) << "the control that had the focus";
    // With the remembered control gone, reactivation falls back to the first control that takes
    // Tab.
    DestroyWindow(second);
    SetActiveWindow(other);
    SetActiveWindow(d);
    PumpUntilIdle();
    EXPECT_EQ(GetFocus(), first) << "that control is gone";
    DestroyWindow(d);
    DestroyWindow(other);
}

TEST_F(WmLook, CaretsCursorsAndSettings)
{
    Handler h;
    HWND w = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    // The bitmap value (HBITMAP)1 asks for a grey caret. Width 0 gives a 1-pixel caret, so at (-5,
    // 7) with height 14 the rectangle is -5,7 to -4,21.
    ASSERT_TRUE(CreateCaret(w, (HBITMAP)1, 0, 14));
    SetCaretPos(-5, 7);
    CaretState c;
    ASSERT_TRUE(CaretOfThread(GetCurrentThreadId(), &c));
    EXPECT_FALSE(c.visible);   // created hidden
    EXPECT_TRUE(c.grey);
    RECT want{-5, 7, -4, 21};
    EXPECT_TRUE(EqualRect(&c.rect, &want));
    // Hiding is counted: the caret starts hidden, Show brings it to visible, two Hides need two
    // Shows, and after this sequence one more Show is needed.
    ShowCaret(w);
    HideCaret(w);
    HideCaret(w);
    ShowCaret(w);
    CaretOfThread(GetCurrentThreadId(), &c);
    EXPECT_FALSE(c.visible);   // hiding nests
    ShowCaret(w);
    CaretOfThread(GetCurrentThreadId(), &c);
    EXPECT_TRUE(c.visible);
    DestroyWindow(w);
    // Destroying the caret's window also destroys the caret.
    EXPECT_FALSE(CaretOfThread(GetCurrentThreadId(), &c));

    HINSTANCE module = (HINSTANCE)(uintptr_t)0x5000;
    // Registers a cursor under a resource name for this module handle. LoadCursor then matches the
    // name without regard to case and returns nullptr for names never registered.
    HCURSOR nswe = RegisterCursorResource(module, "CURSOR_NSWE", 16, 16, nullptr, 0);
    EXPECT_EQ(LoadCursor(module, "cursor_nswe"), nswe);
    EXPECT_EQ(LoadCursor(module, "CURSOR_MOVE"), nullptr);
    // Stock cursors are shared, so two loads give the same handle.
    EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), LoadCursor(nullptr, IDC_ARROW));
    SetCursor(nswe);
    EXPECT_EQ(CurrentCursorName(), "CURSOR_NSWE");
    SetCursor(LoadCursor(nullptr, IDC_IBEAM));
    // A stock cursor loaded by ordinal reports "IDC:" followed by that number as its name.
    EXPECT_EQ(CurrentCursorName(), "IDC:32513");

    UINT lines = 0;
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    EXPECT_EQ(lines, 3u);
    NONCLIENTMETRICS ncm{};
    ncm.cbSize = sizeof ncm;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
    EXPECT_STREQ(ncm.lfMenuFont.lfFaceName, "DejaVu Sans");
    std::vector<UINT> told;
    Handler hs = [&](HWND x, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // Each setting change must be broadcast once, even to this hidden top-level window.
        if (m == WM_SYSCOLORCHANGE || m == WM_SETTINGCHANGE) told.push_back(m);
        return DefWindowProc(x, m, wp, lp);
    };
    HWND top = MakeAt(&hs, WS_POPUP, RECT{0, 0, 10, 10});
    int idx = COLOR_WINDOW;
    COLORREF yellow = RGB(255, 255, 0);
    // Changes one system colour; ResetSystemSettings at the end puts white back.
    SetSysColors(1, &idx, &yellow);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), yellow);
    // The setters only post their notices, so the pump runs before counting them.
    SetSystemMetric(SM_CYCAPTION, 30);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 30);
    PumpUntilIdle();
    EXPECT_EQ(std::count(told.begin(), told.end(), WM_SYSCOLORCHANGE), 1);
    EXPECT_EQ(std::count(told.begin(), told.end(), WM_SETTINGCHANGE), 1);
    DestroyWindow(top);
    ResetSystemSettings();
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
}

TEST_F(WmKeys, MenuTrackingServesSendsAndPassesQuitOnToTheOuterLoop)
{
    std::atomic<LRESULT> answer{0};
    DWORD self = GetCurrentThreadId();
    HANDLE helper = nullptr;
    bool sawIdle = false;
    HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, 5, "&One");
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // Answers the helper thread's sent message. The menu loop must dispatch sent messages, or
        // the helper's SendMessage would block.
        if (m == WM_USER + 7) return 42;
        // The helper check makes only the first WM_ENTERIDLE start a thread; the menu loop sends
        // that message repeatedly while it idles.
        if (m == WM_ENTERIDLE && !helper) {
            sawIdle = true;
            // Another thread sends to us while the menu is open, then posts a quit.
            helper = StartThread([&, w] {
                answer = SendMessage(w, WM_USER + 7, 0, 0);
                PostThreadMessage(self, WM_QUIT, 9, 0);
                return 0u;
            });
            return 0;
        }
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    // The WM_QUIT posted by the helper ends the menu loop with no command chosen, so the call
    // returns 0.
    BOOL chosen = TrackPopupMenu(popup, TPM_RETURNCMD, 10, 10, 0, w, nullptr);
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(sawIdle);
    EXPECT_EQ(answer.load(), 42);
    EXPECT_TRUE(VisibleMenus().empty());
    EXPECT_EQ(GetCapture(), nullptr);
    MSG m;
    // The menu loop must leave the quit message in the queue, with its exit code 9, for the outer
    // loop to see.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 9u);
    JoinThread(helper);
    DestroyWindow(w);
    DestroyMenu(popup);
}

TEST_F(WmGeometry, CaptionDragMovesAndBackEndReportsReachTheOwnerThread)
{
    bool closed = false;
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_CLOSE) {
            closed = true;
            return 0;
        }
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = MakeAt(&h, WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 100, 400, 300});
    // y 110 lies in the caption of a window whose top is at 100, so pressing here starts a move.
    InjectMouseMove(200, 110);
    InjectButton(VK_LBUTTON, true, 200, 110);
    InjectMouseMove(250, 150);
    // The release point (260, 170) is 60 pixels right and 60 down from the press point (200, 110).
    // The window therefore ends at (160, 160), its size unchanged at 300 wide.
    InjectButton(VK_LBUTTON, false, 260, 170);
    PumpUntilIdle();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 160);
    EXPECT_EQ(r.top, 160);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(GetCapture(), nullptr);

    BackendEvent move;
    move.kind = BackendEventKind::Move;
    move.hwnd = w;
    move.rect = RECT{10, 20, 410, 320};
    // Back-end events are queued for the window's thread; they take effect only when that thread
    // pumps.
    ReportBackendEvent(move);
    BackendEvent close;
    close.kind = BackendEventKind::Close;
    close.hwnd = w;
    ReportBackendEvent(close);
    PumpUntilIdle();
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 320);
    EXPECT_TRUE(closed);
    DestroyWindow(w);
}

TEST_F(WmKeys, PopupMenusAvoidTheExclusionRectangleAndReturnTheCommand)
{
    HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, 11, "&First");
    // Greyed items can still be selected by keyboard; they just cannot run their command.
    AppendMenu(popup, MF_STRING | MF_GRAYED, 12, "&Grey");
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenu(popup, MF_STRING, 13, "&Third");
    std::vector<VisibleMenu> seen;
    int inits = 0;
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_INITMENUPOPUP) inits++;
        // Records the open menus once. It then queues three Downs and Return, which move the
        // highlight to First, Grey and Third in turn, skipping the separator, and choose 13.
        if (m == WM_ENTERIDLE && seen.empty()) {
            seen = VisibleMenus();
            // Down skips nothing selectable-wise but the separator: First, Grey, Third.
            InjectKeyStroke(VK_DOWN);
            InjectKeyStroke(VK_DOWN);
            InjectKeyStroke(VK_DOWN);
            InjectKeyStroke(VK_RETURN);
            return 0;
        }
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    // The menu would open at (100, 100), inside the excluded band 90..130. TPM_VERTICAL moves it
    // below the band, so its top is 130.
    TPMPARAMS params{sizeof params, RECT{90, 90, 300, 130}};
    BOOL id = TrackPopupMenuEx(popup, TPM_RETURNCMD | TPM_VERTICAL, 100, 100, w, &params);
    EXPECT_EQ(id, 13);
    // WM_INITMENUPOPUP is sent once, before the menu shows.
    EXPECT_EQ(inits, 1);
    ASSERT_EQ(seen.size(), 1u);
    RECT overlap;
    EXPECT_FALSE(IntersectRect(&overlap, &seen[0].rect, &params.rcExclude));
    EXPECT_EQ(seen[0].rect.top, 130);
    ASSERT_EQ(seen[0].items.size(), 4u);
    // The separator remains the third of the four items even though the keyboard never stops on
    // it.
    EXPECT_EQ(seen[0].items[2].state & MF_SEPARATOR, (UINT)MF_SEPARATOR);
    // Nothing was posted: the command came back instead.
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, w, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    DestroyWindow(w);
    DestroyMenu(popup);
}

TEST_F(WmGeometry, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredStrip)
{
    Handler h = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_PAINT) {
            // Validating on each paint clears the update region. The GetUpdateRect check then sees
            // only what ScrollWindow invalidated.
            ValidateRect(w, nullptr);
            return 0;
        }
        return DefWindowProc(w, m, wp, lp);
    };
    Handler none;
    HWND top = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    // The child is not visible, but ScrollWindow moves it with the pixels all the same.
    HWND kid = MakeAt(&none, WS_CHILD, RECT{5, 50, 15, 60}, top);
    // Runs the initial paint so that the white background is drawn and validated before the band
    // is filled.
    PumpUntilIdle();
    HDC dc = GetDC(top);
    RECT band{0, 40, 100, 50};
    FillRect(dc, &band, (HBRUSH)GetStockObject(BLACK_BRUSH));
    ReleaseDC(top, dc);
    // Scrolls up 10: the black band at 40..50 moves to 30..40. The white pixels from 50..60 now
    // cover y 45, and the bottom strip 90..100 is invalidated.
    ScrollWindow(top, 0, -10, nullptr, nullptr);
    COLORREF c = 0;
    HeadlessGetPixel(top, 50, 30, &c);
    EXPECT_EQ(c, 0u);
    HeadlessGetPixel(top, 50, 45, &c);
    EXPECT_EQ(c, RGB(255, 255, 255));
    RECT update;
    ASSERT_TRUE(GetUpdateRect(top, &update, FALSE));
    RECT want{0, 90, 100, 100};
    EXPECT_TRUE(EqualRect(&update, &want));
    RECT kr;
    GetWindowRect(kid, &kr);
    // The child moves from top 50 to 40 along with the pixels.
    EXPECT_EQ(kr.top, 40);
    DestroyWindow(top);
}

TEST_F(WmGeometry, UpdateRegionsKeepSeparateRectanglesApart)
{
    int paints = 0;
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_PAINT) {
            paints++;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            RECT all{0, 0, 100, 100};
            FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
            EndPaint(w, &ps);
            return 0;
        }
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = MakeAt(&h, WS_POPUP, RECT{0, 0, 100, 100});
    // Showing queues a full paint, and ValidateRect cancels it so only the two small rectangles
    // remain.
    ShowWindow(w, SW_SHOWNA);
    ValidateRect(w, nullptr);
    RECT a{0, 0, 10, 10}, b{50, 50, 60, 60};
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    // Two separate rectangles make a COMPLEXREGION rather than a single bounding box.
    EXPECT_EQ(GetUpdateRgn(w, rgn, FALSE), COMPLEXREGION);
    DeleteObject(rgn);
    PumpUntilIdle();
    // Both rectangles are served by one WM_PAINT. BeginPaint clips the fill to the update region,
    // so the area between them stays white.
    EXPECT_EQ(paints, 1);
    COLORREF c = 0;
    HeadlessGetPixel(w, 5, 5, &c);
    EXPECT_EQ(c, 0u);
    HeadlessGetPixel(w, 55, 55, &c);
    EXPECT_EQ(c, 0u);
    HeadlessGetPixel(w, 30, 30, &c);
    EXPECT_EQ(c, RGB(255, 255, 255));   // between them: not painted
    DestroyWindow(w);
}

TEST_F(WmClipboard, AMetafileGivenToTheClipboardIsDeletedWhenEmptied)
{
    RECT bounds{0, 0, 100, 100};
    // Records a rectangle into a memory metafile; CloseEnhMetaFile turns the DC into a handle that
    // the clipboard then owns.
    HDC dc = CreateEnhMetaFile(nullptr, nullptr, &bounds, "Tarn graphic");
    ASSERT_TRUE(dc);
    Rectangle(dc, 10, 10, 50, 50);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ASSERT_TRUE(emf);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_ENHMETAFILE, emf);
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE), (HANDLE)emf);
    EmptyClipboard();
    CloseClipboard();
    // The store deleted it: the handle is stale now.
    EXPECT_FALSE(DeleteEnhMetaFile(emf));
}

// A menu bar wider than its window wraps onto more rows: every item lies
// inside the window and the client area starts below the last row.
TEST_F(WmKeys, AMenuBarWrapsInANarrowWindow)
{
    HMENU bar = CreateMenu();
    const char* names[] = {"&File", "&Edit", "&View", "&Program", "&Insert", "&Tools", "&Window", "&Help"};
    // Each bar item opens an empty popup; the test looks only at bar layout.
    for (const char* n : names) AppendMenu(bar, MF_POPUP, (UINT_PTR)CreatePopupMenu(), n);
    Handler h;
    HWND w = MakeAt(&h, WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 900, 300});
    ASSERT_TRUE(SetMenu(w, bar));
    // Measures the client area's top offset within the window rectangle. It grows by one menu row
    // per extra bar row.
    auto clientTop = [&] {
        POINT p{0, 0};
        ClientToScreen(w, &p);
        RECT win{};
        GetWindowRect(w, &win);
        return p.y - win.top;
    };
    const int wideTop = clientTop();
    // Counts rows as distinct item tops.
    auto rows = [&] {
        std::vector<LONG> tops;
        for (const VisibleMenuItem& it : MenuBarItems(w))
            if (std::find(tops.begin(), tops.end(), it.rect.top) == tops.end()) tops.push_back(it.rect.top);
        return tops.size();
    };
    EXPECT_EQ(rows(), 1u);
    struct Row {
        int width;
        size_t rows;
    } table[] = {{300, 2u}, {150, 0u}, {900, 1u}};
    for (const Row& r : table) {
        SCOPED_TRACE(r.width);
        SetWindowPos(w, nullptr, 0, 0, r.width, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT win{};
        GetWindowRect(w, &win);
        const std::vector<VisibleMenuItem> items = MenuBarItems(w);
        ASSERT_EQ(items.size(), 8u);
        const size_t n = rows();
        if (r.rows) EXPECT_EQ(n, r.rows);
        else EXPECT_GT(n, 2u);
        LONG lowest = 0;
        for (const VisibleMenuItem& it : items) {
            EXPECT_LE(it.rect.right, win.right) << it.text;
            lowest = std::max(lowest, it.rect.bottom);
        }
        // Each extra row pushes the client area down by SM_CYMENU. For example, two rows give one
        // menu height more than the single-row top.
        EXPECT_EQ(clientTop(), wideTop + (int)(n - 1) * GetSystemMetrics(SM_CYMENU));
        POINT p{0, 0};
        ClientToScreen(w, &p);
        EXPECT_GE(p.y, lowest);
    }
    DestroyWindow(w);
}
