// The hidden run from start to end: a clean program closes the IDE by itself
// (the real program exits 0); an error of any kind leaves the IDE visible.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "ide_start_util.h"
#include "program_host.h"
#include "platform/afx/settings_file.h"

using namespace ide_test;

namespace {

// Adds hidden-run helpers to the IdeTest fixture: a program file under the test root, settings
// that mark a start as not the first, and a check that the frame outlives the run.
class HiddenRun : public IdeTest {
protected:
    // Every call writes the same root/program.vdx, so each start overwrites the last program's
    // text.
    fs::path Program(const std::string& text)
    {
        const fs::path p = root / "program.vdx";
        WriteText(p, text);
        return p;
    }
    // Must run before Start so the IDE reads these values; the row's autoOpen flag is stored under
    // key "100" as 1 or 0.
    void NotAFirstStart(bool autoOpen)
    {
        CSettingsFile& store = CSettingsFile::Open(ConfigFile().string());
        store.WriteInt("Settings", "Ver", 4);
        store.WriteInt("Settings", "100", autoOpen ? 1 : 0);
    }
    // Whether the frame is still there and visible after the run had time to end.
    bool StaysVisible()
    {
        // The handle is taken before pumping so the check afterwards is on the same window even if
        // it was destroyed meanwhile, which IsWindow then reports; a missing frame counts as not
        // visible.
        HWND frame = Frame() ? Frame()->m_hWnd : nullptr;
        // The predicate is never true, so this pumps messages for the full 1800 ms.
        PumpUntil([] { return false; }, 1800);   // past timer 10 (500 ms) and timer 101 (700 ms)
        return frame && ::IsWindow(frame) && ::IsWindowVisible(frame);
    }
};

TEST_F(HiddenRun, ACleanProgramClosesTheIdeWithoutShowingIt)
{
    ASSERT_TRUE(Start(IdeCommandLine{{Program("x = 1;\ny = x + 1;\n").string()}, true}));
    HWND frame = Frame()->m_hWnd;
    // Sampled on every pump pass, so a frame that is shown and hidden again between two checks
    // would go unseen.
    bool everShown = false;
    // Done once the frame is destroyed; 5000 ms is the limit for the clean run to close the IDE.
    EXPECT_TRUE(PumpUntil(
        [&] {
            everShown = everShown || (::IsWindow(frame) && ::IsWindowVisible(frame));
            return !::IsWindow(frame);
        },
        5000));
    EXPECT_FALSE(everShown);
}

TEST_F(HiddenRun, ErrorsLeaveTheIdeVisible)
{
    // Rows with firstStart set skip NotAFirstStart and start with no settings at all; the others
    // store a version and the auto-open flag first.
    const struct {
        const char* name;
        const char* text;
        bool firstStart;
        bool autoOpen;
    } rows[] = {
        {"runtime error", "x = 1;\nclear x;\nx;\n", false, true},
        {"runtime error, auto open off", "x = 1;\nclear x;\nx;\n", false, false},
        {"syntax error at the first start", "x = (1;\n", true, true},
        {"syntax error, auto open off", "x = (1;\n", false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        if (!r.firstStart) NotAFirstStart(r.autoOpen);
        ASSERT_TRUE(Start(IdeCommandLine{{Program(r.text).string()}, true}));
        EXPECT_TRUE(StaysVisible());
        EXPECT_FALSE(IsHiddenRun());
        EXPECT_NE(Frame()->m_wndOutputBar.m_output.GetWindowText().find("Error:"), std::string::npos);
        EXPECT_TRUE(Frame()->OutputBarVisible());
        // Clearing the modified flag keeps Close from stopping at a save prompt.
        if (CDocument* doc = Frame()->GetActiveDocument()) doc->SetModifiedFlag(FALSE);
        Close();
        // Removing the settings gives each row its own fresh start; the first-start row depends on
        // the rows before it having done this.
        fs::remove_all(root / "config");
        // Drains the message boxes so one row's boxes do not carry into the next row.
        TakeMessageBoxLog();
    }
}

TEST_F(HiddenRun, AStoredPlacementIsUsedWhenAnErrorShowsTheIde)
{
    // A plain start with no program; moving the frame and closing stores a 700 by 500 placement at
    // 60, 50 for the hidden start to reuse.
    ASSERT_TRUE(Start());
    Frame()->MoveWindow(RECT{60, 50, 760, 550});
    Close();
    ASSERT_TRUE(Start(IdeCommandLine{{Program("x = 1;\nclear x;\nx;\n").string()}, true}));
    HWND frame = Frame()->m_hWnd;
    EXPECT_TRUE(StaysVisible());
    RECT r;
    ::GetWindowRect(frame, &r);
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right, 760);
    EXPECT_EQ(r.bottom, 550);
}

TEST_F(HiddenRun, APlotProgramStaysUntilThePlotWindowClosesThenCloses)
{
    CSettingsFile& store = CSettingsFile::Open(ConfigFile().string());
    store.WriteInt("Settings", "Ver", 4);
    // Key "301" gets the build's bin directory before the start, so the IDE reads it at startup.
    store.WriteString("Settings", "301", std::string(std::getenv("VELDRA_OUT")) + "/bin");
    ASSERT_TRUE(Start(IdeCommandLine{{Program("o = {points=0.5}; plot circle #F (0, 0, 1, o);\n").string()}, true}));
    HWND frame = Frame()->m_hWnd;
    HWND plot = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            // The plot window is any visible top-level window other than the frame whose thread is
            // not this test's thread.
            for (const VisibleWindow& w : VisibleTopLevelWindows())
                if (w.hwnd != frame && ::GetWindowThreadProcessId(w.hwnd, nullptr) != ::GetCurrentThreadId()) plot = w.hwnd;
            return plot != nullptr;
        },
        10000));
    // The run is over, the plot window stays: so does the (hidden) IDE.
    PumpUntil([] { return false; }, 1800);
    ASSERT_TRUE(::IsWindow(frame));
    EXPECT_FALSE(::IsWindowVisible(frame));
    EXPECT_TRUE(IsHiddenRun());
    ::PostMessage(plot, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(frame); }, 5000));
}

