// What a user does with the commands, done where the user does it: the real
// program on a desktop with a window manager, real keys and clicks, and what
// the X server shows or the files the program writes.
//   - Find and Replace are modeless boxes over the editor;
//   - Print Setup shows its dialog in the IDE, the plot and the console window;
//   - Print Preview covers the IDE and the plot window, and Escape ends it;
//   - the title's font dialog gives the stored face back unchanged;
//   - recent files reopen in the plot and the console window;
//   - the context menus' Clear All, Go to and Add Function work, and the
//     status bar's cursor pane follows the caret;
//   - the Window menu lists the open programs, Ctrl+F6 switches between
//     them, Cascade and Tile arrange them;
//   - Find reaches a word across a long line's break, the cursor pane
//     counts the file's lines, and a variable's value shows in a tip.
#include <gtest/gtest.h>

#include "tests/system/desktop_util.h"

namespace {

using namespace desktop;

// The IDE on a file, at the size and place the coordinates below assume:
// the editor's first line left of its first character at (246, 65) from the window's reported corner,
// the functions list's first row at (59, 163), the output bar's text at
// (20..1080, 550..710), the status bar's cursor pane at (849..974, 740..758).
unsigned long StartIde(const std::vector<std::string>& files, const std::string& title)
{
    (void)files;
    const unsigned long frame = FindWindow(title);
    if (!frame) return 0;
    Xdo("windowsize --sync " + std::to_string(frame) + " 1100 780", 10);
    Xdo("windowmove --sync " + std::to_string(frame) + " 20 20", 10);
    if (!ActivateForKeys(frame)) return 0;
    // The tests take their pictures to compare from here on.
    return WaitPainted(frame, kLong) ? frame : 0;
}

// Ink (near-black) pixels in a rectangle relative to the window.
int Ink(const Shot& s, const Geometry& g, int left, int top, int right, int bottom)
{
    int n = 0;
    for (int y = g.y + top; y < g.y + bottom; ++y)
        for (int x = g.x + left; x < g.x + right; ++x) {
            const uint32_t p = s.At(x, y);
            if ((p >> 16 & 255) < 100 && (p >> 8 & 255) < 100 && (p & 255) < 100) ++n;
        }
    return n;
}

TEST(SystemDesktopCommands, FindAndReplaceAreModelessBoxesOverTheEditor)
{
    Home home("find");
    const fs::path file = home.Write("find.vdx", "a = 1;\nbeta = 2;\nc = beta;\n");
    Child ide(home, {file.string()});
    const unsigned long frame = StartIde({}, "^Veldra - find\\.vdx");
    ASSERT_NE(frame, 0u);

    // Ctrl+F: the box opens on the word at the caret, selected; typing
    // replaces it, Enter finds the next match while the box stays.
    Key("ctrl+f");
    const unsigned long find = WaitNewDialog("^Find$", {}, kLong);
    ASSERT_NE(find, 0u) << "no Find box";
    Type("beta");
    Key("Return");
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return Shown(find); }, 1000));
    Screenshot("system-find.png");
    Key("Escape");
    ASSERT_TRUE(WaitGone(find, kLong)) << "Escape did not close the box";
    // The editor has the keyboard: the second match is replaced by typing.
    Type("X");
    // And the main window takes clicks: one at the start of the first line.
    const Geometry g = Anchor(frame);
    Click(g.x + 246, g.y + 65);
    Type("Y");
    Key("ctrl+s");
    ASSERT_TRUE(WaitFor([&] { return ReadFile(file) == "Ya = 1;\r\nbeta = 2;\r\nc = X;\r\n"; }, kLong)) << ReadFile(file);

    // Replace All replaces every match, then says it has finished.
    Key("ctrl+h");
    const unsigned long replace = WaitNewDialog("^Replace$", {}, kLong);
    ASSERT_NE(replace, 0u) << "no Replace box";
    Type("beta");
    Key("Tab");
    Type("delta");
    Key("alt+a");
    const unsigned long done = WaitNewDialog("^Veldra$", {frame}, kLong);
    EXPECT_NE(done, 0u) << "no \"Finished searching\" box";
    if (done) {
        // While the box says so, the editor already shows the replaced text:
        // its first lines look as they do once the box has gone.
        const Geometry at = Anchor(frame);
        auto lines = [&] {
            const Shot s = Grab();
            std::vector<uint32_t> px;
            for (int y = at.y + 55; y < at.y + 115; ++y)
                for (int x = at.x + 240; x < at.x + 420; ++x) px.push_back(s.At(x, y));
            return px;
        };
        const std::vector<uint32_t> during = lines();
        Screenshot("system-replace-finished.png");
        Key("Return");
        EXPECT_TRUE(WaitGone(done, kLong));
        std::vector<uint32_t> after;
        EXPECT_TRUE(WaitFor([&] { return (after = lines()) == during; }, 3000))
            << "the editor showed the old text behind the \"Finished searching\" box";
    }
    ASSERT_TRUE(ActivateForKeys(replace)) << KeysSeen(replace);
    Key("Escape");
    EXPECT_TRUE(WaitGone(replace, kLong));
    ASSERT_TRUE(ActivateForKeys(frame)) << KeysSeen(frame);
    Key("ctrl+s");
    EXPECT_TRUE(WaitFor([&] { return ReadFile(file) == "Ya = 1;\r\ndelta = 2;\r\nc = X;\r\n"; }, kLong)) << ReadFile(file);
    ExitTheIde(frame, ide);
}

