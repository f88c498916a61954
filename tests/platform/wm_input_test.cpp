/*
 * Tests of how the window manager routes mouse, keyboard, drop and activation input to windows:
 * capture, hit-test answers, skipped windows, cursor clipping, double clicks, key state, character
 * text, parent fallback, other threads and desktop activation. Each test builds windows with
 * MakeAt, gives them handlers (often a Recorder's Wrap, which logs every message for Of to filter
 * and Clear to empty), queues input with the Inject helpers or ReportBackendEvent, then pumps with
 * PumpUntilIdle and checks what each window received. Tests with a second thread hand over its
 * window through an event and end its PumpUntilQuit before JoinThread.
 */
#include <atomic>

#include "wm_test_util.h"

namespace {

// Replaces the tick source with a counter the test advances by hand, so click timing does not
// depend on the machine; while an instance exists, Read serves the shared static now, and
// destruction puts a null source back.
struct TestClock {
    static inline std::atomic<uint64_t> now{5000000};
    static uint64_t Read() { return now; }
    TestClock() { SetTickSource(Read); }
    ~TestClock() { SetTickSource(nullptr); }
};

// GET_X_LPARAM and GET_Y_LPARAM sign-extend each 16-bit half, so the negative client coordinates
// the tests expect come out negative rather than as large positive values.
POINT PointOf(LPARAM l) { return POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }

}  // namespace

using WmRouting = WmTest;

