// What a user does on a desktop with a window manager, where the user does
// it: overlapping windows take the clicks where they are seen, keys after a
// native dialog, a still click, popups and owned windows as the manager
// sees them, where new windows go, a rubber band while it is dragged, the
// toolbar after a run, and a start without a session bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/system/desktop_util.h"

namespace {

using namespace system_test;

// The IDE frame at a known place.
std::string IdeAt(int left, int top, int right, int bottom)
{
    return "Winpos=" + PlacementValue(left, top, right, bottom) + "\n";
}

// Where things are in the IDE frame's client area (the layout of its bars
// at the fonts the program uses).
constexpr int kFileMenuX = 17, kMenuY = 9;
using desktop::kCalculateX;
using desktop::kToolbarY;
using desktop::ButtonInColour;
using desktop::KeysSeen;
// The editor of a program document shown in a frame at least 1200 x 800.
const Rect kEditor{240, 90, 700, 450};

// The screen row of the yellow arrow in the editor's margin that marks where
// a stopped program stands, or -1 while it stands nowhere.
int StopArrowRow(unsigned long frame)
{
    const Rect c = ClientRect(frame);
    const Image img = GrabScreen(Rect{c.x + kEditor.x - 40, c.y + 60, 60, kEditor.height});
    long rows = 0;
    int n = 0;
    for (int y = 0; y < img.area.height; y++)
        for (int x = 0; x < img.area.width; x++) {
            const uint32_t p = img.px[(size_t)y * img.area.width + x];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 190 && g > 160 && b < 90) rows += y, n++;
        }
    return n >= 6 ? img.area.y + (int)(rows / n) : -1;
}
// The plot window: its Select button, and an empty corner of the plane of
// the plot [1, 3, 2, 4], below the top grid line (the window's two rows of
// toolbars end at 76).
constexpr int kSelectButtonX = 167;
const Rect kEmptyPlane{40, 112, 100, 88};

bool Overlap(const Rect& a, const Rect& b, Rect* out)
{
    const int l = std::max(a.x, b.x), t = std::max(a.y, b.y), r = std::min(a.Right(), b.Right()),
              d = std::min(a.Bottom(), b.Bottom());
    if (r <= l || d <= t) return false;
    *out = Rect{l, t, r - l, d - t};
    return true;
}

Rect Offset(const Rect& r, const Rect& by) { return Rect{r.x + by.x, r.y + by.y, r.width, r.height}; }

