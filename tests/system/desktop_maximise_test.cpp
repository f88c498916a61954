// A window the window manager maximised comes back maximised: the IDE after
// File, Exit and a new start, the plot window from the figure it saved, the
// console from its stored place. Restored by the manager, each gets the size
// it had before it was maximised, and a device window a tool moved gets that
// place back.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/system/desktop_util.h"

namespace {

using namespace desktop;

// Asks the manager to maximise or restore the window, as a pager or a task
// bar asks it (the installed xdotool has no windowstate).
void AskMaximised(unsigned long window, bool on)
{
    XServer& x = XServer::Get();
    // _NET_WM_STATE_ADD or _REMOVE; 2: from a pager, the user's own request.
    x.AskManager(window, "_NET_WM_STATE",
                 {on ? 1u : 0u, x.Atom("_NET_WM_STATE_MAXIMIZED_VERT"), x.Atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2});
}

// Calculate in the IDE frame the first pattern names, and the window the
// run opens that the second names; 0 for a window that does not show.
std::pair<unsigned long, unsigned long> CalculateInFrame(const std::string& frameTitle,
                                                          const std::string& windowTitle)
{
    const unsigned long frame = FindWindow(frameTitle);
    if (!frame || !ClickTitle(frame)) return {frame, 0};
    Key("ctrl+F5");
    return {frame, FindWindow(windowTitle)};
}

// The manager's maximise button in the window's title bar, where each
// manager's theme draws it: the second button from the right in openbox
// and fluxbox, the fourth in icewm.
void ClickMaximiseButton(unsigned long window)
{
    const Rect c = ClientRect(window);
    const std::vector<uint32_t> e = FrameExtents(window);
    const char* wm = std::getenv("VELDRA_DESKTOP_WM");
    const bool icewm = wm && std::string(wm) == "icewm";
    const int frameRight = c.Right() + (e.size() > 1 ? (int)e[1] : 0);
    Click(frameRight - (icewm ? 43 : 27), c.y - 10);
}

// Both maximised atoms in the window's _NET_WM_STATE, as the manager keeps it.
bool Maximised(unsigned long window)
{
    XServer& x = XServer::Get();
    const std::vector<uint32_t> atoms = x.Property32((xcb_window_t)window, "_NET_WM_STATE");
    auto has = [&](const char* name) { return std::find(atoms.begin(), atoms.end(), x.Atom(name)) != atoms.end(); };
    return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
}

// Maximised on the screen: the manager says so and the window is larger
// than `normal` both ways.
bool WaitMaximised(unsigned long window, const Rect& normal)
{
    return WaitFor(
        [&] {
            const Rect r = ClientRect(window);
            return Maximised(window) && r.width > normal.width && r.height > normal.height;
        },
        kLong);
}

// Restored: not maximised, and the client area as large as it was (where
// the manager puts it is its own business).
bool WaitRestoredTo(unsigned long window, const Rect& normal)
{
    return WaitFor(
        [&] {
            const Rect r = ClientRect(window);
            return !Maximised(window) && r.width == normal.width && r.height == normal.height;
        },
        kLong);
}

TEST(SystemMaximise, TheIdeComesBackMaximisedAndRestoresToItsEarlierSize)
{
    // The frame 900 x 600, as the user sized it.
    Home home("maximise-ide", "Winpos=" + PlacementValue(100, 80, 1000, 680) + "\n");
    Rect normal;
    {
        Child ide(home, {});
        const unsigned long frame = FindWindow("^Veldra");
        ASSERT_NE(frame, 0u);
        ASSERT_TRUE(WaitFor([&] { return ClientRect(frame).width > 0 && !Maximised(frame); }, kLong));
        ASSERT_TRUE(ClickTitle(frame));
        normal = ClientRect(frame);
        ClickMaximiseButton(frame);
        ASSERT_TRUE(WaitMaximised(frame, normal))
            << ClientRect(frame) << " " << Screenshot("maximise-ide-first" + DesktopSuffix() + ".png");
        ASSERT_TRUE(WaitPainted(frame, kLong));
        ExitTheIde(frame, ide);
    }
    {
        Child ide(home, {});
        const unsigned long frame = FindWindow("^Veldra");
        ASSERT_NE(frame, 0u);
        EXPECT_TRUE(WaitMaximised(frame, normal))
            << "not maximised after the start: " << ClientRect(frame) << " "
            << Screenshot("maximise-ide-again" + DesktopSuffix() + ".png");
        ASSERT_TRUE(ClickTitle(frame));
        AskMaximised(frame, false);
        EXPECT_TRUE(WaitRestoredTo(frame, normal))
            << ClientRect(frame) << ", not " << normal << " "
            << Screenshot("maximise-ide-restored" + DesktopSuffix() + ".png");
        Screenshot("maximise-ide" + DesktopSuffix() + ".png");
        ExitTheIde(frame, ide);
    }
}

// Sizes a device window as the user would drag it, and waits for the size.
bool SizeTo(unsigned long window, int width, int height)
{
    Xdo("windowsize --sync " + std::to_string(window) + " " + std::to_string(width) + " " + std::to_string(height), 10);
    return WaitFor([&] { return ClientRect(window).width == width && ClientRect(window).height == height; }, kLong);
}

// The show command and the normal rectangle's size of a stored placement
// (11 little-endian words: length, flags, show command, two points, the
// normal rectangle).
struct StoredPlacement {
    int showCmd = -1, width = -1, height = -1;
};
StoredPlacement PlacementIn(const std::string& bytes)
{
    StoredPlacement p;
    if (bytes.size() < 44) return p;
    auto word = [&](int i) {
        uint32_t v = 0;
        for (int k = 0; k < 4; k++) v |= (uint32_t)(unsigned char)bytes[(size_t)(4 * i + k)] << (8 * k);
        return (int32_t)v;
    };
    p.showCmd = word(2);
    p.width = word(9) - word(7);
    p.height = word(10) - word(8);
    return p;
}

// The plot window saves its figure with its placement as it closes; the
// figure opened again in another plot window brings the window back
// maximised, and restored it has the size it had.
TEST(SystemMaximise, APlotOpenedFromItsFileComesBackMaximisedAndRestoresToItsSize)
{
    Home home("maximise-plot");
    const fs::path saved = home.root / "figures";
    fs::create_directories(saved);
    const fs::path prog = home.Write("fig.vdx", "plot #Fig ([1, 3, 2, 4]);\n");
    Rect normal;
    {
        Child ide(home, {prog.string()}, {"VELDRA_PLOT_SAVE_DIR=" + saved.string()});
        const auto started = CalculateInFrame("^Veldra - fig\\.vdx", "^Fig - Quorra$");
        const unsigned long frame = started.first, plot = started.second;
        ASSERT_NE(frame, 0u);
        ASSERT_NE(plot, 0u);
        ASSERT_TRUE(SizeTo(plot, 600, 500)) << ClientRect(plot);
        ASSERT_TRUE(ClickTitle(plot));
        normal = ClientRect(plot);
        ClickMaximiseButton(plot);
        ASSERT_TRUE(WaitMaximised(plot, normal))
            << ClientRect(plot) << " " << Screenshot("maximise-plot-first" + DesktopSuffix() + ".png");
        ExitTheIde(frame, ide);
    }
    const fs::path figure = saved / "Fig.qra";
    ASSERT_TRUE(WaitForFile(figure, nullptr, kLong)) << "the figure was not saved";
    const StoredPlacement stored = PlacementIn(ReadFile(figure));
    EXPECT_EQ(stored.showCmd, 3);
    EXPECT_EQ(stored.width, normal.width);
    EXPECT_EQ(stored.height, normal.height);
    {
        const fs::path other = home.Write("other.vdx", "plot #Other ([4, 2, 3, 1]);\n");
        Child ide(home, {other.string()});
        const auto started = CalculateInFrame("^Veldra - other\\.vdx", "^Other - Quorra$");
        const unsigned long frame = started.first, plot = started.second;
        ASSERT_NE(frame, 0u);
        ASSERT_NE(plot, 0u);
        ASSERT_TRUE(ClickTitle(plot));
        Key("alt+f o");
        const unsigned long dialog = WaitNewDialog("^Open$", {}, kLong);
        ASSERT_NE(dialog, 0u) << "no Open dialog " << Screenshot("maximise-plot-open" + DesktopSuffix() + ".png");
        Key("ctrl+a");
        Type(figure.string());
        Key("Return");
        ASSERT_TRUE(WaitTitle(plot, "^Fig", kLong)) << "the figure did not open: " << Title(plot);
        EXPECT_TRUE(WaitMaximised(plot, normal))
            << "not maximised from its file: " << ClientRect(plot) << " "
            << Screenshot("maximise-plot-again" + DesktopSuffix() + ".png");
        AskMaximised(plot, false);
        EXPECT_TRUE(WaitRestoredTo(plot, normal))
            << ClientRect(plot) << ", not " << normal << " "
            << Screenshot("maximise-plot-restored" + DesktopSuffix() + ".png");
        Screenshot("maximise-plot" + DesktopSuffix() + ".png");
        ExitTheIde(frame, ide);
    }
}

// The console keeps its placement in Nerith.conf as it closes: the next
// run's console comes back maximised and restores to the size it had.
TEST(SystemMaximise, TheConsoleComesBackMaximisedAndRestoresToItsSize)
{
    Home home("maximise-console");
    const fs::path prog = home.Write("say.vdx", "print \"one line\";\n");
    Rect normal;
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run);
        Child ide(home, {prog.string()});
        const auto started = CalculateInFrame("^Veldra - say\\.vdx", "^DEFAULT_CONSOLE - Nerith$");
        const unsigned long frame = started.first, console = started.second;
        ASSERT_NE(frame, 0u);
        ASSERT_NE(console, 0u);
        if (run == 0) {
            ASSERT_TRUE(SizeTo(console, 700, 400)) << ClientRect(console);
            ASSERT_TRUE(ClickTitle(console));
            normal = ClientRect(console);
            ClickMaximiseButton(console);
            ASSERT_TRUE(WaitMaximised(console, normal))
                << ClientRect(console) << " " << Screenshot("maximise-console-first" + DesktopSuffix() + ".png");
        } else {
            EXPECT_TRUE(WaitMaximised(console, normal))
                << "not maximised in the next run: " << ClientRect(console) << " "
                << Screenshot("maximise-console-again" + DesktopSuffix() + ".png");
            AskMaximised(console, false);
            EXPECT_TRUE(WaitRestoredTo(console, normal))
                << ClientRect(console) << ", not " << normal << " "
                << Screenshot("maximise-console-restored" + DesktopSuffix() + ".png");
            Screenshot("maximise-console" + DesktopSuffix() + ".png");
        }
        ExitTheIde(frame, ide);
    }
}