TEST_F(WmRouting, CaptureTakesMovesOverAnotherTopLevelAtNegativeCoordinates)
{
    Recorder ra, rb;
    Handler ha = ra.Wrap(), hb = rb.Wrap();
    HWND a = MakeAt(&ha, WS_POPUP | WS_VISIBLE, RECT{500, 500, 600, 600});
    HWND b = MakeAt(&hb, WS_POPUP | WS_VISIBLE, RECT{100, 100, 400, 400});
    // b lies under the point, so every move a gets in this test comes from the capture and not
    // from position.
    ASSERT_EQ(WindowFromPoint(POINT{200, 150}), b);
    SetCapture(a);
    EXPECT_EQ(GetCapture(), a);
    ra.Clear();
    rb.Clear();
    InjectMouseMove(200, 150);
    PumpUntilIdle();
    auto moves = ra.Of(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    // The captured move is reported in a's client coordinates; a popup with no frame has its
    // client origin at its window origin (500, 500), so 200 - 500 = -300 and 150 - 500 = -350.
    EXPECT_EQ(PointOf(moves[0].l).x, -300);
    EXPECT_EQ(PointOf(moves[0].l).y, -350);
    EXPECT_TRUE(rb.Of(WM_MOUSEMOVE).empty());
    // Losing the capture is announced to the loser.
    SetCapture(b);
    ASSERT_EQ(ra.Of(WM_CAPTURECHANGED).size(), 1u);
    // The lParam of WM_CAPTURECHANGED names the window that takes the capture.
    EXPECT_EQ((HWND)ra.Of(WM_CAPTURECHANGED)[0].l, b);
    ReleaseCapture();
    // Releasing the capture announces the change to b, its holder, too.
    EXPECT_EQ(rb.Of(WM_CAPTURECHANGED).size(), 1u);
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(WmRouting, RoutesByTheHitTestAnswerNotByGeometry)
{
    // A caption that answers HTCLIENT gets client presses at negative y.
    Recorder r;
    // Answering HTCLIENT everywhere makes even the caption client area, so presses there arrive as
    // WM_LBUTTONDOWN in client coordinates.
    Handler h = r.Wrap([](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_NCHITTEST) return HTCLIENT;
        return DefWindowProc(w, m, wp, lp);
    });
    HWND top = MakeAt(&h, WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 100, 400, 400});
    POINT origin{0, 0};
    ClientToScreen(top, &origin);
    EXPECT_EQ(origin.x, 104);   // frame 4
    EXPECT_EQ(origin.y, 123);   // frame 4, caption 18, line 1
    // The point is above the client origin (104, 123), so the press lands in client coordinates
    // (200 - 104, 105 - 123) = (96, -18).
    InjectClick(200, 105);
    PumpUntilIdle();
    auto downs = r.Of(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(PointOf(downs[0].l).x, 96);
    EXPECT_EQ(PointOf(downs[0].l).y, -18);
    // WM_SETCURSOR comes before the move, the press and the release.
    std::vector<UINT> order;
    for (auto& e : r.log)
        if (e.msg == WM_SETCURSOR || (e.msg >= WM_MOUSEMOVE && e.msg <= WM_LBUTTONUP)) order.push_back(e.msg);
    std::vector<UINT> want{WM_SETCURSOR, WM_MOUSEMOVE, WM_SETCURSOR, WM_LBUTTONDOWN, WM_SETCURSOR, WM_LBUTTONUP};
    EXPECT_EQ(order, want);

    // Without the override the caption is non-client: WM_NCMOUSEMOVE with the
    // code and the screen point.
    Recorder r2;
    Handler h2 = r2.Wrap();
    HWND plain = MakeAt(&h2, WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{500, 100, 800, 400});
    InjectMouseMove(600, 105);
    PumpUntilIdle();
    auto nc = r2.Of(WM_NCMOUSEMOVE);
    ASSERT_EQ(nc.size(), 1u);
    EXPECT_EQ(nc[0].w, (WPARAM)HTCAPTION);
    // WM_NCMOUSEMOVE carries the screen point, so x stays at the injected 600 instead of being
    // made relative to the client origin.
    EXPECT_EQ(PointOf(nc[0].l).x, 600);
    DestroyWindow(top);
    DestroyWindow(plain);
}

TEST_F(WmRouting, TransparentDisabledAndHiddenWindowsAreSkipped)
{
    Recorder rp;
    Handler hp = rp.Wrap();
    Handler ht = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // HTTRANSPARENT makes the point pass through this child to the window beneath it, here the
        // parent.
        if (m == WM_NCHITTEST) return HTTRANSPARENT;
        return DefWindowProc(w, m, wp, lp);
    };
    Handler none;
    HWND parent = MakeAt(&hp, WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
    // Children are placed in parent client coordinates; the parent's client origin is (100, 100),
    // so the three children cover screen x 100-150, 160-210 and 220-270, which the probes at 110,
    // 170 and 230 hit one each.
    HWND transparent = MakeAt(&ht, WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, parent);
    HWND disabled = MakeAt(&none, WS_CHILD | WS_VISIBLE | WS_DISABLED, RECT{60, 0, 110, 50}, parent);
    HWND hidden = MakeAt(&none, WS_CHILD, RECT{120, 0, 170, 50}, parent);
    EXPECT_EQ(WindowFromPoint(POINT{110, 110}), parent);
    EXPECT_EQ(WindowFromPoint(POINT{170, 110}), parent);
    EXPECT_EQ(WindowFromPoint(POINT{230, 110}), parent);
    // Unlike WindowFromPoint, ChildWindowFromPoint takes parent client coordinates and does not
    // pass over a hidden child: x = 130 lies in the hidden child's range 120-170.
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{130, 10}), hidden);
    InjectClick(110, 110);
    InjectClick(170, 110);
    PumpUntilIdle();
    // The clicks on the transparent and disabled children both reach the parent, giving two
    // presses.
    EXPECT_EQ(rp.Of(WM_LBUTTONDOWN).size(), 2u);
    // WS_DISABLED set directly disables a top-level window too.
    HWND over = MakeAt(&none, WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
    EXPECT_EQ(WindowFromPoint(POINT{150, 150}), over);
    SetWindowLongPtr(over, GWL_STYLE, GetWindowLongPtr(over, GWL_STYLE) | WS_DISABLED);
    EXPECT_FALSE(IsWindowEnabled(over));
    // Once over is disabled, the point falls through to the parent beneath it.
    EXPECT_EQ(WindowFromPoint(POINT{150, 150}), parent);
    DestroyWindow(over);
    DestroyWindow(parent);
    // Destroying the parent destroys its children as well.
    EXPECT_FALSE(IsWindow(transparent));
    EXPECT_FALSE(IsWindow(disabled));
}

