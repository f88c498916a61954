// Which window takes the clicks and the keys on a desktop, under every
// window manager the suites run with: a click in a program window behind
// the active one, dialogs wherever the manager puts them, a modal dialog's
// owner clicked, Alt held across a switch of windows, a console input that
// waits, and Escape out of a menu.
#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "tests/system/desktop_util.h"

namespace {

using namespace system_test;
using desktop::ButtonInColour;
using desktop::DarkPixels;
using desktop::Grab;
using desktop::KeysSeen;
using desktop::OtherApplication;
using desktop::kCalculateX;
using desktop::kStopX;
using desktop::kToolbarY;
using desktop::Shot;
using desktop::Title;
using desktop::WaitPopup;

// A program that waits for go.txt beside it, then asks for a number; the
// answer 42 leaves answered.txt there. `first` runs before the wait, `then`
// after it.
std::string WaitThenAsk(const std::string& prompt, const std::string& first = "", const std::string& then = "")
{
    return first +
           "f = #0;\nwhile(f == #0)\n    pause 0.1;\n    f = fopen(\"go.txt\", OPEN_EXIST);\nend\nfclose(f);\n" +
           then + "n = 0;\ninput \"" + prompt +
           "\", $n;\nif(n == 42)\n    fclose(fopen(\"answered.txt\", CREATE_ALWAYS));\nend\n";
}

std::string IdeAt(int left, int top, int right, int bottom)
{
    return "Winpos=" + PlacementValue(left, top, right, bottom) + "\n";
}

// The desktop's own close, as a title bar's close button or `wmctrl -c` asks
// the manager for it.
void CloseThroughManager(unsigned long window)
{
    // 2: as a pager asks.
    XServer::Get().AskManager(window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2});
}

bool NoMenuShows(pid_t pid) { return WaitFor([&] { return UnmanagedPopups(pid).empty(); }, kLong); }

// Where the status bar is: the frame's client area from the bottom.
constexpr int kStatusBarFromBottom = 10;

// Whether the window asks for the user's attention, as the X server shows it.
bool AsksForAttention(unsigned long window)
{
    const std::vector<uint32_t> state = XServer::Get().Property32((xcb_window_t)window, "_NET_WM_STATE");
    return std::count(state.begin(), state.end(), XServer::Get().Atom("_NET_WM_STATE_DEMANDS_ATTENTION")) > 0;
}