TEST(HiddenRunProgram, ACleanHeadlessHiddenRunExitsZero)
{
    // The process id in the name keeps parallel test processes out of each other's directories.
    const fs::path dir = fs::path(testing::TempDir()) / ("hidden-exit-" + std::to_string(getpid()));
    fs::remove_all(dir);
    WriteText(dir / "clean.vdx", "a = 2 + 3;\n");
    const std::string exe = std::string(std::getenv("VELDRA_OUT")) + "/veldra";
    // Config and data homes point into the temporary directory, and timeout kills a hung run after
    // 20 s, which then fails the exit-code check.
    const std::string cmd = "cd " + dir.string() + " && VELDRA_HEADLESS=1 VELDRA_CONFIG_HOME=" + (dir / "config").string() +
                            " XDG_DATA_HOME=" + (dir / "data").string() + " timeout 20 " + exe +
                            " --hidden-run clean.vdx >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status; WIFEXITED is false when the process was killed by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The interactive start wrote its desktop files and the settings.
    EXPECT_TRUE(fs::exists(dir / "data" / "applications" / "veldra.desktop"));
    EXPECT_TRUE(fs::exists(dir / "config" / "Brenholt" / "Veldra.conf"));
    fs::remove_all(dir);
}

// The standard output of a shell command.
std::string CommandOutput(const std::string& cmd)
{
    std::string out;
    // When popen fails the result is an empty string; otherwise reading stops when fread returns 0
    // at end of stream.
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Whether a process runs with this argument.
bool ProcessWithArgument(const std::string& arg)
{
    std::error_code ec;
    // The error_code overloads end the scan on an unreadable /proc instead of throwing.
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string cmdline = ReadText(it->path() / "cmdline");
        // /proc cmdline separates arguments with NUL, so this matches --hidden-run followed
        // directly by arg as the next argument.
        if (cmdline.find(std::string("--hidden-run") + '\0' + arg) != std::string::npos) return true;
    }
    return false;
}

