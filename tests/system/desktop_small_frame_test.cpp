// The IDE in a small frame (its first size on a 1024x768 screen) standing at
// the screen's right edge, as a user with a small screen has it:
//   - resting on either half of a one-letter name shows its value in a tip,
//     and a tip wider than the editor lies on the screen;
//   - the watcher docked below the program takes drags of its top edge,
//     smaller and larger, at the first drag.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/system/desktop_util.h"

namespace {

using namespace desktop;

// 682 x 494 with its right edge at the screen's.
std::string SmallFrameAtTheRight()
{
    const int right = ScreenRect().width;
    return "Winpos=" + PlacementValue(right - 682, 200, right, 694) + "\n";
}

// The Calculate button: in a frame this narrow the toolbars take two rows.
constexpr int kSmallCalculateX = 25, kSmallCalculateY = 70;

bool SmallFrameDark(uint32_t p) { return ((p >> 16) & 255) < 90 && ((p >> 8) & 255) < 90 && (p & 255) < 90; }

// The ink of the first character of the editor's first line: its leftmost
// and rightmost columns and the middle of its rows (screen coordinates). The
// editor's text starts about 250 pixels right of the client area's left edge
// (right of the functions window and the editor's margin), its first line
// below the toolbars and the program's caption.
struct Glyph {
    int left = -1, right = -1, y = -1;
};
Glyph FirstGlyph(unsigned long frame)
{
    const Rect c = ClientRect(frame);
    const Shot s = Grab(Rect{c.x, c.y, c.width, c.height});
    // The first line: the first band of rows with ink right of the functions window.
    const int from = c.x + 235, to = c.x + 330;
    int top = -1, bottom = -1;
    for (int y = c.y + 90; y < c.y + 200; ++y) {
        bool ink = false;
        for (int x = from; x < to && !ink; ++x) ink = SmallFrameDark(s.At(x, y));
        if (ink && top < 0) top = y;
        if (!ink && top >= 0) {
            bottom = y;
            break;
        }
    }
    Glyph g;
    if (top < 0 || bottom < 0) return g;
    auto column = [&](int x) {
        for (int y = top; y < bottom; ++y)
            if (SmallFrameDark(s.At(x, y))) return true;
        return false;
    };
    int x = from;
    while (x < to && !column(x)) ++x;
    if (x == to) return g;
    g.left = x;
    while (x < to && column(x)) ++x;
    g.right = x - 1;
    g.y = (top + bottom) / 2;
    return g;
}

// A painted tip of the process, wide as a value's of many numbers (its
// part on the screen painted).
bool WaitTip(pid_t pid, Rect* tip)
{
    const Rect screen = ScreenRect();
    return WaitFor(
        [&] {
            for (unsigned long p : UnmanagedPopups(pid)) {
                const Rect r = ClientRect(p);
                if (r.width < 300 || r.height < 20) continue;
                const int left = std::max(r.x + 2, 0), right = std::min(r.Right() - 2, screen.width);
                const int top = std::max(r.y + 2, 0), bottom = std::min(r.Bottom() - 2, screen.height);
                if (right > left && bottom > top && DarkPixels(GrabScreen(Rect{left, top, right - left, bottom - top})) > 50) {
                    *tip = r;
                    return true;
                }
            }
            return false;
        },
        kLong);
}

bool NoTip(pid_t pid)
{
    return WaitFor([&] { return UnmanagedPopups(pid).empty(); }, kLong);
}

// One move onto the point, then another, as a hand comes to rest.
void RestOn(int x, int y)
{
    MoveTo(x - 3, y);
    MoveTo(x, y);
}

TEST(SystemSmallFrame, EitherHalfOfANameShowsItsValueInATipOnTheScreen)
{
    Home home("small-tip", SmallFrameAtTheRight());
    // Sixty-four numbers: a tip wider than the editor. The last line shows
    // a value: the output bar writes it when the run is over.
    const fs::path file = home.Write("tip.vdx", "t = 0..0.1..6.3;\nn = length(t);\nn;\n");
    Child ide(home, {file.string()});
    const unsigned long frame = FindWindow("^Veldra - tip\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(ClickTitle(frame));
    ASSERT_TRUE(WaitPainted(frame, kLong));
    // The caret away from the name: its line would read as ink.
    Key("ctrl+End");
    const Rect c = ClientRect(frame);
    const Rect output{c.x + 20, c.y + c.height - 200, c.width - 40, 150};
    const long before = DarkPixels(GrabScreen(output));
    Key("ctrl+F5");
    ASSERT_TRUE(WaitFor([&] { return DarkPixels(GrabScreen(output)) > before && ButtonInColour(frame, kSmallCalculateX, kSmallCalculateY); },
                        kLong))
        << "the run did not end " << Screenshot("small-tip-run" + DesktopSuffix() + ".png");
    const Glyph t = FirstGlyph(frame);
    ASSERT_GE(t.left, 0) << "no text in the editor " << Screenshot("small-tip-text" + DesktopSuffix() + ".png");
    ASSERT_GT(t.right, t.left);
    const Rect screen = ScreenRect();
    auto onScreen = [&](const Rect& r) { return r.x >= 0 && r.Right() <= screen.width && r.y >= 0 && r.Bottom() <= screen.height; };

    // The letter's left part: the tip, within the screen although the editor
    // is narrower than the tip and stands at the screen's right.
    Rect tip;
    RestOn(t.left, t.y);
    ASSERT_TRUE(WaitTip(ide.Pid(), &tip)) << "no tip on the left of the letter "
                                          << Screenshot("small-tip-left" + DesktopSuffix() + ".png");
    EXPECT_TRUE(onScreen(tip)) << tip << " " << Screenshot("small-tip-left" + DesktopSuffix() + ".png");

    // Away, below the text: the tip goes.
    RestOn(t.left + 40, t.y + 100);
    ASSERT_TRUE(NoTip(ide.Pid()));

    // The letter's last inked column, right of the middle of its cell: the tip again.
    RestOn(t.right, t.y);
    EXPECT_TRUE(WaitTip(ide.Pid(), &tip)) << "no tip on the right of the letter "
                                          << Screenshot("small-tip-right" + DesktopSuffix() + ".png");
    EXPECT_TRUE(onScreen(tip)) << tip;
    Screenshot("small-tip" + DesktopSuffix() + ".png");
    MoveTo(screen.width / 2, 10);
    Activate(frame);
    Key("alt+f x");
    EXPECT_NE(ide.WaitExit(kLong), -1) << "the IDE did not end";
}

// The watcher's caption runs down its left side: a light blue strip in the
// active or the inactive caption's colours (gradients of them).
bool SmallFrameCaption(uint32_t p)
{
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    return r >= 140 && r <= 230 && b - r >= 20 && b - r <= 60 && g > r && g < b;
}

// The top of the watcher's caption strip on the screen, -1 when none shows:
// the topmost run of caption colour at least 40 pixels long in a column of
// the frame's left part, below the editor's first lines.
int WatcherCaptionTop(unsigned long frame)
{
    const Rect c = ClientRect(frame);
    const Shot s = Grab(Rect{c.x, c.y, 40, c.height});
    int best = -1;
    for (int x = c.x; x < c.x + 40; ++x) {
        int run = 0;
        for (int y = c.y + 200; y < c.y + c.height; ++y) {
            run = SmallFrameCaption(s.At(x, y)) ? run + 1 : 0;
            if (run == 40) {
                if (best < 0 || y - 39 < best) best = y - 39;
                break;
            }
        }
    }
    return best;
}

TEST(SystemSmallFrame, TheDockedWatchersEdgeResizesItAtTheFirstDrag)
{
    Home home("small-watcher", SmallFrameAtTheRight());
    const fs::path file = home.Write("watch.vdx", "a = 1;\nb = 2;\nc = a + b;\n");
    Child ide(home, {file.string()});
    const unsigned long frame = FindWindow("^Veldra - watch\\.vdx");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(ClickTitle(frame));
    ASSERT_TRUE(WaitPainted(frame, kLong));
    // Debugging stops at the first statement and docks the watcher below the program.
    Key("F5");
    int top = -1;
    ASSERT_TRUE(WaitFor([&] { return (top = WatcherCaptionTop(frame)) >= 0; }, kLong))
        << "no watcher " << Screenshot("small-watcher-none" + DesktopSuffix() + ".png");
    Screenshot("small-watcher" + DesktopSuffix() + ".png");
    const Rect c = ClientRect(frame);
    // The bar's top edge: 18 pixels above its caption strip (the close
    // button's row and the edge of 5 pixels).
    auto drag = [&](int dy) {
        const int y = top - 16, x = c.x + c.width / 2;
        PointerFree();
        MoveTo(x, y);
        ButtonDown();
        MoveTo(x, y + dy / 2);
        MoveTo(x, y + dy);
        ButtonUp();
    };
    // Smaller, then larger again: each drag moves the edge by its length.
    for (int dy : {40, -20}) {
        SCOPED_TRACE(dy);
        const int want = top + dy;
        drag(dy);
        EXPECT_TRUE(WaitFor([&] { return WatcherCaptionTop(frame) == want; }, kLong))
            << "the watcher's top went from " << top << " to " << WatcherCaptionTop(frame) << ", not " << want << " "
            << Screenshot("small-watcher-drag" + std::to_string(dy) + DesktopSuffix() + ".png");
        top = WatcherCaptionTop(frame);
    }
    Screenshot("small-watcher-dragged" + DesktopSuffix() + ".png");
    MoveTo(c.x + c.width / 2, c.y + 10);
    // The debug run is left to the harness, which ends the IDE: File, Exit
    // while Stop Debug is still under way asks whether to stop the program.
}

}  // namespace