TEST(SystemFocus, AClickInAProgramBehindActivatesIt)
{
    Home home("mdi-click", IdeAt(20, 40, 1220, 840));
    const fs::path a = home.Write("a.vdx", "x = 1;\n");
    const fs::path b = home.Write("b.vdx", "y = 2;\n");
    Child ide(home, {a.string(), b.string()});
    const unsigned long frame = FindWindow("^Veldra - b\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(ClickTitle(frame));
    // Window, Tile: the active b.vdx above a.vdx, each the client's full width.
    Key("alt+w t");
    ASSERT_TRUE(NoMenuShows(ide.Pid()));
    Screenshot("focus-tiled.png");
    // In the editor of a.vdx, the lower one, below its text: the caret goes there.
    Click(frame, 500, 420);
    EXPECT_TRUE(desktop::WaitTitle(frame, "^Veldra - a\\.vdx$", kLong)) << Title(frame);
    Type("% clicked");
    Key("ctrl+s");
    EXPECT_TRUE(WaitForFile(a, [](const std::string& t) { return t.find("% clicked") != std::string::npos; }, kLong))
        << ReadFile(a);
    EXPECT_FALSE(FindWindow("^Save As$", 1)) << "Ctrl+S went to the other program";
    Screenshot("focus-inactive-clicked.png");
    // A click on the other child's caption activates that one.
    Click(frame, 500, 70);
    EXPECT_TRUE(desktop::WaitTitle(frame, "^Veldra - b\\.vdx$", kLong)) << Title(frame);
    EXPECT_EQ(ReadFile(b), "y = 2;\n");
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// Settings opened again and again: wherever the manager puts the dialog, a
// click on its Cancel button is taken there.
TEST(SystemFocus, DialogsTakeTheirClicksWhereverTheManagerPutsThem)
{
    Home home("dialog-clicks", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("d.vdx", "z = 3;\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - d\\.vdx");
    ASSERT_NE(frame, 0u);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(Keys(frame, "alt+t s")) << "opening " << i;
        const unsigned long sets = FindWindow("^Settings$");
        ASSERT_NE(sets, 0u) << "opening " << i;
        const Rect r = ClientRect(sets);
        // Cancel: the second of the three buttons along the bottom right.
        const auto clickStart = std::chrono::steady_clock::now();
        Click(sets, r.width - 152, r.height - 28);
        const auto clickTook =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clickStart);
        if (!desktop::WaitGone(sets, kLong)) {
            Screenshot("focus-dialog-click-" + std::to_string(i) + ".png");
            const unsigned long shown = XServer::Get().TopAt(r.x + r.width - 152, r.y + r.height - 28);
            ADD_FAILURE() << "opening " << i << ": the click on Cancel was not taken; the dialog is at " << r
                          << ", the desktop shows window " << shown << " at Cancel; " << KeysSeen(sets)
                          << (XServer::Get().PointerHeld() ? "; a client holds the pointer" : "")
                          << "; the click took " << clickTook.count() << " ms (a held pointer waits "
                          << 5000 * kSlowdown << ")";
            Key("Escape");
            ASSERT_TRUE(desktop::WaitGone(sets, kLong));
        }
        // Somewhere else next time.
        if (i % 2 == 0) Xdo("windowmove --sync " + std::to_string(frame) + " " + std::to_string(40 + 30 * i) + " 60", 10);
    }
    EXPECT_EQ(ReadFile(prog), "z = 3;\n");
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// A modal dialog has the keys on the desktop itself, not only inside the
// program (which passes a disabled owner's keys on to its dialog): the
// server's focus and the manager's active window are the dialog as it maps,
// after a click on its owner and when the owner is clicked on the way back
// from another application.
TEST(SystemFocus, AModalDialogKeepsTheKeysWhenItsOwnerIsClicked)
{
    Home home("modal-owner", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("m.vdx", "w = 4;\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - m\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(Keys(frame, "alt+t s"));
    const unsigned long sets = FindWindow("^Settings$");
    ASSERT_NE(sets, 0u);
    auto dialogHasKeys = [&] {
        return WaitFor([&] { return FocusWindow() == sets && ActiveWindow() == sets; }, kLong);
    };
    EXPECT_TRUE(dialogHasKeys()) << "as it maps: " << KeysSeen(sets);
    // No task of its own: the task bar lists its owner only.
    const std::vector<uint32_t> state = XServer::Get().Property32((xcb_window_t)sets, "_NET_WM_STATE");
    EXPECT_EQ(std::count(state.begin(), state.end(), XServer::Get().Atom("_NET_WM_STATE_SKIP_TASKBAR")), 1)
        << "the dialog is a task of its own";
    // The owner's status bar and its editor, right of the dialog.
    const Rect c = ClientRect(frame);
    const std::vector<std::pair<std::string, std::pair<int, int>>> clicks{
        {"the status bar", {c.width / 2, c.height - kStatusBarFromBottom}}, {"the editor", {c.width * 3 / 5, 160}}};
    for (const auto& [where, at] : clicks) {
        Click(frame, at.first, at.second);
        EXPECT_TRUE(dialogHasKeys()) << "after a click on " << where << ": " << KeysSeen(sets);
    }
    Screenshot("focus-modal-owner.png");
    {
        // Away to another application (below the points clicked) and back by a click on the owner.
        OtherApplication otherApp("Other application");
        const unsigned long other = FindWindow("^Other application$");
        ASSERT_NE(other, 0u);
        if (ActiveWindow() != other) {
            ASSERT_TRUE(ClickTitle(other));
        }
        ASSERT_TRUE(WaitFor([&] { return FocusWindow() != sets; }, kLong)) << KeysSeen(sets);
        Click(frame, c.width / 2, c.height - kStatusBarFromBottom);
        EXPECT_TRUE(dialogHasKeys()) << "back from another application: " << KeysSeen(sets);
        Screenshot("focus-modal-owner-back.png");
    }
    Type("qq");
    Key("Escape");
    EXPECT_TRUE(desktop::WaitGone(sets, kLong)) << "Escape did not reach the dialog";
    if (desktop::Shown(sets)) {
        Key("Escape");
        desktop::WaitGone(sets, kLong);
    }
    // Nothing typed went into the program.
    ASSERT_TRUE(Keys(frame, "ctrl+End"));
    Type(" % after");
    Key("ctrl+s");
    ASSERT_TRUE(WaitForFile(prog, [](const std::string& t) { return t.find("% after") != std::string::npos; }, kLong));
    EXPECT_EQ(ReadFile(prog).find("qq"), std::string::npos) << ReadFile(prog);
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// As Alt+Tab does: Alt goes down in the window with the keys, the manager
// activates the other one, Alt comes up there.
void SwitchWithAltHeld(unsigned long to)
{
    KeyDown("alt");
    Xdo("windowactivate --sync " + std::to_string(to), 10);
    WaitFor([&] { return HasTheKeys(to); }, 5000 * kSlowdown);
    KeyUp("alt");
}

TEST(SystemFocus, AltHeldAcrossASwitchAwayAndBackOpensNoMenu)
{
    Home home("alt-tab", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("t.vdx", "plot #T ([1, 2]);\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - t\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(Keys(frame, "ctrl+F5"));
    const unsigned long plot = FindWindow("^T - Quorra$");
    ASSERT_NE(plot, 0u);
    ASSERT_TRUE(TookTheKeys(plot));
    ASSERT_TRUE(ClickTitle(frame));
    Key("ctrl+End");
    SwitchWithAltHeld(plot);
    ASSERT_EQ(ActiveWindow(), plot);
    EXPECT_TRUE(NoMenuShows(ide.Pid())) << "Alt let go in the plot window opened a menu";
    SwitchWithAltHeld(frame);
    ASSERT_EQ(ActiveWindow(), frame);
    Type("w = 1;");
    Screenshot("focus-alt-tab.png");
    EXPECT_TRUE(NoMenuShows(ide.Pid())) << "typing opened a menu";
    Key("Escape");
    Key("ctrl+s");
    EXPECT_TRUE(WaitForFile(prog, [](const std::string& t) { return t.find("w = 1;") != std::string::npos; }, kLong))
        << ReadFile(prog);
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// Alt+Tab away to another application and back, the manager's own key:
// icewm hands the focus back while it still holds the keyboard, so the Alt
// let go there reaches only the manager. What is typed next is text in the
// editor, no menu's letters.
TEST(SystemFocus, AltTabBackFromAnotherApplicationTypesText)
{
    Home home("alt-tab-other", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("k.vdx", "v = 1;\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - k\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(Keys(frame, "ctrl+End"));
    OtherApplication otherApp("Other application");
    const unsigned long other = FindWindow("^Other application$");
    ASSERT_NE(other, 0u);
    if (ActiveWindow() != other) {
        ASSERT_TRUE(ClickTitle(other));
    }
    for (int round = 1; round <= 2; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(desktop::AltTab(frame)) << "the active window is " << ActiveWindow();
        // e and w are the Edit and Window menus' letters.
        Type(" % ew" + std::to_string(round));
        EXPECT_TRUE(NoMenuShows(ide.Pid())) << "typing opened a menu";
        Screenshot("focus-alt-tab-other-" + std::to_string(round) + ".png");
        Key("Escape");
        if (round == 1) {
            ASSERT_TRUE(desktop::AltTab(other));
        }
    }
    Key("ctrl+s");
    EXPECT_TRUE(WaitForFile(prog, [](const std::string& t) { return t.find(" % ew1 % ew2") != std::string::npos; }, kLong))
        << ReadFile(prog);
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// A loaded machine hears of a quick switch away and back all at once: Alt
// went down in the IDE, the keys went to another application, Alt came up
// there and went down again, the keys came back and Alt came up in the IDE.
// The program is stopped meanwhile, so it hears of the whole switch in one
// go. That last release is no tap (no menu bar), and what is typed next is
// text.
TEST(SystemFocus, AnAltPressedBeforeAQuickSwitchAwayAndBackIsNoTap)
{
    Home home("alt-quick-switch", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("q.vdx", "u = 1;\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - q\\.vdx");
    ASSERT_NE(frame, 0u);
    OtherApplication otherApp("Other application");
    const unsigned long other = FindWindow("^Other application$");
    ASSERT_NE(other, 0u);
    for (int round = 1; round <= 2; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (!HasTheKeys(frame)) {
            ASSERT_TRUE(ClickTitle(frame));
        }
        ASSERT_TRUE(Keys(frame, "ctrl+End"));
        {
            KeyDown("alt");
            const desktop::Stopped stopped(ide.Pid());
            ASSERT_TRUE(stopped.Ok());
            desktop::Activate(other);
            ASSERT_TRUE(WaitFor([&] { return HasTheKeys(other); }, kLong)) << KeysSeen(other);
            KeyUp("alt");
            KeyDown("alt");
            desktop::Activate(frame);
            const bool back = WaitFor([&] { return HasTheKeys(frame); }, kLong);
            KeyUp("alt");
            ASSERT_TRUE(back) << KeysSeen(frame);
        }
        // e and w are the Edit and Window menus' letters.
        Type(" % ew" + std::to_string(round));
        EXPECT_TRUE(NoMenuShows(ide.Pid())) << "typing opened a menu";
        Screenshot("focus-alt-quick-switch-" + std::to_string(round) + ".png");
        Key("Escape");
    }
    Key("ctrl+s");
    auto both = [](const std::string& t) {
        return t.find(" % ew1") != std::string::npos && t.find(" % ew2") != std::string::npos;
    };
    EXPECT_TRUE(WaitForFile(prog, both, kLong)) << ReadFile(prog);
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// A program that plots and then waits in `input`, run from the IDE's keys:
// the console has the keys without a click, on the first run (the plot and
// console windows new, each taking the focus as it maps) and on the next
// (both up already, the IDE active).
TEST(SystemFocus, AWaitingInputTakesTheKeysFromTheProgramsOwnWindows)
{
    Home home("input-keys", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("i.vdx", "plot #I ([1, 3, 2]);\n"
                                              "n = 1;\n"
                                              "input \"How many? \", $n;\n"
                                              "if(n == 42)\n"
                                              "    fclose(fopen(\"answered.txt\", CREATE_ALWAYS));\n"
                                              "end\n");
    const fs::path answered = home.root / "answered.txt";
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - i\\.vdx");
    ASSERT_NE(frame, 0u);
    for (int run = 1; run <= 2; run++) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (ActiveWindow() != frame) {
            ASSERT_TRUE(ClickTitle(frame));
        }
        // The first run writes its file a moment before it ends, and the IDE
        // sees the end only at its next half-second look at the program
        // thread: a Ctrl+F5 before that starts nothing (Calculate is grey).
        ASSERT_TRUE(WaitFor([&] { return ButtonInColour(frame, kCalculateX, kToolbarY); }, kLong))
            << "Calculate stayed grey";
        Key("ctrl+F5");
        const unsigned long plot = FindWindow("^I - Quorra$");
        const unsigned long console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
        ASSERT_NE(plot, 0u);
        ASSERT_NE(console, 0u);
        const bool keys = WaitFor([&] { return ActiveWindow() == console; }, 10000 * kSlowdown);
        EXPECT_TRUE(keys) << "the active window is " << ActiveWindow() << ", the console " << console
                          << ", the plot " << plot << ", the IDE " << frame
                          << (ActiveWindow() == frame && ButtonInColour(frame, kCalculateX, kToolbarY)
                                  ? " (no run: Calculate shows in colour)"
                                  : "");
        // Every lock is off on the virtual desktop: the key panes at the
        // right of the console's status bar stay blank while the input waits.
        const auto paneInk = [&] {
            const Rect c = ClientRect(console);
            return DarkPixels(GrabScreen(Rect{c.Right() - 130, c.Bottom() - 18, 112, 14}));
        };
        EXPECT_TRUE(WaitFor([&] { return paneInk() == 0; }, kLong))
            << paneInk() << " dark pixels in the key panes";
        Screenshot("focus-input-" + std::to_string(run) + ".png");
        if (!keys) {
            ASSERT_TRUE(ClickTitle(console));
        }
        Type("42");
        Key("Return");
        EXPECT_TRUE(WaitForFile(answered, nullptr, kLong)) << "the typed answer did not reach the console";
        fs::remove(answered);
    }
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// A manager starved by a loaded machine maps the program's plot window only
// after the input that follows the plot has asked for the keys: the console
// keeps them, and the plot maps without taking them.
TEST(SystemFocus, AWaitingInputKeepsTheKeysFromAWindowThatMapsAfterIt)
{
    const char* wmPid = std::getenv("VELDRA_DESKTOP_WM_PID");
    ASSERT_NE(wmPid, nullptr) << "no window manager's process to starve";
    Home home("input-late-map", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("l.vdx", WaitThenAsk("How many? ", "print \"Waiting\";\n", "plot #L ([1, 3, 2]);\n"));
    const fs::path answered = home.root / "answered.txt";
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - l\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(Keys(frame, "ctrl+F5"));
    const unsigned long console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
    ASSERT_NE(console, 0u);
    ASSERT_TRUE(TookTheKeys(console)) << KeysSeen(console);
    {
        // The manager handles nothing until the input has asked for the keys:
        // by then the plot window is made and shown but not mapped, and it
        // tells the manager that it takes no keys as it maps.
        struct Starved {
            pid_t pid;
            ~Starved() { kill(pid, SIGCONT); }
        } starved{(pid_t)std::atoi(wmPid)};
        ASSERT_EQ(kill(starved.pid, SIGSTOP), 0);
        { std::ofstream(home.root / "go.txt") << "go\n"; }
        XServer& x = XServer::Get();
        auto yields = [&] {
            for (xcb_window_t w : x.RootChildren()) {
                if (Title(w) != "L - Quorra") continue;
                const std::vector<uint32_t> hints = x.Property32(w, "WM_HINTS");
                return hints.size() >= 2 && (hints[0] & 1u) && hints[1] == 0;
            }
            return false;
        };
        ASSERT_TRUE(WaitFor(yields, kLong)) << "the plot window would take the keys as it maps";
    }
    const unsigned long plot = FindWindow("^L - Quorra$");
    ASSERT_NE(plot, 0u);
    EXPECT_TRUE(TookTheKeys(console)) << KeysSeen(console);
    EXPECT_FALSE(WaitFor([&] { return !HasTheKeys(console); }, 2000 * kSlowdown))
        << "the plot window took the keys as it mapped: " << KeysSeen(console);
    Type("42");
    Key("Return");
    EXPECT_TRUE(WaitForFile(answered, nullptr, kLong)) << "the typed answer did not reach the console";
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// The user went on to another application while the program ran: the
// waiting input raises the console but leaves the keys where they are.
TEST(SystemFocus, AWaitingInputLeavesTheKeysWithAnotherApplication)
{
    Home home("input-other", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("o.vdx", WaitThenAsk("How many? ", "print \"Waiting\";\n"));
    const fs::path answered = home.root / "answered.txt";
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - o\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(Keys(frame, "ctrl+F5"));
    const unsigned long console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
    ASSERT_NE(console, 0u);
    OtherApplication otherApp("Other application");
    const unsigned long other = FindWindow("^Other application$");
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(ClickTitle(other));
    ASSERT_TRUE(WaitFor([&] { return StackedAbove(other, console); }, kLong)) << StackingSeen(other, console);
    { std::ofstream(home.root / "go.txt") << "go\n"; }
    // The input shows: its window comes up above the other application's and
    // asks for the user's attention (fluxbox allows no raise above the
    // window that has the focus: there the attention alone).
    auto attention = [&] { return AsksForAttention(console); };
    EXPECT_TRUE(WaitFor(attention, 10000 * kSlowdown)) << "the console does not ask for attention";
    const char* wm = std::getenv("VELDRA_DESKTOP_WM");
    if (!wm || std::string(wm) != "fluxbox") {
        EXPECT_TRUE(WaitFor([&] { return StackedAbove(console, other); }, kLong))
            << StackingSeen(console, other);
    }
    Screenshot("focus-input-other.png");
    // The keys stay with the other application.
    EXPECT_FALSE(WaitFor([&] { return ActiveWindow() != other; }, 2000 * kSlowdown))
        << "the active window is " << ActiveWindow() << ", the console " << console << ", the other " << other;
    ASSERT_TRUE(ClickTitle(console));
    EXPECT_TRUE(WaitFor([&] { return !attention(); }, kLong)) << "the console still asks for attention";
    Type("42");
    Key("Return");
    EXPECT_TRUE(WaitForFile(answered, nullptr, kLong)) << "the typed answer did not reach the console";
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// The input itself opens the console while the user is in another
// application: the console comes up without the keys, and what the user
// types there (a line and Return) never becomes the program's input.
TEST(SystemFocus, AnInputThatOpensTheConsoleLeavesTheKeysWithAnotherApplication)
{
    Home home("input-opens", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("p.vdx", WaitThenAsk("Value? "));
    const fs::path answered = home.root / "answered.txt";
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - p\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(Keys(frame, "ctrl+F5"));
    OtherApplication otherApp("Other application");
    const unsigned long other = FindWindow("^Other application$");
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(ClickTitle(other));
    ASSERT_TRUE(WaitFor([&] { return HasTheKeys(other); }, kLong)) << "active " << ActiveWindow();
    EXPECT_FALSE(FindWindow("^DEFAULT_CONSOLE - Nerith$", 1)) << "the console opened before the input";
    { std::ofstream(home.root / "go.txt") << "go\n"; }
    const unsigned long console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
    ASSERT_NE(console, 0u);
    auto attention = [&] { return AsksForAttention(console); };
    EXPECT_TRUE(WaitFor(attention, 10000 * kSlowdown)) << "the console does not ask for attention";
    Screenshot("focus-input-opens.png");
    EXPECT_FALSE(WaitFor([&] { return ActiveWindow() != other || KeysIn(console); }, 2000 * kSlowdown))
        << "the active window is " << ActiveWindow() << ", the console " << console << ", the other " << other;
    // Typed for the other application: an answer of its own, then 42 from
    // the console once the user is there.
    Type("7");
    Key("Return");
    ASSERT_TRUE(ClickTitle(console));
    EXPECT_TRUE(WaitFor([&] { return HasTheKeys(console); }, kLong)) << "active " << ActiveWindow();
    Type("42");
    Key("Return");
    EXPECT_TRUE(WaitForFile(answered, nullptr, kLong)) << "the console did not read 42 alone";
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// A double-clicked program (the hidden run, no window of its own before its
// console) while the user goes on typing in another application: the
// console the input opens asks for attention and leaves the keys there, and
// what the user types next stays in that application: one the user went to
// after the start (typingFirst false), or the one that had the keys all
// along, as the terminal or file manager that started the program.
void HiddenRunBesideTyping(bool typingFirst)
{
    Home home(typingFirst ? "hidden-input-typing" : "hidden-input-other");
    const fs::path prog =
        home.Write("h.vdx", WaitThenAsk("Value? ", "fclose(fopen(\"started.txt\", CREATE_ALWAYS));\n"));
    const fs::path answered = home.root / "answered.txt";
    std::unique_ptr<desktop::TypingApplication> typing;
    unsigned long other = 0;
    auto openTyping = [&] {
        typing = std::make_unique<desktop::TypingApplication>("Typing application", home.root / "typed.log");
        other = FindWindow("^Typing application$");
        ASSERT_NE(other, 0u);
        if (!HasTheKeys(other)) {
            ASSERT_TRUE(ClickTitle(other));
        }
        ASSERT_TRUE(WaitFor([&] { return HasTheKeys(other); }, kLong)) << "the typing application has no keys";
    };
    if (typingFirst) {
        openTyping();
        if (::testing::Test::HasFatalFailure()) return;
    }
    Child ide(home, {"--hidden-run", prog.string()});
    ASSERT_TRUE(WaitForFile(home.root / "started.txt", nullptr, kLong)) << "the program did not start";
    if (!typingFirst) {
        openTyping();
        if (::testing::Test::HasFatalFailure()) return;
    }
    Type("abc");
    ASSERT_TRUE(WaitFor([&] { return typing->Typed() == "abc"; }, kLong)) << "typed: " << typing->Typed();
    { std::ofstream(home.root / "go.txt") << "go\n"; }
    const unsigned long console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
    ASSERT_NE(console, 0u);
    auto attention = [&] { return AsksForAttention(console); };
    EXPECT_TRUE(WaitFor(attention, 10000 * kSlowdown))
        << "the console does not ask for attention; " << KeysSeen(console);
    Screenshot(typingFirst ? "focus-hidden-input-typing.png" : "focus-hidden-input-other.png");
    EXPECT_FALSE(WaitFor([&] { return !HasTheKeys(other) || KeysIn(console); }, 2000 * kSlowdown)) << KeysSeen(console);
    Type("de");
    EXPECT_TRUE(WaitFor([&] { return typing->Typed() == "abcde"; }, kLong)) << "typed: " << typing->Typed();
    // The user comes to the console and answers there.
    ASSERT_TRUE(ClickTitle(console));
    EXPECT_TRUE(WaitFor([&] { return !attention(); }, kLong)) << "the console still asks for attention";
    Type("42");
    Key("Return");
    EXPECT_TRUE(WaitForFile(answered, nullptr, kLong)) << "the console did not read 42 alone";
    EXPECT_EQ(typing->Typed(), "abcde");
    EXPECT_TRUE(Keys(console, "alt+f x"));
    EXPECT_EQ(ide.WaitExit(kLong), 0);
}

TEST(SystemFocus, AHiddenRunsConsoleLeavesTheKeysWithTheApplicationTypedIn)
{
    HiddenRunBesideTyping(false);
}

TEST(SystemFocus, AHiddenRunsConsoleLeavesTheKeysWithTheApplicationThatStartedIt)
{
    HiddenRunBesideTyping(true);
}

// A hidden run while the user uses no other application: its console takes
// the keys as it opens.
TEST(SystemFocus, AHiddenRunsConsoleTakesTheKeysWithoutInputElsewhere)
{
    Home home("hidden-input-stay");
    const fs::path prog =
        home.Write("s.vdx", WaitThenAsk("Value? ", "fclose(fopen(\"started.txt\", CREATE_ALWAYS));\n"));
    const fs::path answered = home.root / "answered.txt";
    Child ide(home, {"--hidden-run", prog.string()});
    ASSERT_TRUE(WaitForFile(home.root / "started.txt", nullptr, kLong)) << "the program did not start";
    { std::ofstream(home.root / "go.txt") << "go\n"; }
    const unsigned long console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
    ASSERT_NE(console, 0u);
    EXPECT_TRUE(TookTheKeys(console)) << KeysSeen(console);
    Type("42");
    Key("Return");
    EXPECT_TRUE(WaitForFile(answered, nullptr, kLong)) << "the typed answer did not reach the console";
    EXPECT_TRUE(Keys(console, "alt+f x"));
    EXPECT_EQ(ide.WaitExit(kLong), 0);
}

// The user clicked the empty desktop while the program ran: openbox then
// parks the keys on a window of its own, which is no application's. The
// input that opens the console gives it the keys, as from the IDE.
TEST(SystemFocus, AnInputTakesTheKeysFromTheEmptyDesktop)
{
    Home home("input-desktop", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("d.vdx", WaitThenAsk("Value? "));
    const fs::path answered = home.root / "answered.txt";
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - d\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(Keys(frame, "ctrl+F5"));
    const Rect screen = ScreenRect();
    MoveTo(screen.Right() - 60, screen.Bottom() - 100);
    Xdo("click 1", 10);
    // The other managers leave the keys in the IDE.
    const char* wm = std::getenv("VELDRA_DESKTOP_WM");
    if (!wm || std::string(wm) == "openbox") {
        ASSERT_TRUE(WaitFor([&] { return !KeysIn(frame); }, kLong)) << KeysSeen(frame);
    }
    { std::ofstream(home.root / "go.txt") << "go\n"; }
    const unsigned long console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
    ASSERT_NE(console, 0u);
    EXPECT_TRUE(TookTheKeys(console)) << KeysSeen(console);
    Screenshot("focus-input-desktop.png");
    if (!HasTheKeys(console)) {
        ASSERT_TRUE(ClickTitle(console));
    }
    Type("42");
    Key("Return");
    EXPECT_TRUE(WaitForFile(answered, nullptr, kLong)) << "the typed answer did not reach the console";
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// Caps Lock as the keyboard shows it (its light).
bool CapsLockOn()
{
    XServer& x = XServer::Get();
    xcb_get_keyboard_control_reply_t* r = xcb_get_keyboard_control_reply(x.c, xcb_get_keyboard_control(x.c), nullptr);
    const bool on = r && (r->led_mask & 1u);
    free(r);
    return on;
}

// The key panes show the keyboard's lock state, not the presses the window
// saw: Caps Lock turned on in another application shows as CAP once the IDE
// is active again, and goes when it is turned off there.
TEST(SystemFocus, TheKeyPanesShowALockToggledInAnotherApplication)
{
    Home home("lock-keys", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("l.vdx", "x = 1;\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - l\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(ClickTitle(frame));
    // Caps Lock is left off for the tests that follow on this desktop.
    struct CapsOff {
        ~CapsOff()
        {
            if (CapsLockOn()) Key("Caps_Lock");
        }
    } capsOff;
    const auto paneInk = [&] {
        const Rect c = ClientRect(frame);
        return DarkPixels(GrabScreen(Rect{c.Right() - 130, c.Bottom() - 18, 112, 14}));
    };
    ASSERT_TRUE(WaitFor([&] { return paneInk() == 0; }, kLong)) << paneInk() << " dark pixels";
    OtherApplication otherApp("Other application");
    const unsigned long other = FindWindow("^Other application$");
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(ClickTitle(other));
    ASSERT_TRUE(WaitFor([&] { return HasTheKeys(other); }, kLong)) << "active " << ActiveWindow();
    Key("Caps_Lock");
    ASSERT_TRUE(WaitFor(CapsLockOn, kLong));
    ASSERT_TRUE(ClickTitle(frame));
    EXPECT_TRUE(WaitFor([&] { return paneInk() > 0; }, kLong)) << "no CAP after Caps Lock elsewhere";
    Screenshot("focus-lock-keys-on.png");
    Key("Caps_Lock");
    ASSERT_TRUE(WaitFor([] { return !CapsLockOn(); }, kLong));
    EXPECT_TRUE(WaitFor([&] { return paneInk() == 0; }, kLong))
        << paneInk() << " dark pixels with every lock off";
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// The console's place, stored as the console keeps it.
void PlaceConsole(const Home& home, int left, int top, int right, int bottom)
{
    std::ofstream(home.root / "config" / "Brenholt" / "Nerith.conf")
        << "[Settings]\nVer=dword:00000002\nWinpos=" << PlacementValue(left, top, right, bottom) << "\n";
}

// The key panes' ink (CAP, NUM, SCRL at the right of a frame's status bar).
long KeyPaneInk(unsigned long window)
{
    const Rect c = ClientRect(window);
    return DarkPixels(GrabScreen(Rect{c.Right() - 130, c.Bottom() - 18, 112, 14}));
}

// A caret blinks in the window: two looks in a row differ in one short
// upright line and nowhere else.
bool CaretBlinks(unsigned long window, int milliseconds)
{
    Image last;
    return WaitFor(
        [&] {
            Image now = GrabScreen(ClientRect(window));
            bool blink = false;
            if (!last.px.empty() && last.area == now.area && now.area.width > 0) {
                int changed = 0, left = now.area.width, right = -1;
                for (size_t i = 0; i < now.px.size(); ++i)
                    if (now.px[i] != last.px[i]) {
                        ++changed;
                        left = std::min(left, (int)(i % now.area.width));
                        right = std::max(right, (int)(i % now.area.width));
                    }
                blink = changed >= 6 && changed <= 60 && right - left <= 2;
            }
            last = std::move(now);
            return blink;
        },
        milliseconds);
}

// An input that opens the console while the user types in another
// application leaves the keys there, and the console shows no caret after
// its prompt: a window without the keys has none. The caret comes with the
// keys.
TEST(SystemFocus, AConsoleWithoutTheKeysShowsNoCaret)
{
    Home home("caret-away", IdeAt(20, 40, 900, 640));
    PlaceConsole(home, 960, 40, 1700, 560);
    const fs::path prog = home.Write("c.vdx", WaitThenAsk("Value? "));
    const fs::path answered = home.root / "answered.txt";
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - c\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(Keys(frame, "ctrl+F5"));
    // Beside the console, not over it.
    OtherApplication otherApp("Other application", "400x120+1300+750");
    const unsigned long other = FindWindow("^Other application$");
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(ClickTitle(other));
    ASSERT_TRUE(WaitFor([&] { return HasTheKeys(other); }, kLong)) << "active " << ActiveWindow();
    { std::ofstream(home.root / "go.txt") << "go\n"; }
    const unsigned long console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
    ASSERT_NE(console, 0u);
    // The input has begun once the console asks for the user's attention.
    auto attention = [&] { return AsksForAttention(console); };
    ASSERT_TRUE(WaitFor(attention, kLong)) << "the console does not ask for attention";
    ASSERT_TRUE(HasTheKeys(other)) << KeysSeen(console);
    EXPECT_FALSE(CaretBlinks(console, 3000 * kSlowdown)) << "a caret blinks in the console without the keys";
    Screenshot("focus-caret-away" + desktop::DesktopSuffix() + ".png");
    ASSERT_TRUE(ClickTitle(console));
    ASSERT_TRUE(WaitFor([&] { return HasTheKeys(console); }, kLong)) << KeysSeen(console);
    EXPECT_TRUE(CaretBlinks(console, kLong)) << "no caret in the console with the keys";
    Screenshot("focus-caret-back" + desktop::DesktopSuffix() + ".png");
    Type("42");
    Key("Return");
    EXPECT_TRUE(WaitForFile(answered, nullptr, kLong)) << "the typed answer did not reach the console";
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// Every window's key panes follow the keyboard, also while it is inactive:
// Caps Lock pressed in the console shows CAP in the IDE behind it, and
// turned off in the IDE, leaves the console without CAP, with neither
// activated nor the pointer over it.
TEST(SystemFocus, InactiveWindowsKeyPanesFollowTheKeyboard)
{
    Home home("lock-panes", IdeAt(20, 40, 900, 640));
    PlaceConsole(home, 960, 40, 1700, 560);
    const fs::path prog = home.Write("k.vdx", "print \"Hello\";\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - k\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(Keys(frame, "ctrl+F5"));
    const unsigned long console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
    ASSERT_NE(console, 0u);
    struct CapsOff {
        ~CapsOff()
        {
            if (CapsLockOn()) Key("Caps_Lock");
        }
    } capsOff;
    ASSERT_TRUE(WaitFor([&] { return KeyPaneInk(frame) == 0 && KeyPaneInk(console) == 0; }, kLong))
        << KeyPaneInk(frame) << " and " << KeyPaneInk(console) << " dark pixels";
    ASSERT_TRUE(ClickTitle(console));
    ASSERT_TRUE(WaitFor([&] { return HasTheKeys(console); }, kLong)) << KeysSeen(console);
    Key("Caps_Lock");
    ASSERT_TRUE(WaitFor(CapsLockOn, kLong));
    EXPECT_TRUE(WaitFor([&] { return KeyPaneInk(console) > 0; }, kLong)) << "no CAP in the console";
    EXPECT_TRUE(WaitFor([&] { return KeyPaneInk(frame) > 0; }, kLong)) << "no CAP in the inactive IDE";
    Screenshot("focus-lock-panes-on" + desktop::DesktopSuffix() + ".png");
    ASSERT_TRUE(ClickTitle(frame));
    ASSERT_TRUE(WaitFor([&] { return HasTheKeys(frame); }, kLong)) << KeysSeen(frame);
    Key("Caps_Lock");
    ASSERT_TRUE(WaitFor([] { return !CapsLockOn(); }, kLong));
    EXPECT_TRUE(WaitFor([&] { return KeyPaneInk(frame) == 0; }, kLong)) << "CAP stays in the IDE";
    EXPECT_TRUE(WaitFor([&] { return KeyPaneInk(console) == 0; }, kLong)) << "CAP stays in the inactive console";
    Screenshot("focus-lock-panes-off" + desktop::DesktopSuffix() + ".png");
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// Alt+2 goes to the Variables window: its first control takes the keys (Down
// picks the next scope, whose list differs), and letting go of Alt opens no
// menu: the accelerator took the key pressed with it.
TEST(SystemFocus, AltTwoPutsTheKeysOnTheVariablesWindow)
{
    Home home("alt-two", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("v.vdx", "function y = f(x)\n    y = x;\nend\na = 1;\nb = 2;\n"
                                              "fclose(fopen(\"v.done\", CREATE_ALWAYS));\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - v\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(Keys(frame, "ctrl+F5"));
    ASSERT_TRUE(WaitForFile(home.root / "v.done", nullptr, kLong));
    ASSERT_TRUE(WaitFor([&] { return ButtonInColour(frame, kCalculateX, kToolbarY); }, kLong)) << "still running";
    const Rect whole = ClientRect(frame);
    const Rect panel{whole.x + whole.width - 245, whole.y + 60, 240, 420};
    Key("alt+2");
    EXPECT_TRUE(NoMenuShows(ide.Pid())) << "letting go of Alt opened a menu";
    const Image before = GrabScreen(panel);
    Key("Down");
    EXPECT_TRUE(WaitForScreenChange(before, kLong)) << "Down changed nothing in the Variables window";
    Screenshot("focus-alt-two.png");
    Key("Escape");
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// Stop Debug brings the floating output bar back beside the IDE: it maps
// without the keys, and the IDE stays the desktop's active window.
TEST(SystemFocus, StopDebugLeavesTheIdeActiveAsTheFloatingOutputBarComesBack)
{
    Home home("stop-debug", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("s.vdx", "a = 1;\nb = 2;\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - s\\.vdx");
    ASSERT_NE(frame, 0u);
    // A double click on the docked bar's gripper floats it.
    DoubleClick(frame, 13, ClientRect(frame).height - 120);
    const unsigned long bar = FindWindow("^Output bar$");
    ASSERT_NE(bar, 0u);
    ASSERT_TRUE(Keys(frame, "F5"));
    ASSERT_TRUE(desktop::WaitGone(bar, kLong)) << "the output bar stayed through the debug run";
    ASSERT_TRUE(Keys(frame, "shift+F5"));
    ASSERT_TRUE(WaitFor([&] { return desktop::Shown(bar); }, kLong)) << "the output bar did not come back";
    EXPECT_FALSE(WaitFor([&] { return ActiveWindow() != frame; }, 2000 * kSlowdown))
        << "the active window is " << ActiveWindow() << ", the bar " << bar << ", the IDE " << frame;
    Screenshot("focus-stop-debug.png");
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// A click on the toolbar's Stop button, then another application takes the
// focus: the status bar says "Ready" again, not the button's prompt.
TEST(SystemFocus, TheStatusBarForgetsTheToolbarWhenAnotherApplicationIsActivated)
{
    Home home("fly-by", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("s.vdx", "while (1)\n    pause 0.1;\nend\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - s\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(ClickTitle(frame));
    const Rect c = ClientRect(frame);
    const Rect message{c.x + 4, c.Bottom() - 18, 300, 14};
    // "Ready" as the bar shows it once the starting IDE has drawn its text:
    // some dark ink on a light face (a window not yet painted is all dark),
    // and two looks in a row agree.
    Image ready;
    ASSERT_TRUE(WaitFor(
        [&] {
            Image now = GrabScreen(message);
            const long ink = DarkPixels(now);
            const bool settled = ink > 10 && ink < (long)now.px.size() / 4 && now.Differences(ready) == 0;
            ready = std::move(now);
            return settled;
        },
        kLong))
        << "no text in the status bar";
    Key("ctrl+F5");
    ASSERT_TRUE(WaitFor([&] { return ButtonInColour(frame, kStopX, kToolbarY); }, kLong)) << "Stop stayed grey";
    Hover(frame, kStopX, kToolbarY);
    ASSERT_TRUE(WaitForScreenChange(ready, kLong)) << "no prompt for the Stop button";
    Xdo("click 1", 10);
    ASSERT_TRUE(WaitFor([&] { return ButtonInColour(frame, kCalculateX, kToolbarY); }, kLong)) << "the run went on";
    OtherApplication otherApp("Other application");
    const unsigned long other = FindWindow("^Other application$");
    ASSERT_NE(other, 0u);
    if (!HasTheKeys(other)) {
        ASSERT_TRUE(ClickTitle(other));
    }
    // The IDE looks five times a second whether the pointer or the focus has
    // left: on a loaded machine its look may come late.
    const bool reset = WaitFor([&] { return GrabScreen(message).Differences(ready) == 0; }, kLong);
    EXPECT_TRUE(reset) << "the status bar kept the button's prompt";
    if (!reset) {
        SavePng(ready, "focus-fly-by-ready.png");
        SavePng(GrabScreen(message), "focus-fly-by-message.png");
    }
    Screenshot("focus-fly-by.png");
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

// The window's client area once it has done drawing: two looks in a row agree.
Image Settled(unsigned long window)
{
    Image before = GrabScreen(ClientRect(window));
    WaitFor(
        [&] {
            Image now = GrabScreen(ClientRect(window));
            const bool same = now.Differences(before) == 0;
            before = std::move(now);
            return same;
        },
        10000 * kSlowdown);
    return before;
}

// Two programs, each with its own functions and variables, switched from the
// Window menu: the Functions and Variables windows show what a fresh repaint
// of the frame draws, nothing left of the program behind.
TEST(SystemFocus, TheWindowMenuSwitchesThePanelsWithTheProgram)
{
    Home home("switch-panels", IdeAt(20, 40, 1220, 840));
    const fs::path a = home.Write("a.vdx", "function y = alpha(x)\n"
                                           "    y = x + 1;\n"
                                           "end\n"
                                           "first = alpha(1);\n"
                                           "second = [1, 2, 3];\n"
                                           "fclose(fopen(\"a.done\", CREATE_ALWAYS));\n");
    const fs::path b = home.Write("b.vdx", "function y = beta(x)\n"
                                           "    y = 2 * x;\n"
                                           "end\n"
                                           "function z = widen(x, w = 3)\n"
                                           "    z = x * w;\n"
                                           "end\n"
                                           "third = beta(4);\n"
                                           "fourth = \"some text\";\n"
                                           "fifth = widen(5);\n"
                                           "sixth = [1, 2; 3, 4];\n"
                                           "seventh = 7;\n"
                                           "fclose(fopen(\"b.done\", CREATE_ALWAYS));\n");
    Child ide(home, {a.string(), b.string()});
    const unsigned long frame = FindWindow("^Veldra - b\\.vdx");
    ASSERT_NE(frame, 0u);
    // Each program runs once: its variables fill its list.
    ASSERT_TRUE(Keys(frame, "ctrl+F5"));
    ASSERT_TRUE(WaitForFile(home.root / "b.done", nullptr, kLong));
    Key("alt+w 1");
    ASSERT_TRUE(desktop::WaitTitle(frame, "^Veldra - a\\.vdx$", kLong)) << Title(frame);
    ASSERT_TRUE(Keys(frame, "ctrl+F5"));
    ASSERT_TRUE(WaitForFile(home.root / "a.done", nullptr, kLong));
    // The Functions window along the left, the Variables window along the right.
    const Rect whole = ClientRect(frame);
    const std::vector<Rect> panels{Rect{0, 60, 235, 420}, Rect{whole.width - 245, 60, 240, 420}};
    const std::vector<std::pair<std::string, std::string>> switches{
        {"2", "b"}, {"1", "a"}, {"2", "b"}, {"1", "a"}};
    // Pixels that differ in each panel between two looks at the frame.
    auto differing = [&](const Image& one, const Image& two) {
        std::vector<int> n(panels.size(), 0);
        if (!(one.area == two.area)) return std::vector<int>(panels.size(), -1);
        for (size_t i = 0; i < panels.size(); i++)
            for (int y = panels[i].y; y < panels[i].Bottom(); y++)
                for (int x = panels[i].x; x < panels[i].Right(); x++)
                    n[i] += one.At(one.area.x + x, one.area.y + y) != two.At(two.area.x + x, two.area.y + y);
        return n;
    };
    Image before = Settled(frame);
    for (const auto& [key, name] : switches) {
        SCOPED_TRACE("to " + name + ".vdx");
        ASSERT_TRUE(NoMenuShows(ide.Pid()));
        Key("alt+w " + key);
        ASSERT_TRUE(desktop::WaitTitle(frame, "^Veldra - " + name + "\\.vdx$", kLong)) << Title(frame);
        // The other program's lists differ: both panels have been drawn anew.
        EXPECT_TRUE(WaitFor(
            [&] {
                const std::vector<int> n = differing(before, GrabScreen(ClientRect(frame)));
                return n[0] != 0 && n[1] != 0;
            },
            kLong))
            << "the panels still show the other program's lists";
        const Image switched = Settled(frame);
        Screenshot("focus-switch-" + name + ".png");
        // A fresh repaint: the manager makes the frame narrower and gives it its width back.
        const std::string id = std::to_string(frame);
        Xdo("windowsize --sync " + id + " " + std::to_string(whole.width - 60) + " " + std::to_string(whole.height), 10);
        WaitFor([&] { return ClientRect(frame).width == whole.width - 60; }, kLong);
        Xdo("windowsize --sync " + id + " " + std::to_string(whole.width) + " " + std::to_string(whole.height), 10);
        ASSERT_TRUE(WaitFor([&] { return ClientRect(frame) == whole; }, kLong)) << ClientRect(frame);
        std::vector<int> n;
        const bool same = WaitFor(
            [&] {
                n = differing(switched, GrabScreen(ClientRect(frame)));
                return n[0] == 0 && n[1] == 0;
            },
            10000 * kSlowdown);
        EXPECT_TRUE(same) << "pixels that differ from a fresh repaint: " << n[0] << " in the Functions window, " << n[1]
                          << " in the Variables window";
        if (!same) {
            Screenshot("focus-switch-" + name + "-fresh.png");
            break;
        }
        before = switched;
    }
    EXPECT_TRUE(Keys(frame, "alt+f x"));
    EXPECT_NE(ide.WaitExit(kLong), -1);
}

TEST(SystemFocus, EscapeOutOfAMenuLeavesNoModeBehind)
{
    Home home("menu-escape", IdeAt(20, 40, 1220, 840));
    const fs::path prog = home.Write("e.vdx", "v = 5;\n");
    Child ide(home, {prog.string()});
    const unsigned long frame = FindWindow("^Veldra - e\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(Keys(frame, "alt+f"));
    ASSERT_TRUE(WaitPopup(kLong).has_value()) << "no File menu";
    Key("Escape");
    ASSERT_TRUE(NoMenuShows(ide.Pid()));
    // Nothing holds the pointer: a click reaches whatever lies under it.
    EXPECT_TRUE(PointerFree()) << "the pointer is still held";
    // The desktop's close is taken at once: the program ends.
    CloseThroughManager(frame);
    EXPECT_NE(ide.WaitExit(10000 * kSlowdown), -1) << "the close was not taken";
}

}  // namespace