// Find Next on a word where the box opens over the editor: the box moves
// off the match, which shows in the selection's colour.
TEST(SystemDesktopCommands, TheFindBoxMovesOffTheMatchItFound)
{
    Home home("find-off");
    std::string text;
    for (int i = 1; i <= 40; i++) text += std::string(120, ' ') + "% line " + std::to_string(i) + "\n";
    const fs::path file = home.Write("off.vdx", text);
    Child ide(home, {file.string()});
    const unsigned long frame = StartIde({}, "^Veldra - off\\.vdx");
    ASSERT_NE(frame, 0u);
    // Where the box opens; the word goes into the text under its middle.
    Key("ctrl+f");
    unsigned long find = WaitNewDialog("^Find$", {}, kLong);
    ASSERT_NE(find, 0u) << "no Find box";
    const Rect box = ClientRect(find);
    Key("Escape");
    ASSERT_TRUE(WaitGone(find, kLong));
    desktop::Click(box.x + box.width / 2, box.y + box.height / 2);
    Type("target");
    Key("ctrl+Home");
    Key("ctrl+f");
    find = WaitNewDialog("^Find$", {}, kLong);
    ASSERT_NE(find, 0u) << "no Find box";
    Key("ctrl+a");
    Type("target");
    Key("Return");
    // The editor's part of the frame, right of the functions window.
    const Geometry g = Anchor(frame);
    auto matchShown = [&] {
        const Image img = GrabScreen(Rect{g.x + 240, g.y + 55, 620, 440});
        return std::count(img.px.begin(), img.px.end(), 0x0078D7u);
    };
    EXPECT_TRUE(WaitFor([&] { return matchShown() >= 150; }, 5000)) << matchShown() << " pixels of the match show";
    EXPECT_TRUE(Shown(find));
    Screenshot("system-find-off.png");
    ASSERT_TRUE(ActivateForKeys(find)) << KeysSeen(find);
    Key("Escape");
    EXPECT_TRUE(WaitGone(find, kLong));
    ExitTheIde(frame, ide);
}

// Text lines drawn in a rectangle relative to the window: bands of rows
// with ink.
int InkBands(const Shot& s, const Geometry& g, int left, int top, int right, int bottom)
{
    int bands = 0;
    bool in = false;
    for (int y = top; y < bottom; ++y) {
        const bool ink = Ink(s, g, left, y, right, y + 1) > 0;
        bands += ink && !in;
        in = ink;
    }
    return bands;
}