// Polls done every 50 ms; true at once if done already holds, false once the deadline passes
// without it.
bool WaitFor(const std::function<bool()>& done, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// After a first start, a file manager built on GIO opens a program with the
// hidden run, with update-desktop-database or without it (the start lists the
// entry itself); a user's own default application still wins.
TEST(HiddenRunProgram, GioOpensAProgramWithTheHiddenRunAndAUsersOwnDefaultWins)
{
    // Skips rather than fails where the desktop tools are not installed.
    if (std::system("command -v gio >/dev/null && command -v update-mime-database >/dev/null") != 0)
        GTEST_SKIP() << "gio or update-mime-database is missing (scripts/setup installs them)";
    const std::string exe = std::string(std::getenv("VELDRA_OUT")) + "/veldra";
    // The second pass limits PATH to dir/bin, which holds only update-mime-database, so
    // update-desktop-database cannot be found.
    for (const bool tool : {true, false}) {
        SCOPED_TRACE(tool ? "with update-desktop-database" : "without update-desktop-database");
        const fs::path dir = fs::path(testing::TempDir()) / ("gio-open-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "bin");
        fs::create_symlink("/usr/bin/update-mime-database", dir / "bin" / "update-mime-database");
        WriteText(dir / "clean.vdx", "a = 1;\n");
        WriteText(dir / "ran.vdx", "f = fopen(\"ran.txt\", CREATE_ALWAYS);\nfwriteln(f, \"ran\");\nfclose(f);\n");
        // HOME and every XDG directory point into the temporary directory so the user's real
        // associations stay untouched; LC_ALL=C.UTF-8 keeps gio's messages untranslated for
        // defaultOf to match.
        const std::string env = "cd " + dir.string() + " && HOME=" + (dir / "home").string() +
                                " XDG_DATA_HOME=" + (dir / "data").string() + " XDG_CONFIG_HOME=" +
                                (dir / "config").string() + " VELDRA_CONFIG_HOME=" + (dir / "config").string() +
                                " VELDRA_HEADLESS=1 LC_ALL=C.UTF-8 ";
        // timeout is given by absolute path because the second pass's PATH lacks it.
        const std::string start = env + (tool ? "" : "PATH=" + (dir / "bin").string() + " ") + "/usr/bin/timeout 30 " + exe +
                                  " --hidden-run clean.vdx >/dev/null 2>&1";
        int status = std::system(start.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << start;
        const std::string mime = env + "timeout 30 gio mime text/x-veldra 2>&1";
        // Takes the last space-separated word of gio's first line, so a line "Default application
        // ...: veldra.desktop" yields "veldra.desktop"; any other first line gets the whole output
        // appended so the failing expectation shows it.
        const auto defaultOf = [&] {
            const std::string said = CommandOutput(mime);
            const std::string line = said.substr(0, said.find('\n'));
            return line.substr(line.rfind(' ') + 1) + (line.find("Default application") == 0 ? "" : " in: " + said);
        };
        EXPECT_EQ(defaultOf(), "veldra.desktop");
        const std::string ran = (dir / "ran.vdx").string();
        // ran.vdx writes ran.txt, so that file's text is the proof that gio really ran the
        // program.
        status = std::system((env + "timeout 30 gio open " + ran + " 2>&1").c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(WaitFor([&] { return ReadText(dir / "ran.txt").find("ran") != std::string::npos; }, 30))
            << "gio open did not run the program";
        // The run counts as ended once no process has --hidden-run followed by this path in its
        // arguments.
        EXPECT_TRUE(WaitFor([&] { return !ProcessWithArgument(ran); }, 30)) << "the hidden run did not end";
        // The user's own choice, and a later start that leaves it alone.
        const std::string choice = "[Default Applications]\ntext/x-veldra=mine.desktop;\n";
        // A user's own default plus its desktop entry, then a second start: the default and the
        // mimeapps.list text must both be left as written.
        WriteText(dir / "config" / "mimeapps.list", choice);
        WriteText(dir / "data" / "applications" / "mine.desktop",
                  "[Desktop Entry]\nType=Application\nName=Mine\nExec=true %f\nMimeType=text/x-veldra;\n");
        status = std::system(start.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << start;
        EXPECT_EQ(defaultOf(), "mine.desktop");
        EXPECT_EQ(ReadText(dir / "config" / "mimeapps.list"), choice);
        fs::remove_all(dir);
    }
}

}  // namespace
