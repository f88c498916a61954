// The plot window where the user meets it: the cursors over data points and
// pointer lines (as the X server shows them), a cancelled pointer drag, a
// printed page against the screen, the print range, the read-out after File
// New, and where the first windows of a run open.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/system/desktop_util.h"

namespace {

using namespace system_test;
using desktop::kToolbarY;

// The plot toolbar's mode buttons (client points); its first row starts
// below the menu, its buttons are 26 pixels wide.
constexpr int kSelectButtonX = 167, kEditButtonX = 193, kScaleButtonX = 219;
constexpr int kBarTop = 20, kBarRowHeight = 29;
// Below the menu and two toolbar rows, above the status bar.
constexpr int kViewTop = 76, kStatusHeight = 30;

bool IsCurve(uint32_t p)
{
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return b > 180 && r < 90 && g < 90;
}

// The curve on a rendered page: a thin line comes out light where it is
// smoothed.
bool IsCurveOnPage(uint32_t p)
{
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return b > 150 && b - std::max(r, g) > 40;
}

// The view of a plot window: its client area less the bars.
Rect ViewArea(unsigned long plot)
{
    const Rect c = ClientRect(plot);
    return Rect{c.x, c.y + kViewTop, c.width, c.height - kViewTop - kStatusHeight};
}

// The toolbar as the frame's idle update leaves it for a figure with planes:
// Select drawn pressed (its top edge in shadow) and the second row's Open
// arrows enabled (blue). A starved plot thread shows its bar as created
// (nothing pressed) until then, or with the arrows greyed while no plane
// has come.
bool BarUpToDate(unsigned long plot)
{
    const Rect c = ClientRect(plot);
    if (c.width <= 0) return false;
    const Image edge = GrabScreen(Rect{c.x + kSelectButtonX - 10, c.y + kBarTop, 20, 1});
    const bool pressed =
        !edge.px.empty() && std::all_of(edge.px.begin(), edge.px.end(), [](uint32_t p) { return (p & 0xFF) < 0xC0; });
    const Image arrows = GrabScreen(Rect{c.x, c.y + kBarTop + kBarRowHeight, 130, 20});
    return pressed && std::any_of(arrows.px.begin(), arrows.px.end(), [](uint32_t p) {
               return (p & 0xFF) >= 0x80 && ((p >> 8) & 0xFF) < 0x40 && ((p >> 16) & 0xFF) < 0x40;
           });
}

// A hidden run of the program: its plot window, titled NAME, shows alone.
struct PlotRun {
    Home home;
    fs::path program;
    std::unique_ptr<Child> child;
    unsigned long plot = 0;
    PlotRun(const std::string& name, const std::string& text, const std::string& figure) : home(name)
    {
        program = home.Write(name + ".vdx", text);
        child = std::make_unique<Child>(home, std::vector<std::string>{"--hidden-run", program.string()});
        plot = FindWindow("^" + figure + " - Quorra$");
    }
    // The frame shows what the program drew: two looks in a row agree.
    void Settle()
    {
        Image last;
        WaitFor(
            [&] {
                Image now = GrabScreen(ClientRect(plot));
                const bool same = now.area.width > 0 && now == last;
                last = std::move(now);
                return same;
            },
            kLong);
    }
    // File, Exit: the hidden run ends with the last window.
    void Close()
    {
        if (plot && Keys(plot, "alt+f x")) {
            EXPECT_EQ(child->WaitExit(kLong), 0);
        }
    }
};

// The cursor the server shows comes to be (or to match) what is asked.
bool CursorBecomes(const std::function<bool(const CursorSeen&)>& wanted, CursorSeen* last)
{
    return WaitFor(
        [&] {
            *last = CurrentCursor();
            return wanted(*last);
        },
        5000 * kSlowdown);
}

// The screen column of the plot's vertical pointer line: the one where the
// curve's colour runs down most of the view.
int PointerColumn(unsigned long plot)
{
    const Rect v = ViewArea(plot);
    const Image img = GrabScreen(v);
    for (int x = v.x; x < v.Right(); ++x) {
        int n = 0;
        for (int y = v.y; y < v.Bottom(); ++y) n += IsCurve(img.At(x, y));
        if (n > v.height * 3 / 4) return x;
    }
    return -1;
}

const char* const kTwoPlanes = "t = 0..0.1..6.3;\n"
                               "posplot 1, 1;\n"
                               "plot #Two (t, sin(t)), title=\"upper\";\n"
                               "posplot 1, 2;\n"
                               "plot #Two (t, cos(t)), title=\"lower\";\n"
                               "posplot *;\n";

TEST(SystemPlotDesktop, EditModeShowsTheModuleCursorsOverASegmentAPointAndWhileDraggingIt)
{
    PlotRun run("edit-cursor", "plot #Pts ([0, 1, 2], [0, 1, 0]), title=\"pts\";\n", "Pts");
    ASSERT_NE(run.plot, 0u);
    run.Settle();
    ASSERT_TRUE(ClickTitle(run.plot));
    const Rect view = ViewArea(run.plot);
    // An empty part of the view: the arrow.
    Hover(run.plot, 60, kViewTop + 40);
    const CursorSeen arrow = CurrentCursor();
    Click(run.plot, kEditButtonX, kToolbarY);
    // The middle point (1, 1) is the top of the line.
    int apexX = -1, apexY = -1;
    const Image img = GrabScreen(view);
    for (int y = view.y; y < view.Bottom() && apexX < 0; ++y)
        for (int x = view.x; x < view.Right(); ++x)
            if (IsCurve(img.At(x, y))) {
                apexX = x;
                apexY = y;
                break;
            }
    ASSERT_GE(apexX, 0) << "no line drawn";
    // Well inside the rising segment, away from both its points.
    const int segmentX = apexX - 40;
    int segmentY = -1;
    for (int y = apexY; y < view.Bottom() && segmentY < 0; ++y)
        if (IsCurve(img.At(segmentX, y))) segmentY = y;
    ASSERT_GE(segmentY, 0) << "no segment left of the top";
    const CursorSeen point = CursorPicture(SourceDir() / "graphics/resources/cursor_nswe.png", 8, 8);
    const CursorSeen move = CursorPicture(SourceDir() / "graphics/resources/cursor_move.png", 8, 8);
    ASSERT_FALSE(point.px.empty());
    ASSERT_FALSE(move.px.empty());
    CursorSeen seen;
    // Over a segment (its two points move together): the move cursor.
    MoveTo(segmentX, segmentY + 1);
    EXPECT_TRUE(CursorBecomes([&](const CursorSeen& c) { return ShowsPicture(c, move); }, &seen))
        << "over the segment: " << seen << ", not the move cursor's picture";
    MoveTo(apexX + 1, apexY + 1);
    EXPECT_TRUE(CursorBecomes([&](const CursorSeen& c) { return ShowsPicture(c, point); }, &seen))
        << "over the point: " << seen << ", not the point cursor's picture";
    // Dragged, the point keeps it.
    ButtonDown();
    for (int k = 1; k <= 4; ++k) MoveTo(apexX + 1, apexY + 1 + 10 * k);
    EXPECT_TRUE(CursorBecomes([&](const CursorSeen& c) { return ShowsPicture(c, point); }, &seen))
        << "while dragging: " << seen;
    Screenshot("plot-edit-drag.png");
    ButtonUp();
    // Away from every point: the arrow again.
    Hover(run.plot, 60, kViewTop + 40);
    EXPECT_TRUE(CursorBecomes([&](const CursorSeen& c) { return c == arrow; }, &seen)) << seen << " against " << arrow;
    run.Close();
}

TEST(SystemPlotDesktop, ThePointerLineSizingCursorGoesWhenTheMouseLeavesTheLine)
{
    PlotRun run("pointer-cursor", kTwoPlanes, "Two");
    ASSERT_NE(run.plot, 0u);
    run.Settle();
    ASSERT_TRUE(ClickTitle(run.plot));
    const Rect view = ViewArea(run.plot);
    Hover(run.plot, view.width - 30, view.height * 3 / 4 + kViewTop);
    const CursorSeen arrow = CurrentCursor();
    Key("alt+t p");
    int line = -1;
    ASSERT_TRUE(WaitFor([&] { return (line = PointerColumn(run.plot)) >= 0; }, kLong)) << "no pointer line";
    // On the line, low in the other plane: the sizing cursor.
    const int y = view.y + view.height * 3 / 4;
    MoveTo(line, y);
    CursorSeen seen;
    EXPECT_TRUE(CursorBecomes([&](const CursorSeen& c) { return !(c == arrow); }, &seen)) << "on the line: " << seen;
    const CursorSeen sizing = seen;
    // Off the line, in either plane: the arrow.
    MoveTo(line + 80, y);
    EXPECT_TRUE(CursorBecomes([&](const CursorSeen& c) { return c == arrow; }, &seen))
        << "off the line: " << seen << " (on it: " << sizing << ")";
    MoveTo(line + 80, view.y + view.height / 4);
    EXPECT_TRUE(CursorBecomes([&](const CursorSeen& c) { return c == arrow; }, &seen)) << "upper plane: " << seen;
    run.Close();
}

TEST(SystemPlotDesktop, EscapeDuringAPointerDragLeavesNoLineWhereItWas)
{
    PlotRun run("pointer-cancel", kTwoPlanes, "Two");
    ASSERT_NE(run.plot, 0u);
    ASSERT_TRUE(ClickTitle(run.plot));
    Key("alt+t p");
    int line = -1;
    ASSERT_TRUE(WaitFor([&] { return (line = PointerColumn(run.plot)) >= 0; }, kLong)) << "no pointer line";
    run.Settle();
    const Rect view = ViewArea(run.plot);
    const Image before = GrabScreen(view);
    const int y = view.y + view.height * 3 / 4;
    MoveTo(line, y);
    ButtonDown();
    for (int k = 1; k <= 6; ++k) MoveTo(line + 25 * k, y);
    EXPECT_TRUE(WaitForScreenChange(before, kLong)) << "the drag moved nothing";
    Screenshot("plot-pointer-dragged.png");
    Key("Escape");
    ButtonUp();
    MoveTo(view.Right() + 40, view.y);
    int differ = -1;
    const bool back = WaitFor([&] { return (differ = GrabScreen(view).Differences(before)) <= 20; }, kLong);
    Screenshot("plot-pointer-cancelled.png");
    EXPECT_TRUE(back) << differ << " pixels of the view differ from before the drag";
    run.Close();
}

// A toolbar button is drawn hot and shows its tip while the pointer rests on
// it; once the pointer leaves the window for the desktop (no move of ours
// follows it there), the bar looks as before and the tip is gone.
TEST(SystemPlotDesktop, AToolbarButtonsHotFrameAndTipGoWhenThePointerLeavesTheWindow)
{
    PlotRun run("toolbar-leave", kTwoPlanes, "Two");
    ASSERT_NE(run.plot, 0u);
    ASSERT_TRUE(ClickTitle(run.plot));
    const Rect c = ClientRect(run.plot);
    const Rect bar{c.x, c.y + kBarTop, c.width, kViewTop - kBarTop};
    // The desktop beside the window, level with the toolbar; the bar as it
    // looks once the window has settled with the pointer there.
    const struct { int x, y; } away{c.Right() + 60 < ScreenRect().width ? c.Right() + 60 : c.x - 60, c.y + 32};
    auto tipShows = [&] {
        for (unsigned long p : UnmanagedPopups(run.child->Pid())) {
            const Rect r = ClientRect(p);
            if (r.width > 0 && r.width < 200) return true;
        }
        return false;
    };
    MoveTo(away.x, away.y);
    // The pointer may have rested on a button as the window opened: its hot
    // frame and tip go with the leave, which a loaded machine answers late.
    ASSERT_TRUE(WaitFor([&] { return !tipShows(); }, kLong)) << "a tip stayed from before";
    // Two looks alike do not say the bar is up to date: its thread may be
    // starved before its first idle update.
    if (!WaitFor([&] { return BarUpToDate(run.plot); }, kLong)) {
        SavePng(GrabScreen(bar), "plot-toolbar-not-up-to-date.png");
        FAIL() << "the toolbar never showed Select pressed with the arrows enabled";
    }
    run.Settle();
    const Image cold = GrabScreen(bar);
    // The second button (Open), in the first row.
    Hover(run.plot, 45, 30);
    Hover(run.plot, 47, 32);
    ASSERT_TRUE(WaitForScreenChange(cold, kLong)) << "the button was not drawn hot";
    ASSERT_TRUE(WaitFor(tipShows, kLong)) << "no tip";
    Screenshot("plot-toolbar-hot.png");
    MoveTo(away.x, away.y);
    int differ = -1;
    if (!WaitFor([&] { return (differ = GrabScreen(bar).Differences(cold)) == 0; }, kLong)) {
        SavePng(cold, "plot-toolbar-cold.png");
        SavePng(GrabScreen(bar), "plot-toolbar-not-cold.png");
        ADD_FAILURE() << differ << " pixels of the toolbar differ from before the hover";
    }
    // At once, not when its time is up.
    EXPECT_TRUE(WaitFor([&] { return !tipShows(); }, 1000 * kSlowdown)) << "the tip stayed";
    Screenshot("plot-toolbar-left.png");
    run.Close();
}

// A PNG rendering of the first page of a PDF (pdftoppm), as screen pixels.
Image RenderPdf(const fs::path& pdf, int dpi)
{
    const fs::path prefix = pdf.parent_path() / (pdf.stem().string() + "-page");
    Shell("pdftoppm -r " + std::to_string(dpi) + " -png -singlefile " + Quote(pdf.string()) + " " +
          Quote(prefix.string()));
    Image img;
    cairo_surface_t* s = cairo_image_surface_create_from_png((prefix.string() + ".png").c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(s),
                                                          cairo_image_surface_get_height(s));
        cairo_t* cr = cairo_create(rgb);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(rgb);
        img.area = Rect{0, 0, cairo_image_surface_get_width(rgb), cairo_image_surface_get_height(rgb)};
        const int stride = cairo_image_surface_get_stride(rgb);
        const unsigned char* d = cairo_image_surface_get_data(rgb);
        for (int y = 0; y < img.area.height; y++)
            for (int x = 0; x < img.area.width; x++)
                img.px.push_back(((const uint32_t*)(d + (size_t)y * stride))[x] & 0xFFFFFF);
        cairo_surface_destroy(rgb);
    }
    cairo_surface_destroy(s);
    return img;
}

