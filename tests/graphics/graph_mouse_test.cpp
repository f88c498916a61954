// Mouse tracking on a headless window whose WM_PAINT draws the graph: whole
// press-move-release sequences are injected, then pumped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sys/stat.h>

#include "graphics/graph.h"
#include "platform/backend/headless.h"
#include "platform/gdi/gdi.h"
#include "platform/wm_test_util.h"

namespace {

// Hooks of a derived graph, as a plot plane would have them.
class CTestGraph : public CGraph {
public:
    // Test hooks. Each override below calls its hook only when one is set, so an unset hook turns
    // that graph event into a no-op.
    std::function<void(POINT)> onTrackPoint;
    std::function<void()> onPointsMoved;
    std::function<void()> onLimitsChanged;
    void OnLimitsChanged() override
    {
        if (onLimitsChanged) onLimitsChanged();
    }
    void OnTrackPoint(POINT p) override
    {
        if (onTrackPoint) onTrackPoint(p);
    }
    void OnPointsMoved(CGraphObject*, const std::vector<int32_t>&) override
    {
        if (onPointsMoved) onPointsMoved();
    }
};

// Builds the folder for saved images next to VELDRA_OUT, or next to the working directory when it
// is unset, and creates it. A failing mkdir, as when the folder already exists, is ignored, so
// repeated calls return the same path.
std::string ArtifactDir()
{
    const char* out = getenv("VELDRA_OUT");
    std::string dir = std::string(out ? out : ".") + "/../test-artifacts";
    mkdir(dir.c_str(), 0755);
    return dir;
}

// Screen position of the test window. Press, Release and Move add it to client coordinates because
// injected input is given in screen coordinates.
constexpr int kLeft = 50, kTop = 40;   // the window on the screen

class GraphMouse : public WmTest {
protected:
    // Owned by the fixture and deleted in TearDown. Tests may delete it and set it to null, which
    // is why every branch of proc checks it first.
    CTestGraph* graph = new CTestGraph;
    HWND hwnd = nullptr;
    // Optional per-test handler consulted before the graph's. A nonzero result ends handling; zero
    // falls through to the switch, so it can observe a message or swallow it.
    std::function<LRESULT(UINT, WPARAM, LPARAM)> extra;
    // Routes painting and mouse input to the graph. A left press goes to OnLButtonDown, while a
    // right press only calls HitTest, so the right drags in these tests start from that call.
    Handler proc = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (extra) {
            LRESULT r = extra(m, w, l);
            if (r) return r;
        }
        // Decoded for every message but used only by the mouse cases. GET_X_LPARAM keeps the sign,
        // so captured moves left of or above the window arrive as negative coordinates.
        POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        switch (m) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            if (graph) {
                graph->PrepareDC(dc);
                graph->DrawGraph(dc, 0);
            }
            EndPaint(h, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(h, &r);
            // Erases with white and returns 1 to report the background done. The band and
            // pointer-line checks compare pixels against this known background.
            FillRect((HDC)w, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
            return 1;
        }
        case WM_LBUTTONDOWN:
            if (graph) graph->OnLButtonDown(p);
            return 0;
        case WM_RBUTTONDOWN:
            if (graph) graph->HitTest(p);
            return 0;
        case WM_MOUSEMOVE:
            if (graph) graph->OnMouseMove(p);
            return 0;
        // Reports the cursor as set, so DefWindowProc does not replace the one the graph chose
        // while handling WM_MOUSEMOVE. The cursor-name checks depend on this.
        case WM_SETCURSOR: return TRUE;
        default: return DefWindowProc(h, m, w, l);
        }
    };