// Insert, Function: the first function's description (RGB's, longer than
// the box is wide) wraps at the box's edge, its last word shown.
TEST(SystemDesktopCommands, InsertFunctionWrapsALongDescription)
{
    Home home("insert-function");
    const fs::path file = home.Write("fn.vdx", "x = 1;\n");
    Child ide(home, {file.string()});
    const unsigned long frame = StartIde({}, "^Veldra - fn\\.vdx");
    ASSERT_NE(frame, 0u);
    Key("alt+i f");
    const unsigned long box = WaitNewDialog("^Function$", {}, kLong);
    ASSERT_NE(box, 0u) << "no Function box";
    // The description box: right of the list, above the example.
    const Geometry g = WindowGeometry(box);
    const int left = g.width * 45 / 100, right = g.width * 95 / 100, top = g.height * 125 / 1000,
              bottom = g.height * 60 / 100;
    int bands = 0;
    EXPECT_TRUE(WaitFor([&] { return (bands = InkBands(Grab(), g, left, top, right, bottom)) >= 3; }, 5000))
        << bands << " lines of text in the description";
    Screenshot("system-insert-function.png");
    Key("Escape");
    EXPECT_TRUE(WaitGone(box, kLong));
    ExitTheIde(frame, ide);
}

// Print Setup shows its dialog in each of the three windows, and Escape
// closes it.
TEST(SystemDesktopCommands, PrintSetupShowsItsDialogInTheIdeThePlotAndTheConsole)
{
    Home home("setup");
    const fs::path file = home.Write("setup.vdx", "plot #P ([1, 3, 2, 4]);\nprint 42;\n");
    Child ide(home, {file.string()});
    const unsigned long frame = StartIde({}, "^Veldra - setup\\.vdx");
    ASSERT_NE(frame, 0u);
    Key("ctrl+F5");
    const unsigned long plot = FindWindow("^P - Quorra$"), console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
    ASSERT_NE(plot, 0u);
    ASSERT_NE(console, 0u);
    ASSERT_TRUE(TookTheKeys(console));
    for (unsigned long w : {frame, plot, console}) {
        ASSERT_TRUE(ActivateForKeys(w)) << "\"" << Title(w) << "\": " << KeysSeen(w);
        Key("alt+f r");
        const unsigned long setup = WaitNewDialog("^Print Setup$", {}, kLong);
        EXPECT_NE(setup, 0u) << "no Print Setup in \"" << Title(w) << "\"";
        if (!setup) continue;
        Screenshot(("system-print-setup-" + std::to_string(w == frame ? 0 : w == plot ? 1 : 2) + ".png"));
        Key("Escape");
        EXPECT_TRUE(WaitGone(setup, kLong));
    }
    ExitTheIde(frame, ide);
}

// Print Preview covers the whole window with its grey work area and the
// white page, in the IDE and the plot window, whatever repaints beneath it;
// Escape gives the window back.
TEST(SystemDesktopCommands, PrintPreviewCoversTheIdeAndThePlotWindow)
{
    Home home("preview");
    const fs::path file = home.Write("preview.vdx", "plot #P ([1, 3, 2, 4]);\nprint 42;\n");
    Child ide(home, {file.string()});
    const unsigned long frame = StartIde({}, "^Veldra - preview\\.vdx");
    ASSERT_NE(frame, 0u);
    Key("ctrl+F5");
    const unsigned long plot = FindWindow("^P - Quorra$");
    ASSERT_NE(plot, 0u);
    // The console is the run's last window: once it has the keys, no window
    // takes the activation from the one the keys are meant for.
    const unsigned long console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
    ASSERT_NE(console, 0u);
    ASSERT_TRUE(TookTheKeys(console));
    constexpr uint32_t kWorkArea = 0xABABAB;
    for (unsigned long w : {frame, plot}) {
        ASSERT_TRUE(ActivateForKeys(w))
            << "\"" << Title(w) << "\" not active; the active window is \"" << Title(ActiveWindow()) << "\"";
        const Geometry g = WindowGeometry(w);
        // The left margin beside the page, high (below the bar's buttons,
        // two rows in the narrow plot window) and low, and the page's middle.
        auto previewShows = [&] {
            const Image img = GrabScreen(Rect{g.x, g.y, g.width, g.height});
            if (img.area.width <= 0) return false;
            return img.At(g.x + 6, g.y + 100) == kWorkArea && img.At(g.x + 6, g.y + g.height - 30) == kWorkArea &&
                   img.At(g.x + g.width / 2, g.y + g.height / 2) != kWorkArea;
        };
        Key("alt+f v");
        const bool shows = WaitFor(previewShows, kLong);
        if (!shows) Screenshot("system-print-preview-missing.png");
        EXPECT_TRUE(shows) << "no preview covers \"" << Title(w) << "\" (active: \"" << Title(ActiveWindow())
                           << "\"; screen in system-print-preview-missing.png)";
        Screenshot("system-print-preview-" + std::string(w == frame ? "ide" : "plot") + ".png");
        Key("Escape");
        EXPECT_TRUE(WaitFor([&] { return !previewShows(); }, kLong)) << "the preview stayed in \"" << Title(w) << "\"";
    }
    ExitTheIde(frame, ide);
}