// Ctrl+P in the window; the dialog's file box gets the name; `keys` then
// (the range); Return. True once the PDF is written.
bool PrintToPdf(unsigned long window, const fs::path& pdf, const std::string& keys = "")
{
    if (!Keys(window, "ctrl+p")) return false;
    if (!FindWindow("^Print$", 30)) return false;
    Key("Tab");
    Type(pdf.string());
    if (!keys.empty()) Key(keys);
    Key("Return");
    return WaitForFile(pdf, [](const std::string& t) { return t.find("%%EOF") != std::string::npos; }, kLong);
}

TEST(SystemPlotDesktop, APrintedPageShowsTheGapWhereTheScreenDoesNotALineAlongTheBorder)
{
    if (Shell("command -v pdftoppm").empty()) GTEST_SKIP() << "pdftoppm is missing";
    PlotRun run("print-clip", "t = 0..0.01..6.3;\nplot #Clip (t, sin(t)), title=\"clip\";\n", "Clip");
    ASSERT_NE(run.plot, 0u);
    run.Settle();
    ASSERT_TRUE(ClickTitle(run.plot));
    // Scale mode; a band across the whole width and a third of the height
    // around the x axis: the waves leave the y range at the top and bottom.
    Click(run.plot, kScaleButtonX, kToolbarY);
    const Rect view = ViewArea(run.plot);
    const Image unzoomed = GrabScreen(view);
    const int mid = view.height / 2 + kViewTop;
    Hover(run.plot, 30, mid - view.height / 8);
    ButtonDown();
    Hover(run.plot, view.width / 2, mid);
    Hover(run.plot, view.width - 20, mid + view.height / 8);
    ButtonUp();
    const bool zoomed = WaitForScreenChange(unzoomed, kLong);
    run.Settle();
    Screenshot("plot-print-clip-screen.png");
    ASSERT_TRUE(zoomed) << "the band did not zoom";

    const fs::path pdf = run.home.root / "clip.pdf";
    ASSERT_TRUE(PrintToPdf(run.plot, pdf));
    // At a low resolution too (a preview, a viewer zoomed out) the curve
    // only crosses the page's rows: no row holds a long run of it.
    for (int dpi : {40, 100}) {
        SCOPED_TRACE(dpi);
        const Image page = RenderPdf(pdf, dpi);
        ASSERT_GT(page.area.width, 0);
        int curve = 0, widest = 0;
        for (int y = 0; y < page.area.height; ++y) {
            int row = 0;
            for (int x = 0; x < page.area.width; ++x) row += IsCurveOnPage(page.At(x, y));
            curve += row;
            widest = std::max(widest, row);
        }
        SavePng(page, "plot-print-clip-" + std::to_string(dpi) + ".png");
        EXPECT_GT(curve, 20) << "no curve printed";
        EXPECT_LT(widest, page.area.width / 10) << "a row holds " << widest << " pixels of the curve";
    }
    run.Close();
}

