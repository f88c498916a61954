// Sizing bars docked in an 800x600 frame: two gripper bars share a left row,
// a caption bar sits at the bottom; injected mouse input drags their edges,
// closes, floats and re-docks them; their sizes go through the settings file.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "../platform/afx_test_util.h"
#include "platform/afx/control_bar.h"
#include "platform/afx/settings_file.h"
#include "platform/afx/win_app.h"
#include "platform/backend/headless.h"
#include "ui_controls/bars/resizable_bar_cf.h"

namespace fs = std::filesystem;

namespace {

// Application object for the fixture; the profile name handed to the constructor chooses which
// settings file SaveAllSizes and LoadSizes use.
class BarApp : public CWinApp {
public:
    explicit BarApp(std::string profile) : CWinApp(nullptr, AfxGetProgramModuleState()) { m_pszProfileName = std::move(profile); }
};

// Reads the whole file as bytes. A missing file gives an empty string, so comparing it with
// expected text fails rather than throws.
std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Each test starts from the same layout: bars 201 and 202 stacked in one left row and bar 203
// along the bottom, each with one child window.
class BarResizable : public AfxTest {
protected:
    void SetUp() override
    {
        AfxTest::SetUp();
        ResetSystemSettings();
        // The process id makes the profile, and so the settings file, differ between processes
        // that run this fixture at once.
        profile = "BarResizable-" + std::to_string(getpid());
        // Any settings file left by an earlier run is removed before the app exists, so the file
        // that SaveAllSizes writes holds only this test's sections.
        fs::remove(SettingsFilePath("Brenholt", profile));
        app = std::make_unique<BarApp>(profile);
        // The app becomes the current thread object for the test; TearDown puts prevThread back
        // after the frame is gone.
        prevThread = AfxSetThread(app.get());
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 800, 600}));
        app->m_pMainWnd = frame;
        // The frame's dock bars must exist before any DockControlBar call below can place a bar.
        frame->EnableDocking(CBRS_ALIGN_ANY);
        MakeBar(one, 201, "One", CBRS_LEFT);
        MakeBar(two, 202, "Two", CBRS_LEFT);
        MakeBar(three, 203, "Three", CBRS_BOTTOM);
        // Bar one is docked and laid out first so that Rect(one) gives a real position for the
        // next step.
        frame->DockControlBar(&one, AFX_IDW_DOCKBAR_LEFT);
        frame->RecalcLayout();
        RECT r = Rect(one);
        // A 40-pixel rectangle just under bar one, same width. Docking bar two there puts it in
        // bar one's row, below it, rather than in a new row; the first test checks that one's
        // bottom meets two's top.
        RECT below{r.left, r.bottom, r.right, r.bottom + 40};
        frame->DockControlBar(&two, AFX_IDW_DOCKBAR_LEFT, &below);
        frame->DockControlBar(&three, AFX_IDW_DOCKBAR_BOTTOM);
        frame->RecalcLayout();
        // Pumping and idle processing let the layout and bar states settle before the test body
        // reads any rectangle.
        Idle();
    }
    void TearDown() override
    {
        // The frame is destroyed only while its window still exists. Pumping afterwards delivers
        // the destruction messages while the app is still the current thread.
        if (frame && IsWindow(frame->m_hWnd)) ::DestroyWindow(frame->m_hWnd);
        PumpUntilIdle();
        AfxSetThread(prevThread);
        app.reset();
        fs::remove(SettingsFilePath("Brenholt", profile));
        ResetSystemSettings();
        AfxTest::TearDown();
    }
    void MakeBar(CResizableBar& bar, UINT id, const char* title, DWORD side)
    {
        // The side flag passed to Create picks the bar's first orientation. FitChild is added
        // after Create and before the child exists.
        ASSERT_TRUE(bar.Create(title, frame, id, WS_CHILD | WS_VISIBLE | side));
        bar.m_dwSCBStyle |= CResizableBar::FitChild;
        auto child = std::make_unique<CWnd>();
        // A 10x10 child with id 1. The FitChild style is expected to stretch it over the bar's
        // client area, as the first test checks.
        ASSERT_TRUE(child->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &bar, 1));
        // Children are stored in creation order, so children[0], [1] and [2] belong to one, two
        // and three; the caption focus test relies on index 2.
        children.push_back(std::move(child));
        bar.EnableDocking(CBRS_ALIGN_ANY);
    }
    // Messages are pumped on both sides of OnIdle(0). The idle pass can post messages of its own,
    // and the second pump delivers them before the test reads any state.
    void Idle()
    {
        PumpUntilIdle();
        app->OnIdle(0);
        PumpUntilIdle();
    }
    static RECT Rect(CWnd& w)
    {
        RECT r;
        w.GetWindowRect(&r);
        return r;
    }
    // Height and width come from the screen window rectangle, so the non-client edges, gripper and
    // caption are included.
    static int H(CWnd& w) { return Rect(w).bottom - Rect(w).top; }
    static int W(CWnd& w) { return Rect(w).right - Rect(w).left; }
    // Presses at `from`, moves to `to` in two steps, releases there.
    void Drag(POINT from, POINT to, const std::function<void()>& beforeRelease = {})
    {
        // The pointer is moved onto the start point before the press, so the bar sees the press
        // over its edge. The midpoint move means the bar gets at least one move while tracking;
        // for example, (100,200) to (100,240) also passes through (100,220).
        InjectMouseMove(from.x, from.y);
        InjectButton(VK_LBUTTON, true, from.x, from.y);
        InjectMouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
        InjectMouseMove(to.x, to.y);
        // Dock drags and frame sizing run nested loops: their input must be queued whole.
        if (beforeRelease) {
            // With a callback, the press and moves are delivered first and the callback runs
            // mid-drag. Without one, the release is queued right behind the moves.
            PumpUntilIdle();
            beforeRelease();
        }
        InjectButton(VK_LBUTTON, false, to.x, to.y);
        // After the release, Idle lets the layout that follows the drag finish before the caller
        // measures.
        Idle();
    }
    // Centre of the bar's bottom edge, two pixels inside the window, where the sizing edge is hit.
    POINT BottomEdge(CWnd& w)
    {
        RECT r = Rect(w);
        return POINT{(r.left + r.right) / 2, r.bottom - 2};
    }

    std::string profile;
    std::unique_ptr<BarApp> app;
    CWinThread* prevThread = nullptr;
    CFrameWnd* frame = nullptr;
    // Bars one and two are gripper bars and bar three is a caption bar; their ids are 201, 202 and
    // 203 from SetUp.
    CResizableBarG one, two;
    CResizableBarCF three;
    // The children must live as long as the bars they fill, so the fixture keeps them.
    std::vector<std::unique_ptr<CWnd>> children;
};