// The plot window: the title's font dialog, OK without a change, leaves the
// saved figure byte for byte as it was; a saved figure reopens from the
// recent files. The console window's recent file reopens the same way.
TEST(SystemDesktopCommands, TheTitleFontRoundTripsAndRecentFilesReopenInTheDevices)
{
    Home home("devices");
    const fs::path file = home.Write("devices.vdx", "plot #P ([1, 3, 2, 4]);\nprint 42;\n");
    Child ide(home, {file.string()});
    const unsigned long frame = StartIde({}, "^Veldra - devices\\.vdx");
    ASSERT_NE(frame, 0u);
    Key("ctrl+F5");
    const unsigned long plot = FindWindow("^P - Quorra$"), console = FindWindow("^DEFAULT_CONSOLE - Nerith$");
    ASSERT_NE(plot, 0u);
    ASSERT_NE(console, 0u);
    ASSERT_TRUE(TookTheKeys(console));
    // Beside the IDE, not over it.
    Xdo("windowsize --sync " + std::to_string(plot) + " 600 500", 10);
    Xdo("windowmove --sync " + std::to_string(plot) + " 1200 40", 10);
    Xdo("windowmove --sync " + std::to_string(console) + " 1200 600", 10);
    ASSERT_TRUE(ActivateForKeys(plot)) << KeysSeen(plot);

    auto saveAs = [&](unsigned long window, const fs::path& to) {
        if (!ActivateForKeys(window)) return false;
        Key("alt+f a");
        const unsigned long dialog = WaitNewDialog("^Save As$", {}, kLong);
        if (!dialog) return false;
        Key("ctrl+a");
        Type(to.string());
        Key("Return");
        return WaitGone(dialog, kLong) && WaitFor([&] { return fs::exists(to) && fs::file_size(to) > 0; }, kLong);
    };
    const fs::path before = home.root / "before.qra", after = home.root / "after.qra";
    ASSERT_TRUE(saveAs(plot, before)) << "Save As did not write the figure";

    // The plane selected by a click, then Properties, the Labels page, the
    // title's Font... button: all by keys from the sheet's tab strip.
    ASSERT_TRUE(ActivateForKeys(plot)) << KeysSeen(plot);
    const Geometry g = Anchor(plot);
    Click(g.x + g.width / 2, g.y + g.height / 2);
    Key("alt+p p");
    const unsigned long sheet = WaitNewDialog("^Properties$", {}, kLong);
    if (!sheet) Screenshot("system-no-properties.png");
    ASSERT_NE(sheet, 0u) << "no Properties";
    Key("ctrl+Tab ctrl+Tab Tab Tab space");
    const unsigned long font = WaitNewDialog("^Select Font$", {}, kLong);
    ASSERT_NE(font, 0u) << "no font dialog";
    Screenshot("system-title-font.png");
    Key("Return");
    ASSERT_TRUE(WaitGone(font, kLong));
    // The sheet has the keyboard again, on the button: back to Apply, then close.
    Key("shift+Tab shift+Tab shift+Tab space Escape");
    ASSERT_TRUE(WaitGone(sheet, kLong)) << "the sheet did not take the keys back";
    ASSERT_TRUE(saveAs(plot, after));
    EXPECT_EQ(ReadFile(after), ReadFile(before)) << "OK without a change changed the figure";

    // The recent file reopens the figure in a new document.
    ASSERT_TRUE(ActivateForKeys(plot)) << KeysSeen(plot);
    Key("alt+f n");
    ASSERT_TRUE(WaitTitle(plot, "^Untitled - Quorra$", kLong)) << Title(plot);
    Key("alt+f 1");
    EXPECT_TRUE(WaitTitle(plot, "^(?!Untitled)", kLong)) << "the recent file did not reopen: " << Title(plot);

    const fs::path saved = home.root / "console.vxc";
    ASSERT_TRUE(saveAs(console, saved));
    ASSERT_TRUE(ActivateForKeys(console)) << KeysSeen(console);
    Key("alt+f n");
    ASSERT_TRUE(WaitTitle(console, "^Untitled - Nerith$", kLong)) << Title(console);
    Key("alt+f 1");
    EXPECT_TRUE(WaitTitle(console, "^console", kLong)) << "the recent file did not reopen: " << Title(console);
    ExitTheIde(frame, ide);
}