// The whole-page view of Print Preview shows two planes of the same plot
// alike, each with its axes and grid: the page's lines along the planes'
// edges, and everything drawn after them, once went missing at that size.
TEST(SystemPlotDesktop, ThePreviewsWholePageShowsTwoLikePlanesAlikeWithTheirAxes)
{
    const std::string plane = "plot #Twin ([0, 1, 2], [1, 3, 2]), title=\"twin\";\n";
    PlotRun run("preview-twins", "posplot 1, 1;\n" + plane + "posplot 2, 1;\n" + plane + "posplot *;\n", "Twin");
    ASSERT_NE(run.plot, 0u);
    run.Settle();
    constexpr uint32_t kWorkArea = 0xABABAB, kWhite = 0xFFFFFF;
    // Whole pages about 370 to 620 pixels wide, as a screen shows them: the
    // scale decided where the lines went missing.
    for (const int height : {600, 700, 780, 880}) {
        SCOPED_TRACE(height);
        Xdo("windowsize --sync " + std::to_string(run.plot) + " 900 " + std::to_string(height), 10);
        run.Settle();
        ASSERT_TRUE(Keys(run.plot, "alt+f v"));
        // The page: what is neither the grey work area around it nor the bar
        // above it, found along the client's middle column and a row through it;
        // two looks in a row agree.
        Rect page{};
        Image shown, last;
        auto findPage = [&] {
            const Rect c = ClientRect(run.plot);
            shown = GrabScreen(c);
            if (shown.area.width <= 0) return false;
            const int cx = c.x + c.width / 2;
            int bottom = c.Bottom() - 1;
            while (bottom > c.y && shown.At(cx, bottom) == kWorkArea) --bottom;
            int top = bottom;
            while (top > c.y && shown.At(cx, top - 1) != kWorkArea) --top;
            if (bottom - top < 200 || shown.At(cx, bottom) == kWorkArea) return false;
            const int cy = (top + bottom) / 2;
            int left = cx, right = cx;
            while (left > c.x && shown.At(left - 1, cy) != kWorkArea) --left;
            while (right < c.Right() - 1 && shown.At(right + 1, cy) != kWorkArea) ++right;
            page = Rect{left, top, right - left + 1, bottom - top + 1};
            const bool same = shown == last;
            last = shown;
            return same && page.width > 100 && page.width < page.height;
        };
        const bool found = WaitFor(findPage, kLong);
        Screenshot("plot-preview-twins-" + std::to_string(height) + ".png");
        ASSERT_TRUE(found) << "no preview page in the plot window";
        // Per plane (the page's halves): its ink, and its longest column and row
        // of it (the axes, or the grid's lines, where a plane shows them).
        struct Look {
            int ink = 0, column = 0, row = 0;
        };
        auto look = [&](int left, int right) {
            Look l;
            std::vector<int> rows((size_t)page.height, 0);
            for (int x = left; x < right; ++x) {
                int n = 0;
                for (int y = page.y; y < page.Bottom(); ++y)
                    if (shown.At(x, y) != kWhite) {
                        ++n;
                        ++rows[(size_t)(y - page.y)];
                    }
                l.ink += n;
                l.column = std::max(l.column, n);
            }
            l.row = *std::max_element(rows.begin(), rows.end());
            return l;
        };
        const int mid = page.x + page.width / 2;
        const Look first = look(page.x, mid), second = look(mid, page.Right());
        const std::string seen = "page " + std::to_string(page.width) + "x" + std::to_string(page.height) + "; ink " +
                                 std::to_string(first.ink) + " and " + std::to_string(second.ink) + ", longest columns " +
                                 std::to_string(first.column) + " and " + std::to_string(second.column) + ", rows " +
                                 std::to_string(first.row) + " and " + std::to_string(second.row) +
                                 " (screen in plot-preview-twins-" + std::to_string(height) + ".png)";
        for (const Look& l : {first, second}) {
            EXPECT_GT(l.column, page.height / 2) << "a plane without its vertical axis: " << seen;
            EXPECT_GT(l.row, page.width / 4) << "a plane without its horizontal axis: " << seen;
        }
        EXPECT_LT(std::abs(first.ink - second.ink), std::max(first.ink, second.ink) / 5) << "the planes differ: " << seen;
        Key("Escape");
        ASSERT_TRUE(WaitFor(
            [&] {
                const Rect c = ClientRect(run.plot);
                const Image corner = GrabScreen(Rect{c.x + 2, c.Bottom() - 40, 4, 4});
                return corner.area.width > 0 && corner.At(corner.area.x, corner.area.y) != kWorkArea;
            },
            kLong))
            << "the preview stayed";
    }
    run.Close();
}