TEST_F(WmRouting, ClipCursorClampsReportedPositions)
{
    Recorder r;
    Handler h = r.Wrap();
    HWND w = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 400});
    RECT clip{10, 20, 50, 60};
    ClipCursor(&clip);
    InjectMouseMove(300, 5);
    PumpUntilIdle();
    auto moves = r.Of(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    // The move to (300, 5) is clamped into the clip rectangle: x goes to right - 1 = 49, as right
    // is exclusive, and y rises to top = 20; the window is at the screen origin, so client and
    // screen points agree.
    EXPECT_EQ(PointOf(moves[0].l).x, 49);
    EXPECT_EQ(PointOf(moves[0].l).y, 20);
    POINT p;
    // The clamped point is the cursor position as well, not only what the message reports.
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 49);
    EXPECT_EQ(p.y, 20);
    ClipCursor(nullptr);
    DestroyWindow(w);
}

TEST_F(WmRouting, DoubleClicksNeedTheClassStyleTimeAndBox)
{
    TestClock clock;
    Recorder r, rp;
    Handler h = r.Wrap(), hp = rp.Wrap();
    // Only w gets double clicks; plain receives the same clicks as two plain presses at the end,
    // which shows the difference lies in how the windows were made.
    HWND w = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, 0, true);
    HWND plain = MakeAt(&hp, WS_POPUP | WS_VISIBLE, RECT{300, 0, 500, 200});
    // One click in the sequence: x, ticks added to the test clock before it, and the single press
    // message it must produce.
    struct Step {
        int x;
        uint64_t later;
        UINT want;
    };
    // Traced: a press at 50; 100 later at 50 a double click; a third click starts over as a press;
    // 2 pixels away (52) and 100 later a double click; 600 later and 8 pixels off a press; 3
    // pixels off (63 vs 60) a press; 501 later at the same spot a press. So 100 ticks and 2 pixels
    // pair clicks, while 3 pixels or 501 ticks do not.
    const Step steps[] = {
        {50, 0, WM_LBUTTONDOWN},   {50, 100, WM_LBUTTONDBLCLK}, {50, 100, WM_LBUTTONDOWN},   // third is a press
        {52, 100, WM_LBUTTONDBLCLK}, {60, 600, WM_LBUTTONDOWN},  {63, 100, WM_LBUTTONDOWN},  // outside the box
        {63, 501, WM_LBUTTONDOWN},                                                            // too late
    };
    for (const Step& s : steps) {
        TestClock::now += s.later;
        r.Clear();
        InjectClick(s.x, 50);
        PumpUntilIdle();
        std::vector<UINT> presses;
        for (auto& e : r.log)
            if (e.msg == WM_LBUTTONDOWN || e.msg == WM_LBUTTONDBLCLK) presses.push_back(e.msg);
        // Each click must yield exactly one press message, either the plain press or the double
        // click, never both.
        ASSERT_EQ(presses.size(), 1u) << s.x;
        EXPECT_EQ(presses[0], s.want) << s.x << " +" << s.later;
    }
    // The added 1000 ticks take these clicks far from w's last click; both come at the same tick
    // and point, and still give two presses on plain.
    TestClock::now += 1000;
    InjectClick(350, 50);
    InjectClick(350, 50);
    PumpUntilIdle();
    EXPECT_EQ(rp.Of(WM_LBUTTONDOWN).size(), 2u);
    EXPECT_TRUE(rp.Of(WM_LBUTTONDBLCLK).empty());
    DestroyWindow(w);
    DestroyWindow(plain);
}