// Moves and sizes the window as a pager or a tiling tool does, with the
// desktop's move-resize message (wmctrl -e 0,x,y,w,h), and waits for the
// manager to place it.
Rect MoveResizeFromTool(unsigned long window, int x, int y, int width, int height)
{
    // 0xF00: the window's own gravity; x, y, width and height given.
    XServer::Get().AskManager(window, "_NET_MOVERESIZE_WINDOW",
                              {0xF00, (uint32_t)x, (uint32_t)y, (uint32_t)width, (uint32_t)height});
    Rect moved;
    WaitFor(
        [&] {
            moved = ClientRect(window);
            return moved.width == width && moved.height == height && moved.x >= x && moved.y >= y;
        },
        kLong);
    return moved;
}

// A device window a tool moved keeps that place through a maximise: closed
// maximised and opened again, the manager's restore brings it back where
// the tool put it, not where the manager shows it maximised nor a pixel off.
struct MovedDevice {
    const char* name;
    const char* programs[2];   // the first run's and the next one's
    const char* windows[2];    // the device window's title in each
    // Maximised while the program is starved: it hears of the pointer now
    // over the window before the manager's sizes. Otherwise it hears of the
    // press on the manager's button first (fluxbox tells a place off by its
    // frame's border then).
    bool starved;
};