// The context menus' commands where their menus enable them: Go to and Add
// Function in the functions list, Clear All in the output bar. The cursor
// pane shows the caret's place, the same picture for the same place.
TEST(SystemDesktopCommands, ContextMenuCommandsWorkAndTheCursorPaneFollowsTheCaret)
{
    Home home("context");
    const fs::path file = home.Write("context.vdx", "function y = twice(x)\n    y = 2 * x;\n    y = y + 0;\nend\nz = twice(2);\n");
    Child ide(home, {file.string()});
    const unsigned long frame = StartIde({}, "^Veldra - context\\.vdx");
    ASSERT_NE(frame, 0u);
    const Geometry g = Anchor(frame);
    auto context = [&](int x, int y, int downs) {
        MoveTo(0, 0);
        Click(g.x + x, g.y + y, 3);
        if (!WaitPopup(kLong)) return false;
        std::string keys;
        for (int i = 0; i < downs; ++i) keys += "Down ";
        Key(keys + "Return");
        return WaitNoPopup(kLong);
    };

    // Go to puts the caret at the function's first line and the keys there.
    Key("ctrl+End");
    ASSERT_TRUE(context(59, 163, 1));
    Type("%");
    // Add Function inserts the prototype at the caret.
    ASSERT_TRUE(context(59, 163, 2));
    ASSERT_TRUE(ActivateForKeys(frame)) << KeysSeen(frame);
    Key("ctrl+s");
    EXPECT_TRUE(WaitFor([&] { return ReadFile(file).rfind("%y = twice(x)function y = twice(x)\r\n", 0) == 0; }, kLong))
        << ReadFile(file);

    // The output bar holds the start-up messages; Clear All empties it.
    Shot shot = Grab();
    ASSERT_GT(Ink(shot, g, 20, 550, 1080, 710), 50) << "no text in the output bar";
    ASSERT_TRUE(context(499, 630, 3));
    EXPECT_TRUE(WaitFor([&] { return Ink(Grab(), g, 20, 550, 1080, 710) == 0; }, kLong)) << "Clear All left text";

    // The cursor pane: line 3, column 5; then line 1, column 1; then back.
    ASSERT_TRUE(ActivateForKeys(frame)) << KeysSeen(frame);
    auto pane = [&](int* ink = nullptr) {
        std::vector<uint32_t> px;
        const Shot s = Grab();
        for (int y = g.y + 740; y < g.y + 758; ++y)
            for (int x = g.x + 849; x < g.x + 974; ++x) px.push_back(s.At(x, y));
        if (ink) *ink = Ink(s, g, 849, 740, 974, 758);
        return px;
    };
    Key("ctrl+Home Down Down Right Right Right Right");
    // The place once the keys are done: drawn, and unchanged for half a
    // second (a look between two of the keys shows a place on the way).
    std::vector<uint32_t> at35;
    auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor(
        [&] {
            int ink = 0;
            std::vector<uint32_t> now = pane(&ink);
            const auto t = std::chrono::steady_clock::now();
            if (now != at35) {
                at35 = std::move(now);
                since = t;
            }
            return ink > 20 && t - since >= std::chrono::milliseconds(500);
        },
        kLong))
        << "the pane is blank";
    Screenshot("system-cursor-pane.png");
    Key("ctrl+Home");
    EXPECT_TRUE(WaitFor([&] { return pane() != at35; }, kLong)) << "the pane did not follow the caret";
    Key("Down Down Right Right Right Right");
    EXPECT_TRUE(WaitFor([&] { return pane() == at35; }, kLong)) << "the same place does not show the same text";
    ExitTheIde(frame, ide);
}