TEST_F(WmRouting, AQueuedDragFollowsTheCaptureThePressSet)
{
    Recorder r, rb;
    // The press takes the capture and the release gives it up, so where each queued move goes
    // depends on when the press is handled.
    Handler h = r.Wrap([](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_LBUTTONDOWN) SetCapture(w);
        if (m == WM_LBUTTONUP) ReleaseCapture();
        return DefWindowProc(w, m, wp, lp);
    });
    Handler hb = rb.Wrap();
    HWND a = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
    HWND b = MakeAt(&hb, WS_POPUP | WS_VISIBLE, RECT{400, 400, 600, 600});
    // All queued before anything is taken: the targets are resolved as the
    // thread takes them.
    InjectButton(VK_LBUTTON, true, 150, 150);
    // Injected while nothing is pumped; the capture that routes it to a is the one set when a's
    // handler takes the press.
    InjectMouseMove(500, 500);
    InjectButton(VK_LBUTTON, false, 500, 500);
    InjectMouseMove(500, 510);
    PumpUntilIdle();
    auto moves = r.Of(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    // The move at 500 goes to a under capture and is made relative to a's origin: 500 - 100 = 400.
    EXPECT_EQ(PointOf(moves[0].l).x, 400);
    // MK_LBUTTON shows the button was still down at this move, as the release is queued after it.
    EXPECT_EQ(moves[0].w & MK_LBUTTON, (WPARAM)MK_LBUTTON);
    EXPECT_EQ(r.Of(WM_LBUTTONUP).size(), 1u);
    EXPECT_EQ(r.Of(WM_CAPTURECHANGED).size(), 1u);
    // After the release, moves go by position again.
    EXPECT_EQ(rb.Of(WM_MOUSEMOVE).size(), 1u);
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(WmRouting, KeyStateIsAsOfTheMessageAsyncStateIsLive)
{
    std::vector<std::pair<bool, bool>> seen;   // GetKeyState, GetAsyncKeyState of Shift at WM_KEYDOWN 'A'
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // Records Shift as seen when 'A' went down, by message state and by live state.
        if (m == WM_KEYDOWN && wp == 'A') seen.push_back({GetKeyState(VK_SHIFT) < 0, GetAsyncKeyState(VK_SHIFT) < 0});
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    SetActiveWindow(w);
    SetFocus(w);
    InjectKey(VK_SHIFT, true);
    InjectKey('A', true, "A");
    // All four keys are queued before any pumping, so by the time 'A' is handled Shift is already
    // up live but still down as of that message.
    InjectKey('A', false);
    InjectKey(VK_SHIFT, false);
    PumpUntilIdle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].first);
    EXPECT_FALSE(seen[0].second);
    // After all messages are taken, the message key state also shows Shift up.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    DestroyWindow(w);
}

TEST_F(WmRouting, KeysCarryTheBackEndTextOneCharPerCodePoint)
{
    std::vector<std::pair<UINT, WPARAM>> chars;
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_CHAR || m == WM_SYSCHAR) chars.push_back({m, wp});
        // Returning 0 keeps DefWindowProc from starting a menu on Alt+F.
        if (m == WM_SYSCOMMAND) return 0;   // no menu loop here
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    SetActiveWindow(w);
    // Each code point of the back-end text becomes its own WM_CHAR, in order, giving the first two
    // expected characters.
    InjectKeyStroke(0xDE, "\xC3\xA9\xE2\x82\xAC");   // two code points
    InjectKey(VK_CONTROL, true);
    InjectKey(VK_MENU, true);
    // With Ctrl and Alt down, the back-end text arrives as a plain WM_CHAR, not a WM_SYSCHAR.
    InjectKeyStroke('Q', "@");                        // AltGr text
    InjectKey(VK_CONTROL, false);
    // With Alt alone held and no back-end text, the character comes from the layout as a lowercase
    // WM_SYSCHAR.
    InjectKeyStroke('F');                             // Alt+F: WM_SYSCHAR
    InjectKey(VK_MENU, false);
    InjectKeyStroke('B');                             // our layout as fallback
    PumpUntilIdle();
    std::vector<std::pair<UINT, WPARAM>> want{{WM_CHAR, 0xE9}, {WM_CHAR, 0x20AC}, {WM_CHAR, '@'}, {WM_SYSCHAR, 'f'}, {WM_CHAR, 'b'}};
    EXPECT_EQ(chars, want);
    DestroyWindow(w);
}