TEST_F(BarResizable, DockedBarsShareTheRowAndChildrenFillThem)
{
    EXPECT_TRUE(one.IsVertDocked());
    EXPECT_TRUE(three.IsHorzDocked());
    // One row on the left: the bars split its length.
    EXPECT_EQ(Rect(one).left, Rect(two).left);
    // The row is split along its length: bar one ends exactly where bar two begins.
    EXPECT_EQ(Rect(one).bottom, Rect(two).top);
    RECT fc;
    frame->GetClientRect(&fc);
    // The left row runs from the top of the client area down to the bottom bar, so the three
    // heights add up to the client height.
    EXPECT_EQ(H(one) + H(two) + H(three), fc.bottom);
    // The child fills the client area.
    RECT c, cc;
    one.GetClientRect(&c);
    children[0]->GetWindowRect(&cc);
    EXPECT_EQ(cc.right - cc.left, c.right);
    EXPECT_EQ(cc.bottom - cc.top, c.bottom);
    // Hit test: 201 has a bottom edge (a bar follows) and a right edge (facing the view), no top edge.
    RECT r = Rect(one);
    // The screen point is packed as in WM_NCHITTEST: y in the high word and x in the low word.
    auto hit = [&](int x, int y) { return ::SendMessage(one.m_hWnd, WM_NCHITTEST, 0, (LPARAM)((y << 16) | (x & 0xFFFF))); };
    EXPECT_EQ(hit((r.left + r.right) / 2, r.bottom - 1), HTBOTTOM);
    EXPECT_EQ(hit(r.right - 1, (r.top + r.bottom) / 2), HTRIGHT);
    EXPECT_EQ(hit((r.left + r.right) / 2, r.top + 1), HTCLIENT);
    EXPECT_EQ(hit(r.left + 1, (r.top + r.bottom) / 2), HTCLIENT);
    RECT cb = one.CloseButtonRect();
    // CloseButtonRect is relative to the bar's window origin, so r.left and r.top are added. The
    // extra 5 pixels land inside the button.
    EXPECT_EQ(hit(r.left + cb.left + 5, r.top + cb.top + 5), HTCLOSE);
}