// A line longer than the editor's limit shows in pieces; Find reaches a
// word across the break, and the cursor pane counts the file's lines.
TEST(SystemDesktopCommands, FindReachesAWordAcrossALongLinesBreakAndThePaneCountsFileLines)
{
    Home home("long-line");
    // "NEEDLE" from column 2046: the break falls inside it.
    const std::string line = "s = \"" + std::string(2040, 'x') + " NEEDLE " + std::string(993, 'y') + "\";";
    const fs::path file = home.Write("long.vdx", line + "\na = 1;\nb = a;");
    const fs::path other = home.Write("short.vdx", "p = 1;\nq = 2;\nr = q;");
    Child ide(home, {other.string(), file.string()});
    const unsigned long frame = StartIde({}, "^Veldra - long\\.vdx");
    ASSERT_NE(frame, 0u);
    const Geometry g = Anchor(frame);

    Key("ctrl+Home");
    Key("ctrl+f");
    const unsigned long find = WaitNewDialog("^Find$", {}, kLong);
    ASSERT_NE(find, 0u) << "no Find box";
    Key("ctrl+a");
    Type("NEEDLE");
    Key("Return");
    // The match shows in the selection's colour, and no box says it is missing.
    auto matchShown = [&] {
        const Image img = GrabScreen(Rect{g.x + 240, g.y + 55, 620, 440});
        return std::count(img.px.begin(), img.px.end(), 0x0078D7u);
    };
    EXPECT_TRUE(WaitFor([&] { return matchShown() >= 100; }, kLong)) << matchShown() << " pixels of the match show";
    EXPECT_EQ(WaitNewWindow("^Veldra$", {frame}, 0), 0u) << "\"Cannot find the string\" showed";
    Screenshot("system-find-long-line" + DesktopSuffix() + ".png");
    ASSERT_TRUE(ActivateForKeys(find)) << KeysSeen(find);
    Key("Escape");
    ASSERT_TRUE(WaitGone(find, kLong));
    // The editor holds the match selected: typing replaces it, and the line
    // is saved whole.
    ASSERT_TRUE(ActivateForKeys(frame)) << KeysSeen(frame);
    Type("pin");
    Key("ctrl+s");
    const std::string saved = "s = \"" + std::string(2040, 'x') + " pin " + std::string(993, 'y') + "\";\r\na = 1;\r\nb = a;";
    EXPECT_TRUE(WaitFor([&] { return ReadFile(file) == saved; }, kLong)) << ReadFile(file).substr(2030, 40);

    // The end of the third line: the pane shows what it shows at the end of
    // the third line of a file of short lines.
    auto pane = [&](int* ink = nullptr) {
        std::vector<uint32_t> px;
        const Shot s = Grab();
        for (int y = g.y + 740; y < g.y + 758; ++y)
            for (int x = g.x + 849; x < g.x + 974; ++x) px.push_back(s.At(x, y));
        if (ink) *ink = Ink(s, g, 849, 740, 974, 758);
        return px;
    };
    auto steady = [&](std::vector<uint32_t>* seen) {
        auto since = std::chrono::steady_clock::now();
        return WaitFor(
            [&] {
                int ink = 0;
                std::vector<uint32_t> now = pane(&ink);
                const auto t = std::chrono::steady_clock::now();
                if (now != *seen) {
                    *seen = std::move(now);
                    since = t;
                }
                return ink > 20 && t - since >= std::chrono::milliseconds(500);
            },
            kLong);
    };
    Key("ctrl+End");
    std::vector<uint32_t> longEnd;
    ASSERT_TRUE(steady(&longEnd)) << "the pane is blank";
    Key("ctrl+F6");
    ASSERT_TRUE(WaitTitle(frame, "short\\.vdx", kLong)) << Title(frame);
    Key("ctrl+End");
    std::vector<uint32_t> shortEnd;
    ASSERT_TRUE(steady(&shortEnd)) << "the pane is blank";
    EXPECT_TRUE(shortEnd == longEnd) << "the pane counts the long line's pieces";
    Screenshot("system-pane-long-line" + DesktopSuffix() + ".png");
    ExitTheIde(frame, ide);
}