TEST_F(WmRouting, ContextMenuAndWheelGoToTheParentWhenUnhandled)
{
    Recorder rp, rc;
    Handler hp = rp.Wrap(), hc = rc.Wrap();
    HWND parent = MakeAt(&hp, WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300});
    // The parent is at the screen origin, so the child covers screen 10-110 and the point (50, 50)
    // falls on it.
    HWND child = MakeAt(&hc, WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 110}, parent);
    SetActiveWindow(parent);
    SetFocus(child);
    InjectClick(50, 50, VK_RBUTTON);
    InjectWheel(50, 50, -240);
    InjectKey(VK_SHIFT, true);
    InjectKeyStroke(VK_F10);
    InjectKey(VK_SHIFT, false);
    InjectKeyStroke(VK_APPS);
    PumpUntilIdle();
    auto menus = rp.Of(WM_CONTEXTMENU);
    ASSERT_EQ(menus.size(), 3u);
    // The child leaves WM_CONTEXTMENU to DefWindowProc, which passes it to the parent with wParam
    // naming the child and lParam holding the screen point.
    EXPECT_EQ((HWND)menus[0].w, child);
    EXPECT_EQ(PointOf(menus[0].l).x, 50);
    // Menus asked for from the keyboard, by Shift+F10 and by the menu key, carry lParam -1 instead
    // of a point.
    EXPECT_EQ(menus[1].l, -1);
    EXPECT_EQ(menus[2].l, -1);
    auto wheels = rc.Of(WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 1u);
    // The wheel goes first to the focused child, with its delta unchanged.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].w), -240);
    // The child does not handle the wheel, so its DefWindowProc passes it on to the parent once.
    EXPECT_EQ(rp.Of(WM_MOUSEWHEEL).size(), 1u);
    DestroyWindow(parent);
}

TEST_F(WmRouting, InputForAnotherThreadWaitsForIt)
{
    std::atomic<int> presses{0};
    std::atomic<HWND> other{nullptr};
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DWORD tid = 0;
    Handler ho = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_LBUTTONDOWN) {
            presses++;
            // Ends the other thread's PumpUntilQuit after its first press, so JoinThread returns
            // only once the click has been handled there.
            PostQuitMessage(0);
        }
        return DefWindowProc(w, m, wp, lp);
    };
    HANDLE t = StartThread(
        [&] {
            other = MakeAt(&ho, WS_POPUP | WS_VISIBLE, RECT{700, 700, 800, 800});
            SetEvent(ready);
            PumpUntilQuit();
            DestroyWindow(other);
            return 0u;
        },
        0, 0, &tid);
    // The other thread's window must exist before the click is injected, or the point would find
    // no window there.
    WaitForSingleObject(ready, INFINITE);
    Recorder r;
    Handler h = r.Wrap();
    HWND mine = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    InjectClick(750, 750);
    // This thread does not pump before joining, so the press reaches the other window through that
    // thread's own loop.
    JoinThread(t);
    EXPECT_EQ(presses.load(), 1);
    PumpUntilIdle();
    // The click was for the other thread's window, so pumping here afterwards finds nothing for
    // mine.
    EXPECT_TRUE(r.Of(WM_LBUTTONDOWN).empty());
    CloseHandle(ready);
    DestroyWindow(mine);
}

TEST_F(WmRouting, DroppedFilesReachTheWindowThatAcceptsThem)
{
    std::vector<std::string> got;
    POINT at{};
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_DROPFILES) {
            HDROP d = (HDROP)wp;
            // Passing 0xFFFFFFFF as the index makes DragQueryFile return the file count instead of
            // copying a name.
            UINT n = DragQueryFile(d, 0xFFFFFFFFu, nullptr, 0);
            for (UINT i = 0; i < n; i++) {
                char buf[256];
                DragQueryFile(d, i, buf, sizeof buf);
                got.push_back(buf);
            }
            DragQueryPoint(d, &at);
            // DragFinish releases the drop handle after the names and point are read.
            DragFinish(d);
            return 0;
        }
        return DefWindowProc(w, m, wp, lp);
    };
    Handler none;
    HWND top = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
    HWND child = MakeAt(&none, WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, top);
    DragAcceptFiles(top, TRUE);
    // The point (120, 130) lies on the child, which does not accept files, so the drop goes to
    // top, the window that called DragAcceptFiles.
    InjectDropFiles(120, 130, {"/tmp/a.vdx", "/tmp/b c.vdx"});
    PumpUntilIdle();
    std::vector<std::string> want{"/tmp/a.vdx", "/tmp/b c.vdx"};
    EXPECT_EQ(got, want);
    // DragQueryPoint reports top's client coordinates: (120 - 100, 130 - 100) = (20, 30).
    EXPECT_EQ(at.x, 20);
    EXPECT_EQ(at.y, 30);
    (void)child;
    DestroyWindow(top);
}