    void SetUp() override
    {
        WmTest::SetUp();
        // A borderless popup makes the client area 400 x 300 with its origin at (kLeft, kTop). The
        // input helpers and the 400-pixel rows of Image assume this.
        hwnd = MakeAt(&proc, WS_POPUP | WS_VISIBLE, RECT{kLeft, kTop, kLeft + 400, kTop + 300});
        ASSERT_TRUE(hwnd);
        // Foreground, activation and focus are set so that injected keys such as Escape reach this
        // window during a drag.
        SetForegroundWindow(hwnd);
        SetActiveWindow(hwnd);
        SetFocus(hwnd);
        graph->SetWindow(hwnd);
        // With legend and title off, the plot margins come from the axes only. The limits span
        // 0..10 on both axes, with top above bottom.
        graph->legendPosition = 0;
        graph->titlePosition = 0;
        graph->limits[BOX_LEFT] = 0;
        graph->limits[BOX_TOP] = 10;
        graph->limits[BOX_RIGHT] = 10;
        graph->limits[BOX_BOTTOM] = 0;
    }
    void TearDown() override
    {
        if (hwnd) DestroyWindow(hwnd);
        delete graph;
        WmTest::TearDown();
    }
    // Appends a new object holding pts and returns a raw pointer into graph->objects. The pointer
    // stays valid only as long as the graph owns that object.
    CGraphObject* Add(std::vector<Point2D> pts)
    {
        graph->objects.emplace_back(graph->NewObject(nullptr));
        graph->objects.back()->SetPointsFrom(pts);
        return graph->objects.back().get();
    }
    // Lays out and paints; the plot is (0, 0)-(400, 300) less the axis margins.
    void Show()
    {
        // Layout runs before painting, so WorldToDevice and the units per pixel are valid once
        // Show returns. PumpUntilIdle delivers the paint and anything it triggers.
        graph->Resize(RECT{0, 0, 400, 300});
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        PumpUntilIdle();
    }
    POINT At(double x, double y) const { return graph->WorldToDevice(Point2D{x, y}); }
    // Injects at the screen position of client point p. b selects the button and defaults to the
    // left one.
    void Press(POINT p, UINT b = VK_LBUTTON) { InjectButton(b, true, kLeft + p.x, kTop + p.y); }
    void Release(POINT p, UINT b = VK_LBUTTON) { InjectButton(b, false, kLeft + p.x, kTop + p.y); }
    void Move(POINT p) { InjectMouseMove(kLeft + p.x, kTop + p.y); }
    // Returns the client surface row by row, 400 pixels wide, so pixel (x, y) is px[y * 400 + x].
    // The size is read but not returned.
    std::vector<uint32_t> Image()
    {
        std::vector<uint32_t> px;
        SIZE s;
        HeadlessCopySurface(hwnd, &px, &s);
        return px;
    }
    // The four limits in BOX_ index order, copied so a whole range can be compared before and
    // after a drag.
    std::vector<double> Limits() const { return std::vector<double>(graph->limits, graph->limits + 4); }
};

}  // namespace