// Resting the mouse on a variable's name after a run shows its value in a
// tip on the screen: a short value in a small tip, a long one wrapped
// within the screen's width.
TEST(SystemDesktopCommands, RestingOnAVariableShowsItsValueOnTheScreen)
{
    Home home("value-tip");
    // The last line displays a value: the output bar shows when the run is over.
    const fs::path file = home.Write("tip.vdx", "alpha = 12345;\nwide = 1000000..1..1000600;\nalpha;\n");
    Child ide(home, {file.string()});
    const unsigned long frame = StartIde({}, "^Veldra - tip\\.vdx");
    ASSERT_NE(frame, 0u);
    const Geometry g = Anchor(frame);
    const int before = Ink(Grab(), g, 20, 550, 1080, 710);
    Key("ctrl+F5");
    ASSERT_TRUE(WaitFor(
        [&] { return Ink(Grab(), g, 20, 550, 1080, 710) > before && ButtonInColour(frame, kCalculateX, kToolbarY); },
        kLong))
        << "the run did not end " << Screenshot("system-value-tip-run" + DesktopSuffix() + ".png");
    const Rect screen = ScreenRect();
    // Rests on a word of a line; a tip of the process that the predicate
    // accepts shows, painted.
    auto tipOn = [&](int line, const std::function<bool(const Rect&)>& wanted, Rect* tip) {
        MoveTo(g.x + 258, g.y + 65 + 15 * line);
        MoveTo(g.x + 260, g.y + 65 + 15 * line);
        return WaitFor(
            [&] {
                for (unsigned long p : UnmanagedPopups(ide.Pid())) {
                    *tip = ClientRect(p);
                    if (!wanted(*tip)) continue;
                    const Geometry at{tip->x, tip->y, tip->width, tip->height};
                    if (Ink(Grab(*tip), at, 2, 2, tip->width - 2, tip->height - 2) > 20) return true;
                }
                return false;
            },
            kLong);
    };
    auto onScreen = [&](const Rect& r) { return r.x >= 0 && r.Right() <= screen.width && r.y >= 0 && r.Bottom() <= screen.height; };
    Rect tip;
    ASSERT_TRUE(tipOn(0, [](const Rect& r) { return r.width < 200; }, &tip)) << "no value tip for alpha: " << tip;
    EXPECT_TRUE(onScreen(tip)) << tip;
    Screenshot("system-value-tip" + DesktopSuffix() + ".png");
    // 601 numbers: wrapped within the screen, lines of them.
    ASSERT_TRUE(tipOn(1, [](const Rect& r) { return r.height > 60; }, &tip)) << "no value tip for wide: " << tip;
    EXPECT_TRUE(onScreen(tip)) << tip;
    Screenshot("system-value-tip-wide" + DesktopSuffix() + ".png");
    MoveTo(0, 0);
    ExitTheIde(frame, ide);
}

constexpr uint32_t kActiveCaption = 0x99B4D1u, kInactiveCaption = 0xBFCDDBu;

// The first rows of the MDI client's bands where a child's caption bar runs
// across at least half the width in one of the colours.
std::vector<int> CaptionRows(const Shot& s, const Geometry& g, std::initializer_list<uint32_t> colours)
{
    std::vector<int> rows;
    bool in = false;
    for (int y = g.y + 40; y < g.y + 540; ++y) {
        int run = 0, best = 0;
        for (int x = g.x + 4; x < g.x + g.width - 4; ++x) {
            const uint32_t p = s.At(x, y);
            run = std::find(colours.begin(), colours.end(), p) != colours.end() ? run + 1 : 0;
            best = std::max(best, run);
        }
        const bool caption = best > 200;
        if (caption && !in) rows.push_back(y);
        in = caption;
    }
    return rows;
}