TEST_F(WmRouting, CursorsFollowTheHitTestAndTheClassCursor)
{
    // Static, so the cursor and class are registered only once even if the test body runs more
    // than once in a process.
    static HINSTANCE module = (HINSTANCE)(uintptr_t)0x7100;
    static HCURSOR move = RegisterCursorResource(module, "CURSOR_MOVE", 8, 8, nullptr, 0);
    static ATOM atom = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = HandlerProc;
        wc.hCursor = LoadCursor(module, "CURSOR_MOVE");
        wc.lpszClassName = "WmCursorTest";
        return RegisterClass(&wc);
    }();
    ASSERT_NE(atom, 0);
    // The name lookup ignores case, returning the registered cursor for a differently cased name.
    EXPECT_EQ(LoadCursor(module, "Cursor_Move"), move);
    Handler h;
    // The window spans x 100-400 and y 100-300, so 398 lies in the right frame and (398, 298) in
    // the bottom-right corner.
    HWND w = CreateWindowEx(0, "WmCursorTest", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                            nullptr, &h);
    InjectMouseMove(200, 200);   // client
    PumpUntilIdle();
    // In the client area the class cursor shows; in the frame, the cursor follows the hit-test
    // code instead.
    EXPECT_EQ(CurrentCursorName(), "CURSOR_MOVE");
    InjectMouseMove(398, 200);   // right frame
    PumpUntilIdle();
    EXPECT_EQ(CurrentCursorName(), "IDC:32644");
    InjectMouseMove(398, 298);   // bottom-right corner
    PumpUntilIdle();
    EXPECT_EQ(CurrentCursorName(), "IDC:32642");
    DestroyWindow(w);
}

TEST_F(WmRouting, DragDetectEndsOnLeavingTheBoxOrOnRelease)
{
    std::vector<BOOL> results;
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_LBUTTONDOWN) {
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            ClientToScreen(w, &p);
            // DragDetect takes the queued moves and release itself and returns as soon as the
            // cursor leaves the box around the press point or the button goes up.
            results.push_back(DragDetect(w, p));
            return 0;
        }
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    InjectButton(VK_LBUTTON, true, 50, 50);
    // (52, 51) stays inside the box, then (60, 50) leaves it, giving TRUE; the second press only
    // moves to (101, 101) before its release, giving FALSE.
    InjectMouseMove(52, 51);
    InjectMouseMove(60, 50);
    InjectButton(VK_LBUTTON, false, 60, 50);
    InjectButton(VK_LBUTTON, true, 100, 100);
    InjectMouseMove(101, 101);
    InjectButton(VK_LBUTTON, false, 101, 101);
    PumpUntilIdle();
    std::vector<BOOL> want{TRUE, FALSE};
    EXPECT_EQ(results, want);
    // Whatever capture DragDetect held is gone once it returns.
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(w);
}

// The desktop focusing a window that already is its thread's active one,
// while another thread's window is in the foreground, gives it the keys.
TEST_F(WmRouting, DesktopFocusOfAnActiveWindowTakesTheForegroundBack)
{
    Recorder r;
    Handler h = r.Wrap();
    HWND mine = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    SetActiveWindow(mine);
    // Activating a window of this thread also brings it to the foreground here.
    ASSERT_EQ(GetForegroundWindow(), mine);
    std::atomic<HWND> other{nullptr};
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    Handler ho = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT { return DefWindowProc(w, m, wp, lp); };
    DWORD tid = 0;
    HANDLE t = StartThread(
        [&] {
            other = MakeAt(&ho, WS_POPUP | WS_VISIBLE, RECT{700, 700, 800, 800});
            SetActiveWindow(other);
            SetEvent(ready);
            PumpUntilQuit();
            DestroyWindow(other);
            return 0u;
        },
        0, 0, &tid);
    WaitForSingleObject(ready, INFINITE);
    // The other thread's activation has moved the foreground, but mine stays this thread's active
    // window.
    ASSERT_EQ(GetForegroundWindow(), other.load());
    ASSERT_EQ(GetActiveWindow(), mine);
    // Sent, so it is handled before the call returns and the foreground can be checked right
    // after.
    SendMessage(mine, WM_BACKEND_ACTIVATE, 0, 0);
    EXPECT_EQ(GetForegroundWindow(), mine);
    // Ends the other thread's PumpUntilQuit so JoinThread can return.
    PostThreadMessage(tid, WM_QUIT, 0, 0);
    JoinThread(t);
    CloseHandle(ready);
    DestroyWindow(mine);
}