TEST_F(GraphMouse, ARubberBandZoomsAClickAutoscalesAndEscapeLeavesNoTrace)
{
    Add({{1, 1}, {4, 6}, {9, 2}});
    Show();
    const std::vector<double> old = Limits();
    // World rectangle of the band from device (100, 100) to (300, 200), in BOX_ order. After the
    // release the limits must equal it exactly, and previousLimits must hold the old range.
    const double box[4] = {graph->DeviceToWorldX(100), graph->DeviceToWorldY(100), graph->DeviceToWorldX(300),
                           graph->DeviceToWorldY(200)};
    Press({100, 100});
    Move({250, 150});
    Move({300, 200});
    Release({300, 200});
    PumpUntilIdle();
    for (int i = 0; i < 4; i++) {
        EXPECT_DOUBLE_EQ(graph->limits[i], box[i]) << i;
        EXPECT_EQ(graph->previousLimits[i], old[i]) << i;
    }
    EXPECT_EQ(GetCapture(), nullptr);

    // A click autoscales the data with a margin of 0.05.
    double expect[4];
    // Computed before the click, so the expectation comes from the data and not from the zoomed
    // range. A press and release at one point is a band of zero size, which the test expects to
    // autoscale.
    ASSERT_TRUE(graph->CalcAutoLimits(nullptr, expect, 0.05));
    Press({150, 150});
    Release({150, 150});
    PumpUntilIdle();
    for (int i = 0; i < 4; i++) EXPECT_DOUBLE_EQ(graph->limits[i], expect[i]) << i;

    // Escape after moves: the band showed during the drag, nothing after it.
    Show();
    const std::vector<double> before = Limits();
    const std::vector<uint32_t> image = Image();
    // The band's top edge, from the press to the corner, with the default
    // black fore colour: its dots, the first at the press, are the inverse of
    // what lies under them, its gaps leave it.
    int dots = -1, gaps = -1, other = -1;
    // Runs inside the drag at the track point with x 260, that is after the second move. It counts
    // row 100 from x 120 to 257, the band's top edge from the press up to just before the corner.
    graph->onTrackPoint = [&](POINT p) {
        if (p.x != 260) return;
        const std::vector<uint32_t> now = Image();
        dots = gaps = other = 0;
        for (int x = 120; x < 258; x++) {
            const uint32_t was = image[100 * 400 + x], is = now[100 * 400 + x];
            // ~was & 0xFFFFFF flips the colour bits and drops the alpha byte. A dot is an inverted
            // pixel, a gap an unchanged one, and anything else counts as other.
            if (is == (~was & 0xFFFFFF)) dots++;
            else if (is == was) gaps++;
            else other++;
            if (x == 120) EXPECT_EQ(is, ~was & 0xFFFFFF) << "the press point is a dot";
        }
        HeadlessSavePng(hwnd, ArtifactDir() + "/graph-zoom-band.png");
    };
    Press({120, 100});
    Move({200, 160});
    Move({260, 200});
    // Escape comes before the release, so the release ends a cancelled drag. The limits and the
    // whole image must then match the state before the press.
    InjectKeyStroke(VK_ESCAPE);
    Release({260, 200});
    PumpUntilIdle();
    EXPECT_EQ(graph->foreColor, 0u);
    EXPECT_GT(dots, 30) << "the band does not show";
    EXPECT_GT(gaps, 30) << "the band is not dotted";
    EXPECT_EQ(other, 0);
    EXPECT_EQ(Limits(), before);
    EXPECT_TRUE(Image() == image);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(GraphMouse, ARightDragPansAndStopsAtABoundOnOneAxisOnly)
{
    Add({{1, 1}, {9, 9}});
    Show();
    const std::vector<double> start = Limits();
    // Units per pixel of the layout before the drag. The expectations convert pixel offsets into
    // world offsets with these.
    const double xu = graph->xUnitsPerPixel, yu = graph->yUnitsPerPixel;
    // Outside the window the capture still brings the mouse, with negative
    // client coordinates.
    Press({200, 150}, VK_RBUTTON);
    // From (200, 150) to (-20, -10) is 220 pixels left and 160 up. The expected left and right
    // limits grow by 220 * xu and the top by 160 * yu.
    Move({-20, -10});
    Release({-20, -10}, VK_RBUTTON);
    PumpUntilIdle();
    EXPECT_NEAR(graph->limits[BOX_LEFT], start[BOX_LEFT] + 220 * xu, 1e-9);
    EXPECT_NEAR(graph->limits[BOX_RIGHT], start[BOX_RIGHT] + 220 * xu, 1e-9);
    EXPECT_NEAR(graph->limits[BOX_TOP], start[BOX_TOP] + 160 * yu, 1e-9);

    // Bounded x at the current range: a pan to the right would pass xmin.
    graph->bounds[BOX_LEFT] = graph->limits[BOX_LEFT];
    graph->bounds[BOX_RIGHT] = graph->limits[BOX_RIGHT];
    const std::vector<double> here = Limits();
    Press({200, 150}, VK_RBUTTON);
    Move({230, 170});
    Release({230, 170}, VK_RBUTTON);
    PumpUntilIdle();
    EXPECT_EQ(graph->limits[BOX_LEFT], here[BOX_LEFT]);
    EXPECT_EQ(graph->limits[BOX_RIGHT], here[BOX_RIGHT]);
    EXPECT_NEAR(graph->limits[BOX_TOP], here[BOX_TOP] - 20 * yu, 1e-9);

    // Escape puts the ranges back.
    const std::vector<double> again = Limits();
    Press({200, 150}, VK_RBUTTON);
    Move({150, 100});
    // Escape comes after a move, before the release. The limits must return to again, the range
    // from before this press.
    InjectKeyStroke(VK_ESCAPE);
    Release({150, 100}, VK_RBUTTON);
    PumpUntilIdle();
    EXPECT_EQ(Limits(), again);
    EXPECT_EQ(GetCapture(), nullptr);
}

// A pointer's lines may cross the whole window: a host that repaints the
// window while a pan moves the ranges shows them at the panned place there.
// Escape puts the ranges back, and the lines outside the plot with them.
TEST_F(GraphMouse, APanCancelledWithEscapeLeavesNoPointerLineOutsideThePlot)
{
    CGraphObject* o = Add({{0, 0}, {10, 10}});
    o->pointerFlags = 1 | 2 | 4 | 8;
    // Pointer at world (5, 5) on the diagonal curve. At(5, 5) is read after the layout below for
    // the margin pixel.
    o->pointer = Point2D{5, 5};
    // The plane leaves a margin of the window free on the right.
    graph->Resize(RECT{0, 0, 300, 300});
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    PumpUntilIdle();
    const std::vector<double> start = Limits();
    std::vector<uint32_t> panned;
    // Repaints and copies the image at every limits change away from start, that is while the pan
    // is in effect. The final restore to start is skipped, so panned keeps the last moved view.
    graph->onLimitsChanged = [&] {
        if (Limits() == start) return;
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        panned = Image();
    };
    const std::vector<uint32_t> image = Image();
    const POINT at = At(5, 5);
    Press({150, 150}, VK_RBUTTON);
    Move({180, 190});
    InjectKeyStroke(VK_ESCAPE);
    Release({180, 190}, VK_RBUTTON);
    PumpUntilIdle();
    // The horizontal line in the margin moved down with the pan.
    ASSERT_EQ(panned.size(), image.size());
    // Pixel on the pointer's horizontal line at x 360, inside the right margin: row at.y times the
    // 400-pixel width, plus the column.
    const size_t margin = (size_t)(at.y * 400 + 360);
    // The mask drops the alpha byte, so any non-white colour here counts as the line.
    EXPECT_NE(image[margin] & 0xFFFFFF, 0xFFFFFFu) << "no line in the margin";
    EXPECT_NE(panned[margin], image[margin]);
    EXPECT_EQ(Limits(), start);
    // The full repaint after Escape must match the first image, so the margin line is back where
    // it started.
    EXPECT_TRUE(Image() == image) << "a line stays where the pan put it";
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(GraphMouse, PointersAreHitWithinThreeUnitsAndSlideAlongTheirCurve)
{
    CGraphObject* o = Add({{0, 0}, {10, 10}});
    o->pointerFlags = 1;
    o->pointer = Point2D{5, 5};
    Show();
    const POINT at = At(5, 5);
    bool hx, hy;
    // Three pixels right of the vertical line and 40 below the point, only the x line is within
    // reach, so hx is set and hy is not. Four pixels to the left is beyond the three-pixel reach
    // and returns null.
    EXPECT_EQ(graph->HitTestPointer(POINT{at.x + 3, at.y + 40}, hx, hy), o);
    EXPECT_TRUE(hx && !hy);
    EXPECT_EQ(graph->HitTestPointer(POINT{at.x - 4, at.y}, hx, hy), nullptr);

    // The cursor over the line sizes west-east.
    Move({at.x + 1, at.y - 30});
    PumpUntilIdle();
    EXPECT_EQ(CurrentCursorName(), "IDC:32644");

    // A drag slides along the curve; the left button keeps it.
    const POINT to = At(7, 7);
    // The press 30 pixels above the point hits only the vertical line. Moving to the device x of
    // world 7 slides the pointer along the curve y = x, so x ends at 7 within pixel rounding and y
    // equals x.
    Press({at.x, at.y - 30});
    Move({to.x, at.y - 30});
    Release({to.x, at.y - 30});
    PumpUntilIdle();
    EXPECT_NEAR(o->pointer.x, 7, 0.05);
    EXPECT_NEAR(o->pointer.y, o->pointer.x, 1e-9);
    // The right button puts it back.
    const Point2D kept = o->pointer;
    // Left press, right release: the drag is undone and the pointer returns to kept, its position
    // before this drag.
    Press({to.x, at.y});
    Move({at.x - 40, at.y});
    Release({at.x - 40, at.y}, VK_RBUTTON);
    PumpUntilIdle();
    EXPECT_EQ(o->pointer.x, kept.x);
    EXPECT_EQ(o->pointer.y, kept.y);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(GraphMouse, OnAPolarGraphOnlyBothLinesHit)
{
    // Limits symmetric around 0, so world (1, 1) lies off the centre of the polar plot.
    graph->axisStyle = AXIS_POLAR;
    graph->limits[BOX_LEFT] = -2;
    graph->limits[BOX_TOP] = 2;
    graph->limits[BOX_RIGHT] = 2;
    graph->limits[BOX_BOTTOM] = -2;
    CGraphObject* o = Add({{0, 0}, {1, 1}});
    o->pointerFlags = 3;
    o->pointer = Point2D{1, 1};
    Show();
    const POINT at = At(1, 1);
    bool hx, hy;
    // Two pixels off in both directions is near both lines and hits. Thirty pixels off vertically
    // is near only one line and does not.
    EXPECT_EQ(graph->HitTestPointer(POINT{at.x + 2, at.y - 2}, hx, hy), o);
    EXPECT_EQ(graph->HitTestPointer(POINT{at.x + 2, at.y - 30}, hx, hy), nullptr);
}

TEST_F(GraphMouse, AnObjectDragMovesThePointsUnderThePressAndRightUpRestoresThem)
{
    CGraphObject* o = Add({{2, 2}, {5, 5}, {8, 2}});
    Show();
    const POINT p = At(5, 5);
    const double xu = graph->xUnitsPerPixel, yu = graph->yUnitsPerPixel;
    Press(p);
    // The two moves add up to 20 right and 10 down. Only the middle point under the press moves,
    // by 20 * xu and 10 * yu; the end points keep their x.
    Move({p.x + 10, p.y});
    Move({p.x + 20, p.y + 10});
    Release({p.x + 20, p.y + 10});
    PumpUntilIdle();
    EXPECT_NEAR(o->Points()[1].x, 5 + 20 * xu, 1e-9);
    EXPECT_NEAR(o->Points()[1].y, 5 + 10 * yu, 1e-9);
    EXPECT_EQ(o->Points()[0].x, 2);
    EXPECT_EQ(o->Points()[2].x, 8);

    const Point2D moved = o->Points()[1];
    const POINT q = At(moved.x, moved.y);
    double during = moved.x;
    // Records the smallest x of the middle point seen during the drag. This shows it moved before
    // the right release put it back.
    graph->onPointsMoved = [&] { during = std::min(during, o->Points()[1].x); };
    Press(q);
    Move({q.x - 30, q.y - 30});
    Release({q.x - 30, q.y - 30}, VK_RBUTTON);
    PumpUntilIdle();
    EXPECT_NE(during, moved.x);
    EXPECT_EQ(o->Points()[1].x, moved.x);
    EXPECT_EQ(o->Points()[1].y, moved.y);

    // Another window taking the capture undoes the drag.
    Handler other = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); };
    HWND thief = MakeAt(&other, WS_POPUP, RECT{0, 0, 10, 10});
    // Every points-moved callback hands the capture to thief. The drag is expected to end and
    // restore the points, as a right release would.
    graph->onPointsMoved = [&] { SetCapture(thief); };
    Press(q);
    Move({q.x + 15, q.y});
    Move({q.x + 25, q.y});
    Release({q.x + 25, q.y});
    PumpUntilIdle();
    EXPECT_EQ(o->Points()[1].x, moved.x);
    EXPECT_EQ(o->Points()[1].y, moved.y);
    ReleaseCapture();
    DestroyWindow(thief);
}

TEST_F(GraphMouse, PointEntryEndsAcceptedAtTheMaximumAndAFullObjectIsRefused)
{
    Add({{1, 1}, {9, 9}});
    CGraphObject* e = Add({});
    // Mode 2 with an entry object: presses add points to e, at most entryMaxCount of them.
    // Afterwards mouseMode is expected back at 1.
    graph->mouseMode = 2;
    graph->entryObject = e;
    graph->entryMaxCount = 3;
    Show();
    // The press at (100, 100) starts a point, the press at (150, 120) pins it there, and the one
    // at (200, 60) pins the second. So points 0 and 1 are expected at (150, 120) and (200, 60).
    Press({100, 100});
    Release({100, 100});
    Move({150, 120});
    Press({150, 120});
    Release({150, 120});
    Move({200, 60});
    Press({200, 60});
    Release({200, 60});
    Press({260, 60});   // one too many: ends the entry
    Release({260, 60});
    PumpUntilIdle();
    // The last point follows the mouse until the next press fixes it.
    ASSERT_EQ(e->Count(), 3u);
    EXPECT_NEAR(e->Points()[0].x, graph->DeviceToWorldX(150), 1e-9);
    EXPECT_NEAR(e->Points()[0].y, graph->DeviceToWorldY(120), 1e-9);
    EXPECT_NEAR(e->Points()[1].x, graph->DeviceToWorldX(200), 1e-9);
    EXPECT_NEAR(e->Points()[1].y, graph->DeviceToWorldY(60), 1e-9);
    EXPECT_EQ(graph->mouseMode, 1);
    EXPECT_EQ(GetCapture(), nullptr);

    // e already holds entryMaxCount points (3), so TrackAddPoints returns false at once, takes no
    // capture and adds nothing.
    EXPECT_FALSE(graph->TrackAddPoints(e, POINT{300, 100}, 3));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(e->Count(), 3u);

    // In mode 2 the cursor over one point is the graph's own.
    RegisterGraphResources(nullptr);
    graph->mouseMode = 2;
    Move(At(e->Points()[0].x, e->Points()[0].y));
    PumpUntilIdle();
    EXPECT_EQ(CurrentCursorName(), "CURSOR_NSWE");
}

namespace {

// Starts a thread that sends msg to target and returns once the send waits
// in this thread's queue: the drag loop serves it next.
void SendFromAnotherThread(HWND target, UINT msg)
{
    // The handle is closed at once; the thread keeps running, blocked in SendMessage until this
    // thread serves the message.
    CloseHandle(StartThread([target, msg]() -> DWORD {
        SendMessage(target, msg, 0, 0);
        return 0;
    }));
    // Polls in 1 ms steps, up to 5000 times, until a sent message is pending. The mask tests both
    // halves of the status: message types now queued and those added since the last call.
    for (int i = 0; i < 5000 && !(GetQueueStatus(QS_SENDMESSAGE) & (QS_SENDMESSAGE | (QS_SENDMESSAGE << 16))); i++)
        Sleep(1);
}

}  // namespace

TEST_F(GraphMouse, ASendThatFreesThePointsOrTheGraphEndsTheDragSafely)
{
    CGraphObject* o = Add({{2, 2}, {5, 5}, {8, 2}});
    Show();
    const POINT p = At(5, 5);
    const UINT kFree = WM_USER + 1, kDelete = WM_USER + 2;
    // kFree empties the first object's points and kDelete destroys the whole graph. Both return 1,
    // so the switch never sees these messages.
    extra = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == kFree) {
            graph->objects[0]->SetPointsFrom({});
            return 1;
        }
        if (m == kDelete) {
            delete graph;
            graph = nullptr;
            return 1;
        }
        return 0;
    };
    int moves = 0;
    graph->onPointsMoved = [&] {
        // Only the first points-moved sends kFree. The drag loop serves it and the points become
        // empty; the drag must end there, so later moves make no more calls.
        if (moves++ == 0) SendFromAnotherThread(hwnd, kFree);
    };
    Press(p);
    Move({p.x + 10, p.y});
    Move({p.x + 20, p.y});
    Move({p.x + 30, p.y});
    Release({p.x + 30, p.y});
    PumpUntilIdle();
    EXPECT_EQ(moves, 1);   // the drag ended at the send, kept as it was
    EXPECT_EQ(o->Count(), 0u);
    EXPECT_EQ(GetCapture(), nullptr);

    o->SetPointsFrom({{2, 2}, {5, 5}, {8, 2}});
    graph->Rescale();
    // Every points-moved sends kDelete. The handler deletes the graph and nulls the pointer, so
    // the drag must stop using it, and the window procedure's null checks absorb the later
    // messages.
    graph->onPointsMoved = [&] { SendFromAnotherThread(hwnd, kDelete); };
    Press(p);
    Move({p.x + 10, p.y});
    Move({p.x + 20, p.y});
    Release({p.x + 20, p.y});
    PumpUntilIdle();
    EXPECT_EQ(graph, nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(GraphMouse, AQuitDuringADragReachesTheOuterLoop)
{
    Add({{1, 1}, {9, 9}});
    Show();
    const std::vector<double> before = Limits();
    // The quit is posted inside the drag. The drag loop must leave it for the outer loop and
    // restore the limits as they were before the press.
    graph->onTrackPoint = [](POINT) { PostQuitMessage(7); };
    Press({100, 100});
    Move({200, 200});
    MSG m{};
    int r = 1;
    // GetMessage returns 0 only for WM_QUIT. The 1000-message cap makes a lost quit fail the test
    // instead of hanging it.
    for (int i = 0; i < 1000 && (r = GetMessage(&m, nullptr, 0, 0)) > 0; i++) DispatchMessage(&m);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(Limits(), before);
    EXPECT_EQ(GetCapture(), nullptr);
    // Drains what is left after the quit so the next test starts with an empty queue.
    PumpUntilIdle();
}

// Every drag, with the graph deleted by its window's n-th paint for n = 1, 2,
// ... until a run ends with the graph alive: nothing is touched after.
TEST_F(GraphMouse, APaintThatDeletesTheGraphAnywhereInADragIsSafe)
{
    // One drag kind: setup changes the fresh graph before Show, and inject sends the drag's input.
    struct Drag {
        const char* name;
        std::function<void()> setup;
        std::function<void()> inject;
    };
    const Drag drags[] = {
        {"zoom", [] {},
         [&] {
             Press({100, 100});
             Move({200, 150});
             Release({200, 150});
         }},
        {"cancelled zoom", [] {},
         [&] {
             Press({100, 100});
             Move({200, 150});
             InjectKeyStroke(VK_ESCAPE);
         }},
        {"pan", [] {},
         [&] {
             Press({200, 150}, VK_RBUTTON);
             Move({180, 140});
             Move({160, 130});
             Release({160, 130}, VK_RBUTTON);
         }},
        {"pointer", [&] {
             // objects[0] is the curve the loop adds right before setup runs.
             graph->objects[0]->pointerFlags = 1;
             graph->objects[0]->pointer = Point2D{5, 5};
         },
         [&] {
             const POINT at = At(5, 5);
             Press(at);
             Move({at.x + 20, at.y});
             Release({at.x + 20, at.y}, VK_RBUTTON);
         }},
        {"points", [] {},
         [&] {
             const POINT at = At(5, 5);
             Press(at);
             Move({at.x + 20, at.y});
             Move({at.x + 30, at.y});
             Release({at.x + 30, at.y}, VK_RBUTTON);
         }},
        {"entry", [&] {
             graph->mouseMode = 2;
             graph->objects.emplace_back(graph->NewObject(nullptr));
             graph->entryObject = graph->objects.back().get();
             graph->entryMaxCount = 2;
         },
         [&] {
             // With entryMaxCount 2, the third press is one too many and ends the entry, as in the
             // entry test with three points and four presses.
             Press({100, 250});
             Move({150, 250});
             Press({150, 250});
             Press({200, 250});
         }},
    };
    // paints counts WM_PAINTs from the start of the drag. The paint whose count equals deleteAt
    // deletes the graph before the switch runs, which then sees null.
    int paints = 0, deleteAt = 0;
    extra = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_PAINT && ++paints == deleteAt) {
            delete graph;
            graph = nullptr;
        }
        return 0;
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        // Each run deletes the graph at one later paint. When a run ends with the graph alive, the
        // drag painted fewer than deleteAt times and every paint has been tried. The cap of 99
        // stops a drag that never stops painting.
        for (deleteAt = 1; deleteAt < 100; deleteAt++) {
            // A fresh graph for every run. After a deleting paint, graph is null and this delete
            // does nothing.
            delete graph;
            graph = new CTestGraph;
            graph->SetWindow(hwnd);
            graph->legendPosition = 0;
            graph->titlePosition = 0;
            const double box[4] = {0, 10, 10, 0};
            std::copy(box, box + 4, graph->limits);
            Add({{0, 0}, {5, 5}, {10, 0}});
            d.setup();
            // deleteAt is 0 during Show, so no count of its paints can match. paints is then
            // reset, so only paints caused by the drag are counted.
            const int keep = deleteAt;
            deleteAt = 0;
            Show();
            deleteAt = keep;
            paints = 0;
            d.inject();
            PumpUntilIdle();
            EXPECT_EQ(GetCapture(), nullptr) << deleteAt;
            // Clears injected input state, such as a button left down by drags that end without a
            // release, before the next run.
            ResetHeadlessInput();
            if (graph) break;   // the drag ended with fewer paints
        }
        // The first run must have deleted the graph, so each drag paints at least once.
        EXPECT_GT(deleteAt, 1);   // some paint did delete it
    }
    // Cleared before TearDown, which destroys the window and sends it messages. Without this, the
    // lambda would use paints and deleteAt after they are gone.
    extra = nullptr;
}
