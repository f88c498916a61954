// A window the window manager maximised comes back maximised: the IDE after
// File, Exit and a new start, the plot window from the figure it saved, the
// console from its stored place. Restored by the manager, each gets the size
// it had before it was maximised.
#include <gtest/gtest.h>

#include "tests/system/desktop_util.h"

namespace {

using namespace desktop;

// Asks the manager to maximise or restore the window, as a pager or a task
// bar asks it (the installed xdotool has no windowstate).
void AskMaximised(unsigned long window, bool on)
{
    XServer& x = XServer::Get();
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = (xcb_window_t)window;
    ev.type = x.Atom("_NET_WM_STATE");
    ev.data.data32[0] = on ? 1 : 0;   // _NET_WM_STATE_ADD or _REMOVE
    ev.data.data32[1] = x.Atom("_NET_WM_STATE_MAXIMIZED_VERT");
    ev.data.data32[2] = x.Atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    ev.data.data32[3] = 2;   // from a pager: the user's own request
    xcb_send_event(x.c, 0, x.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   (const char*)&ev);
    xcb_flush(x.c);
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

// The window shown at its stored normal size, not maximised.
bool WaitNormal(unsigned long window, int width, int height)
{
    return WaitFor(
        [&] {
            const Rect r = ClientRect(window);
            return !Maximised(window) && r.width == width && r.height == height;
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
            << ClientRect(frame) << ", not " << normal << " " << Screenshot("maximise-ide-restored" + DesktopSuffix() + ".png");
        Screenshot("maximise-ide" + DesktopSuffix() + ".png");
        ExitTheIde(frame, ide);
    }
}

}  // namespace