// A key the desktop delivers to a window whose thread lost the foreground to
// another thread's window (the desktop kept its focus) goes to that window.
TEST_F(WmRouting, AKeyTheDesktopGaveAWindowReachesIt)
{
    Recorder r;
    Handler h = r.Wrap();
    HWND mine = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    SetActiveWindow(mine);
    SetFocus(mine);
    std::atomic<int> otherKeys{0};
    std::atomic<HWND> other{nullptr};
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    Handler ho = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_KEYDOWN) otherKeys++;
        return DefWindowProc(w, m, wp, lp);
    };
    DWORD tid = 0;
    HANDLE t = StartThread(
        [&] {
            other = MakeAt(&ho, WS_POPUP | WS_VISIBLE, RECT{700, 700, 800, 800});
            SetActiveWindow(other);
            SetFocus(other);
            SetEvent(ready);
            PumpUntilQuit();
            DestroyWindow(other);
            return 0u;
        },
        0, 0, &tid);
    WaitForSingleObject(ready, INFINITE);
    ASSERT_EQ(GetForegroundWindow(), other.load());
    // Reports a key down and up that the desktop addressed to mine while the other thread holds
    // the foreground.
    for (RawKind k : {RawKind::KeyDown, RawKind::KeyUp}) {
        BackendEvent e;
        e.kind = BackendEventKind::Input;
        e.hwnd = mine;
        e.input.kind = k;
        e.input.vk = 'A';
        ReportBackendEvent(std::move(e));
    }
    // The key waits for the activation to reach this thread, which a loaded
    // machine may bring past the first idle.
    for (int i = 0; i < 1000 && r.Of(WM_KEYDOWN).empty(); ++i) {
        PumpUntilIdle();
        Sleep(10);
    }
    EXPECT_EQ(r.Of(WM_KEYDOWN).size(), 1u);
    // Taking the key also gave mine the foreground back.
    EXPECT_EQ(GetForegroundWindow(), mine);
    PostThreadMessage(tid, WM_QUIT, 0, 0);
    JoinThread(t);
    // Checked after the join, once the other thread can no longer handle messages.
    EXPECT_EQ(otherKeys.load(), 0);
    CloseHandle(ready);
    DestroyWindow(mine);
}