void PrintTo(const MovedDevice& d, std::ostream* os) { *os << d.name; }

class SystemMaximiseMoved : public ::testing::TestWithParam<MovedDevice> {};

TEST_P(SystemMaximiseMoved, ADeviceWindowAToolMovedRestoresToThatPlace)
{
    const MovedDevice& d = GetParam();
    Home home(std::string("maximise-moved-") + d.name);
    const fs::path saved = home.root / "figures";
    fs::create_directories(saved);
    const bool plot = std::string(d.name) == "plot";
    const std::string shot = std::string("maximise-moved-") + d.name + DesktopSuffix();
    Rect moved;
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run);
        const fs::path prog = home.Write("dev.vdx", d.programs[run]);
        Child ide(home, {prog.string()}, {"VELDRA_PLOT_SAVE_DIR=" + saved.string()});
        const auto started = CalculateInFrame("^Veldra - dev\\.vdx", d.windows[run]);
        const unsigned long frame = started.first, device = started.second;
        ASSERT_NE(frame, 0u);
        ASSERT_NE(device, 0u);
        if (run == 0) {
            // Larger than it opened: painted all over, the program has
            // taken the move.
            moved = MoveResizeFromTool(device, 200, 150, 900, 600);
            ASSERT_EQ(moved.width, 900) << moved << " " << Screenshot(shot + "-move.png");
            ASSERT_TRUE(WaitPainted(device, kLong)) << Screenshot(shot + "-move.png");
            {
                std::optional<Stopped> stopped;
                if (d.starved) {
                    ASSERT_TRUE(stopped.emplace(ide.Pid()).Ok());
                }
                ClickMaximiseButton(device);
                ASSERT_TRUE(WaitMaximised(device, moved))
                    << ClientRect(device) << " " << Screenshot(shot + "-first.png");
            }
            ExitTheIde(frame, ide);
            continue;
        }
        if (plot) {
            // The figure it saved as it closed, opened in this run's plot window.
            ASSERT_TRUE(ClickTitle(device));
            Key("alt+f o");
            const unsigned long dialog = WaitNewDialog("^Open$", {}, kLong);
            ASSERT_NE(dialog, 0u) << "no Open dialog " << Screenshot(shot + "-open.png");
            Key("ctrl+a");
            Type((saved / "Dev.qra").string());
            Key("Return");
            ASSERT_TRUE(WaitTitle(device, "^Dev", kLong)) << "the figure did not open: " << Title(device);
        }
        EXPECT_TRUE(WaitMaximised(device, moved)) << "not maximised: " << ClientRect(device) << " "
                                                  << Screenshot(shot + "-again.png");
        AskMaximised(device, false);
        EXPECT_TRUE(WaitFor([&] { return !Maximised(device) && ClientRect(device) == moved; }, kLong))
            << ClientRect(device) << ", not " << moved << " " << Screenshot(shot + "-restored.png");
        Screenshot(shot + ".png");
        ExitTheIde(frame, ide);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, SystemMaximiseMoved,
                         ::testing::Values(MovedDevice{"plot",
                                                       {"plot #Dev ([1, 3, 2, 4]);\n", "plot #Other ([4, 2, 3, 1]);\n"},
                                                       {"^Dev - Quorra$", "^Other - Quorra$"}, true},
                                           MovedDevice{"console",
                                                       {"print \"one line\";\n", "print \"one line\";\n"},
                                                       {"^DEFAULT_CONSOLE - Nerith$", "^DEFAULT_CONSOLE - Nerith$"},
                                                       false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A manager's notice of a window's place, as it sends one when it moves a
// window without sizing it (fluxbox's, off by its frame's border, as its
// maximise button is pressed).
void NoticeOfPlace(unsigned long window, const Rect& r)
{
    XServer& x11 = XServer::Get();
    xcb_configure_notify_event_t ev{};
    ev.response_type = XCB_CONFIGURE_NOTIFY;
    ev.event = (xcb_window_t)window;
    ev.window = (xcb_window_t)window;
    ev.x = (int16_t)r.x;
    ev.y = (int16_t)r.y;
    ev.width = (uint16_t)r.width;
    ev.height = (uint16_t)r.height;
    xcb_send_event(x11.c, 0, (xcb_window_t)window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, (const char*)&ev);
    xcb_flush(x11.c);
}

// The console keeps the place the X server shows it at, not one a manager's
// notice told a pixel off: closed and opened in the next run, it is where it was.
TEST(SystemMaximise, TheConsoleKeepsItsPlaceWhenTheManagerTellsItOff)
{
    Home home("notice-off");
    const fs::path prog = home.Write("say.vdx", "print \"one line\";\n");
    Rect moved;
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run);
        Child ide(home, {prog.string()});
        const auto started = CalculateInFrame("^Veldra - say\\.vdx", "^DEFAULT_CONSOLE - Nerith$");
        const unsigned long frame = started.first, console = started.second;
        ASSERT_NE(frame, 0u);
        ASSERT_NE(console, 0u);
        if (run == 0) {
            moved = MoveResizeFromTool(console, 200, 150, 900, 600);
            ASSERT_EQ(moved.width, 900) << moved << " " << Screenshot("notice-off-move" + DesktopSuffix() + ".png");
            ASSERT_TRUE(WaitPainted(console, kLong));
            NoticeOfPlace(console, Rect{moved.x - 1, moved.y - 1, moved.width, moved.height});
        } else {
            EXPECT_TRUE(WaitFor([&] { return ClientRect(console) == moved; }, kLong))
                << ClientRect(console) << ", not " << moved << " "
                << Screenshot("notice-off" + DesktopSuffix() + ".png");
        }
        ExitTheIde(frame, ide);
    }
}

}  // namespace
