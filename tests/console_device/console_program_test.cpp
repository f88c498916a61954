// End to end in the IDE's mode (not batch): a program's print statements go
// through the real device manager to the real Nerithx.so, and the text is read
// back from the console windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "devices/console_print_queue.h"
#include "devices/console_statements.h"
#include "devices/device_manager.h"
#include "platform/afx/afx.h"
#include "platform/backend/headless_input.h"
#include "platform/kernel/kernel.h"
#include "platform/controls/controls.h"
#include "platform/user/user.h"
#include "support/device_run.h"

namespace {

// Builds the folder holding the real device library from VELDRA_OUT, falling back to "build/out"
// when it is unset, so with no variable set the result is "build/out/bin".
std::string RealDeviceFolder()
{
    const char* out = std::getenv("VELDRA_OUT");
    return std::string(out ? out : "build/out") + "/bin";
}

// Returns the first child window, searched depth first, whose control ID is AFX_IDW_PANE_FIRST, or
// nullptr when the frame has none; the callback returns FALSE to stop the enumeration at that
// first match.
HWND ConsoleView(HWND frame)
{
    struct Ctx {
        HWND found = nullptr;
    } ctx;
    EnumChildWindows(
        frame,
        [](HWND h, LPARAM l) -> BOOL {
            if (GetDlgCtrlID(h) != (int)AFX_IDW_PANE_FIRST) return TRUE;
            reinterpret_cast<Ctx*>(l)->found = h;
            return FALSE;
        },
        (LPARAM)&ctx);
    return ctx.found;
}

std::string Text(HWND view)
{
    // The buffer gets one extra byte for the terminator WM_GETTEXT writes, and it is then cut at
    // the first NUL in case fewer characters were copied than the length reported.
    const int n = (int)SendMessage(view, WM_GETTEXTLENGTH, 0, 0);
    std::string s((size_t)n + 1, '\0');
    SendMessage(view, WM_GETTEXT, (WPARAM)s.size(), (LPARAM)s.data());
    s.resize(strnlen(s.c_str(), s.size()));
    return s;
}

CHARFORMAT FormatAt(HWND view, long pos)
{
    // Selects the single character at pos and reads that selection's format, so this moves the
    // view's selection as a side effect; cbSize must be set or EM_GETCHARFORMAT cannot tell which
    // structure it was given.
    CHARRANGE cr{(LONG)pos, (LONG)pos + 1};
    SendMessage(view, EM_EXSETSEL, 0, (LPARAM)&cr);
    CHARFORMAT cf{};
    cf.cbSize = sizeof cf;
    SendMessage(view, EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
    return cf;
}

std::string Caption(HWND w)
{
    // Captions longer than 255 characters come back truncated.
    char buf[256] = {};
    GetWindowText(w, buf, sizeof buf);
    return buf;
}

// Releases the console devices when a test leaves, including early returns from a failed ASSERT;
// declared after HomeGuard in each test, it is destroyed first, so devices are released before the
// settings folder is removed.
struct ReleaseGuard {
    ~ReleaseGuard() { ConsoleDeviceManager().Release(); }
};

TEST(ConsoleProgram, PrintsGoToTheConsoleWindows)
{
    // Settings of this run alone (read when the library starts).
    const std::string home = "/tmp/veldra-console-program-" + std::to_string(getpid());
    // The process ID keeps the folder unique per process, and overwrite is set so a value left
    // from an earlier test is replaced.
    setenv("VELDRA_CONFIG_HOME", home.c_str(), 1);
    struct HomeGuard {
        std::string path;
        ~HomeGuard() { std::filesystem::remove_all(path); }
    } homeGuard{home};
    ReleaseGuard guard;
    SetBatchConsole(false);
    DeviceProgramRun r = RunProgramWithDevices(
        "print \"x=\", 1; print :color=\"red\", :bd, \"warn\", :color=\"blue\", \" ok\"; print #second \"other\"; "
        "print [1,2;3,4];",
        30000, false, RealDeviceFolder());
    ASSERT_TRUE(r.finished);
    CIODevice* first = ConsoleDeviceManager().FindDevice("DEFAULT_CONSOLE");
    CIODevice* second = ConsoleDeviceManager().FindDevice("second");
    ASSERT_TRUE(first && second);
    HWND view = ConsoleView(first->Window());
    ASSERT_TRUE(view);
    const std::string text = Text(view);
    // The first two prints give "x=1\n" (4 characters) and "warn ok\n" (8 characters), hence the
    // 12-character prefix; the matrix print supplies the remaining two newlines.
    ASSERT_EQ(text.substr(0, 12), "x=1\nwarn ok\n") << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(Caption(first->Window()), "DEFAULT_CONSOLE - Nerith");
    EXPECT_EQ(Caption(second->Window()), "second - Nerith");
    EXPECT_EQ(Text(ConsoleView(second->Window())), "other\n");

    CHARFORMAT x = FormatAt(view, 0);
    // Text printed without options uses the system window text colour and the console font, where
    // 160 twips is 8 points.
    EXPECT_EQ(x.crTextColor, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_STREQ(x.szFaceName, "Courier New");
    EXPECT_EQ(x.yHeight, 160);
    // With "x=1\n" at 0 to 3, "warn" starts at 4, " ok" spans 8 to 10 so 9 is its 'o', and 13 lies
    // inside the matrix output after the newline at 11.
    CHARFORMAT warn = FormatAt(view, 4), ok = FormatAt(view, 9), matrix = FormatAt(view, 13);
    // COLORREF is 0x00BBGGRR, so red is 0x0000FF and blue 0xFF0000; the matrix at 13 still being
    // blue and bold shows the last print's formatting carries into the next print.
    EXPECT_EQ(warn.crTextColor, 0x0000FFu);
    EXPECT_TRUE(warn.dwEffects & CFE_BOLD);
    EXPECT_EQ(ok.crTextColor, 0xFF0000u);
    EXPECT_TRUE(ok.dwEffects & CFE_BOLD);
    EXPECT_EQ(matrix.crTextColor, 0xFF0000u);
    EXPECT_TRUE(matrix.dwEffects & CFE_BOLD);
}

TEST(ConsoleProgram, InputIsTypedIntoTheConsole)
{
    const std::string home = "/tmp/veldra-console-input-" + std::to_string(getpid());
    setenv("VELDRA_CONFIG_HOME", home.c_str(), 1);
    struct HomeGuard {
        std::string path;
        ~HomeGuard() { std::filesystem::remove_all(path); }
    } homeGuard{home};
    ReleaseGuard guard;
    SetBatchConsole(false);
    // The user: waits for the console to take input, then types into it.
    std::thread user([] {
        // Polls for about ten seconds (2000 tries of 5 ms) until the console view exists and has
        // dropped ES_READONLY, which is how this test tells that the input is waiting.
        for (int i = 0; i < 2000; ++i) {
            CIODevice* d = ConsoleDeviceManager().FindDevice("DEFAULT_CONSOLE");
            HWND view = d && d->Window() ? ConsoleView(d->Window()) : nullptr;
            if (view && !(GetWindowLongPtr(view, GWL_STYLE) & ES_READONLY)) {
                SetForegroundWindow(d->Window());
                // Typed once the console's thread has given the view the focus.
                const DWORD thread = GetWindowThreadProcessId(view, nullptr);
                // Keystrokes are injected into whatever window has focus, so typing before the
                // view owns it would lose "Bob".
                for (int k = 0; k < 2000 && FocusOfThread(thread) != view; ++k) Sleep(5);
                InjectText("Bob");
                InjectKeyStroke(VK_RETURN);
                return;
            }
            Sleep(5);
        }
    });
    DeviceProgramRun r = RunProgramWithDevices("input \"Name? \", $N; print :color=\"red\", \"Hello \", N;", 30000,
                                               false, RealDeviceFolder());
    user.join();
    ASSERT_TRUE(r.finished);
    CIODevice* console = ConsoleDeviceManager().FindDevice("DEFAULT_CONSOLE");
    ASSERT_TRUE(console);
    HWND view = ConsoleView(console->Window());
    ASSERT_TRUE(view);
    // "Name? " is 6 characters and "Bob\n" 4 more, so position 10 is the 'H' of the red "Hello";
    // position 0 belongs to the prompt, which carries no colour.
    EXPECT_EQ(Text(view), "Name? Bob\nHello Bob\n");
    EXPECT_EQ(FormatAt(view, 10).crTextColor, 0x0000FFu);
    EXPECT_NE(FormatAt(view, 0).crTextColor, 0x0000FFu);
    std::string mirror;
    // Messages are joined with '|' so each expected phrase can be searched for in one string.
    for (const auto& m : r.messages) mirror += m + "|";
    EXPECT_NE(mirror.find("Name? Bob"), std::string::npos) << mirror;
    EXPECT_NE(mirror.find("Hello Bob"), std::string::npos) << mirror;
}

// Prints that keep coming wait in the window's queue for the console's next
// frame: more of them than half its room, and the last ones, with nothing
// asked of the window afterwards, all reach it in order.
TEST(ConsoleProgram, PrintsThatKeepComingAllShowByThemselves)
{
    const std::string home = "/tmp/veldra-console-flood-" + std::to_string(getpid());
    setenv("VELDRA_CONFIG_HOME", home.c_str(), 1);
    struct HomeGuard {
        std::string path;
        ~HomeGuard() { std::filesystem::remove_all(path); }
    } homeGuard{home};
    ReleaseGuard guard;
    SetBatchConsole(false);
    // Prints exceed the queue limit by 5000, so the queue must be drained in several passes rather
    // than all at once.
    const int n = (int)kConsoleQueueLimit + 5000;
    DeviceProgramRun r = RunProgramWithDevices("for(i = 1:" + std::to_string(n) + ") print \"line \", i; end;",
                                               60000, false, RealDeviceFolder());
    ASSERT_TRUE(r.finished);
    CIODevice* console = ConsoleDeviceManager().FindDevice("DEFAULT_CONSOLE");
    ASSERT_TRUE(console && console->Window());
    CConsolePrintQueue* queue = ConsolePrintQueueOf(console->Window());
    ASSERT_TRUE(queue);
    // Nothing is sent to the window: its own timer must come back for the rest.
    for (int i = 0; i < 2000 && !queue->Empty(); ++i) Sleep(5);
    EXPECT_TRUE(queue->Empty());
    HWND view = ConsoleView(console->Window());
    ASSERT_TRUE(view);
    const std::string text = Text(view);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), n);
    // Each of the first two lines is 7 characters, giving the 14-character prefix.
    EXPECT_EQ(text.substr(0, 14), "line 1\nline 2\n");
    const std::string last = "line " + std::to_string(n - 1) + "\nline " + std::to_string(n) + "\n";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST(ConsoleProgram, StopEndsAWaitingInput)
{
    const std::string home = "/tmp/veldra-console-stop-" + std::to_string(getpid());
    setenv("VELDRA_CONFIG_HOME", home.c_str(), 1);
    struct HomeGuard {
        std::string path;
        ~HomeGuard() { std::filesystem::remove_all(path); }
    } homeGuard{home};
    ReleaseGuard guard;
    SetBatchConsole(false);
    // Nobody types: the run is stopped once the input waits with its prompt shown.
    auto waiting = [] {
        CIODevice* d = ConsoleDeviceManager().FindDevice("DEFAULT_CONSOLE");
        HWND v = d && d->Window() ? ConsoleView(d->Window()) : nullptr;
        return v && !(GetWindowLongPtr(v, GWL_STYLE) & ES_READONLY) && Text(v).find("v? ") == 0;
    };
    DeviceProgramRun r = RunProgramWithDevices("N = 5; input \"v? \", $N; print \"after\";", 60000, false,
                                               RealDeviceFolder(), waiting);
    // A stopped run reports not finished; a run that finished means the input returned without
    // waiting.
    EXPECT_FALSE(r.finished) << "the input did not wait";
    std::string mirror;
    for (const auto& m : r.messages) mirror += m + "|";
    EXPECT_NE(mirror.find("INVALID"), std::string::npos) << mirror;
    EXPECT_EQ(mirror.find("after"), std::string::npos) << mirror;
    CIODevice* console = ConsoleDeviceManager().FindDevice("DEFAULT_CONSOLE");
    ASSERT_TRUE(console);
    HWND view = ConsoleView(console->Window());
    ASSERT_TRUE(view);
    // After the stop, the view holds only the prompt and a newline, and it is set read-only again.
    EXPECT_EQ(Text(view), "v? \n");
    EXPECT_TRUE(GetWindowLongPtr(view, GWL_STYLE) & ES_READONLY);
}

}  // namespace