std::string PdfText(const fs::path& pdf) { return Shell("pdftotext " + Quote(pdf.string()) + " - 2>/dev/null"); }

TEST(SystemPlotDesktop, WithAPlaneSelectedThePrintDialogOffersTheSelectionAndAll)
{
    if (Shell("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is missing";
    PlotRun run("print-range", kTwoPlanes, "Two");
    ASSERT_NE(run.plot, 0u);
    run.Settle();
    ASSERT_TRUE(ClickTitle(run.plot));
    // A click in the lower plane selects it (Select mode).
    const Rect view = ViewArea(run.plot);
    const Image unselected = GrabScreen(view);
    Click(run.plot, view.width / 2, kViewTop + view.height * 3 / 4);
    ASSERT_TRUE(WaitForScreenChange(unselected, kLong));

    // The dialog's choice at first: the selection, the lower plane alone.
    const fs::path one = run.home.root / "selection.pdf";
    ASSERT_TRUE(PrintToPdf(run.plot, one));
    std::string text = PdfText(one);
    EXPECT_NE(text.find("lower"), std::string::npos) << text;
    EXPECT_EQ(text.find("upper"), std::string::npos) << text;

    // "All" (from "Selection", an arrow key in the range group): both planes.
    const fs::path all = run.home.root / "all.pdf";
    ASSERT_TRUE(PrintToPdf(run.plot, all, "alt+s Up"));
    text = PdfText(all);
    EXPECT_NE(text.find("lower"), std::string::npos) << text;
    EXPECT_NE(text.find("upper"), std::string::npos) << text;
    run.Close();
}

TEST(SystemPlotDesktop, FileNewClearsTheReadOut)
{
    PlotRun run("readout", "t = 0..0.1..6.3;\nplot polar #Pol (t, 1 + t), title=\"polar\";\n", "Pol");
    ASSERT_NE(run.plot, 0u);
    run.Settle();
    ASSERT_TRUE(ClickTitle(run.plot));
    // The read-out pane, right of the message pane in the status bar.
    const Rect c = ClientRect(run.plot);
    const Rect pane{c.x + 130, c.Bottom() - 18, 180, 14};
    auto ink = [&] {
        const Image img = GrabScreen(pane);
        int n = 0;
        for (uint32_t p : img.px) n += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 300;
        return n;
    };
    const Rect view = ViewArea(run.plot);
    Hover(run.plot, view.width / 2 + 30, kViewTop + view.height / 2 - 20);
    Hover(run.plot, view.width / 2 + 40, kViewTop + view.height / 2 - 30);
    EXPECT_TRUE(WaitFor([&] { return ink() > 20; }, kLong)) << "no read-out shown";
    // File, New: an empty figure, and no read-out of a plane that is gone.
    MoveTo(c.Right() + 60, c.y);
    Key("alt+f n");
    EXPECT_TRUE(WaitFor([&] { return ink() == 0; }, kLong)) << ink() << " pixels of the old read-out";
    Screenshot("plot-new-readout.png");
    run.Close();
}

// The view's scroll bars, along its right and bottom edges: the tracks
// between the arrow buttons, and where the grey thumb lies on them.
struct ViewBars {
    static constexpr int kBar = 16;
    static constexpr uint32_t kThumb = 0xC8C8C8;
    Rect view;
    explicit ViewBars(unsigned long plot) : view(ViewArea(plot)) {}
    // The view less its bars.
    Rect Pane() const { return Rect{view.x, view.y, view.width - kBar, view.height - kBar}; }
    int VerticalX() const { return view.Right() - kBar / 2; }
    int HorizontalY() const { return view.Bottom() - kBar / 2; }
    // Track ends (screen), the arrows excluded: [first, last).
    std::pair<int, int> Track(bool vertical) const
    {
        return vertical ? std::pair<int, int>{view.y + kBar, view.Bottom() - 2 * kBar}
                        : std::pair<int, int>{view.x + kBar, view.Right() - 2 * kBar};
    }
    // The thumb's first and last pixel on the track, {-1, -1} without one.
    std::pair<int, int> Thumb(bool vertical) const
    {
        const auto [from, to] = Track(vertical);
        const Image img = vertical ? GrabScreen(Rect{VerticalX(), from, 1, to - from})
                                   : GrabScreen(Rect{from, HorizontalY(), to - from, 1});
        std::pair<int, int> t{-1, -1};
        for (int i = from; i < to && !img.px.empty(); ++i)
            if ((vertical ? img.At(VerticalX(), i) : img.At(i, HorizontalY())) == kThumb) {
                if (t.first < 0) t.first = i;
                t.second = i;
            }
        return t;
    }
    // Within a pixel (the view may sit a pixel inside the area): a step of
    // the view moves a thumb further.
    bool AtStart(bool vertical) const
    {
        const int first = Thumb(vertical).first;
        return first >= 0 && std::abs(first - Track(vertical).first) <= 1;
    }
    bool AtEnd(bool vertical) const
    {
        const int last = Thumb(vertical).second;
        return last >= 0 && std::abs(last - (Track(vertical).second - 1)) <= 1;
    }
};

// The line a plane draws in the visible pane: its pixels, and which way it
// runs (on the screen, y grows downwards): above 0 falling to the right
// (p22), below 0 rising (p11).
struct LineSeen {
    int pixels = 0;
    double slope = 0;
};
std::ostream& operator<<(std::ostream& o, const LineSeen& l)
{
    return o << l.pixels << " pixels of the line, slope " << l.slope;
}
LineSeen LineIn(const Rect& pane)
{
    const Image img = GrabScreen(pane);
    LineSeen l;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int y = pane.y; y < pane.Bottom() && !img.px.empty(); ++y)
        for (int x = pane.x; x < pane.Right(); ++x)
            if (IsCurve(img.At(x, y))) {
                ++l.pixels;
                sx += x;
                sy += y;
                sxx += (double)x * x;
                sxy += (double)x * y;
            }
    const double n = l.pixels, var = n > 1 ? sxx - sx * sx / n : 0;
    if (var > 0) l.slope = (sxy - sx * sy / n) / var;
    return l;
}

// A dimplot figure larger than its window, scrolled to its far corner with
// a drag of the horizontal thumb and clicks on the vertical track: the view
// shows the plane there, p22; scrolled back with a drag and the arrow
// button, the first plane, p11.
TEST(SystemPlotDesktop, AScrolledFigureShowsThePlanesOfTheCornerItIsScrolledTo)
{
    PlotRun run("scrolled", "dimplot #DM 1000, 900;\n"
                            "posplot 1,1; plot #DM (1..3, 1..3), title=\"p11\";\n"
                            "posplot 2,2; plot #DM (1..3, 3..-1..1), title=\"p22\";\n"
                            "posplot *;\n", "DM");
    ASSERT_NE(run.plot, 0u);
    run.Settle();
    ASSERT_TRUE(ClickTitle(run.plot));
    const ViewBars bars(run.plot);
    const Rect pane = bars.Pane();
    LineSeen seen;
    const bool first = WaitFor([&] { return (seen = LineIn(pane)).pixels > 100 && seen.slope < -0.3; }, kLong);
    Screenshot("plot-scrolled-start.png");
    ASSERT_TRUE(first) << "p11 at the start: " << seen;
    ASSERT_TRUE(bars.AtStart(true) && bars.AtStart(false))
        << "no thumbs at the tracks' starts: view " << bars.view << ", thumbs " << bars.Thumb(true).first << "-"
        << bars.Thumb(true).second << " and " << bars.Thumb(false).first << "-" << bars.Thumb(false).second;
    // The thumb moved from where it was, or the wait ends.
    auto moves = [&](bool vertical, const std::pair<int, int>& was) {
        return WaitFor([&] { return bars.Thumb(vertical) != was; }, kLong);
    };
    // The horizontal thumb dragged past the track's end.
    {
        const auto t = bars.Thumb(false);
        const int y = bars.HorizontalY();
        MoveTo((t.first + t.second) / 2, y);
        ButtonDown();
        for (int k = 1; k <= 4; ++k) MoveTo((t.first + t.second) / 2 + k * bars.view.width / 3, y);
        ButtonUp();
        ASSERT_TRUE(WaitFor([&] { return bars.AtEnd(false); }, kLong)) << "the horizontal thumb stopped short";
    }
    // Clicks on the vertical track below its thumb, a page each.
    for (int page = 0; !bars.AtEnd(true); ++page) {
        ASSERT_LT(page, 10) << "the vertical thumb never reached the end";
        const auto t = bars.Thumb(true);
        Click(run.plot, bars.VerticalX() - ClientRect(run.plot).x, bars.Track(true).second - 2 - ClientRect(run.plot).y);
        ASSERT_TRUE(moves(true, t)) << "a click on the track scrolled nothing";
    }
    MoveTo(bars.view.Right() + 40, bars.view.y);
    const bool corner = WaitFor([&] { return (seen = LineIn(pane)).pixels > 100 && seen.slope > 0.3; }, kLong);
    Screenshot("plot-scrolled-corner.png");
    EXPECT_TRUE(corner) << "p22 at the far corner: " << seen;

    // Back: the horizontal thumb dragged past the start, the up arrow clicked.
    {
        const auto t = bars.Thumb(false);
        const int y = bars.HorizontalY();
        MoveTo((t.first + t.second) / 2, y);
        ButtonDown();
        for (int k = 1; k <= 4; ++k) MoveTo((t.first + t.second) / 2 - k * bars.view.width / 3, y);
        ButtonUp();
        ASSERT_TRUE(WaitFor([&] { return bars.AtStart(false); }, kLong)) << "the horizontal thumb stopped short";
    }
    for (int line = 0; !bars.AtStart(true); ++line) {
        ASSERT_LT(line, 100) << "the vertical thumb never came back";
        const auto t = bars.Thumb(true);
        Click(run.plot, bars.VerticalX() - ClientRect(run.plot).x, bars.view.y + ViewBars::kBar / 2 - ClientRect(run.plot).y);
        ASSERT_TRUE(moves(true, t)) << "a click on the up arrow scrolled nothing";
    }
    MoveTo(bars.view.Right() + 40, bars.view.y);
    const bool back = WaitFor([&] { return (seen = LineIn(pane)).pixels > 100 && seen.slope < -0.3; }, kLong);
    Screenshot("plot-scrolled-back.png");
    EXPECT_TRUE(back) << "p11 scrolled back: " << seen;
    run.Close();
}

// The share of the window's client area the user sees (not covered by
// another window), sampled every 8 pixels.
double SeenShare(unsigned long window)
{
    const Rect r = ClientRect(window);
    int seen = 0, all = 0;
    for (int y = r.y + 4; y < r.Bottom(); y += 8)
        for (int x = r.x + 4; x < r.Right(); x += 8) {
            ++all;
            seen += SeenAt(window, x, y);
        }
    return all ? (double)seen / all : 0;
}

TEST(SystemPlotDesktop, TheFirstPlotAndConsoleWindowsOfARunEachShowOnTheScreen)
{
    // A first start's frame (no stored place), a run that plots and prints.
    Home home("first-windows");
    const fs::path prog = home.Write("both.vdx", "plot #Both ([1, 3, 2, 4]);\nprint \"one line\";\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - both\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(ClickTitle(frame));
    Key("ctrl+F5");
    const unsigned long plot = FindWindow("^Both - Quorra$");
    const unsigned long console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
    ASSERT_NE(plot, 0u);
    ASSERT_NE(console, 0u);
    ASSERT_TRUE(TookTheKeys(console));
    ASSERT_TRUE(WaitFor([&] { return StackedAbove(console, frame) && StackedAbove(plot, frame); }, kLong));
    Screenshot("first-windows.png");
    for (unsigned long w : {plot, console}) {
        const Rect r = ClientRect(w);
        EXPECT_TRUE(r.Inside(ScreenRect())) << r;
        double share = 0;
        EXPECT_TRUE(WaitFor([&] { return (share = SeenShare(w)) > 0.6; }, kLong))
            << r << " shows " << share << " of itself";
    }
    EXPECT_GT(SeenShare(frame), 0.3);
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

}  // namespace