TEST_F(BarResizable, InnerEdgeDragMovesSizeBetweenNeighbours)
{
    for (BOOL full : {TRUE, FALSE}) {
        SCOPED_TRACE(full ? "drag full windows" : "tracker");
        // Both drag modes are run on the same fixture; the second pass starts from the sizes the
        // first one left.
        SystemParametersInfo(SPI_SETDRAGFULLWINDOWS, full, nullptr, 0);
        ::SendMessage(one.m_hWnd, WM_SETTINGCHANGE, 0, 0);
        const int h1 = H(one), h2 = H(two);
        // The full-window pass grows bar one by 40 and the tracker pass shrinks it by 40, so both
        // directions are covered.
        const int d = full ? 40 : -40;
        POINT from = BottomEdge(one);
        Drag(from, POINT{from.x, from.y + d}, [&] {
            // Without full dragging only the tracker moves until the release.
            if (full)
                EXPECT_EQ(H(one), h1 + d);
            else
                EXPECT_EQ(H(one), h1);
        });
        EXPECT_EQ(H(one), h1 + d);
        EXPECT_EQ(H(two), h2 - d);
        if (!full) {
            // Every band is drawn and then erased at the same place, and the last sits at the release point.
            const auto& log = one.m_trackerLog;
            ASSERT_GE(log.size(), 4u);
            ASSERT_EQ(log.size() % 2, 0u);
            // The tracker log holds rectangles in draw/erase pairs; each pair must be equal or a
            // band would stay on screen.
            for (size_t i = 0; i < log.size(); i += 2) EXPECT_TRUE(EqualRect(&log[i], &log[i + 1])) << i;
            // The last band is d pixels from the first one: with d = -40 it sits 40 pixels above
            // where tracking began.
            EXPECT_EQ(log.back().top, log.front().top + d);
        } else {
            EXPECT_TRUE(one.m_trackerLog.empty());
        }
        // After the release, the tracking flag is cleared and the mouse capture is released.
        EXPECT_FALSE(one.m_bTracking);
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(BarResizable, EdgeDragStopsAtMinimumAndThicknessEdgeResizesTheRow)
{
    POINT from = BottomEdge(one);
    // The drag goes 1000 pixels past anything the row can give. Bar two stops at 32 pixels, the
    // minimum these tests expect, and bar one takes the rest.
    Drag(from, POINT{from.x, from.y + 1000});
    EXPECT_EQ(H(two), 32);
    const int w = W(one);
    RECT r = Rect(one);
    // Two pixels inside the right edge, the one facing the view, halfway down.
    POINT edge{r.right - 2, (r.top + r.bottom) / 2};
    Drag(edge, POINT{edge.x + 50, edge.y});
    EXPECT_EQ(W(one), w + 50);
    // The thickness edge resizes the whole row, so bar two gets the same new width as bar one.
    EXPECT_EQ(W(two), w + 50);
}

// A bar that asks for more than half a small frame shows half of it; its
// edge moves from where it is seen, every pixel of the drag, and stops
// where the bar would grow past what it can show.
TEST_F(BarResizable, ThicknessEdgeInASmallFrameMovesFromTheShownEdge)
{
    // The bar asks for 400 pixels, more than the client height of the frame that is 300 high after
    // the next line.
    three.m_szHorz.cy = 400;
    ::SetWindowPos(frame->m_hWnd, nullptr, 0, 0, 800, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    frame->RecalcLayout();
    Idle();
    RECT fc;
    frame->GetClientRect(&fc);
    const int half = fc.bottom / 2;
    // The bar is shown at half of the client height, not at the 400 it asks for.
    ASSERT_EQ(H(three), half);
    auto topEdge = [&] {
        RECT r = Rect(three);
        return POINT{(r.left + r.right) / 2, r.top + 2};
    };
    // A press and release that do not move keep the size asked for.
    Drag(topEdge(), topEdge());
    // Pressing and releasing on the edge without moving keeps the 400 asked for; it is not reset
    // to the shown half.
    EXPECT_EQ(three.m_szHorz.cy, 400);
    struct Step {
        int dy, want;
    } steps[] = {{20, half - 20}, {-10, half - 10}, {-100, half}, {10, half - 10}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.dy);
        const POINT from = topEdge();
        Drag(from, POINT{from.x, from.y + s.dy});
        EXPECT_EQ(H(three), s.want);
    }
}

TEST_F(BarResizable, MinimumsLongerThanTheDockMakeTwoRows)
{
    // Each bar needs at least 300 pixels; together that is more than the left dock's length above
    // the bottom bar.
    one.m_szMinVert.cy = two.m_szMinVert.cy = 300;
    frame->RecalcLayout();
    Idle();
    CDockBar* dock = one.m_pDockBar;
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->Rows().size(), 2u);
    // With two rows, bar one lies left of bar two instead of above it.
    EXPECT_LT(Rect(one).right, Rect(two).left + 1);
    EXPECT_GE(H(one), 300);
    EXPECT_GE(H(two), 300);
}

TEST_F(BarResizable, RowFittingSharesTheDifferenceAndEnds)
{
    struct Case {
        const char* name;
        int len1, len2, avail;
        BOOL keep1, keep2;
        int want1, want2;
    };
    // Worked cases: 100+100 into 260 gives 30 to each; 150+150 into 200 takes 50 from each; a held
    // bar keeps 100 and the other takes 160; with one bar at its minimum of 32, the other gets
    // 100-32=68; if 120 held plus 32 at the minimum must fit 100, the held bar drops to 68.
    const Case cases[] = {
        {"grow evenly", 100, 100, 260, FALSE, FALSE, 130, 130},
        {"shrink evenly", 150, 150, 200, FALSE, FALSE, 100, 100},
        {"held bar keeps its length", 100, 100, 260, TRUE, FALSE, 100, 160},
        {"shrink past a bar at its minimum", 32, 200, 100, FALSE, FALSE, 32, 68},
        // Nothing but held bars can give: hold is cleared and the passes go on.
        {"held bars give when they must", 120, 32, 100, TRUE, FALSE, 68, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        one.m_szVert.cy = c.len1;
        two.m_szVert.cy = c.len2;
        one.m_bKeepSize = c.keep1;
        two.m_bKeepSize = c.keep2;
        // FitRow is called on bar one with the length available; it returns true in every case
        // here and writes the new lengths into m_szVert.cy.
        EXPECT_TRUE(one.FitRow(c.avail, false));
        EXPECT_EQ(one.m_szVert.cy, c.want1);
        EXPECT_EQ(two.m_szVert.cy, c.want2);
    }
}

TEST_F(BarResizable, CloseButtonHidesAndWmCloseDoesNothing)
{
    ::SendMessage(two.m_hWnd, WM_CLOSE, 0, 0);
    // WM_CLOSE leaves the bar shown; only a click on the close button hides it.
    EXPECT_TRUE(two.IsWindowVisible());
    RECT r = Rect(two);
    RECT cb = two.CloseButtonRect();
    InjectClick(r.left + cb.left + 5, r.top + cb.top + 5);
    Idle();
    EXPECT_FALSE(two.IsWindowVisible());
    // Hiding bar two leaves bar one, its neighbour in the row, shown.
    EXPECT_TRUE(one.IsWindowVisible());
}

TEST_F(BarResizable, GripperDoubleClickFloatsAndDocksAgain)
{
    RECT r = Rect(one);
    RECT c;
    one.GetClientRect(&c);
    POINT o{0, 0};
    ClientToScreen(one.m_hWnd, &o);
    // The gripper lies above the client area (vertical bar).
    const int x = o.x + 20, y = o.y - 6;
    ASSERT_LT(y, o.y);
    ASSERT_GT(y, r.top);
    // Two clicks at the same point make a double click, which floats the bar.
    InjectClick(x, y);
    InjectClick(x, y);
    Idle();
    ASSERT_TRUE(one.IsFloatingBar());
    // A floating bar takes the size stored in m_szFloat.
    EXPECT_EQ(W(one), one.m_szFloat.cx);
    EXPECT_EQ(H(one), one.m_szFloat.cy);
    // Floating bars show no edges.
    RECT fr = Rect(one);
    // Bottom row of the floating bar, 20 pixels in from its left side.
    EXPECT_EQ(::SendMessage(one.m_hWnd, WM_NCHITTEST, 0, (LPARAM)(((fr.bottom - 1) << 16) | ((fr.left + 20) & 0xFFFF))), HTCLIENT);
    // ToggleDocking puts the floating bar back in its vertical dock.
    one.m_pDockContext->ToggleDocking();
    Idle();
    EXPECT_TRUE(one.IsVertDocked());
}

TEST_F(BarResizable, FloatingCornerSizingStopsAtTheFloatingMinimum)
{
    one.m_pDockContext->ToggleDocking();
    Idle();
    ASSERT_TRUE(one.IsFloatingBar());
    // The floating bar's parent's parent is the floating frame window that owns the sizing border.
    HWND mf = ::GetParent(::GetParent(one.m_hWnd));
    RECT r;
    ::GetWindowRect(mf, &r);
    const POINT corner{r.right - 2, r.bottom - 2};
    // The point two pixels inside the bottom-right corner must be the frame's corner sizing hit
    // before the drag.
    ASSERT_EQ(::SendMessage(mf, WM_NCHITTEST, 0, (LPARAM)((corner.y << 16) | corner.x)), HTBOTTOMRIGHT);
    const int w = W(one);
    // Dragging the corner 400 pixels up and left asks for far less than the floating minimum.
    Drag(corner, POINT{corner.x - 400, corner.y - 400});
    // The frame's sizing sets the width; the bar never goes below its floating minimum.
    EXPECT_LT(W(one), w);
    EXPECT_GE(W(one), one.m_szMinFloat.cx);
    EXPECT_GE(one.m_szFloat.cy, one.m_szMinFloat.cy);
    // CalcDynamicLayout with a length of 5 and LM_COMMIT returns the floating minimum in both
    // directions; a request below the minimum is raised to it.
    EXPECT_EQ(one.CalcDynamicLayout(5, LM_HORZ | LM_COMMIT).cx, one.m_szMinFloat.cx);
    EXPECT_EQ(one.CalcDynamicLayout(5, LM_HORZ | LM_LENGTHY | LM_COMMIT).cy, one.m_szMinFloat.cy);
}

TEST_F(BarResizable, GripperDragToTheRightEdgeDocksRight)
{
    POINT o{0, 0};
    ClientToScreen(one.m_hWnd, &o);
    RECT fr = Rect(*frame);
    // The drag starts on the gripper and ends 6 pixels inside the frame's right side, halfway
    // down.
    Drag(POINT{o.x + 30, o.y - 6}, POINT{fr.right - 6, (fr.top + fr.bottom) / 2});
    ASSERT_TRUE(one.m_pDockBar);
    EXPECT_EQ((UINT)one.m_pDockBar->GetDlgCtrlID(), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_TRUE(one.IsVertDocked());
    // Its edge now faces the view on the left.
    RECT r = Rect(one);
    // After the move to the right side, the edge one pixel inside the bar's left border is the
    // sizing edge.
    EXPECT_EQ(::SendMessage(one.m_hWnd, WM_NCHITTEST, 0, (LPARAM)((((r.top + r.bottom) / 2) << 16) | (r.left + 1))), HTLEFT);
}

TEST_F(BarResizable, CloseButtonTurnsHotAndPressedAndTheCaptionFollowsTheFocus)
{
    RECT r = Rect(three);
    RECT cb = three.CloseButtonRect();
    // A point 5 pixels inside the close button, turned into screen coordinates.
    const int x = r.left + cb.left + 5, y = r.top + cb.top + 5;
    InjectMouseMove(x, y);
    PumpUntilIdle();
    // OnUpdateCmdUI is called directly after each step so that the hot and pushed flags reflect
    // the input just pumped.
    three.OnUpdateCmdUI(frame, FALSE);
    EXPECT_TRUE(three.m_bHot);
    EXPECT_FALSE(three.m_bPushed);
    InjectButton(VK_LBUTTON, true, x, y);
    PumpUntilIdle();
    three.OnUpdateCmdUI(frame, FALSE);
    EXPECT_TRUE(three.m_bPushed);
    // While the button is pressed, it counts as pushed and not as hot.
    EXPECT_FALSE(three.m_bHot);
    // The move and release happen 200 pixels away from the button, so the press is cancelled and
    // neither flag stays set.
    InjectMouseMove(x + 200, y + 100);
    InjectButton(VK_LBUTTON, false, x + 200, y + 100);
    PumpUntilIdle();
    three.OnUpdateCmdUI(frame, FALSE);
    EXPECT_FALSE(three.m_bPushed || three.m_bHot);
    EXPECT_TRUE(three.IsWindowVisible());   // released away from the button

    EXPECT_FALSE(three.m_bActive);
    // Focus on bar three's own child (index 2) makes its caption active once the update runs.
    children[2]->SetFocus();
    three.OnUpdateCmdUI(frame, FALSE);
    EXPECT_TRUE(three.m_bActive);
    EXPECT_TRUE(three.m_sFontFace == "Tahoma" || three.m_sFontFace == "Arial");
}

TEST_F(BarResizable, SizesGoToTheSettingsFileAndLoadRaisedToMinimum)
{
    one.m_szHorz = SIZE{300, 100};
    one.m_szVert = SIZE{150, 250};
    one.m_szFloat = SIZE{220, 180};
    two.m_szHorz = two.m_szVert = two.m_szFloat = SIZE{200, 200};
    three.m_szHorz = SIZE{10, 90};
    three.m_szVert = SIZE{120, 40};
    three.m_szFloat = SIZE{37, 32};
    // Each bar gets a section named prefix-SCBar-id, and the sections appear in id order. Each
    // section holds six values as eight lowercase hex digits: 300 becomes 0000012c and 250 becomes
    // 000000fa. A blank line separates sections, with none after the last.
    CResizableBar::SaveAllSizes(frame, "Test");
    const std::string expected =
        "[Test-SCBar-201]\n"
        "sizeHorzCX=dword:0000012c\nsizeHorzCY=dword:00000064\nsizeVertCX=dword:00000096\n"
        "sizeVertCY=dword:000000fa\nsizeFloatCX=dword:000000dc\nsizeFloatCY=dword:000000b4\n"
        "\n[Test-SCBar-202]\n"
        "sizeHorzCX=dword:000000c8\nsizeHorzCY=dword:000000c8\nsizeVertCX=dword:000000c8\n"
        "sizeVertCY=dword:000000c8\nsizeFloatCX=dword:000000c8\nsizeFloatCY=dword:000000c8\n"
        "\n[Test-SCBar-203]\n"
        "sizeHorzCX=dword:0000000a\nsizeHorzCY=dword:0000005a\nsizeVertCX=dword:00000078\n"
        "sizeVertCY=dword:00000028\nsizeFloatCX=dword:00000025\nsizeFloatCY=dword:00000020\n";
    EXPECT_EQ(ReadAll(SettingsFilePath("Brenholt", profile)), expected);

    // A height of 10 is written below the minimum. m_szHorz is zeroed next, so the values seen
    // afterwards must come from the file.
    app->WriteProfileInt("Test-SCBar-201", "sizeHorzCY", 10);
    one.m_szHorz = SIZE{0, 0};
    one.LoadSizes("Test");
    // The loaded 10 is raised to 32, while the other stored values (300 and 250) load unchanged.
    EXPECT_EQ(one.m_szHorz.cy, 32);
    EXPECT_EQ(one.m_szHorz.cx, 300);
    EXPECT_EQ(one.m_szVert.cy, 250);
    // A damaged file: sizes at the ends of the 32-bit range are bounded.
    app->WriteProfileInt("Test-SCBar-201", "sizeHorzCX", INT32_MAX);
    app->WriteProfileInt("Test-SCBar-201", "sizeVertCY", INT32_MIN);
    // INT32_MAX is bounded to kCoordLimit and INT32_MIN is raised to the vertical minimum.
    one.LoadSizes("Test");
    EXPECT_EQ(one.m_szHorz.cx, kCoordLimit);
    EXPECT_EQ(one.m_szVert.cy, one.m_szMinVert.cy);
}

// The bar's non-client painting, recorded through its window DC.
std::string NcLog(CWnd& bar)
{
    // A non-client paint is sent while the bar's window DC is redirected to a recording DC. The
    // redirect is undone before the log is read, and the DC is deleted before returning.
    HDC rec = CreateRecordingDC(FALSE);
    RedirectWindowDC(bar.m_hWnd, rec);
    ::SendMessage(bar.m_hWnd, WM_NCPAINT, 1, 0);
    RedirectWindowDC(bar.m_hWnd, nullptr);
    std::string log = GetRecordingLog(rec);
    DeleteDC(rec);
    return log;
}

// Compares with tests/ui_controls/data/bars/<name>; VELDRA_UPDATE_GOLDEN=1 rewrites it.
void ExpectGoldenLog(const std::string& name, const std::string& text)
{
    // Golden files sit under VELDRA_SOURCE, or under the working directory when it is unset.
    const char* src = getenv("VELDRA_SOURCE");
    const fs::path path = fs::path(src ? src : ".") / "tests/ui_controls/data/bars" / name;
    // In update mode the file is written, with its folders created if needed, and nothing is
    // compared. Otherwise a missing file reads as empty and the comparison fails.
    if (getenv("VELDRA_UPDATE_GOLDEN")) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(ReadAll(path.string()), text) << "golden log " << path;
}

TEST_F(BarResizable, RecordedNcPaintsOfTheCaptionBarEqualTheStoredLogs)
{
    three.SetWindowText("Output");
    for (const char* side : {"bottom", "left"}) {
        if (std::string(side) == "left") {
            // The second pass docks the caption bar on the left, so the vertical caption layout is
            // recorded too.
            frame->DockControlBar(&three, AFX_IDW_DOCKBAR_LEFT);
            frame->RecalcLayout();
            Idle();
        }
        for (BOOL gradient : {FALSE, TRUE}) {
            // The gradient flag is passed through the pvParam argument, not uiParam.
            SystemParametersInfo(SPI_SETGRADIENTCAPTIONS, 0, (void*)(intptr_t)gradient, 0);
            for (BOOL active : {FALSE, TRUE}) {
                three.m_bActive = active;
                // Names follow this pattern, for example cf_bottom_flat_inactive.log and
                // cf_left_gradient_active.log: eight logs for two sides, two caption styles and
                // two focus states.
                const std::string name = std::string("cf_") + side + (gradient ? "_gradient" : "_flat") +
                                         (active ? "_active" : "_inactive") + ".log";
                SCOPED_TRACE(name);
                const std::string log = NcLog(three);
                EXPECT_NE(log.find("BitBlt"), std::string::npos);   // the double buffer reaches the window
                ExpectGoldenLog(name, log);
            }
        }
    }
    // The close button: flat, hot and pressed.
    SystemParametersInfo(SPI_SETGRADIENTCAPTIONS, 0, (void*)0, 0);
    three.m_bActive = FALSE;
    std::string logs[3];
    // State 0 is plain, 1 is hot and 2 is pressed. Each state's log must differ from the next.
    for (int state = 0; state < 3; ++state) {
        three.m_bHot = state == 1;
        three.m_bPushed = state == 2;
        logs[state] = NcLog(three);
        ExpectGoldenLog(std::string("close_") + (state == 0 ? "flat" : state == 1 ? "hot" : "pressed") + ".log", logs[state]);
    }
    EXPECT_NE(logs[0], logs[1]);
    EXPECT_NE(logs[1], logs[2]);
    // The flags are cleared so the bar does not stay drawn as hot or pressed.
    three.m_bHot = three.m_bPushed = FALSE;
}

TEST_F(BarResizable, TrackerBandsOnTheFrameDcAreErasedWhereTheyWereDrawn)
{
    SystemParametersInfo(SPI_SETDRAGFULLWINDOWS, FALSE, nullptr, 0);
    ::SendMessage(one.m_hWnd, WM_SETTINGCHANGE, 0, 0);
    HDC rec = CreateRecordingDC(FALSE);
    // Only the frame's window DC is recorded, so every call in the log was drawn on the frame
    // while the tracker ran.
    RedirectWindowDC(frame->m_hWnd, rec);
    POINT from = BottomEdge(one);
    Drag(from, POINT{from.x, from.y + 40});
    RedirectWindowDC(frame->m_hWnd, nullptr);
    const std::string log = GetRecordingLog(rec);
    DeleteDC(rec);
    // Only inverting bands reach the frame's DC, each drawn and erased at one place.
    std::vector<std::string> bands;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        // Every recorded line must be a PatBlt; any other drawing on the frame fails the test.
        ASSERT_EQ(line.rfind("PatBlt ", 0), 0u) << line;
        // Only the text before " | " is kept, so the draw and erase calls of a band are compared
        // by that part alone.
        bands.push_back(line.substr(0, line.find(" | ")));
    }
    ASSERT_GE(bands.size(), 4u);
    ASSERT_EQ(bands.size() % 2, 0u);
    for (size_t i = 0; i < bands.size(); i += 2) EXPECT_EQ(bands[i], bands[i + 1]) << i;
    // The first and last bands differ because the band followed the pointer 40 pixels down.
    EXPECT_NE(bands.front(), bands.back());
    EXPECT_NE(log.find("PATINVERT"), std::string::npos) << log;
}

TEST_F(BarResizable, ScreenshotOfDockedBars)
{
    SystemParametersInfo(SPI_SETGRADIENTCAPTIONS, 0, (void*)1, 0);
    three.SetWindowText("Output");
    Idle();
    RedrawWindow(frame->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Each bar gets an explicit non-client paint after the frame is redrawn, so captions and
    // grippers appear in the picture.
    for (CWnd* b : {(CWnd*)&one, (CWnd*)&two, (CWnd*)&three}) ::SendMessage(b->m_hWnd, WM_NCPAINT, 0, 0);
    // Screenshots go to a test-artifacts folder beside the test executable, found through
    // /proc/self/exe.
    fs::path dir = fs::read_symlink("/proc/self/exe").parent_path() / "test-artifacts";
    fs::create_directories(dir);
    const fs::path png = dir / "resizable_bars.png";
    ASSERT_TRUE(HeadlessSavePng(frame->m_hWnd, png.string()));
    EXPECT_TRUE(fs::exists(png));
}

}  // namespace