TEST(SystemDesktop, OverlappingWindowsTakeTheClicksWhereTheyAreSeen)
{
    Home home("overlap", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("over.vdx", "plot #P ([1, 3, 2, 4]);\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - over\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(ClickTitle(frame));
    Key("ctrl+F5");
    const unsigned long plot = FindWindow("^P - Quorra$");
    ASSERT_NE(plot, 0u);
    ASSERT_TRUE(TookTheKeys(plot));
    ASSERT_TRUE(WaitFor([&] { return StackedAbove(plot, frame); }, kLong)) << StackingSeen(plot, frame);
    // It opens beside the IDE; the user moves it over the editor.
    Xdo("windowmove --sync " + std::to_string(plot) + " 400 260", 10);
    ASSERT_TRUE(WaitFor([&] { return ClientRect(plot).x < 500 && ClientRect(plot).y < 360; }, kLong))
        << ClientRect(plot);

    // On top, the plot window shows its own tooltip and opens its own menu.
    // Its buttons drawn first: a pointer already resting where a button comes
    // later sends that button no move, as on any desktop.
    const Rect select{ClientRect(plot).x + kSelectButtonX - 8, ClientRect(plot).y + kToolbarY - 8, 16, 16};
    ASSERT_TRUE(WaitFor([&] { return desktop::DarkPixels(GrabScreen(select)) >= 8; }, kLong))
        << "the plot window's toolbar was not drawn";
    // The desktop moves the window away and back under a pointer that
    // rests where its Select button comes: the program hears no move of the
    // pointer, yet the button is hovered and shows its tip. Twice: between
    // the two the pointer goes over the plot, where the tip goes, and the
    // second time the program is stopped meanwhile, as a loaded machine
    // starves it, and hears of both moves at once.
    const Rect placed = ClientRect(plot);
    for (int round = 1; round <= 2; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round == 2) {
            MoveTo(placed.x + placed.width / 2, placed.y + placed.height / 2);
            ASSERT_TRUE(WaitFor([&] { return UnmanagedPopups(ide.Pid()).empty(); }, kLong)) << "the tip stayed";
        }
        std::optional<desktop::Stopped> stopped;
        if (round == 2) {
            stopped.emplace(ide.Pid());
            ASSERT_TRUE(stopped->Ok());
        }
        Xdo("windowmove --sync " + std::to_string(plot) + " 760 260", 10);
        ASSERT_TRUE(WaitFor([&] { return ClientRect(plot).x > placed.x + 200; }, kLong)) << ClientRect(plot);
        MoveTo(placed.x + kSelectButtonX + 1, placed.y + kToolbarY);
        Xdo("windowmove --sync " + std::to_string(plot) + " 400 260", 10);
        ASSERT_TRUE(WaitFor([&] { return ClientRect(plot).x == placed.x && ClientRect(plot).y == placed.y; }, kLong))
            << ClientRect(plot) << " " << placed;
        stopped.reset();
        const bool tip = WaitFor([&] { return !UnmanagedPopups(ide.Pid()).empty(); }, kLong);
        if (!tip) {
            Screenshot("desktop-no-tooltip-" + std::to_string(round) + ".png");
            ADD_FAILURE() << "no tooltip";
        }
    }
    Click(plot, kFileMenuX, kMenuY);
    const Rect plotArea = ClientRect(plot);
    EXPECT_TRUE(WaitFor(
        [&] {
            for (unsigned long p : UnmanagedPopups(ide.Pid()))
                if (ClientRect(p).y >= plotArea.y + kMenuY && ClientRect(p).height > 60) return true;
            return false;
        },
        kLong))
        << "the plot window's menu did not open";
    EXPECT_TRUE(Screenshot("desktop-plot-menu.png"));
    // Escape closes the menu and leaves the menu mode.
    Key("Escape");
    ASSERT_TRUE(WaitFor([&] { return UnmanagedPopups(ide.Pid()).empty(); }, kLong));
    ASSERT_TRUE(PointerFree());

    // The IDE raised by a click on its title: the plot window is hidden
    // where the two overlap.
    ASSERT_TRUE(ClickTitle(frame));
    ASSERT_TRUE(WaitFor([&] { return StackedAbove(frame, plot); }, kLong)) << StackingSeen(frame, plot);
    Rect both;
    ASSERT_TRUE(Overlap(Offset(kEditor, ClientRect(frame)), ClientRect(plot), &both))
        << ClientRect(frame) << " " << ClientRect(plot);
    // Resting where the hidden window's button lies shows none of its tooltips.
    Hover(plot, kSelectButtonX, kToolbarY - 1);
    Hover(plot, kSelectButtonX + 1, kToolbarY);
    EXPECT_FALSE(WaitFor([&] { return !UnmanagedPopups(ide.Pid()).empty(); }, 1500 * kSlowdown))
        << "a tooltip of the hidden window showed";
    // A click there puts the editor's caret below the text; what is typed goes there.
    MoveTo(both.x + both.width / 2, both.y + both.height / 2);
    Xdo("click 1", 10);
    Type("x = 5;");
    Key("ctrl+s");
    EXPECT_TRUE(WaitForFile(prog, [](const std::string& t) { return t.find("x = 5;") != std::string::npos; }, kLong));
    const std::string text = ReadFile(prog);
    EXPECT_EQ(text.rfind("plot #P", 0), 0u) << text;
    EXPECT_TRUE(StackedAbove(frame, plot)) << "the click went to the hidden window; " << StackingSeen(frame, plot);
    EXPECT_TRUE(Screenshot("desktop-overlap.png"));
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

TEST(SystemDesktop, KeysAfterANativeDialogAreNotHeldDown)
{
    Home home("keys", IdeAt(300, 100, 1500, 900));
    // One statement a line, each leaving its own file.
    const fs::path prog = home.Write("keys.vdx", "fclose(fopen(\"one.txt\", CREATE_ALWAYS));\n"
                                                 "fclose(fopen(\"two.txt\", CREATE_ALWAYS));\n"
                                                 "fclose(fopen(\"three.txt\", CREATE_ALWAYS));\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - keys\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(ClickTitle(frame));
    ASSERT_TRUE(WaitFor([&] { return ButtonInColour(frame, kCalculateX, kToolbarY); }, kLong));

    // Ctrl+O, and Ctrl let go while the native file dialog has the keyboard.
    KeyDown("ctrl");
    Key("o");
    const unsigned long open = FindWindow("^Open$");
    ASSERT_NE(open, 0u) << "no file dialog";
    ASSERT_TRUE(WaitFor([&] { return HasTheKeys(open); }, kLong));
    KeyUp("ctrl");
    Key("Escape");
    ASSERT_TRUE(WaitForNoWindow("^Open$", kLong));
    ASSERT_TRUE(WaitFor([&] { return HasTheKeys(frame); }, kLong));

    // The editor has the keys again: a breakpoint on the third line. Start
    // Debug stops at the first statement, again goes on to the breakpoint.
    // As Ctrl+F5 (Calculate) they would run all three lines.
    Key("Down Down F9 F5");
    ASSERT_TRUE(WaitFor([&] { return StopArrowRow(frame) >= 0; }, kLong)) << "no stop at the first statement";
    Key("F5");
    EXPECT_TRUE(WaitForFile(home.root / "two.txt", nullptr, kLong));
    EXPECT_TRUE(fs::exists(home.root / "one.txt"));
    // At the breakpoint the toolbar shows the run (Calculate grey): a busy
    // GUI thread may not have updated it since before the run began. Keys
    // pressed while the stop waits for the program are dropped.
    EXPECT_TRUE(WaitFor([&] { return !ButtonInColour(frame, kCalculateX, kToolbarY); }, kLong));
    Key("shift+F5");
    // The run is over once Calculate is back: the third line never ran.
    EXPECT_TRUE(WaitFor([&] { return ButtonInColour(frame, kCalculateX, kToolbarY); }, kLong));
    EXPECT_FALSE(fs::exists(home.root / "three.txt"));
    EXPECT_TRUE(Screenshot("desktop-keys-after-dialog.png"));
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

TEST(SystemDesktop, AStillClickInTheHexEditorSelectsNothing)
{
    Home home("hex", IdeAt(300, 100, 1500, 900));
    const fs::path prog = home.Write("hex.vdx", "x = 1;\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - hex\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(ClickTitle(frame));
    Key("ctrl+End");
    Key("alt+i b");
    const unsigned long dialog = FindWindow("^Binary data$");
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(TookTheKeys(dialog));
    // The first byte's digits start right after the offset "0000 ".
    constexpr int kByteX = 66, kByteY = 72;
    Click(dialog, kByteX + 4, kByteY);
    Type("41");
    // A click on the byte: the caret goes before it, nothing is selected,
    // and typing inserts a byte in front.
    Click(dialog, kByteX, kByteY);
    Type("42");
    EXPECT_TRUE(Screenshot("desktop-hex-click.png"));
    Key("Return");
    Key("Escape");
    ASSERT_TRUE(WaitForNoWindow("^Binary data$", kLong));
    Key("ctrl+s");
    EXPECT_TRUE(WaitForFile(prog, [](const std::string& t) { return t.find('<') != std::string::npos; }, kLong));
    EXPECT_NE(ReadFile(prog).find("<42 41>"), std::string::npos) << ReadFile(prog);
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

TEST(SystemDesktop, PopupsAreUnmanagedAndAFloatingBarStaysOverItsFrame)
{
    Home home("popups", IdeAt(300, 100, 1500, 900));
    Geometry floated;
    {
        Child ide(home, {});
        const unsigned long frame = FindWindow("^Veldra$");
        ASSERT_NE(frame, 0u);
        ASSERT_TRUE(ClickTitle(frame));
        // A tooltip over the toolbar, then a menu of the menu bar: shown,
        // and none of them is a window the manager frames or lists.
        Hover(frame, kCalculateX, kToolbarY - 1);
        Hover(frame, kCalculateX + 1, kToolbarY);
        EXPECT_TRUE(WaitFor([&] { return !UnmanagedPopups(ide.Pid()).empty(); }, kLong)) << "no tooltip";
        Click(frame, kFileMenuX, kMenuY);
        EXPECT_TRUE(WaitFor(
            [&] {
                for (unsigned long p : UnmanagedPopups(ide.Pid()))
                    if (ClientRect(p).height > 60) return true;
                return false;
            },
            kLong))
            << "no menu";
        EXPECT_EQ(ManagedStacking(), std::vector<uint32_t>{(uint32_t)frame});
        Key("Escape");
        ASSERT_TRUE(WaitFor([&] { return UnmanagedPopups(ide.Pid()).empty(); }, kLong));
        ASSERT_TRUE(PointerFree());
        // The output bar, docked at the bottom, floats at a double click on its gripper.
        DoubleClick(frame, 10, 650);
        const unsigned long bar = FindWindow("^Output bar$");
        ASSERT_NE(bar, 0u) << "the output bar did not float";
        EXPECT_EQ(TransientFor(bar), frame);
        EXPECT_TRUE(WaitFor([&] { return StackedAbove(bar, frame); }, kLong)) << StackingSeen(bar, frame);
        floated = WindowGeometry(bar);
        EXPECT_TRUE(Keys(frame, "alt+f x"));
        EXPECT_NE(ide.WaitExit(kLong), -1);
    }
    // The next start floats it again, before the frame shows: it is still
    // transient for the frame and above it.
    Child again(home, {});
    const unsigned long frame = FindWindow("^Veldra$");
    const unsigned long bar = FindWindow("^Output bar$");
    ASSERT_NE(frame, 0u);
    ASSERT_NE(bar, 0u);
    EXPECT_EQ(TransientFor(bar), frame);
    EXPECT_TRUE(WaitFor([&] { return StackedAbove(bar, frame); }, kLong)) << StackingSeen(bar, frame);
    EXPECT_EQ(WindowGeometry(bar), floated);
    EXPECT_TRUE(Screenshot("desktop-floating-bar.png"));
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(again.WaitExit(kLong), -1);
}

TEST(SystemDesktop, NewWindowsGetTheirOwnPlacesOnTheScreen)
{
    // A first start: the frame takes a good share of the screen, all on it.
    {
        Home first("first", "");
        std::ofstream(first.Settings(), std::ios::trunc);
        Child ide(first, {});
        const unsigned long frame = FindWindow("^Veldra$");
        ASSERT_NE(frame, 0u);
        const Rect r = ClientRect(frame), screen = ScreenRect();
        EXPECT_TRUE(r.Inside(screen)) << r;
        const double share = (double)r.width * r.height / ((double)screen.width * screen.height);
        EXPECT_GT(share, 0.3) << r;
        EXPECT_LT(share, 0.9) << r;
        EXPECT_NEAR(r.x + r.width / 2, screen.width / 2, screen.width / 10) << r;
        ASSERT_TRUE(ClickTitle(frame));
        Key("alt+f x");
        EXPECT_NE(ide.WaitExit(kLong), -1);
        // A first start shows the help page. On a loaded machine the opener
        // may look for this home's browser only after the IDE has gone: the
        // home must stay until it has, or the machine's own viewer (an editor
        // in a terminal) opens late and takes the keys of what follows.
        EXPECT_TRUE(WaitForFile(first.root / "help-shown", nullptr, kLong));
    }
    // Three plot windows one after the other: three places.
    Home home("places", IdeAt(300, 100, 1500, 900));
    const fs::path prog = home.Write("three.vdx", "plot #A ([1, 2]);\nplot #B ([2, 1]);\nplot #C ([1, 1]);\n");
    {
        Child ide(home, {prog.string()});
        const unsigned long frame = FindWindow("^Veldra - three\\.vdx");
        ASSERT_NE(frame, 0u);
        ASSERT_TRUE(ClickTitle(frame));
        Key("ctrl+F5");
        std::vector<Rect> places;
        for (const char* name : {"^A - Quorra$", "^B - Quorra$", "^C - Quorra$"}) {
            const unsigned long w = FindWindow(name);
            ASSERT_NE(w, 0u) << name;
            places.push_back(ClientRect(w));
            EXPECT_TRUE(places.back().Inside(ScreenRect())) << places.back();
        }
        for (size_t i = 0; i < places.size(); i++)
            for (size_t k = i + 1; k < places.size(); k++)
                EXPECT_FALSE(places[i].x == places[k].x && places[i].y == places[k].y) << places[i] << " " << places[k];
        EXPECT_TRUE(Screenshot("desktop-three-plots.png"));
        EXPECT_TRUE(Keys(frame, "alt+f x"));
        EXPECT_NE(ide.WaitExit(kLong), -1);
    }
    // Insert, Statement from a narrow frame at the screen's edge opens on the screen.
    Home narrow("narrow", IdeAt(0, 60, 420, 900));
    Child ide(narrow, {narrow.Write("narrow.vdx", "x = 1;\n").string()});
    const unsigned long frame = FindWindow("^Veldra - narrow\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(ClickTitle(frame));
    Key("alt+i s");
    const unsigned long statement = FindWindow("^Statement$");
    ASSERT_NE(statement, 0u);
    ASSERT_TRUE(TookTheKeys(statement));
    EXPECT_TRUE(ClientRect(statement).Inside(ScreenRect())) << ClientRect(statement);
    EXPECT_TRUE(Screenshot("desktop-narrow-statement.png"));
    Key("Escape");
    ASSERT_TRUE(WaitForNoWindow("^Statement$", kLong));
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

TEST(SystemDesktop, TheZoomBandShowsWhileTheButtonIsHeld)
{
    Home home("zoom", IdeAt(600, 100, 1800, 900));
    const fs::path prog = home.Write("zoom.vdx", "plot #P ([1, 3, 2, 4]);\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - zoom\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(ClickTitle(frame));
    Key("ctrl+F5");
    const unsigned long plot = FindWindow("^P - Quorra$");
    ASSERT_NE(plot, 0u);
    ASSERT_TRUE(ClickTitle(plot));
    // The band's area: from the press to where the pointer is held, in an
    // empty part of the plane (the default black on white).
    const Rect c = ClientRect(plot);
    const Rect band{c.x + kEmptyPlane.x, c.y + kEmptyPlane.y, kEmptyPlane.width, kEmptyPlane.height};
    const Rect look{band.x - 2, band.y - 2, band.width + 5, band.height + 5};
    MoveTo(band.x, band.y);
    const Image before = GrabScreen(look);
    SavePng(before, "desktop-zoom-before.png");
    ButtonDown();
    MoveTo(band.x + band.width / 2, band.y + band.height / 2);
    MoveTo(band.Right(), band.Bottom());
    // The plot's thread may be slow to draw on a loaded machine: the wait
    // ends as soon as the band shows.
    const bool shown = WaitForScreenChange(before, kLong);
    SavePng(GrabScreen(look), "desktop-zoom-held.png");
    EXPECT_TRUE(Screenshot("desktop-zoom-band.png"));
    ButtonUp();
    EXPECT_TRUE(shown) << "no band on the screen while the button was held";
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// Alt+Tab to the program's own IDE while the band is dragged: the drag
// ends there (the plot window lost the pointer), the band goes, and the
// release later zooms nothing.
TEST(SystemDesktop, AltTabToTheIdeDuringAZoomDragCancelsIt)
{
    Home home("zoom-alt-tab", IdeAt(600, 100, 1800, 900));
    const fs::path prog = home.Write("zat.vdx", "plot #P ([1, 3, 2, 4]);\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - zat\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(ClickTitle(frame));
    Key("ctrl+F5");
    const unsigned long plot = FindWindow("^P - Quorra$");
    ASSERT_NE(plot, 0u);
    ASSERT_TRUE(ClickTitle(plot));
    const Rect c = ClientRect(plot);
    const Rect band{c.x + kEmptyPlane.x, c.y + kEmptyPlane.y, kEmptyPlane.width, kEmptyPlane.height};
    // The whole plane: a zoom would redraw all of it.
    const Rect plane{c.x, c.y + 80, c.width, c.height - 100};
    // First the same drag ended by Escape: the press selects the plane, and
    // nothing else changes.
    MoveTo(band.x, band.y);
    const Image empty = GrabScreen(band);
    // Each drag starts at its own point: two presses at one point would be
    // a double click (the plane's Properties).
    auto drag = [&](int from) {
        MoveTo(band.x + from, band.y + from);
        ButtonDown();
        MoveTo(band.x + band.width / 2, band.y + band.height / 2);
        MoveTo(band.Right(), band.Bottom());
        return WaitForScreenChange(empty, kLong);
    };
    EXPECT_TRUE(drag(0)) << "no band on the screen while the button was held";
    Key("Escape");
    ButtonUp();
    ASSERT_TRUE(WaitFor([&] { return GrabScreen(band) == empty; }, kLong)) << "Escape left the band";
    ASSERT_TRUE(WaitFor([&] { return HasTheKeys(plot); }, kLong)) << "active " << ActiveWindow();
    const Image before = GrabScreen(plane);
    const bool shown = drag(20);
    bool away = desktop::AltTab(frame);
    if (!away) {
        // Alt+Tab went elsewhere in the manager's order: its own activation.
        desktop::Activate(frame);
        away = WaitFor([&] { return HasTheKeys(frame); }, 5000 * kSlowdown);
    }
    // icewm switches no window while a button is held: the drag goes on.
    const char* wm = std::getenv("VELDRA_DESKTOP_WM");
    if (!away && wm && std::string(wm) == "icewm") Key("Escape");
    ButtonUp();
    EXPECT_TRUE(shown) << "no band on the screen while the button was held";
    if (!wm || std::string(wm) != "icewm") {
        EXPECT_TRUE(away) << "Alt+Tab did not reach the IDE: " << ActiveWindow();
    }
    ASSERT_TRUE(ClickTitle(plot));
    EXPECT_TRUE(WaitFor([&] { return GrabScreen(plane).px == before.px; }, kLong))
        << "the band stayed, or the release zoomed";
    SavePng(GrabScreen(plane), "desktop-zoom-alt-tab.png");
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// Dialogs open over their owner and wholly on the screen: the plot window's
// Save As and Open from a narrow plot window at the screen's right edge,
// and About centred over the IDE, not at its corner.
TEST(SystemDesktop, DialogsOpenOverTheirOwnerAndOnTheScreen)
{
    Home home("dialog-places", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("dp.vdx", "plot #P ([1, 3, 2, 4]);\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - dp\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(ClickTitle(frame));
    Key("ctrl+F5");
    const unsigned long plot = FindWindow("^P - Quorra$");
    ASSERT_NE(plot, 0u);
    ASSERT_TRUE(TookTheKeys(plot)) << desktop::KeysSeen(plot);
    const Rect screen = ScreenRect();
    Xdo("windowmove --sync " + std::to_string(plot) + " " + std::to_string(screen.Right() - 460) + " 300", 10);
    ASSERT_TRUE(WaitFor([&] { return ClientRect(plot).x > screen.Right() - 480; }, kLong))
        << ClientRect(plot);
    auto centreNear = [](const Rect& r, const Rect& over) {
        const int dx = (r.x + r.width / 2) - (over.x + over.width / 2);
        const int dy = (r.y + r.height / 2) - (over.y + over.height / 2);
        return std::abs(dx) <= 40 && std::abs(dy) <= 40;
    };
    for (const char* keys : {"alt+f a", "alt+f o"}) {
        SCOPED_TRACE(keys);
        ASSERT_TRUE(Keys(plot, keys));
        const unsigned long dialog = FindWindow(std::string(keys) == "alt+f a" ? "^Save As$" : "^Open$");
        ASSERT_NE(dialog, 0u);
        ASSERT_TRUE(TookTheKeys(dialog)) << desktop::KeysSeen(dialog);
        const Rect r = ClientRect(dialog);
        EXPECT_TRUE(r.Inside(screen)) << r << " on " << screen;
        EXPECT_GT(r.y, ClientRect(plot).y - 200) << "not over its owner: " << r << ", the plot " << ClientRect(plot);
        Screenshot(std::string("desktop-dialog-") + (std::string(keys) == "alt+f a" ? "save-as" : "open") + ".png");
        Key("Escape");
        ASSERT_TRUE(WaitForNoWindow("^(Save As|Open)$", kLong));
    }
    ASSERT_TRUE(ClickTitle(frame));
    Key("alt+h a");
    const unsigned long about = FindWindow("^About Veldra$");
    ASSERT_NE(about, 0u);
    ASSERT_TRUE(TookTheKeys(about)) << desktop::KeysSeen(about);
    EXPECT_TRUE(centreNear(ClientRect(about), ClientRect(frame)))
        << "About at " << ClientRect(about) << ", the IDE " << ClientRect(frame);
    Key("Escape");
    ASSERT_TRUE(WaitForNoWindow("^About Veldra$", kLong));
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// A message box opens centred over the dialog it belongs to however long
// the session has run: the settings sheet's refusal of a font size, three
// times over, after a run's windows and other dialogs came and went. (The
// manager frames each new sheet; where the program's display had kept the
// origin it saw meanwhile, the box opened at the screen's corner.)
TEST(SystemDesktop, AMessageBoxOpensCentredOverTheSheetItBelongsTo)
{
    Home home("box-over-sheet");
    const fs::path prog = home.Write("box.vdx", "plot #P ([1, 3, 2, 4]);\nprint 42;\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - box\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(ClickTitle(frame));
    Key("ctrl+F5");
    const unsigned long plot = FindWindow("^P - Quorra$"), console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
    ASSERT_NE(plot, 0u);
    ASSERT_NE(console, 0u);
    ASSERT_TRUE(TookTheKeys(console)) << desktop::KeysSeen(console);
    // Dialogs of the IDE come and go.
    const struct {
        const char* keys;
        const char* title;
    } others[] = {{"alt+h a", "^About Veldra$"}, {"ctrl+f", "^Find$"}, {"alt+t s", "^Settings$"}};
    for (const auto& o : others) {
        SCOPED_TRACE(o.keys);
        ASSERT_TRUE(Keys(frame, o.keys));
        const unsigned long dialog = desktop::WaitNewDialog(o.title, {}, kLong);
        ASSERT_NE(dialog, 0u);
        Key("Escape");
        ASSERT_TRUE(WaitForNoWindow(o.title, kLong));
    }
    auto centreOff = [](const Rect& r, const Rect& over) {
        return std::max(std::abs((r.x + r.width / 2) - (over.x + over.width / 2)),
                        std::abs((r.y + r.height / 2) - (over.y + over.height / 2)));
    };
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(Keys(frame, "alt+t s"));
        const unsigned long sheet = desktop::WaitNewDialog("^Settings$", {}, kLong);
        ASSERT_NE(sheet, 0u);
        // The variables font's size box, after its face box.
        Key("alt+v Tab");
        Type("40");
        const std::vector<unsigned long> before = VisibleWindows("^Veldra$");
        Key("Return");
        const unsigned long box = desktop::WaitNewDialog("^Veldra$", before, kLong);
        ASSERT_NE(box, 0u) << "no message box";
        const Rect r = ClientRect(box), over = ClientRect(sheet);
        // The box's title bar, which the sheet draws itself, moves it by half its height.
        EXPECT_LE(centreOff(r, over), 40) << "the box at " << r << ", the sheet at " << over;
        if (centreOff(r, over) > 40) Screenshot("desktop-box-over-sheet" + desktop::DesktopSuffix() + ".png");
        Key("Return");
        ASSERT_TRUE(desktop::WaitGone(box, kLong));
        ASSERT_TRUE(TookTheKeys(sheet)) << desktop::KeysSeen(sheet);
        Key("Escape");
        ASSERT_TRUE(WaitForNoWindow("^Settings$", kLong));
    }
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// Each of the three windows gives the window manager its own icon
// (_NET_WM_ICON: width, height, then ARGB pixels), with a transparent
// corner and an opaque middle, the three different.
TEST(SystemDesktop, EachWindowGivesTheDesktopItsOwnIcon)
{
    Home home("icons");
    const fs::path prog = home.Write("icons.vdx", "plot #P ([1, 3, 2, 4]);\nprint 42;\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - icons\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(ClickTitle(frame));
    Key("ctrl+F5");
    const unsigned long plot = FindWindow("^P - Quorra$"), console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
    ASSERT_NE(plot, 0u);
    ASSERT_NE(console, 0u);
    std::vector<std::vector<uint32_t>> icons;
    const char* names[] = {"the IDE", "the plot window", "the console"};
    for (unsigned long w : {frame, plot, console}) {
        const std::string name = names[icons.size()];
        std::vector<uint32_t> icon;
        WaitFor([&] { return (icon = XServer::Get().Property32((xcb_window_t)w, "_NET_WM_ICON")).size() > 2; }, kLong);
        ASSERT_GT(icon.size(), 2u) << "no icon on " << name;
        const uint32_t width = icon[0], height = icon[1];
        ASSERT_EQ(icon.size(), 2 + (size_t)width * height) << name;
        EXPECT_EQ(width, 48u);
        EXPECT_EQ(icon[2] >> 24, 0u) << "the corner of the icon of " << name << " is not transparent";
        EXPECT_EQ(icon[2 + (height / 2) * width + width / 2] >> 24, 255u) << name;
        icons.push_back(icon);
    }
    EXPECT_NE(icons[0], icons[1]);
    EXPECT_NE(icons[1], icons[2]);
    EXPECT_NE(icons[0], icons[2]);
    EXPECT_TRUE(TookTheKeys(console));
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

TEST(SystemDesktop, TheToolbarFollowsARunThatEndsWhileAConsoleHasTheFocus)
{
    Home home("idle", IdeAt(300, 100, 1500, 900));
    const fs::path prog = home.Write("wait.vdx",
                                     "print \"waiting\";\nf = fopen(\"go.txt\", OPEN_EXIST);\nwhile (f == #0)\n"
                                     "    f = fopen(\"go.txt\", OPEN_EXIST);\nend\nfclose(f);\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - wait\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(ClickTitle(frame));
    Key("ctrl+F5");
    const unsigned long console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
    ASSERT_NE(console, 0u);
    ASSERT_TRUE(ClickTitle(console));
    // Running: Calculate is grey.
    ASSERT_TRUE(WaitFor([&] { return !ButtonInColour(frame, kCalculateX, kToolbarY); }, kLong));
    // The run ends with no input at all: the toolbar follows by itself.
    home.Write("go.txt", "");
    EXPECT_TRUE(WaitFor([&] { return ButtonInColour(frame, kCalculateX, kToolbarY); }, kLong))
        << "Calculate stayed grey";
    EXPECT_EQ(ActiveWindow(), console);
    EXPECT_TRUE(Screenshot("desktop-run-ended.png"));
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// The matrix editor that opens at a break (modal): Escape out of an in-place
// edit of a number whose text is rounded (1/3) leaves the cell unchanged, not
// marked in the changed cells' colour once the selection moves on.
TEST(SystemDesktop, EscapeOutOfAMatrixCellEditChangesNothing)
{
    Home home("matrix-escape", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("m.vdx", "m = [1/3, 2; 3, 4];\nx = 1;\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - m\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(Keys(frame, "ctrl+Home Down F9"));
    // Start Debug stops at the first line; again, at the breakpoint. A key
    // pressed while the IDE waits for the program to stop is dropped: each
    // F5 once the program stands.
    Key("F5");
    int first = -1;
    ASSERT_TRUE(WaitFor([&] { return (first = StopArrowRow(frame)) >= 0; }, kLong)) << "no stop at the first line";
    Key("F5");
    ASSERT_TRUE(WaitFor([&] { return StopArrowRow(frame) > first; }, kLong)) << "no stop at the breakpoint";
    // The variables window along the right: m's row, the first.
    const Rect c = ClientRect(frame);
    unsigned long editor = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            DoubleClick(frame, c.width - 209, 180);
            return (editor = FindWindow("^Matrix$", 2)) != 0;
        },
        kLong))
        << "no matrix editor";
    ASSERT_TRUE(TookTheKeys(editor));
    // Cell 1,1 edited in place, Escape, then a click on cell 2,2.
    DoubleClick(editor, 142, 104);
    Key("Escape");
    Click(editor, 215, 126);
    const Rect e = ClientRect(editor);
    const Rect cells{e.x + 100, e.y + 80, 200, 60};
    auto changed = [&] {
        const Image img = GrabScreen(cells);
        return std::count(img.px.begin(), img.px.end(), 0xC0C000u);
    };
    EXPECT_FALSE(WaitFor([&] { return changed() > 0; }, 2000 * kSlowdown)) << changed() << " pixels in the changed colour";
    Screenshot("desktop-matrix-escape.png");
    Key("Escape");
    ASSERT_TRUE(desktop::WaitGone(editor, kLong));
    // The toolbar shows the break (Calculate grey) once the IDE is idle
    // again: while the modal editor was up it may still have shown the
    // state from before the run.
    EXPECT_TRUE(WaitFor([&] { return !ButtonInColour(frame, kCalculateX, kToolbarY); }, kLong));
    EXPECT_TRUE(Keys(frame, "shift+F5"));
    // Keys that come while the stop waits for the program's thread are
    // dropped: Exit only once Calculate is back.
    EXPECT_TRUE(WaitFor([&] { return ButtonInColour(frame, kCalculateX, kToolbarY); }, kLong));
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// How wide the text the manager draws in a window's title bar is: the
// columns between the bar's buttons where a row differs from the bar itself.
int TitleTextWidth(unsigned long window)
{
    const Rect r = ClientRect(window);
    const std::vector<uint32_t> e = FrameExtents(window);
    if (r.width == 0 || e[2] < 8) return -1;
    const Image bar = GrabScreen(Rect{r.x, r.y - (int)e[2], r.width, (int)e[2]});
    auto apart = [](uint32_t a, uint32_t b) {
        return std::abs((int)(a >> 16 & 255) - (int)(b >> 16 & 255)) + std::abs((int)(a >> 8 & 255) - (int)(b >> 8 & 255)) +
                   std::abs((int)(a & 255) - (int)(b & 255)) > 80;
    };
    int first = -1, last = -1;
    for (int x = r.x + 50; x < r.Right() - 70; x++)
        for (int y = bar.area.y + 3; y < bar.area.Bottom() - 3; y++)
            if (apart(bar.At(x, y), bar.At(r.x + 45, y))) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

// fluxbox reads a window's title as it takes the window on: a title set
// just after the window maps may never reach its title and task bars. The
// console opened anew by a run shows its own name there, run after run, as
// wide as the IDE's title of about the same letters (fluxbox alone draws a
// title from its own reading; the other managers follow every change).
TEST(SystemDesktop, ADeviceWindowShowsItsTitleFromTheStart)
{
    const char* wm = std::getenv("VELDRA_DESKTOP_WM");
    if (!wm || std::string(wm) != "fluxbox") GTEST_SKIP() << "fluxbox's own reading of the title";
    Home home("device-title", IdeAt(300, 100, 1500, 900));
    const fs::path prog = home.Write("DEFAULT_CONSOLE.vdx", "print \"hello\";\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - DEFAULT_CONSOLE\\.vdx$");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(ClickTitle(frame));
    int ideTitle = 0;
    ASSERT_TRUE(WaitFor([&] { return (ideTitle = TitleTextWidth(frame)) > 0; }, kLong));
    for (int run = 1; run <= 4; run++) {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_TRUE(WaitFor([&] { return ButtonInColour(frame, kCalculateX, kToolbarY); }, kLong)) << "still running";
        ASSERT_TRUE(Keys(frame, "ctrl+F5"));
        const unsigned long console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
        ASSERT_NE(console, 0u);
        // "DEFAULT_CONSOLE - Nerith" against "Veldra - DEFAULT_CONSOLE.vdx";
        // "Untitled - Nerith" is not two thirds as wide.
        int own = 0;
        const bool wide = WaitFor([&] { return (own = TitleTextWidth(console)) * 3 > ideTitle * 2; }, 3000 * kSlowdown);
        EXPECT_TRUE(wide) << "the console's title text is " << own << " pixels wide, the IDE's " << ideTitle;
        Screenshot("desktop-device-title-" + std::to_string(run) + ".png");
        ASSERT_TRUE(Keys(console, "alt+f x"));
        ASSERT_TRUE(WaitForNoWindow("^DEFAULT_CONSOLE - Nerith$", kLong));
    }
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// The lines of a text, each without the CR of a CR LF end.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The desktop's clipboard: text copied in the editor and in the console
// reaches other programs with LF line ends (no CR to show at each), and
// text another program copied, with CR LF or LF ends, pastes as its lines.
TEST(SystemDesktop, CopiedTextReachesOtherProgramsWithLfLineEnds)
{
    int rc = 0;
    Shell("command -v xclip", &rc);
    ASSERT_EQ(rc, 0) << "xclip is missing (scripts/setup installs it)";
    Home home("clipboard", IdeAt(20, 40, 900, 640));
    const std::string program = "print \"one\";\nprint \"two\";\n";
    const fs::path prog = home.Write("clip.vdx", program);
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - clip\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(Keys(frame, "ctrl+F5"));
    const unsigned long console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
    ASSERT_NE(console, 0u);
    std::string copied;
    auto clipboardIs = [&](const std::string& want) {
        return WaitFor([&] { return (copied = Shell("timeout 10 xclip -o -selection clipboard 2>/dev/null")) == want; },
                       kLong);
    };
    ASSERT_TRUE(ClickTitle(console));
    ASSERT_TRUE(WaitFor([&] { return HasTheKeys(console); }, kLong)) << KeysSeen(console);
    Key("ctrl+a ctrl+c");
    EXPECT_TRUE(clipboardIs("one\ntwo\n")) << "the console's text reached the clipboard as " << Quote(copied);
    ASSERT_TRUE(ClickTitle(frame));
    ASSERT_TRUE(WaitFor([&] { return HasTheKeys(frame); }, kLong)) << KeysSeen(frame);
    Key("ctrl+a ctrl+c");
    EXPECT_TRUE(clipboardIs(program)) << "the editor's text reached the clipboard as " << Quote(copied);

    // Pasted from another program at the end of the program, then saved.
    Shell("printf 'p = 3;\\r\\nq = 4;\\r\\n' | xclip -selection clipboard -i >/dev/null 2>&1");
    Key("ctrl+End ctrl+v");
    Shell("printf 'r = 5;\\ns = 6;\\n' | xclip -selection clipboard -i >/dev/null 2>&1");
    Key("ctrl+v ctrl+s");
    std::vector<std::string> lines;
    EXPECT_TRUE(WaitForFile(prog,
                            [&](const std::string& t) {
                                lines = LinesOf(t);
                                return lines.size() >= 6 && lines.back() == "s = 6;";
                            },
                            kLong))
        << ReadFile(prog);
    const std::vector<std::string> want{"print \"one\";", "print \"two\";", "p = 3;", "q = 4;", "r = 5;", "s = 6;"};
    EXPECT_EQ(lines, want) << Quote(ReadFile(prog));
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

TEST(SystemDesktop, WithoutASessionBusTheFirstWindowComesAtOnce)
{
    Home home("nobus", IdeAt(300, 100, 1500, 900));
    // No bus address and no bus in a runtime folder, as on a bare server.
    const fs::path runtime = home.root / "runtime";
    fs::create_directories(runtime);
    const auto start = std::chrono::steady_clock::now();
    Child ide(home, {}, {"XDG_RUNTIME_DIR=" + runtime.string()});
    // A missing bus used to hold the first window back for its 25-second
    // time-out; ten seconds leave room for a loaded machine.
    const unsigned long frame = FindWindow("^Veldra$", 10 * kSlowdown);
    ASSERT_NE(frame, 0u) << "no window within ten seconds";
    const auto took = std::chrono::steady_clock::now() - start;
    RecordProperty("first_window_ms", (int)std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
    ASSERT_TRUE(ClickTitle(frame));
    Key("alt+f x");
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

}  // namespace
