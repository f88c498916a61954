// The IDE's start-up and shutdown: help on the first start, the desktop
// files, dropped files and the recent list, the bar state and the placement
// across restarts, the hidden run's frame, and the frame's command states.
#include <sys/stat.h>
#include "tests/support/open_external_log.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include "ide/shell/child_frame.h"
#include "ide/shell/resources.h"
#include "ide/shell/shell_registration.h"
#include "ide_start_util.h"
#include "platform/backend/headless.h"
#include "platform/afx/settings_file.h"
#include "platform/kernel/library.h"
#include "values/app_settings.h"
#include "values/output_stream.h"

using namespace ide_test;

namespace {

// Pumps, timers included, until done() or the time is up.
bool PumpUntilDone(const std::function<bool()>& done, int milliseconds)
{
    // Checks done() after each idle pump, then waits up to 10 ms for any input, timer or message
    // before pumping again. It returns false only once the deadline has passed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        PumpUntilIdle();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// A hidden run closes the IDE 700 ms after its programs end, unless a plot
// or console window is still open: a program that leaves a plot window keeps
// the IDE (hidden) however slowly the test goes on.
void HiddenRunProgramKeepsAPlotOpen(const fs::path& configFile, const fs::path& program)
{
    // Writes the settings the hidden run reads. getenv is used unchecked here, so VELDRA_OUT must
    // be set.
    CSettingsFile& store = CSettingsFile::Open(configFile.string());
    store.WriteInt("Settings", "Ver", 4);
    store.WriteString("Settings", "301", std::string(std::getenv("VELDRA_OUT")) + "/bin");
    // The program plots one point, so its run leaves a plot window open and keeps the hidden IDE
    // alive.
    WriteText(program, "x = 1;\nplot #F (1, 1);\n");
}

// The first visible top-level window of another thread (the plot window).
HWND WaitForAnotherThreadsWindow(HWND frame)
{
    HWND found = nullptr;
    PumpUntilDone(
        [&] {
            // A window counts only if it is not the frame and belongs to another thread. On a 30 s
            // timeout found stays null and null is returned.
            for (const VisibleWindow& w : VisibleTopLevelWindows())
                if (w.hwnd != frame && ::GetWindowThreadProcessId(w.hwnd, nullptr) != ::GetCurrentThreadId())
                    found = w.hwnd;
            return found != nullptr;
        },
        30000);
    return found;
}

void ClosePlotWindow(HWND plot)
{
    ::PostMessage(plot, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntilDone([&] { return !::IsWindow(plot); }, 30000));
}

std::string SourceDir()
{
    const char* s = std::getenv("VELDRA_SOURCE");
    return s ? s : ".";
}

struct timespec MTime(const fs::path& p)
{
    // st is zero-initialised and the stat result is not checked.
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mtim;
}

// Compares nanoseconds as well, so a rewrite within the same second still counts as a change.
bool SameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

TEST_F(IdeTest, FirstStartOpensTheHelpContentsOnceTheSecondStartNone)
{
    ASSERT_TRUE(Start());
    // The first start opens the help page once, as a file URL. After Restart nothing is opened and
    // no box appears.
    EXPECT_EQ(AfxTakeOpenExternalLog(), (std::vector<std::string>{"file://" + help.string()}));
    EXPECT_EQ(Frame()->GetTitle(), "Veldra");
    Restart();
    EXPECT_TRUE(AfxTakeOpenExternalLog().empty());
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(IdeTest, FirstStartWithoutAHelpPageWarnsInTheOutputBarWithoutABox)
{
    // Without the help file nothing is opened; the start writes a warning to the output bar
    // instead.
    fs::remove(help);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(AfxTakeOpenExternalLog().empty());
    EXPECT_TRUE(BoxTexts().empty()) << "no box before the main window is up";
    const std::string output = Frame()->m_wndOutputBar.m_output.GetWindowText();
    EXPECT_NE(output.find("Warning: Cannot open the help file " + help.string() + "."), std::string::npos) << output;
}

// Without the tests' hook: an xdg-open that finds nothing to show the page
// with, then none at all; each is a warning in the output bar, never a box.
TEST_F(IdeTest, HelpThatCannotBeShownIsAWarningInTheOutputBar)
{
    ASSERT_TRUE(Start());
    AfxTakeOpenExternalLog();
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    // An xdg-open script that exits with 3. PATH is then set to this folder only, so it is the
    // opener found.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit 3\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", bin.c_str(), 1);
    // Removes the tests' hook so the command really goes to the opener.
    AfxSetOpenExternalHook(nullptr);
    auto output = [&] { return Frame()->m_wndOutputBar.m_output.GetWindowText(); };
    Frame()->SendMessage(WM_COMMAND, ID_HELP_CONTENTS);
    const std::string failed = "Warning: Cannot show the help page " + help.string() + ": nothing opened it.";
    // The warning may come some time after the command, so the output is polled for up to about 5
    // s.
    for (int i = 0; i < 500 && output().find(failed) == std::string::npos; ++i) {
        PumpUntilIdle();
        Sleep(10);
    }
    EXPECT_NE(output().find(failed), std::string::npos) << output();
    fs::remove(bin / "xdg-open");
    // The script is removed and PATH holds only its folder, so xdg-open cannot be found at all.
    Frame()->SendMessage(WM_COMMAND, ID_HELP_WEBPAGE);
    EXPECT_NE(output().find("Warning: Cannot show the help: the command xdg-open is missing."), std::string::npos);
    // PATH and the log hook are restored before the last check, so later tests run with them even
    // if it fails.
    setenv("PATH", oldPath.c_str(), 1);
    InstallOpenExternalLog();
    EXPECT_TRUE(BoxTexts().empty());
}

// A first start where the opener complains at length and fails: the warning
// says it all, the opener's lines go nowhere near the terminal (the opener
// notes where its standard output and error lead).
TEST_F(IdeTest, AFirstStartWhoseOpenerFailsWarnsAndKeepsTheTerminalQuiet)
{
    const fs::path bin = root / "bin", fds = root / "opener-fds";
    fs::create_directories(bin);
    // The script records where its descriptors 1 and 2 lead. It writes to a .part file and renames
    // it, so the test never reads a half-written file. Then it prints ten lines to each stream and
    // exits 1.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\n"
                                       "out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
                                       "printf '%s\\n%s\\n' \"$out\" \"$err\" > '" << fds.string() << ".part'\n"
                                       "mv '" << fds.string() << ".part' '" << fds.string() << "'\n"
                                       "for i in 1 2 3 4 5 6 7 8 9 10; do\n"
                                       "  echo \"xdg-open: no method available for opening '$1'\"\n"
                                       "  echo \"gio: $1: Operation not supported\" >&2\n"
                                       "done\n"
                                       "exit 1\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    // The folder goes first in PATH, so this script shadows any other xdg-open.
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    AfxSetOpenExternalHook(nullptr);
    const bool started = Start();
    // Restored before the ASSERT, so a failed start does not leave PATH or the hook changed for
    // later tests.
    setenv("PATH", oldPath.c_str(), 1);
    InstallOpenExternalLog();
    ASSERT_TRUE(started);
    auto output = [&] { return Frame()->m_wndOutputBar.m_output.GetWindowText(); };
    const std::string failed = "Warning: Cannot show the help page " + help.string() + ": nothing opened it.";
    EXPECT_TRUE(PumpUntilDone([&] { return output().find(failed) != std::string::npos; }, 30000)) << output();
    ASSERT_TRUE(fs::exists(fds));
    // Both of the opener's output streams are expected to lead to /dev/null.
    EXPECT_EQ(ReadText(fds), "/dev/null\n/dev/null\n");
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(IdeTest, DesktopFilesEqualTheFixturesAndAreNotRewrittenWhenEqual)
{
    ASSERT_TRUE(Start({}, true));
    const fs::path desktop = root / "data" / "applications" / "veldra.desktop";
    const fs::path mime = root / "data" / "mime" / "packages" / "veldra.xml";
    std::string expected = ReadText(SourceDir() + "/tests/ide/data/veldra.desktop.in");
    // The fixture holds @EXE@ where the program path goes. Only the first occurrence is replaced;
    // 5 is its length.
    expected.replace(expected.find("@EXE@"), 5, GetProgramPath());
    EXPECT_EQ(ReadText(desktop), expected);
    EXPECT_EQ(ReadText(mime), ReadText(SourceDir() + "/tests/ide/data/veldra.xml"));
    // The icon the entry names is the IDE window's own.
    EXPECT_EQ(ReadText(root / "data" / "icons" / "hicolor" / "48x48" / "apps" / "veldra.png"),
              ReadText(SourceDir() + "/ide/res/ICON128.png"));
    SIZE iconSize{};
    std::vector<uint32_t> icon;
    ASSERT_TRUE(HeadlessGetWindowIcon(Frame()->m_hWnd, &iconSize, &icon)) << "the IDE window has no icon";
    EXPECT_EQ(iconSize.cx, 48);
    EXPECT_EQ(iconSize.cy, 48);
    // >> 24 takes a pixel's alpha byte. The icon is row-major and 48 wide, so index 24 * 48 + 24
    // is its centre.
    EXPECT_EQ(icon.front() >> 24, 0u) << "the corner is transparent";
    EXPECT_EQ(icon[24 * 48 + 24] >> 24, 255u) << "the middle is opaque";
    const auto desktopTime = MTime(desktop), mimeTime = MTime(mime);
    Restart({}, true);
    // Unchanged modification times after the restart show that files equal to the expected text
    // are not rewritten.
    EXPECT_TRUE(SameTime(MTime(desktop), desktopTime));
    EXPECT_TRUE(SameTime(MTime(mime), mimeTime));
    // A changed entry is put right.
    WriteText(desktop, "[Desktop Entry]\nExec=/somewhere/else\n");
    // The changed desktop entry is written back to the expected text.
    EXPECT_EQ(RegisterShellFiles(GetProgramPath()), 1);
    EXPECT_EQ(ReadText(desktop), expected);
}

// File managers built on GIO choose a file's application from the folder's
// mimeinfo.cache: a start lists the entry there, keeping what else it lists,
// when the cache lacks it, even with the desktop files unchanged.
TEST_F(IdeTest, AStartListsTheEntryInTheApplicationsCacheKeepingTheRest)
{
    const fs::path apps = root / "data" / "applications";
    ASSERT_TRUE(Start({}, true));
    // The line is searched with its newlines on both sides, so a longer line that merely contains
    // it does not count.
    EXPECT_NE(ReadText(apps / "mimeinfo.cache").find("\ntext/x-veldra=veldra.desktop;\n"), std::string::npos)
        << ReadText(apps / "mimeinfo.cache");
    // Another application's entry, and a cache written without ours.
    WriteText(apps / "other.desktop", "[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\n"
                                      "MimeType=text/x-veldra;text/plain;\n");
    WriteText(apps / "mimeinfo.cache", "[MIME Cache]\ntext/plain=other.desktop;\ntext/x-veldra=other.desktop;\n");
    Restart({}, true);
    const std::string cache = ReadText(apps / "mimeinfo.cache");
    EXPECT_NE(cache.find("\ntext/plain=other.desktop;\n"), std::string::npos) << cache;
    const size_t line = cache.find("\ntext/x-veldra=");
    ASSERT_NE(line, std::string::npos) << cache;
    // 15 is the length of "\ntext/x-veldra=", so listed is the value of that line up to its
    // newline.
    const std::string listed = cache.substr(line + 15, cache.find('\n', line + 1) - line - 15);
    EXPECT_NE(listed.find("other.desktop;"), std::string::npos) << listed;
    EXPECT_NE(listed.find("veldra.desktop;"), std::string::npos) << listed;
}

// What the start writes when update-desktop-database is missing.
TEST(ShellRegistration, TheCacheGainsTheEntryAndKeepsEveryOtherLine)
{
    // Cases: an empty cache, a missing key, an existing list, a list without its final semicolon,
    // a list that already names the entry (left unchanged), the key in another section, and a name
    // that merely ends like the entry's.
    const struct {
        const char *before, *after;
    } cases[] = {
        {"", "[MIME Cache]\ntext/x-veldra=veldra.desktop;\n"},
        {"[MIME Cache]\ntext/plain=a.desktop;\n", "[MIME Cache]\ntext/plain=a.desktop;\ntext/x-veldra=veldra.desktop;\n"},
        {"[MIME Cache]\ntext/x-veldra=a.desktop;\nimage/png=b.desktop;\n",
         "[MIME Cache]\ntext/x-veldra=a.desktop;veldra.desktop;\nimage/png=b.desktop;\n"},
        {"[MIME Cache]\ntext/x-veldra=a.desktop\n", "[MIME Cache]\ntext/x-veldra=a.desktop;veldra.desktop;\n"},
        {"[MIME Cache]\ntext/x-veldra=a.desktop;veldra.desktop;\n", "[MIME Cache]\ntext/x-veldra=a.desktop;veldra.desktop;\n"},
        // Another section: the line goes into the cache's own.
        {"[MIME Cache]\ntext/plain=a.desktop;\n\n[Other]\ntext/x-veldra=b.desktop;\n",
         "[MIME Cache]\ntext/plain=a.desktop;\ntext/x-veldra=veldra.desktop;\n\n[Other]\ntext/x-veldra=b.desktop;\n"},
        // A name that only ends like the entry's is another entry.
        {"[MIME Cache]\ntext/x-veldra=my-veldra.desktop;\n",
         "[MIME Cache]\ntext/x-veldra=my-veldra.desktop;veldra.desktop;\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(MimeInfoCacheWithEntry(c.before), c.after) << c.before;
}

TEST_F(IdeTest, DesktopEntryQuotesAProgramPathWithBlanksAndPercent)
{
    // In the Exec line the percent is doubled and the path with blanks is quoted; --hidden-run and
    // %f follow. A single backslash in the path becomes four in the file.
    const std::string text = DesktopEntryText("/opt/my tools/100%/veldra");
    EXPECT_NE(text.find("Exec=\"/opt/my tools/100%%/veldra\" --hidden-run %f\n"), std::string::npos) << text;
    EXPECT_NE(DesktopEntryText("/a\\b c").find("Exec=\"/a\\\\\\\\b c\" --hidden-run %f\n"), std::string::npos);
}

TEST_F(IdeTest, TwoDroppedFilesOpenTwoDocumentsListedInTheRecentFilesAfterRestart)
{
    const fs::path a = root / "a.vdx", b = root / "b.vdx";
    WriteText(a, "x = 1;\n");
    WriteText(b, "y = 2\n");
    ASSERT_TRUE(Start());
    RECT r;
    ::GetWindowRect(Frame()->m_hWnd, &r);
    // Drops both files at the centre of the frame, in screen coordinates.
    InjectDropFiles((r.left + r.right) / 2, (r.top + r.bottom) / 2, {a.string(), b.string()});
    PumpUntilIdle();
    EXPECT_EQ(app->m_pDocManager->GetOpenDocumentCount(), 2);
    EXPECT_EQ(Frame()->Children().size(), 2u);
    Restart();
    // The recent list puts b, opened after a, first.
    EXPECT_EQ(app->m_pRecentFileList->Paths(), (std::vector<std::string>{b.string(), a.string()}));
}

TEST_F(IdeTest, AHiddenCalcBarStaysHiddenAfterRestart)
{
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Frame()->m_wndCalcBar.IsVisible());
    // Probe reports the command's update state; checked 1 means the menu item is ticked.
    EXPECT_EQ(Probe(Frame(), ID_VIEW_CALCBAR).checked, 1);
    Frame()->SendMessage(WM_COMMAND, ID_VIEW_CALCBAR);
    PumpUntilIdle();
    EXPECT_FALSE(Frame()->m_wndCalcBar.IsVisible());
    EXPECT_EQ(Probe(Frame(), ID_VIEW_CALCBAR).checked, 0);
    Restart();
    EXPECT_FALSE(Frame()->m_wndCalcBar.IsVisible());
    // Only the bar hidden at close stays hidden; the toolbar and output bar keep their default
    // visibility.
    EXPECT_TRUE(Frame()->m_wndToolBar.IsVisible());
    EXPECT_TRUE(Frame()->OutputBarVisible());
}

TEST_F(IdeTest, ASavedBarStateNamingAnUnknownBarIsIgnored)
{
    ASSERT_TRUE(Start());
    Frame()->SendMessage(WM_COMMAND, ID_VIEW_CALCBAR);
    PumpUntilIdle();
    Close();
    // The same saved state, with one more bar id that no frame has.
    CSettingsFile& store = CSettingsFile::Open(ConfigFile().string());
    // Reload reads what Close wrote to disk before the stored list is changed.
    store.Reload();
    std::vector<uint8_t> ids;
    ASSERT_TRUE(store.GetBinary("Brenholt-Bars", "Ids", ids));
    // Four more bytes go onto the stored id list. VerifyBarState then rejects the saved state, and
    // the frame uses the default layout: the calc bar shows although it was hidden at close.
    for (uint8_t v : {0xF0, 0xE8, 0x00, 0x00}) ids.push_back(v);
    ASSERT_TRUE(store.WriteBinary("Brenholt-Bars", "Ids", ids.data(), ids.size()));
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Frame()->VerifyBarState("Brenholt"));
    EXPECT_TRUE(Frame()->m_wndCalcBar.IsVisible());   // the default layout, not the saved one
    EXPECT_TRUE(Frame()->OutputBarVisible());
}

TEST_F(IdeTest, TheWindowPlacementRoundTrips)
{
    ASSERT_TRUE(Start());
    Frame()->MoveWindow(RECT{120, 90, 920, 690});
    Close();
    std::vector<uint8_t> stored;
    CSettingsFile& store = CSettingsFile::Open(ConfigFile().string());
    store.Reload();
    ASSERT_TRUE(store.GetBinary("Settings", "Winpos", stored));
    // The placement is stored as a 44-byte record, and the next start must restore the exact
    // window rectangle from it.
    ASSERT_EQ(stored.size(), 44u);
    ASSERT_TRUE(Start());
    RECT r;
    ::GetWindowRect(Frame()->m_hWnd, &r);
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 90);
    EXPECT_EQ(r.right, 920);
    EXPECT_EQ(r.bottom, 690);
    EXPECT_TRUE(::IsWindowVisible(Frame()->m_hWnd));
}

TEST_F(IdeTest, HiddenRunKeepsTheFrameHiddenForWarningsAndShowsItAtTheFirstError)
{
    const fs::path a = root / "a.vdx";
    HiddenRunProgramKeepsAPlotOpen(ConfigFile(), a);
    // A hidden run of a, the file set up to leave a plot window open.
    ASSERT_TRUE(Start(IdeCommandLine{{a.string()}, true}));
    HWND frame = Frame()->m_hWnd;
    // The plot window belongs to another thread; its appearance also shows that the program has
    // run.
    const HWND plot = WaitForAnotherThreadsWindow(frame);
    ASSERT_TRUE(plot);
    EXPECT_TRUE(IsHiddenRun()) << Frame()->m_wndOutputBar.m_output.GetWindowText();
    EXPECT_FALSE(::IsWindowVisible(frame));
    // A warning leaves the hidden run hidden. An error ends it and shows the frame with its output
    // bar.
    ReportWarning() << "only a warning";
    PumpUntilIdle();
    EXPECT_FALSE(::IsWindowVisible(frame));
    EXPECT_TRUE(IsHiddenRun());
    ReportError() << "a real error";
    PumpUntilIdle();
    EXPECT_TRUE(::IsWindowVisible(frame));
    EXPECT_FALSE(IsHiddenRun());
    EXPECT_TRUE(Frame()->OutputBarVisible());
    // Closed so that no plot window of this run remains for the next test.
    ClosePlotWindow(plot);
}

TEST_F(IdeTest, HiddenRunShowsTheFrameAtAnErrorEvenWithAutoOpenOff)
{
    const fs::path a = root / "a.vdx";
    HiddenRunProgramKeepsAPlotOpen(ConfigFile(), a);
    ASSERT_TRUE(Start(IdeCommandLine{{a.string()}, true}));
    const HWND plot = WaitForAnotherThreadsWindow(Frame()->m_hWnd);
    ASSERT_TRUE(plot);
    // The setting is off only around the error and restored before the checks, so a failing check
    // leaves it as it was.
    const bool autoOpen = AppSettings::OutputAutoOpen;
    AppSettings::OutputAutoOpen = false;
    ReportError() << "a real error";
    PumpUntilIdle();
    AppSettings::OutputAutoOpen = autoOpen;
    EXPECT_TRUE(::IsWindowVisible(Frame()->m_hWnd));
    EXPECT_TRUE(Frame()->OutputBarVisible());
    EXPECT_FALSE(IsHiddenRun());
    ClosePlotWindow(plot);
}

TEST_F(IdeTest, HiddenRunWhoseFileCannotBeOpenedShowsTheFrameAndKeepsItShown)
{
    // No "Winpos" yet: the frame must not be hidden again after the error.
    ASSERT_TRUE(Start(IdeCommandLine{{(root / "missing.vdx").string()}, true}));
    TakeMessageBoxLog();
    EXPECT_FALSE(IsHiddenRun());
    EXPECT_TRUE(::IsWindowVisible(Frame()->m_hWnd));
}

TEST_F(IdeTest, HiddenRunStoresTheRecordedShowCommandNotTheHiddenState)
{
    const fs::path a = root / "a.vdx";
    WriteText(a, "x = 1;\n");
    ASSERT_TRUE(Start(IdeCommandLine{{a.string()}, true}));
    Close();
    std::vector<uint8_t> stored;
    CSettingsFile& store = CSettingsFile::Open(ConfigFile().string());
    store.Reload();
    ASSERT_TRUE(store.GetBinary("Settings", "Winpos", stored));
    ASSERT_EQ(stored.size(), 44u);
    // The 44 bytes match the WINDOWPLACEMENT layout, where showCmd follows length and flags at
    // offset 8. A hidden run must store SW_SHOWNORMAL there, not its hidden state.
    EXPECT_EQ(stored[8], SW_SHOWNORMAL);
}

TEST_F(IdeTest, FrameCommandStatesWithAndWithoutADocument)
{
    ASSERT_TRUE(Start());
    struct Row {
        UINT id;
        int noDoc, withDoc;   // enabled state; -1: the handler does not touch it
    };
    const Row rows[] = {
        {ID_VIEW_OUTPUT, 1, 1},       {ID_VIEW_EDITOR, 0, 1},      {ID_VIEW_VARIABLES, 0, 1},
        {ID_VIEW_FUNCTIONS, 0, 1},    {ID_VIEW_WATCHER, 0, 0},     {ID_TOOLS_SETTINGS, 1, 1},
        {ID_HELP_CONTENTS, 1, 1},     {ID_HELP_INDEX, 1, 1},       {ID_HELP_WEBPAGE, 1, 1},
        {ID_HELP_F1, 1, 1},           {ID_VIEW_CALCBAR, -1, -1},   {ID_VIEW_OUTPUTBAR, -1, -1},
    };
    // Each row's enabled state is checked without a document; a row with -1 must stay untouched in
    // both states.
    for (const Row& r : rows) EXPECT_EQ(Probe(Frame(), r.id).enabled, r.noDoc) << r.id;
    EXPECT_EQ(Probe(Frame(), ID_VIEW_OUTPUTBAR).checked, 1);
    // Opens a document, so the withDoc column applies.
    app->OnFileNew();
    PumpUntilIdle();
    ASSERT_NE(Frame()->MDIGetActive(), nullptr);
    for (const Row& r : rows) EXPECT_EQ(Probe(Frame(), r.id).enabled, r.withDoc) << r.id;
    // Toggling the output bar clears its check mark.
    Frame()->SendMessage(WM_COMMAND, ID_VIEW_OUTPUTBAR);
    EXPECT_EQ(Probe(Frame(), ID_VIEW_OUTPUTBAR).checked, 0);
}

TEST_F(IdeTest, ADocumentFillsTheClientAreaAndBringsTheProgramMenu)
{
    ASSERT_TRUE(Start());
    HMENU frameMenu = ::GetMenu(Frame()->m_hWnd);
    app->OnFileNew();
    PumpUntilIdle();
    CMDIChildWnd* child = Frame()->MDIGetActive();
    ASSERT_NE(child, nullptr);
    RECT client, c;
    ::GetClientRect(Frame()->m_hWndMDIClient, &client);
    ::GetWindowRect(child->m_hWnd, &c);
    ::MapWindowPoints(nullptr, Frame()->m_hWndMDIClient, (POINT*)&c, 2);
    EXPECT_EQ(c.right - c.left, client.right);
    EXPECT_EQ(c.bottom - c.top, client.bottom);
    HMENU docMenu = ::GetMenu(Frame()->m_hWnd);
    EXPECT_NE(docMenu, frameMenu);
    char text[32] = {};
    // The item at position 3 of the document's menu.
    GetMenuString(docMenu, 3, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Program");
    // The frame grows: the child follows.
    Frame()->MoveWindow(RECT{0, 0, 1000, 800});
    PumpUntilIdle();
    ::GetClientRect(Frame()->m_hWndMDIClient, &client);
    ::GetWindowRect(child->m_hWnd, &c);
    // After the frame grows, the child's height still equals the client area's.
    EXPECT_EQ(c.bottom - c.top, client.bottom);
    child->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    // Closing the only child brings back the frame's own menu.
    EXPECT_EQ(::GetMenu(Frame()->m_hWnd), frameMenu);
}

TEST_F(IdeTest, KeyboardPassThroughKeepsKeysFromTheAccelerators)
{
    ASSERT_TRUE(Start());
    app->OnFileNew();
    PumpUntilIdle();
    auto* child = dynamic_cast<CChildFrame*>(Frame()->MDIGetActive());
    ASSERT_NE(child, nullptr);
    child->GetActiveView()->SetFocus();
    // Each message goes through the application's PreTranslateMessage as in the main loop, so
    // accelerators such as F1 are translated. A true result consumes the message.
    auto pumpAsTheLoopDoes = [&] { PumpUntilIdle([&](MSG& m) { return app->PreTranslateMessage(&m) != FALSE; }); };
    AfxTakeOpenExternalLog();
    InjectKeyStroke(VK_F1);
    pumpAsTheLoopDoes();
    EXPECT_EQ(AfxTakeOpenExternalLog().size(), 1u);   // F1: help
    // With pass-through on, F1 is kept from the accelerators, so no help page is opened.
    child->SetKeyboardPassThrough(true);
    InjectKeyStroke(VK_F1);
    pumpAsTheLoopDoes();
    EXPECT_TRUE(AfxTakeOpenExternalLog().empty());
    child->SetKeyboardPassThrough(false);
}

TEST_F(IdeTest, TheCalcBarSharesTheMainToolbarsRowAndTheOutputBarIsAtTheBottom)
{
    ASSERT_TRUE(Start());
    RECT main, calc, out, frame;
    Frame()->m_wndToolBar.GetWindowRect(&main);
    Frame()->m_wndCalcBar.GetWindowRect(&calc);
    Frame()->m_wndOutputBar.GetWindowRect(&out);
    ::GetWindowRect(Frame()->m_hWnd, &frame);
    EXPECT_EQ(calc.top, main.top);
    // The calc bar shares the main toolbar's top and lies to its right; the output bar lies below.
    EXPECT_GE(calc.left, main.right);
    EXPECT_GT(out.top, main.bottom);
    EXPECT_EQ(Frame()->m_wndOutputBar.GetDlgCtrlID(), 134);
    EXPECT_EQ(Frame()->m_wndOutputBar.GetWindowText(), "Output bar");
    // Each command of the toolbars is a button with its image.
    EXPECT_EQ(Frame()->m_wndToolBar.CommandToIndex(ID_FILE_NEW), 0);
    // The stop command has a button in the calc bar, at an index that is not negative.
    EXPECT_GE(Frame()->m_wndCalcBar.CommandToIndex(ID_PROGRAM_STOP), 0);
}

TEST_F(IdeTest, TheCursorPaneShowsLineAndColumn)
{
    ASSERT_TRUE(Start());
    Frame()->SetCursorPosText(12, 7);
    EXPECT_EQ(Frame()->m_wndStatusBar.GetPaneText(1), "Ln 12, Col 7");
    EXPECT_EQ(Frame()->SendMessage(WM_SETICON, 0, 0), 0);
}

TEST(HelpContexts, MapToTheirTopics)
{
    const struct {
        unsigned context, target;
        const char* fragment;
    } rows[] = {
        {0x20096, 0x20097, "context-20097"}, {0x20097, 0x20097, "context-20097"}, {0x20098, 0x20098, "context-20098"},
        {0x20099, 0x20099, "context-20099"}, {0x2009B, 0x20099, "context-20099"}, {0x2009D, 0x20099, "context-20099"},
        {0x2009E, 0x20099, "context-20099"}, {0x2009F, 0x2009F, "context-2009f"}, {0x200A0, 0x2009F, "context-2009f"},
        {0x200A1, 0x2009F, "context-2009f"}, {0x2009A, 0x20080, ""},              {0x2009C, 0x20080, ""},
        {0x20080, 0x20080, ""},              {0x20081, 0x20080, ""},              {0, 0x20080, ""},
    };
    // Each context maps to a target and to a fragment. The fragment names the target in lowercase
    // hex, or is empty for rows that go to the general target.
    for (const auto& r : rows) {
        EXPECT_EQ(HelpContextTarget(r.context), r.target) << std::hex << r.context;
        EXPECT_EQ(HelpContextFragment(r.context), r.fragment) << std::hex << r.context;
    }
}

TEST_F(IdeTest, KeywordHelpOpensTheWordsAnchorOrWarnsAndOpensThePage)
{
    ASSERT_TRUE(Start());
    AfxTakeOpenExternalLog();
    // A known word opens the page with the word as its anchor.
    app->KeywordHelp("sin");
    EXPECT_EQ(AfxTakeOpenExternalLog(), (std::vector<std::string>{"file://" + help.string() + "#sin"}));
    app->KeywordHelp("nosuchword");
    const auto boxes = TakeMessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    // The box text is checked exactly as the program writes it.
    EXPECT_EQ(boxes[0].text, "Identifier or keyword is not find");
    EXPECT_EQ(boxes[0].caption, "Warning");
    EXPECT_EQ(AfxTakeOpenExternalLog(), (std::vector<std::string>{"file://" + help.string()}));
    // A page in a folder with a blank is opened by its escaped address.
    const fs::path spaced = root / "my help" / "Veldra.html";
    WriteText(spaced, ReadText(help));
    SetHelpFilePath(spaced.string());
    app->KeywordHelp("while");
    // The blank in the folder name is escaped as %20 in the address, and the anchor is appended.
    EXPECT_EQ(AfxTakeOpenExternalLog(), (std::vector<std::string>{"file://" + root.string() + "/my%20help/Veldra.html#while"}));
    SetHelpFilePath(help.string());
    // Context help of a tool window opens its topic.
    app->WinHelp(0x2009B);
    EXPECT_EQ(AfxTakeOpenExternalLog(), (std::vector<std::string>{"file://" + help.string() + "#context-20099"}));
}

// The windows need an X display: without one the IDE says so on one line,
// points to --run and exits with 3, whatever the session asks of Qt (a
// Wayland session asks every program for Wayland and may have no XWayland).
TEST(IdeProgram, WithoutADisplayTheIdeFormsPointToRunAndExit3)
{
    // The built program is run through env, so each case sets or unsets the display variables
    // itself.
    const std::string exe = std::string(std::getenv("VELDRA_OUT")) + "/veldra";
    struct Case {
        const char* env;
        const char* args;
        const char* said;
    };
    const Case cases[] = {
        {"-u DISPLAY -u WAYLAND_DISPLAY", "", "no display to show windows on (DISPLAY is not set)"},
        {"-u DISPLAY -u WAYLAND_DISPLAY", " some.vdx", "no display to show windows on (DISPLAY is not set)"},
        {"-u DISPLAY -u WAYLAND_DISPLAY", " --hidden-run some.vdx",
         "no display to show windows on (DISPLAY is not set)"},
        {"-u DISPLAY WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland", " --hidden-run some.vdx",
         "the windows need an X display (XWayland under Wayland) and DISPLAY is not set"},
        {"-u DISPLAY WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=xcb", " some.vdx",
         "the windows need an X display (XWayland under Wayland) and DISPLAY is not set"},
        // An X display that cannot be opened, whatever platform Qt is asked for.
        {"-u WAYLAND_DISPLAY DISPLAY=:4711 QT_QPA_PLATFORM=xcb", " some.vdx", "cannot open the X display :4711"},
        {"-u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=:4711", "", "cannot open the X display :4711"},
        {"WAYLAND_DISPLAY=wayland-0 DISPLAY=:4711 QT_QPA_PLATFORM=wayland", " --hidden-run some.vdx",
         "cannot open the X display :4711"},
    };
    for (const Case& c : cases) {
        // 2>&1 sends standard error into the pipe, so the one line is read whichever stream
        // carries it.
        const std::string cmd = std::string("env ") + c.env + " VELDRA_HEADLESS=0 " + exe + c.args + " 2>&1";
        SCOPED_TRACE(cmd);
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        const int status = pclose(p);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3);
        EXPECT_EQ(out,
                  std::string("veldra: ") + c.said + "; run a program without windows with: veldra --run FILE.vdx\n");
    }
}

}  // namespace

// A settings file that cannot be written at the end (here: its link leads
// into /proc) is reported; the file behind the link is not touched.
TEST_F(IdeTest, ASettingsFileThatCannotBeWrittenIsReported)
{
    ASSERT_TRUE(Start());
    TakeMessageBoxLog();
    fs::remove(ConfigFile());
    // The settings file becomes a symlink into /proc, which cannot be written, so saving at Close
    // fails.
    fs::create_symlink("/proc/version", ConfigFile());
    Close();
    bool told = false;
    for (const MessageBoxRecord& b : TakeMessageBoxLog())
        told = told || b.text.rfind("Cannot save the settings to '" + ConfigFile().string() + "': ", 0) == 0;
    EXPECT_TRUE(told);
    // The link itself is still there and unchanged after the failed save.
    EXPECT_TRUE(fs::is_symlink(ConfigFile()));
}