// The desktop gave the keys to another thread's window, then to this one
// (a run's window that mapped, then the user's pick). The other thread was
// busy and takes its activation last: the foreground stays here, and keys
// the desktop gave this window, still waiting, come here.
TEST_F(WmRouting, AnActivationTakenAfterTheDesktopMovedTheKeysOnIsOver)
{
    Recorder r;
    Handler h = r.Wrap();
    HWND mine = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    SetActiveWindow(mine);
    SetFocus(mine);
    std::atomic<int> otherKeys{0};
    std::atomic<HWND> other{nullptr};
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE taken = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    Handler ho = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_KEYDOWN) otherKeys++;
        if (m == WM_APP) SetEvent(taken);
        return DefWindowProc(w, m, wp, lp);
    };
    DWORD tid = 0;
    HANDLE t = StartThread(
        [&] {
            other = MakeAt(&ho, WS_POPUP | WS_VISIBLE, RECT{700, 700, 800, 800});
            // This thread waits on go before pumping, so the activation reported for its window
            // stays waiting until the test lets it run.
            SetFocus(other);
            SetEvent(ready);
            WaitForSingleObject(go, INFINITE);
            PumpUntilQuit();
            DestroyWindow(other);
            return 0u;
        },
        0, 0, &tid);
    WaitForSingleObject(ready, INFINITE);
    // The other window's activation is reported first and mine's last, so mine's is the newer one.
    for (HWND w : {other.load(), mine}) {
        BackendEvent e;
        e.kind = BackendEventKind::Activate;
        e.hwnd = w;
        ReportBackendEvent(std::move(e));
    }
    // Only this thread pumps here, so only mine's activation has been taken.
    PumpUntilIdle();
    ASSERT_EQ(GetForegroundWindow(), mine);
    for (RawKind k : {RawKind::KeyDown, RawKind::KeyUp}) {
        BackendEvent e;
        e.kind = BackendEventKind::Input;
        e.hwnd = mine;
        e.input.kind = k;
        e.input.vk = 'A';
        ReportBackendEvent(std::move(e));
    }
    // The other thread takes its activation before this one looks at the keys.
    SetEvent(go);
    PostMessage(other.load(), WM_APP, 0, 0);
    // The other thread sets taken when it handles WM_APP, so it has been pumping by then; 30 s
    // bounds the wait.
    EXPECT_EQ(WaitForSingleObject(taken, 30000), WAIT_OBJECT_0);
    // Taking the older activation late does not move the foreground from mine.
    EXPECT_EQ(GetForegroundWindow(), mine);
    for (int i = 0; i < 100 && r.Of(WM_KEYDOWN).empty(); ++i) {
        PumpUntilIdle();
        Sleep(10);
    }
    EXPECT_EQ(r.Of(WM_KEYDOWN).size(), 1u);
    PostThreadMessage(tid, WM_QUIT, 0, 0);
    JoinThread(t);
    EXPECT_EQ(otherKeys.load(), 0);
    CloseHandle(ready);
    CloseHandle(go);
    CloseHandle(taken);
    DestroyWindow(mine);
}

// Alt let go alone opens the menu bar (SC_KEYMENU); not after a key that
// went down with it, even when no window procedure saw that key (an
// accelerator took it), nor after a click.
TEST_F(WmRouting, AnAltTapOpensTheMenuButNotAfterAKeyTakenOnTheWay)
{
    int keyMenus = 0;
    Recorder r;
    Handler h = r.Wrap([&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // The low four bits of wParam are masked off before the command is compared with
        // SC_KEYMENU.
        if (m == WM_SYSCOMMAND && (wp & 0xFFF0u) == SC_KEYMENU) {
            keyMenus += lp == 0;   // the bar itself, not a letter's item
            return 0;
        }
        // Swallowing Alt+2 keeps DefWindowProc from ever seeing the key, so the menu check cannot
        // depend on a window procedure having had it.
        if ((m == WM_SYSKEYDOWN || m == WM_SYSCHAR) && wp == '2') return 0;   // as an accelerator takes it
        return DefWindowProc(w, m, wp, lp);
    });
    HWND w = MakeAt(&h, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    SetActiveWindow(w);
    SetFocus(w);
    InjectKey(VK_MENU, true);
    InjectKey(VK_MENU, false);
    PumpUntilIdle();
    EXPECT_EQ(keyMenus, 1) << "a tap";
    InjectKey(VK_MENU, true);
    InjectKeyStroke('2');
    InjectKey(VK_MENU, false);
    PumpUntilIdle();
    EXPECT_EQ(keyMenus, 1) << "Alt+2";
    InjectKey(VK_MENU, true);
    // A click while Alt is held also cancels the menu on release.
    InjectClick(50, 50);
    InjectKey(VK_MENU, false);
    PumpUntilIdle();
    EXPECT_EQ(keyMenus, 1) << "Alt+click";
    // Alt+Tab through a window manager: the release went to its grab and
    // is made up when the keys come back before the focus change is heard.
    InjectKey(VK_MENU, true);
    RawInput missed;
    missed.kind = RawKind::KeyUp;
    missed.vk = VK_MENU;
    // Marks a release the back end did not deliver in the usual way, which is made up on the way
    // in and must not count as a tap.
    missed.missed = true;
    QueueRawInput(std::move(missed));
    PumpUntilIdle();
    // The count stays at 1 from the plain tap, so none of the later Alt releases opened the menu.
    EXPECT_EQ(keyMenus, 1) << "a release the desktop kept";
    DestroyWindow(w);
}