// Caption bars in the active or the inactive colour.
int CaptionBands(const Shot& s, const Geometry& g) { return (int)CaptionRows(s, g, {kActiveCaption, kInactiveCaption}).size(); }

TEST(SystemDesktopCommands, TheWindowMenuListsTheProgramsAndCtrlF6SwitchesCascadeAndTileArrange)
{
    Home home("mdi");
    const fs::path a = home.Write("a.vdx", "x = 1;\n"), b = home.Write("b.vdx", "y = 2;\n");
    Child ide(home, {a.string(), b.string()});
    const unsigned long frame = StartIde({}, "^Veldra - b\\.vdx");
    ASSERT_NE(frame, 0u);

    // Window: Cascade, Tile, Arrange Icons, a separator and the two programs,
    // the active one checked.
    Key("alt+w");
    std::optional<Popup> menu = WaitPopup(kLong);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->at.height, 2 * kMenuBorder + 5 * kMenuItem + kMenuSeparator);
    const Shot shot = Grab();
    Screenshot("system-window-menu.png");
    const int list = menu->at.y + kMenuBorder + 3 * kMenuItem + kMenuSeparator;
    const RowLook first = ReadRow(shot, menu->at, list), second = ReadRow(shot, menu->at, list + kMenuItem);
    EXPECT_EQ(first.state, RowState::Enabled);
    EXPECT_FALSE(first.checked) << "1 a.vdx";
    EXPECT_TRUE(second.checked) << "2 b.vdx, the active one";
    Key("Escape");
    WaitNoPopup(kLong);

    // Ctrl+F6 and Ctrl+Shift+F6 switch; the list chooses too.
    Key("ctrl+F6");
    EXPECT_TRUE(WaitTitle(frame, "^Veldra - a\\.vdx$", kLong)) << Title(frame);
    Key("ctrl+shift+F6");
    EXPECT_TRUE(WaitTitle(frame, "^Veldra - b\\.vdx$", kLong)) << Title(frame);
    Key("alt+w 1");
    EXPECT_TRUE(WaitTitle(frame, "^Veldra - a\\.vdx$", kLong)) << Title(frame);

    // Maximised, one caption shows; cascaded and tiled, both.
    const Geometry g = Anchor(frame);
    EXPECT_EQ(CaptionBands(Grab(), g), 1);
    Key("alt+w c");
    EXPECT_TRUE(WaitFor([&] { return CaptionBands(Grab(), g) == 2; }, kLong)) << "Cascade";
    Screenshot("system-cascade.png");
    Key("alt+w t");
    Shot tiled;
    EXPECT_TRUE(WaitFor([&] {
        tiled = Grab();
        return CaptionBands(tiled, g) == 2;
    }, kLong)) << "Tile";
    // Only the active program's caption is drawn active; Ctrl+F6 moves it.
    // (Until both children have drawn at their new places, one may still
    // show what was there before.)
    WaitFor([&] {
        tiled = Grab();
        return CaptionRows(tiled, g, {kActiveCaption}).size() == 1 && CaptionRows(tiled, g, {kInactiveCaption}).size() == 1;
    }, kLong);
    Screenshot("system-tile.png");
    std::vector<int> active = CaptionRows(tiled, g, {kActiveCaption});
    EXPECT_EQ(active.size(), 1u) << "captions in the active colour";
    EXPECT_EQ(CaptionRows(tiled, g, {kInactiveCaption}).size(), 1u) << "captions in the inactive colour";
    if (active.size() == 1) {
        const int was = active[0];
        Key("ctrl+F6");
        EXPECT_TRUE(WaitFor([&] {
            const Shot now = Grab();
            active = CaptionRows(now, g, {kActiveCaption});
            return active.size() == 1 && active[0] != was && CaptionRows(now, g, {kInactiveCaption}).size() == 1;
        }, kLong)) << "the active caption did not move to the other program";
        Screenshot("system-tile-switched.png");
    }
    ExitTheIde(frame, ide);
}

}  // namespace
