// The console device library driven as the program drives it, headless,
// through the fake host: print requests, options, prefixes, titles, clears,
// the settings sheet and the settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/afx/afx.h"
#include "tests/support/common_dialog_script.h"
#include "platform/backend/headless.h"
#include "platform/backend/headless_input.h"
#include "platform/controls/controls.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "support/fake_plot_host.h"
#include "values/value_text.h"
#include "tests/support/windows.h"

namespace {

namespace fs = std::filesystem;

// A settings folder of this process alone, set before the library loads.
fs::path ConfigHome()
{
    // Built once, on the first call; later calls return the same path. The process id in the
    // folder name gives each concurrently running test process its own folder, and any leftover
    // folder with the same name is removed before it is recreated empty.
    static const fs::path home = [] {
        fs::path p = fs::temp_directory_path() / ("veldra-nerith-" + std::to_string(getpid()));
        fs::remove_all(p);
        fs::create_directories(p);
        // Host() calls ConfigHome() before it creates the fake host, so this variable is set by
        // the time the library is loaded; the 1 overwrites any value inherited from the caller's
        // environment.
        setenv("VELDRA_CONFIG_HOME", p.c_str(), 1);
        // Gone with the process (the console threads have saved by then).
        static char kept[4096];  // outlives the static path
        // std::atexit takes a captureless lambda, which cannot capture p, so the path reaches the
        // handler through this static buffer instead.
        std::snprintf(kept, sizeof kept, "%s", p.c_str());
        std::atexit([] {
            std::error_code ec;
            // The error_code overload makes a failed removal during process exit report an error
            // instead of throwing.
            fs::remove_all(fs::path(kept), ec);
        });
        return p;
    }();
    return home;
}

// Returns the one fake host shared by every test in the process. It is created on first use and
// never deleted, so it stays valid through static destruction.
CFakePlotHost& Host()
{
    ConfigHome();
    static CFakePlotHost* host = [] {
        // VELDRA_OUT names the build output root. Without it the library is looked for under
        // build/out, relative to the working directory.
        const char* out = std::getenv("VELDRA_OUT");
        return new CFakePlotHost(std::string(out ? out : "build/out") + "/bin/Nerithx.so");
    }();
    return *host;
}


// Returns the first descendant of parent whose control id equals id, or null when none matches.
// EnumChildWindows also visits grandchildren, so a match may sit below a direct child. The
// callback returns FALSE to stop at the first hit.
HWND FindChildById(HWND parent, int id)
{
    // The search state reaches the captureless callback through the LPARAM, as a pointer to this
    // stack struct.
    struct Ctx {
        int id;
        HWND found = nullptr;
    } ctx{id};
    EnumChildWindows(
        parent,
        [](HWND h, LPARAM l) -> BOOL {
            auto* c = reinterpret_cast<Ctx*>(l);
            if (GetDlgCtrlID(h) == c->id) {
                c->found = h;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&ctx);
    return ctx.found;
}


// Wraps a C string as a string CValue, for print items and option values.
CValue Str(const char* s)
{
    CValue v;
    v.SetString(s);
    return v;
}

// Builds a value from its text form with ReadValue, as the matrix literal "[1,2;3,4]" in the first
// test.
CValue Parse(const char* text)
{
    std::istringstream is(text);
    CValue v;
    ReadValue(is, v);
    return v;
}

// One entry of a print request as the tests build it. It holds named options in order and the
// value to print. When input is set, the item asks the console to fill a target with what is
// typed.
struct Item {
    std::vector<std::pair<std::string, CValue>> options;
    CValue value;
    bool input = false;
};

// One started console window; closed and deleted at the end of the scope.
struct Console {
    // link is the host's handle to this console, filled by Create. thread is the console's thread
    // handle, and it is null when Create fails.
    CDeviceLink* link = nullptr;
    HANDLE thread = nullptr;
    // frame is the console's main window. view is its first pane, the rich edit that holds the
    // text.
    HWND frame = nullptr;
    HWND view = nullptr;
    // Creates the console through the shared host. With start false the window exists but Start is
    // not called, so a test can act before the console shows itself. A failed Create returns early
    // and leaves view null, which every test checks first.
    explicit Console(bool start = true)
    {
        thread = Host().Create(&link);
        if (!thread) return;
        frame = link->mainWindow;
        view = FindChildById(frame, AFX_IDW_PANE_FIRST);
        if (!start) return;
        link->Start();
        // Shown (and placed) on the console's thread after Start; the show
        // ends there with its activation, which a test's own window follows.
        PumpUntil([&] { return IsWindowVisible(frame) != FALSE && GetForegroundWindow() == frame; }, 5000);
    }
    // Closes and deletes the console only when Create gave a link; a failed Create leaves nothing
    // to release.
    ~Console()
    {
        if (link) {
            link->Close();
            Host().Delete(link);
        }
    }
    // Builds a ConsoleIoRequest from items, sends it with WM_CONSOLE_IO and returns the console's
    // answer. In the tests below that is 0 for a finished request and -1 when a break or quit
    // ended an input. The option, record and target arrays are locals, so this relies on Send not
    // returning before the console is done with them.
    LRESULT Print(std::vector<Item> items, const std::string& title = "DEFAULT_CONSOLE")
    {
        // Each records[i].options points into options[i]. These vectors must not grow once the
        // pointers are taken.
        std::vector<std::vector<ConsoleIoOption>> options(items.size());
        std::vector<ConsoleIoItem> records(items.size());
        // Only items with input set get a pointer into targets; every other record keeps a null
        // target.
        std::vector<CValue> targets(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            for (auto& [name, value] : items[i].options) options[i].push_back(ConsoleIoOption{name, value});
            records[i].options = options[i].data();
            records[i].optionCount = (uint32_t)options[i].size();
            records[i].value = items[i].value;
            if (items[i].input) records[i].target = &targets[i];
        }
        ConsoleIoRequest request;
        request.title = title;
        request.items = records.data();
        request.itemCount = (uint32_t)records.size();
        LRESULT r = link->Send(WM_CONSOLE_IO, 0, (LPARAM)&request);
        // lastTargets records each item's target pointer as the console left it. The tests read a
        // null target at an input item as that input having got no value, for example both inputs
        // after a break.
        lastTargets.clear();
        for (auto& rec : records) lastTargets.push_back(rec.target);
        // The values are copied because targets dies when Print returns; the pointers in
        // lastTargets are only ever compared with null.
        lastValues = targets;
        return r;
    }
    // Sends a message that carries only a title. It serves WM_CONSOLE_TITLE and, through Clear,
    // WM_CONSOLE_CLEAR.
    LRESULT Title(UINT message, const std::string& title)
    {
        ConsoleTitleRequest request;
        request.title = title;
        return link->Send(message, 0, (LPARAM)&request);
    }
    std::string Text() const
    {
        // Asks for the length first and allows one extra byte for the terminator. The string is
        // then trimmed at the first NUL, so its size matches what WM_GETTEXT copied.
        const int n = (int)SendMessage(view, WM_GETTEXTLENGTH, 0, 0);
        std::string s((size_t)n + 1, '\0');
        SendMessage(view, WM_GETTEXT, (WPARAM)s.size(), (LPARAM)s.data());
        s.resize(strnlen(s.c_str(), s.size()));
        return s;
    }
    // Selects the single character at pos and reads its format through SCF_SELECTION. This moves
    // the view's selection as a side effect.
    CHARFORMAT FormatAt(long pos) const
    {
        CHARRANGE cr{(LONG)pos, (LONG)pos + 1};
        SendMessage(view, EM_EXSETSEL, 0, (LPARAM)&cr);
        CHARFORMAT cf{};
        cf.cbSize = sizeof cf;
        SendMessage(view, EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
        return cf;
    }
    // The format of the first character of the last printed line.
    CHARFORMAT LastLineFormat() const
    {
        std::string t = Text();
        // end skips a trailing line end, and rfind searches from the character before it. For
        // "a\nbc\n" (size 5, end 4) the search starts at 3 and finds the \n at 1, so the format is
        // read at 2, the b. With a single line, or an empty text, there is no earlier \n and
        // position 0 is read.
        size_t end = t.size() >= 1 ? t.size() - 1 : 0;
        size_t start = t.rfind('\n', end == 0 ? 0 : end - 1);
        return FormatAt(start == std::string::npos ? 0 : (long)start + 1);
    }
    // A clear is a title request with the default console title.
    void Clear() { Title(WM_CONSOLE_CLEAR, "DEFAULT_CONSOLE"); }
    std::vector<CValue*> lastTargets;
    std::vector<CValue> lastValues;
    // The view is writable only while an input waits. The tests take a cleared ES_READONLY as the
    // sign that the console has begun an input.
    bool Writable() const { return !(GetWindowLongPtr(view, GWL_STYLE) & ES_READONLY); }
    // Waits (from a helper thread) until the console waits for input and its
    // text satisfies `also`.
    bool WaitInput(const std::function<bool(const std::string&)>& also = nullptr) const
    {
        // Polls up to 1000 times with a 5 ms sleep between tries, about five seconds in all. It is
        // called from a helper thread, and the style and text reads go to the view on the
        // console's thread.
        for (int i = 0; i < 1000; ++i) {
            if (Writable() && (!also || also(Text()))) return true;
            Sleep(5);
        }
        return false;
    }
    // Sends the request while `user` acts on another thread, as the person
    // at the keyboard would.
    LRESULT PrintWhile(std::vector<Item> items, const std::function<void()>& user)
    {
        SetForegroundWindow(frame);
        std::thread t(user);
        LRESULT r = Print(std::move(items));
        t.join();
        return r;
    }
};

// An input item: it has no value and only asks for a target.
Item In()
{
    Item i;
    i.input = true;
    return i;
}

// Writes a value as text with one fixed format. The same format is used wherever a test compares a
// value's text, such as "7" for a typed 7.
std::string Shown(const CValue& v)
{
    constexpr ValueTextFormat kWords = {0, 64, 0, 16, VTF_NO_ROUNDING, {0, 0}, 0};
    std::ostringstream os;
    WriteValue(os, v, kWords);
    return os.str();
}

// A print item of value v, with its options applied in the order given.
Item P(CValue v, std::vector<std::pair<std::string, CValue>> options = {})
{
    Item i;
    i.value = v;
    i.options = std::move(options);
    return i;
}

class ConsoleDevice : public ::testing::Test {
protected:
    // Fails every test in the suite when the library did not load or its init call did not
    // succeed.
    static void SetUpTestSuite() { ASSERT_TRUE(Host().Loaded() && Host().initDllResult); }
};

TEST_F(ConsoleDevice, PrintsValuesInTheirFormatAndKeepsTheFormat)
{
    Console c;
    ASSERT_TRUE(c.view);
    // Two items in one request print side by side, and the request adds one line end, giving
    // "x=1\n".
    EXPECT_EQ(c.Print({P(Str("x=")), P(1.0)}), 0);
    // An option with an empty value, as bd here, turns its effect on. The colours are compared
    // below as 0x0000FF for red and 0xFF0000 for blue, because COLORREF keeps red in the low byte.
    EXPECT_EQ(c.Print({P(Str("warn"), {{"color", Str("red")}, {"bd", CValue()}}),
                       P(Str(" ok"), {{"color", Str("blue")}})}),
              0);
    EXPECT_EQ(c.Print({P(Parse("[1,2;3,4]"))}), 0);
    const std::string text = c.Text();
    // Only the first 12 characters are fixed: "x=1\n" is 4 and "warn ok\n" is 8. The matrix's own
    // layout is not compared.
    EXPECT_EQ(text.substr(0, 12), "x=1\nwarn ok\n") << text;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(WindowText(c.frame), "DEFAULT_CONSOLE - Nerith");

    // Position 0 is the x of the first line, which is still in the default format.
    CHARFORMAT x = c.FormatAt(0);
    EXPECT_EQ(x.crTextColor, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_STREQ(x.szFaceName, "Courier New");
    EXPECT_EQ(x.yHeight, 160);
    EXPECT_FALSE(x.dwEffects & CFE_BOLD);
    // Positions 4 to 7 hold "warn", 8 is the space and 9 is the o of " ok".
    CHARFORMAT warn = c.FormatAt(4);
    EXPECT_EQ(warn.crTextColor, 0x0000FFu);
    EXPECT_TRUE(warn.dwEffects & CFE_BOLD);
    CHARFORMAT ok = c.FormatAt(9);
    EXPECT_EQ(ok.crTextColor, 0xFF0000u);
    // bd was given only on the first item, yet it stays in force for the second, which changed
    // only the colour.
    EXPECT_TRUE(ok.dwEffects & CFE_BOLD);
    // The blue option did not restyle "warn" before it; the format lasts.
    EXPECT_EQ(c.FormatAt(7).crTextColor, 0x0000FFu);
    // Position 13 is inside the third print, after the 12 characters of the first two lines. Blue
    // and bold therefore carried across requests too.
    CHARFORMAT matrix = c.FormatAt(13);
    EXPECT_EQ(matrix.crTextColor, 0xFF0000u);
    EXPECT_TRUE(matrix.dwEffects & CFE_BOLD);

    // A second console has its own window and title.
    Console second;
    // The title argument gives this console the frame title "second - Nerith" without touching the
    // first console.
    second.Print({P(Str("other"))}, "second");
    EXPECT_EQ(second.Text(), "other\n");
    EXPECT_EQ(WindowText(second.frame), "second - Nerith");
}

TEST_F(ConsoleDevice, TextOptionsOneRequestEach)
{
    Console c;
    ASSERT_TRUE(c.view);
    // Each case prints one line with one height option and gives the height expected back. 5 and
    // 500 are taken as given, while 4, 600, NaN and 1e300 all give 140. The upper-case "HEIGHT"
    // works like "height".
    struct Case {
        const char* name;
        CValue value;
        LONG height;
    } heights[] = {{"height", CValue(600.0), 140}, {"height", CValue(4.0), 140},
                   {"height", CValue(std::nan("")), 140}, {"height", CValue(5.0), 5},
                   {"height", CValue(500.0), 500}, {"HEIGHT", CValue(1e300), 140}};
    for (auto& k : heights) {
        c.Print({P(Str("h"), {{k.name, k.value}})});
        // The streamed real names the case that failed.
        EXPECT_EQ(c.LastLineFormat().yHeight, k.height) << k.value.Real();
    }
    // A 30-character face name is kept whole, and a 31-character name reads back as the same
    // 30-character face.
    const std::string face30 = "AbcdefghijAbcdefghijAbcdefghij";
    c.Print({P(Str("f"), {{"font", Str(face30.c_str())}})});
    EXPECT_EQ(c.LastLineFormat().szFaceName, face30);
    c.Print({P(Str("f"), {{"font", Str((face30 + "X").c_str())}})});
    EXPECT_EQ(c.LastLineFormat().szFaceName, face30);

    // A colour given as decimal digits is taken as the COLORREF number, 12345 here, and a colour
    // name matches in any case ("RED"). An unknown name and a number too large to fit both read
    // back as red, the colour set just before them.
    c.Print({P(Str("c"), {{"color", Str("12345")}})});
    EXPECT_EQ(c.LastLineFormat().crTextColor, 12345u);
    c.Print({P(Str("c"), {{"Color", Str("RED")}})});
    EXPECT_EQ(c.LastLineFormat().crTextColor, 0x0000FFu);
    c.Print({P(Str("c"), {{"color", Str("purple")}})});
    EXPECT_EQ(c.LastLineFormat().crTextColor, 0x0000FFu);
    c.Print({P(Str("c"), {{"color", Str("99999999999999999999")}})});
    EXPECT_EQ(c.LastLineFormat().crTextColor, 0x0000FFu);

    // sub and sup read back as yOffset -100 and 100. ul with the value 0 turns underline off
    // again.
    c.Print({P(Str("s"), {{"sub", CValue()}})});
    EXPECT_EQ(c.LastLineFormat().yOffset, -100);
    c.Print({P(Str("s"), {{"sup", CValue()}})});
    EXPECT_EQ(c.LastLineFormat().yOffset, 100);
    c.Print({P(Str("u"), {{"ul", CValue()}})});
    EXPECT_TRUE(c.LastLineFormat().dwEffects & CFE_UNDERLINE);
    c.Print({P(Str("u"), {{"ul", CValue(0.0)}})});
    EXPECT_FALSE(c.LastLineFormat().dwEffects & CFE_UNDERLINE);
    // An unknown option name does not stop the known options of the same item.
    c.Print({P(Str("i"), {{"it", CValue(1.0)}, {"so", CValue()}, {"unknown", CValue()}})});
    EXPECT_TRUE(c.LastLineFormat().dwEffects & CFE_ITALIC);
    EXPECT_TRUE(c.LastLineFormat().dwEffects & CFE_STRIKEOUT);

    // A clear empties the text and the next print has the default format.
    c.Clear();
    EXPECT_EQ(c.Text(), "");
    // Every effect set above, including height, face, colour, offset and the text effects, is gone
    // for the first print after the clear.
    c.Print({P(Str("d"))});
    CHARFORMAT d = c.FormatAt(0);
    EXPECT_EQ(d.yHeight, 160);
    EXPECT_STREQ(d.szFaceName, "Courier New");
    EXPECT_EQ(d.crTextColor, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_FALSE(d.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT));
    EXPECT_EQ(d.yOffset, 0);
}

TEST_F(ConsoleDevice, HostMessagesAndInputItems)
{
    Console c;
    ASSERT_TRUE(c.view);
    // A ping answers 1, and a break with no input waiting answers 0.
    EXPECT_EQ(c.link->Send(WM_DEVICE_PING, 0, 0), 1);
    EXPECT_EQ(c.link->Send(WM_DEVICE_BREAK, 0, 0), 0);
    // The frame title is the given title followed by " - Nerith".
    EXPECT_EQ(c.Title(WM_CONSOLE_TITLE, "abc"), 0);
    EXPECT_EQ(WindowText(c.frame), "abc - Nerith");
    // Three print items: side by side, one line end.
    c.Print({P(Str("a")), P(Str("b")), P(Str("c"))});
    EXPECT_EQ(c.Text(), "abc\n");
    // A break during an input ends the request with no value for it or later targets.
    EXPECT_EQ(c.PrintWhile({P(Str("prompt ")), In(), In()},
                           [&] {
                               // The break is posted only once the view is writable, so it lands
                               // during the first input and not before it.
                               ASSERT_TRUE(c.WaitInput());
                               PostMessage(c.frame, WM_DEVICE_BREAK, 0, 0);
                           }),
              -1);
    // Item 0 is a print and never had a target. Items 1 and 2 were inputs whose targets the
    // console set back to null.
    ASSERT_EQ(c.lastTargets.size(), 3u);
    EXPECT_EQ(c.lastTargets[1], nullptr);
    EXPECT_EQ(c.lastTargets[2], nullptr);
    // The prompt still gets a line end, even though the input ended with nothing typed.
    EXPECT_EQ(c.Text(), "abc\nprompt \n");
    // Once the request has ended, the view is read-only again.
    EXPECT_FALSE(c.Writable());
    // An empty request only sets the title.
    EXPECT_EQ(c.Print({}, "t2"), 0);
    EXPECT_EQ(WindowText(c.frame), "t2 - Nerith");
}

// With its view gone the window has no document: ping still answers 1 and
// the other host messages do nothing.
TEST_F(ConsoleDevice, PingWithoutADocument)
{
    Console c;
    ASSERT_TRUE(c.view);
    // WM_CLOSE to the view destroys it, so afterwards the frame has no pane with
    // AFX_IDW_PANE_FIRST. The Console destructor still closes through the link.
    SendMessage(c.view, WM_CLOSE, 0, 0);
    ASSERT_FALSE(IsWindow(c.view));
    EXPECT_EQ(FindChildById(c.frame, AFX_IDW_PANE_FIRST), nullptr);
    EXPECT_EQ(c.link->Send(WM_DEVICE_PING, 0, 0), 1);
    EXPECT_EQ(c.link->Send(WM_DEVICE_BREAK, 0, 0), 0);
    EXPECT_EQ(c.Title(WM_CONSOLE_TITLE, "abc"), 0);
    EXPECT_EQ(c.Title(WM_CONSOLE_CLEAR, "abc"), 0);
    // The print's result is not checked; the ping after it shows the console's thread still
    // answers.
    c.Print({P(Str("x"))});
    EXPECT_EQ(c.link->Send(WM_DEVICE_PING, 0, 0), 1);
}

TEST_F(ConsoleDevice, TypedTextBecomesTheValue)
{
    Console c;
    ASSERT_TRUE(c.view);
    // Each case gives the typed text, the expected value type, and either the expected text for
    // strings or the expected number. Text with a leading space stays a string, "INF" becomes
    // infinity while "inf" stays a string, and an unclosed "[1,2" stays a string. The last case
    // carries non-ASCII bytes.
    const struct {
        const char* typed;
        uint32_t type;
        const char* shown;  // strings
        double real;        // numbers
    } cases[] = {{" 12", VT_STRING, " 12", 0},   {"12", VT_REAL, nullptr, 12},      {"abc", VT_STRING, "abc", 0},
                 {"INF", VT_REAL, nullptr, INFINITY}, {"inf", VT_STRING, "inf", 0}, {"[1,2", VT_STRING, "[1,2", 0},
                 {"Zo\xC3\xAB", VT_STRING, "Zo\xC3\xAB", 0}};
    for (const auto& k : cases) {
        // Each case clears the view first, so the text check at its end starts from an empty view.
        c.Clear();
        // The print item after the input shows that the request goes on after Enter: "after"
        // follows the typed line.
        EXPECT_EQ(c.PrintWhile({P(Str("Name? ")), In(), P(Str("after"))},
                               [&] {
                                   ASSERT_TRUE(c.WaitInput());
                                   InjectText(k.typed);
                                   InjectKeyStroke(VK_RETURN);
                               }),
                  0)
            << k.typed;
        // A null target here would mean the request ended without giving the input a value.
        ASSERT_NE(c.lastTargets[1], nullptr) << k.typed;
        EXPECT_EQ(c.lastValues[1].Type(), k.type) << k.typed;
        // Reals are compared exactly, and infinity compares equal to INFINITY.
        if (k.shown) EXPECT_EQ(Shown(c.lastValues[1]), k.shown) << k.typed;
        else if (c.lastValues[1].Type() == VT_REAL) EXPECT_EQ(c.lastValues[1].Real(), k.real) << k.typed;
        EXPECT_EQ(c.Text(), std::string("Name? ") + k.typed + "\nafter\n");
    }
}

TEST_F(ConsoleDevice, EscapeGivesAnEmptyValueAndTheRequestGoesOn)
{
    Console c;
    ASSERT_TRUE(c.view);
    // Escape ends the first input with an empty value. Unlike a break, it lets the request go on
    // to the second input and return 0.
    EXPECT_EQ(c.PrintWhile({P(Str("a? ")), In(), In()},
                           [&] {
                               ASSERT_TRUE(c.WaitInput());
                               InjectText("xy");
                               InjectKeyStroke(VK_ESCAPE);
                               // B waits on its own line; the Escape's character did not take it.
                               ASSERT_TRUE(c.WaitInput([](const std::string& t) { return t == "a? xy\n"; }));
                               InjectText("7");
                               InjectKeyStroke(VK_RETURN);
                           }),
              0);
    ASSERT_NE(c.lastTargets[1], nullptr);
    // The typed "xy" stays on screen, but the value is empty.
    EXPECT_TRUE(c.lastValues[1].IsEmpty());
    ASSERT_NE(c.lastTargets[2], nullptr);
    EXPECT_EQ(c.lastValues[2].Type(), (uint32_t)VT_REAL);
    EXPECT_EQ(Shown(c.lastValues[2]), "7");
    // The text typed for both inputs stays in the view, each followed by a line end.
    EXPECT_EQ(c.Text(), "a? xy\n7\n");
}

TEST_F(ConsoleDevice, OutputBeforeTheInputCannotChange)
{
    Console c;
    ASSERT_TRUE(c.view);
    c.Print({P(Str("first line"))});
    // Set on the helper thread and read after the join, which orders the write before the read.
    bool closeRefused = false;
    EXPECT_EQ(c.PrintWhile({P(Str("N? ")), In()},
                           [&] {
                               // shows waits until an input is waiting and the text matches
                               // exactly, so each step is checked only after the console's thread
                               // has handled it.
                               auto shows = [&](const char* t) {
                                   return c.WaitInput([&](const std::string& x) { return x == t; });
                               };
                               ASSERT_TRUE(c.WaitInput());
                               InjectText("ab");
                               // "first line\nN? " is 14 characters: 11 for the line with its end
                               // and 3 for the prompt, so the input starts at 14.
                               ASSERT_TRUE(shows("first line\nN? ab"));
                               // Caret into earlier output: typing lands at the input start.
                               CHARRANGE cr{2, 2};
                               SendMessage(c.view, EM_EXSETSEL, 0, (LPARAM)&cr);
                               InjectText("c");
                               ASSERT_TRUE(shows("first line\nN? cab"));
                               // Backspace at the input start does nothing (the "d" after it
                               // shows the key was handled).
                               cr = CHARRANGE{14, 14};
                               // 14 is the input start, just after "N? ".
                               SendMessage(c.view, EM_EXSETSEL, 0, (LPARAM)&cr);
                               InjectKeyStroke(VK_BACK);
                               InjectText("d");
                               ASSERT_TRUE(shows("first line\nN? dcab"));
                               // Delete over a selection reaching into output; then "e" replaces
                               // the input part of that selection alone.
                               cr = CHARRANGE{3, 15};
                               // 3 to 15 runs from inside "first line" to one character into the
                               // input. Only the input's first character, the d, is deleted, and
                               // "e" then goes in its place.
                               SendMessage(c.view, EM_EXSETSEL, 0, (LPARAM)&cr);
                               InjectKeyStroke(VK_DELETE);
                               InjectText("e");
                               ASSERT_TRUE(shows("first line\nN? ecab"));
                               // Clear, cut, paste and undo over such a selection.
                               cr = CHARRANGE{3, 15};
                               SendMessage(c.view, EM_EXSETSEL, 0, (LPARAM)&cr);
                               // These messages act on a selection that again reaches into the
                               // output. The checks after the request show the earlier text
                               // survived and that what follows the prompt is the value's text.
                               SendMessage(c.view, WM_CLEAR, 0, 0);
                               SendMessage(c.view, WM_CUT, 0, 0);
                               SendMessage(c.view, WM_PASTE, 0, 0);
                               SendMessage(c.view, EM_EXSETSEL, 0, (LPARAM)&cr);
                               SendMessage(c.view, WM_UNDO, 0, 0);
                               // Closing is refused while the input waits (sent: the
                               // answer comes once the frame has handled it).
                               SendMessage(c.frame, WM_CLOSE, 0, 0);
                               // The close was sent, so it has been handled by the time IsWindow
                               // runs; a frame that still exists means the close was refused, not
                               // merely pending.
                               closeRefused = IsWindow(c.frame) != FALSE;
                               // File New would replace the text under the input: refused.
                               SendMessage(c.frame, WM_COMMAND, ID_FILE_NEW, 0);
                               // Enter is pressed with the caret at 17. The checks below show that
                               // no line end was split into the input at the caret: everything
                               // after the prompt is the value's text and one line end.
                               cr = CHARRANGE{17, 17};
                               SendMessage(c.view, EM_EXSETSEL, 0, (LPARAM)&cr);
                               InjectKeyStroke(VK_RETURN);
                           }),
              0);
    EXPECT_EQ(c.Text().substr(0, 14), "first line\nN? ");
    EXPECT_EQ(c.Text().substr(14), Shown(c.lastValues[1]) + "\n");
    EXPECT_TRUE(closeRefused);
}

TEST_F(ConsoleDevice, QuitDuringAnInputEndsItAndThenTheThread)
{
    Console c;
    ASSERT_TRUE(c.view);
    EXPECT_EQ(c.PrintWhile({In(), In()},
                           [&] {
                               ASSERT_TRUE(c.WaitInput());
                               // WM_QUIT is posted to the console's thread rather than to a
                               // window; the exit code 3 is not checked.
                               PostThreadMessage(c.link->threadId, WM_QUIT, 3, 0);
                           }),
              -1);
    // Neither input got a value. A quit ends the request with -1 and null targets, just as a break
    // does.
    EXPECT_EQ(c.lastTargets[0], nullptr);
    EXPECT_EQ(c.lastTargets[1], nullptr);
    // The thread's own loop saw the quit.
    EXPECT_EQ(WaitForSingleObject(c.thread, 5000), WAIT_OBJECT_0);
}

TEST_F(ConsoleDevice, CloseWaitsForTheInputToEnd)
{
    Console c;
    ASSERT_TRUE(c.view);
    bool openDuringInput = false;
    EXPECT_EQ(c.PrintWhile({In()},
                           [&] {
                               ASSERT_TRUE(c.WaitInput());
                               // SendMessage returns once the frame has handled WM_CLOSE, so the
                               // IsWindow check right after it shows the close was refused.
                               SendMessage(c.frame, WM_CLOSE, 0, 0);
                               openDuringInput = IsWindow(c.frame) != FALSE;
                               // Escape ends the input with an empty value, so the request returns
                               // 0.
                               InjectKeyStroke(VK_ESCAPE);
                           }),
              0);
    EXPECT_TRUE(openDuringInput);
    EXPECT_TRUE(c.lastValues[0].IsEmpty());
    // With no input waiting, the posted close lets the console's thread end within the wait below.
    PostMessage(c.frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(c.thread, 5000), WAIT_OBJECT_0);
}

TEST_F(ConsoleDevice, ControlReleasedElsewhereDoesNotStick)
{
    Console c;
    ASSERT_TRUE(c.view);
    EXPECT_EQ(c.PrintWhile({In()},
                           [&] {
                               ASSERT_TRUE(c.WaitInput());
                               // x is the input's only character, so Control+A selecting it gives
                               // the range 0 to 1.
                               InjectText("x");
                               // Control+A in the console: the console thread has seen Control down.
                               InjectKey(VK_CONTROL, true);
                               InjectKeyStroke('A');
                               bool selected = false;
                               // Polls the view's selection up to 1000 times, sleeping 5 ms after
                               // each try.
                               for (int i = 0; i < 1000 && !selected; ++i, Sleep(5)) {
                                   CHARRANGE cr{};
                                   SendMessage(c.view, EM_EXGETSEL, 0, (LPARAM)&cr);
                                   selected = cr.cpMin == 0 && cr.cpMax == 1;
                               }
                               // Without the selection, the test releases Control and breaks the
                               // input, so Print returns and the failure is reported instead of
                               // hanging.
                               if (!selected) {
                                   InjectKey(VK_CONTROL, false);
                                   PostMessage(c.frame, WM_DEVICE_BREAK, 0, 0);
                                   ADD_FAILURE() << "Control+A not seen";
                                   return;
                               }
                               // The key-up goes to a window of this thread.
                               HWND other = CreateWindowEx(0, "Static", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                                           0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
                               // With this window in front, the Control release lands outside the
                               // console, on the helper thread's window.
                               SetForegroundWindow(other);
                               InjectKey(VK_CONTROL, false);
                               // Waits until the async key state shows Control up, meaning the
                               // high bit is clear and the value is non-negative. It then lets
                               // pending messages drain.
                               PumpUntil([] { return GetAsyncKeyState(VK_CONTROL) >= 0; }, 2000);
                               PumpUntilIdle();
                               SetForegroundWindow(c.frame);
                               // Enter is injected only once the view again has the console
                               // thread's focus, so the key reaches the view.
                               PumpUntil([&] { return FocusOfThread(c.link->threadId) == c.view; }, 2000);
                               InjectKeyStroke(VK_RETURN);
                               PumpUntil([&] { return !c.Writable(); }, 3000);
                               DestroyWindow(other);
                               // A view that is still writable means Enter did not end the input.
                               // A break then lets Print return, so the test fails instead of
                               // waiting.
                               if (c.Writable()) {
                                   ADD_FAILURE() << "Enter did not end the input";
                                   PostMessage(c.frame, WM_DEVICE_BREAK, 0, 0);
                               }
                           }),
              0);
    // Only the typed x remains, followed by the ended input's line end.
    EXPECT_EQ(c.Text(), "x\n");
}

TEST_F(ConsoleDevice, SaveAsAndReopenTheConsoleText)
{
    // Saved documents go under the process's own settings folder, which is removed at exit.
    const fs::path dir = ConfigHome() / "docs";
    fs::create_directories(dir);
    const fs::path saved = dir / "saved.vxc";
    std::string text;
    {
        Console c;
        ASSERT_TRUE(c.view);
        c.Print({P(Str("red "), {{"color", Str("red")}}), P(Str("bold"), {{"bd", CValue()}})});
        // The second line mixes a colour with bold switched off, a subscript item and a non-ASCII
        // byte, so the saved file covers several formats.
        c.Print({P(Str("x"), {{"color", Str("blue")}, {"bd", CValue(0.0)}}), P(Str("2"), {{"sub", CValue()}}),
                 P(Str("caf\xE9"))});
        text = c.Text();
        CommonDialogAnswer answer;
        answer.paths = {saved.string()};
        // The headless common dialog answers the next Save As with this path. The answers are
        // cleared right after, so none can reach a later dialog.
        PushCommonDialogAnswer(answer);
        SendMessage(c.frame, WM_COMMAND, ID_FILE_SAVE_AS, 0);
        ClearCommonDialogAnswers();
        ASSERT_TRUE(fs::exists(saved));
        std::ifstream in(saved, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const char* src = std::getenv("VELDRA_SOURCE");
        const fs::path golden = fs::path(src ? src : "..") / "tests/console_device/data/console.vxc";
        std::ifstream g(golden, std::ios::binary);
        const std::string want((std::istreambuf_iterator<char>(g)), std::istreambuf_iterator<char>());
        // The saved bytes must match the stored golden file exactly. VELDRA_SOURCE names the
        // source root and defaults to the parent directory.
        EXPECT_EQ(bytes, want) << golden;
        // A recent file of the console's own settings.
        std::ifstream conf(ConfigHome() / "Brenholt" / "Nerith.conf");
        const std::string settings((std::istreambuf_iterator<char>(conf)), std::istreambuf_iterator<char>());
        EXPECT_NE(settings.find(saved.string()), std::string::npos) << settings;
    }
    {
        // A new console opens the saved file and must show the same text, with the red first word
        // restored at 0 and bold at position 4, where "bold" starts.
        Console c;
        ASSERT_TRUE(c.view);
        CommonDialogAnswer answer;
        answer.paths = {saved.string()};
        PushCommonDialogAnswer(answer);
        SendMessage(c.frame, WM_COMMAND, ID_FILE_OPEN, 0);
        ClearCommonDialogAnswers();
        EXPECT_EQ(c.Text(), text);
        EXPECT_EQ(c.FormatAt(0).crTextColor, 0x0000FFu);
        EXPECT_TRUE(c.FormatAt(4).dwEffects & CFE_BOLD);
    }
}

TEST_F(ConsoleDevice, OpensHandWrittenRichTextAndPlainText)
{
    const char* src = std::getenv("VELDRA_SOURCE");
    const fs::path hand = fs::path(src ? src : "..") / "tests/console_device/data/hand.vxc";
    // A plain-text file with the same extension is written here. It mixes a CRLF with an LF and
    // has no final line end.
    const fs::path plain = ConfigHome() / "plain.vxc";
    {
        std::ofstream out(plain, std::ios::binary);
        out << "one\r\ntwo\nthree";
    }
    Console c;
    ASSERT_TRUE(c.view);
    const struct {
        fs::path path;
        const char* text;
    } cases[] = {{hand, "plain green\n"}, {plain, "one\ntwo\nthree"}};
    // Both files open in the same console, one after the other, and each open replaces the text.
    // The rich text file reads back as one line, and the plain file's CRLF comes back as a single
    // \n.
    for (const auto& k : cases) {
        CommonDialogAnswer answer;
        answer.paths = {k.path.string()};
        PushCommonDialogAnswer(answer);
        SendMessage(c.frame, WM_COMMAND, ID_FILE_OPEN, 0);
        ClearCommonDialogAnswers();
        EXPECT_EQ(c.Text(), k.text) << k.path;
    }
}

TEST_F(ConsoleDevice, PrintsToAOnePagePdf)
{
    const fs::path pdf = ConfigHome() / "console.pdf";
    Console c;
    ASSERT_TRUE(c.view);
    c.Print({P(Str("printed "), {{"color", Str("red")}}), P(Str("text"))});
    CommonDialogAnswer answer;
    // Choosing the PDF printer and giving a path in the dialog answer sends the printout to that
    // file.
    answer.text = AFX_PRINTER_PDF;
    answer.paths = {pdf.string()};
    PushCommonDialogAnswer(answer);
    SendMessage(c.frame, WM_COMMAND, ID_FILE_PRINT, 0);
    ClearCommonDialogAnswers();
    ASSERT_TRUE(fs::exists(pdf));
    // pdfinfo runs through the shell and reports the page count on a "Pages:" line; its error
    // output is discarded.
    FILE* p = popen(("pdfinfo '" + pdf.string() + "' 2>/dev/null").c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char line[256];
    while (fgets(line, sizeof line, p)) out += line;
    pclose(p);
    const size_t at = out.find("Pages:");
    ASSERT_NE(at, std::string::npos) << out;
    // atoi reads the number after the six characters of "Pages:" and skips the spaces before it.
    EXPECT_EQ(std::atoi(out.c_str() + at + 6), 1);
}

TEST_F(ConsoleDevice, LongOutputFollowsTheEndUnlessScrolledBack)
{
    Console c;
    ASSERT_TRUE(c.view);
    std::string block;
    // 19990 numbered lines, the last one without a line end, which the print then adds. With the
    // ten prints after it, the view holds at least 20000 lines.
    for (int i = 0; i < 19990; ++i) block += "line " + std::to_string(i) + "\n";
    block.pop_back();
    c.Print({P(Str(block.c_str()))});
    for (int i = 0; i < 10; ++i) c.Print({P(Str("more"))});
    const int lines = (int)SendMessage(c.view, EM_GETLINECOUNT, 0, 0);
    EXPECT_GE(lines, 20000);
    const int first = (int)SendMessage(c.view, EM_GETFIRSTVISIBLELINE, 0, 0);
    // A first visible line within 60 of the end shows that the view followed the output down.
    EXPECT_GT(first, lines - 60);
    // Scrolled back to the top, the reader stays there.
    SendMessage(c.view, EM_LINESCROLL, 0, -first);
    EXPECT_EQ(SendMessage(c.view, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // The new lines go to the end while the view stays at the top.
    for (int i = 0; i < 5; ++i) c.Print({P(Str("still more"))});
    EXPECT_EQ(SendMessage(c.view, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

// Opens Tools Settings on the console's thread; the sheet, or null.
HWND OpenSettings(Console& c)
{
    // The message is posted rather than sent. The sheet is modal on the console's thread, so a
    // send would not return while the sheet is open.
    PostMessage(c.frame, WM_COMMAND, 32771, 0);
    HWND sheet = nullptr;
    // The sheet lists the system's fonts first: on a loaded machine under the
    // sanitizers that took more than five seconds.
    PumpUntil([&] { return (sheet = FindThreadWindow(c.link->threadId, "Settings")) != nullptr; }, 30000);
    return sheet;
}

// Posts OK to the sheet and returns whether the sheet was destroyed within the wait. A sheet that
// refuses its values stays open, and then this returns false.
bool PressOk(HWND sheet)
{
    PostMessage(sheet, WM_COMMAND, IDOK, 0);
    return PumpUntil([&] { return !IsWindow(sheet); }, 30000);
}

TEST_F(ConsoleDevice, SettingsSheetPrefixesAndSizes)
{
    Console c;
    ASSERT_TRUE(c.view);
    HWND sheet = OpenSettings(c);
    ASSERT_TRUE(sheet);
    // The box reads "256", three characters long.
    EXPECT_EQ(GetWindowTextLength(FindChildById(sheet, 1022)), 3);  // 256 Kb
    EXPECT_EQ(WindowText(FindChildById(sheet, 1022)), "256");
    // The three spins are real up-down controls beside their boxes.
    for (int spin : {1072, 1073, 1074}) {
        HWND h = FindChildById(sheet, spin);
        ASSERT_TRUE(h) << spin;
        EXPECT_NE(SendMessage(h, UDM_GETBUDDY, 0, 0), 0) << spin;
    }
    EXPECT_EQ(SendMessage(FindChildById(sheet, 1012), CB_GETCURSEL, 0, 0), 0);  // flags 0x103: "Format"
    EXPECT_EQ(SendMessage(FindChildById(sheet, 1011), CB_GETCURSEL, 0, 0), 1);  // "Printing"
    // Checking box 1123 and setting 26 in box 1014 take effect on OK. The print after them shows a
    // ">> " prefix and a height of 90.
    SendMessage(FindChildById(sheet, 1123), BM_SETCHECK, BST_CHECKED, 0);
    SetWindowText(FindChildById(sheet, 1014), "26");
    ASSERT_TRUE(PressOk(sheet));
    c.Print({P(Str("x="))});
    EXPECT_EQ(c.Text(), ">> x=\n");
    // Position 3 is the x after the three-character prefix.
    EXPECT_EQ(c.FormatAt(3).yHeight, 90);

    sheet = OpenSettings(c);
    ASSERT_TRUE(sheet);
    // Checking 1122 as well adds a bracketed time of hours, minutes, seconds and milliseconds
    // before the prefix, and 25 in box 1014 gives a height of 500.
    SendMessage(FindChildById(sheet, 1122), BM_SETCHECK, BST_CHECKED, 0);
    SetWindowText(FindChildById(sheet, 1014), "25");
    ASSERT_TRUE(PressOk(sheet));
    c.Clear();
    c.Print({P(Str("x=1"))});
    EXPECT_TRUE(std::regex_match(c.Text(), std::regex(R"(^\[\d\d:\d\d:\d\d\.\d{3}\] >> x=1\n$)"))) << c.Text();
    EXPECT_EQ(c.FormatAt(0).yHeight, 500);

    // Back to the defaults for the other tests.
    sheet = OpenSettings(c);
    ASSERT_TRUE(sheet);
    // Unchecking both boxes and setting 8 again restores no prefix and the 160 height. Every test
    // in the process shares the one settings file, so the defaults must be put back.
    SendMessage(FindChildById(sheet, 1123), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessage(FindChildById(sheet, 1122), BM_SETCHECK, BST_UNCHECKED, 0);
    SetWindowText(FindChildById(sheet, 1014), "8");
    ASSERT_TRUE(PressOk(sheet));
    c.Clear();
    c.Print({P(Str("x"))});
    EXPECT_EQ(c.Text(), "x\n");
    EXPECT_EQ(c.FormatAt(0).yHeight, 160);
}

// Apply waits for an edit: a typed number or a clicked box enables it, and
// Apply itself makes it wait again.
TEST_F(ConsoleDevice, SettingsApplyFollowsTheEdits)
{
    Console c;
    ASSERT_TRUE(c.view);
    HWND sheet = OpenSettings(c);
    ASSERT_TRUE(sheet);
    // 0x3021 is the sheet's Apply button, and it starts disabled.
    HWND apply = FindChildById(sheet, 0x3021 /* Apply */);
    ASSERT_TRUE(apply);
    EXPECT_FALSE(IsWindowEnabled(apply));
    // The click is sent from the test thread, and the sheet on the console's thread enables Apply,
    // so the test pumps while it waits.
    SendMessage(FindChildById(sheet, 1123), BM_CLICK, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(apply) != FALSE; }, 5000)) << "a click left Apply grey";
    // A second click puts box 1123 back before Apply, so the Apply below leaves that setting as it
    // was.
    SendMessage(FindChildById(sheet, 1123), BM_CLICK, 0, 0);
    PostMessage(sheet, WM_COMMAND, 0x3021 /* Apply */, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowEnabled(apply); }, 5000));
    // Editing the number box enables Apply just as the click did.
    SetWindowText(FindChildById(sheet, 1022), "300");
    EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(apply) != FALSE; }, 5000)) << "an edit left Apply grey";
    PostMessage(sheet, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(sheet); }, 5000));
}

// Control 1013 is the owner-drawn font combo: it shows the console's face,
// and the face chosen there prints the next output.
// Every label of the General page shows whole on one line, and its
// drop-down boxes draw no scroll bar beside them when closed.
TEST_F(ConsoleDevice, SettingsPageLabelsWholeAndCombosWithoutScrollBars)
{
    Console c;
    ASSERT_TRUE(c.view);
    HWND sheet = OpenSettings(c);
    ASSERT_TRUE(sheet);
    std::vector<HWND> children;
    // Collects every descendant of the sheet, including the controls of its page.
    EnumChildWindows(
        sheet,
        [](HWND h, LPARAM l) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        (LPARAM)&children);
    int labels = 0;
    for (HWND h : children) {
        const std::string text = WindowText(h);
        // Only the three labels named here are checked, and the count below needs three matches in
        // all.
        if (text != "P&recision:" && text != "&Width:" && text != "Col&umn limit:") continue;
        ++labels;
        // A recording device context logs what the label draws into it. The log must hold the
        // label's text, without its & marker, as one quoted string, which shows it was drawn in
        // one piece.
        HDC dc = CreateRecordingDC(FALSE);
        SendMessage(h, WM_PRINTCLIENT, (WPARAM)dc, 0);
        const std::string log = GetRecordingLog(dc);
        DeleteDC(dc);
        std::string shown = text;
        shown.erase(shown.find('&'), 1);
        EXPECT_NE(log.find("\"" + shown + "\""), std::string::npos) << log;
    }
    EXPECT_EQ(labels, 3);
    for (int id : {1011, 1012, 1013, 1014}) {
        HWND combo = FindChildById(sheet, id);
        ASSERT_TRUE(combo) << id;
        // A closed combo must have no vertical scroll bar style, and its client width must equal
        // its window width, so nothing is drawn beside it.
        EXPECT_FALSE(GetWindowLongPtr(combo, GWL_STYLE) & WS_VSCROLL) << id;
        RECT wr, cr;
        GetWindowRect(combo, &wr);
        GetClientRect(combo, &cr);
        EXPECT_EQ(cr.right, wr.right - wr.left) << id;
    }
    PostMessage(sheet, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(sheet); }, 5000));
}

TEST_F(ConsoleDevice, SheetFontComboSetsTheConsoleFace)
{
    Console c;
    ASSERT_TRUE(c.view);
    HWND sheet = OpenSettings(c);
    ASSERT_TRUE(sheet);
    HWND faces = FindChildById(sheet, 1013);
    ASSERT_TRUE(faces);
    // The face list is owner-drawn with items of varying height; the item text is still read
    // through CB_GETLBTEXT.
    EXPECT_TRUE(GetWindowLongPtr(faces, GWL_STYLE) & CBS_OWNERDRAWVARIABLE);
    // Reads item i's text into a buffer one byte longer than the reported length, trimmed at the
    // terminator.
    auto itemText = [&](LRESULT i) {
        std::string t((size_t)SendMessage(faces, CB_GETLBTEXTLEN, (WPARAM)i, 0) + 1, '\0');
        SendMessage(faces, CB_GETLBTEXT, (WPARAM)i, (LPARAM)t.data());
        t.resize(strnlen(t.c_str(), t.size()));
        return t;
    };
    const LRESULT current = SendMessage(faces, CB_GETCURSEL, 0, 0);
    ASSERT_GE(current, 0);
    EXPECT_EQ(itemText(current), "Courier New");
    ASSERT_GT(SendMessage(faces, CB_GETCOUNT, 0, 0), 1);
    // Picks an item other than the current one: index 1 when the current face is first, else 0.
    const LRESULT other = current == 0 ? 1 : 0;
    const std::string chosen = itemText(other);
    SendMessage(faces, CB_SETCURSEL, (WPARAM)other, 0);
    ASSERT_TRUE(PressOk(sheet));
    c.Clear();
    c.Print({P(Str("x"))});
    EXPECT_EQ(std::string(c.FormatAt(0).szFaceName), chosen);

    // Back to the default face for the other tests.
    sheet = OpenSettings(c);
    ASSERT_TRUE(sheet);
    faces = FindChildById(sheet, 1013);
    // Reopened, the sheet shows the chosen face as current. Courier New is then looked up by exact
    // text over the whole list, starting at -1, and selected again.
    EXPECT_EQ(itemText(SendMessage(faces, CB_GETCURSEL, 0, 0)), chosen);
    SendMessage(faces, CB_SETCURSEL, (WPARAM)SendMessage(faces, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Courier New"), 0);
    ASSERT_TRUE(PressOk(sheet));
    c.Clear();
    c.Print({P(Str("x"))});
    EXPECT_EQ(std::string(c.FormatAt(0).szFaceName), "Courier New");
}

TEST_F(ConsoleDevice, SheetRefusesOutOfRangeAndDoesNotHoldOtherConsoles)
{
    // Two consoles, each with its own thread; the sheet below opens on the first one only.
    Console c, other;
    ASSERT_TRUE(c.view && other.view);
    HWND sheet = OpenSettings(c);
    ASSERT_TRUE(sheet);
    // The modal sheet of one console does not hold up a print to another.
    EXPECT_EQ(other.Print({P(Str("meanwhile"))}), 0);
    EXPECT_EQ(other.Text(), "meanwhile\n");
    // 18 in box 1023 is refused on OK, and the message box text must mention 17.
    SetWindowText(FindChildById(sheet, 1023), "18");
    // Takes whatever the log already holds, so only boxes from the OK below are collected.
    TakeMessageBoxLog();
    // Headless, the box answers at once and is logged; the sheet stays open.
    PostMessage(sheet, WM_COMMAND, IDOK, 0);
    std::vector<MessageBoxRecord> boxes;
    // Takes the log over and over until at least one box has appeared.
    ASSERT_TRUE(PumpUntil([&] {
        for (auto& b : TakeMessageBoxLog()) boxes.push_back(b);
        return !boxes.empty();
    }, 5000));
    EXPECT_NE(boxes[0].text.find("17"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].caption, "Nerith");
    // Pumps for 100 with no condition, giving the sheet time to close if it were going to, before
    // checking that it is still open.
    PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(IsWindow(sheet));
    PostMessage(sheet, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(sheet); }, 5000));
    // Cancelled: nothing changed, and the sheet reopens on its (only) page.
    sheet = OpenSettings(c);
    ASSERT_TRUE(sheet);
    // The box shows 6 again, so the refused 18 was not kept after the cancel.
    EXPECT_EQ(WindowText(FindChildById(sheet, 1023)), "6");
    PostMessage(sheet, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(sheet); }, 5000));
}

TEST_F(ConsoleDevice, AClosedConsoleReopensWhereItWas)
{
    RECT before{};
    {
        Console c;
        ASSERT_TRUE(c.frame);
        // Moves and sizes the frame to a distinctive rectangle. The next console created after
        // this scope closes must open with exactly this rectangle.
        SetWindowPos(c.frame, nullptr, 37, 41, 450, 260, SWP_NOZORDER);
        GetWindowRect(c.frame, &before);
    }
    // The new console is started, so its rectangle is compared after it has been shown and placed.
    Console again;
    ASSERT_TRUE(again.frame);
    RECT after{};
    GetWindowRect(again.frame, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
}

TEST_F(ConsoleDevice, PrintingDoesNotTakeActivationFromTheIde)
{
    Console c;
    ASSERT_TRUE(c.view);
    // A plain top-level window on the test thread stands for the IDE.
    HWND ide = CreateWindowEx(0, "Static", "IDE", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_TRUE(ide);
    SetForegroundWindow(ide);
    PumpUntil([&] { return GetForegroundWindow() == ide; }, 2000);
    ASSERT_EQ(GetForegroundWindow(), ide);
    // Three prints in a row, then a short pump, so any activation they caused has taken effect
    // before the checks.
    for (int i = 0; i < 3; ++i) c.Print({P(Str("x"))});
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(GetForegroundWindow(), ide);
    // GetTopWindow(nullptr) gives the top of the z-order, so the console was not raised even
    // without being activated.
    EXPECT_EQ(GetTopWindow(nullptr), ide);  // not raised above the IDE either
    DestroyWindow(ide);
}

// A waiting input brings its console forward (back from minimised too),
// while the window the user types in keeps the keyboard.
// A waiting input comes forward, back from the task bar if need be; it takes
// the keys from the program's own main window (the IDE that started the
// run), never from a dialog the user is in.
TEST_F(ConsoleDevice, WaitingInputComesForwardAndTakesTheKeysFromAMainWindowOnly)
{
    Console c;
    ASSERT_TRUE(c.view);
    // The cases are: the console behind the IDE, the console minimised, and a window owned by the
    // IDE holding the keys.
    struct Case {
        bool minimised, dialog;
    };
    for (Case k : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(std::string(k.minimised ? "minimised" : "behind") + (k.dialog ? ", a dialog has the keys" : ""));
        HWND ide = CreateWindowEx(0, "Edit", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_TRUE(ide);
        // A top-level window owned by the main one stands for its dialog.
        HWND dialog = k.dialog ? CreateWindowEx(0, "Edit", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, ide,
                                                nullptr, nullptr, nullptr)
                               : nullptr;
        HWND user = dialog ? dialog : ide;
        if (k.minimised) ShowWindow(c.frame, SW_MINIMIZE);
        SetForegroundWindow(user);
        SetFocus(user);
        PumpUntil([&] { return GetForegroundWindow() == user; }, 2000);
        ASSERT_EQ(GetForegroundWindow(), user);
        // Walks the visible top-level windows from the top down and reports whether a comes before
        // b. It returns false when neither is found.
        auto above = [&](HWND a, HWND b) {
            for (const VisibleWindow& w : VisibleTopLevelWindows()) {
                if (w.hwnd == a) return true;
                if (w.hwnd == b) return false;
            }
            return false;
        };
        ASSERT_TRUE(above(user, c.frame));
        bool forward = false, iconic = true;
        HWND keys = nullptr;
        // Once the input waits, the typist records the z-order, the minimised state and the
        // foreground window. It types "ab", waits until the injected input is used up, then breaks
        // the input so Print returns.
        std::thread typist([&] {
            ASSERT_TRUE(c.WaitInput());
            forward = above(c.frame, ide);
            iconic = IsIconic(c.frame) != FALSE;
            keys = GetForegroundWindow();
            InjectText("ab");
            PumpUntil([&] { return !RawInputPending(); }, 2000);
            PostMessage(c.frame, WM_DEVICE_BREAK, 0, 0);
        });
        // The input is ended by a break, so the request's result is not checked here.
        c.Print({P(Str("x? ")), In()});
        typist.join();
        PumpUntilIdle();
        EXPECT_TRUE(forward);
        EXPECT_FALSE(iconic);
        EXPECT_TRUE(IsWindowVisible(c.frame));
        // With the dialog in front the keys stayed with it: "ab" went into the dialog and not into
        // the console.
        if (k.dialog) {
            EXPECT_EQ(keys, dialog);
            EXPECT_EQ(WindowText(dialog), "ab");
            EXPECT_EQ(c.Text().find("ab"), std::string::npos) << c.Text();
        } else {
            // Otherwise the console took the keys from the main window, whose text stays empty.
            EXPECT_EQ(keys, c.frame);
            EXPECT_EQ(WindowText(ide), "");
            EXPECT_NE(c.Text().find("x? ab"), std::string::npos) << c.Text();
        }
        if (dialog) DestroyWindow(dialog);
        DestroyWindow(ide);
        // Each case leaves an empty console for the next one.
        c.Clear();
    }
}

// An input that waits while another application has the desktop's keys
// draws no caret after its prompt; the caret shows once the keys come.
TEST_F(ConsoleDevice, AWaitingInputShowsItsCaretOnlyWithTheKeys)
{
    Console c;
    ASSERT_TRUE(c.view);
    // The console thread's id, which is needed to ask for its caret.
    const DWORD consoleThread = GetWindowThreadProcessId(c.frame, nullptr);
    // Shown, the caret stays in its drawn phase.
    FreezeCaretBlink(true);
    // Tells the headless desktop that another application holds the keys. Restore gives them back
    // and lets the caret blink again, even when an assertion leaves the test early.
    InjectDesktopFocus(false);
    struct Restore {
        ~Restore()
        {
            InjectDesktopFocus(true);
            FreezeCaretBlink(false);
        }
    } restore;
    // Whether the window manager shows the caret, and whether the console's
    // image has it drawn (its place black).
    auto shown = [&](bool* drawn) {
        CaretState caret{};
        // No caret at all counts as neither shown nor drawn.
        if (!CaretOfThread(consoleThread, &caret)) return *drawn = false;
        // Samples the pixel at the caret's left edge, halfway down, converted to the frame's
        // window coordinates.
        POINT at{caret.rect.left, (caret.rect.top + caret.rect.bottom) / 2};
        ClientToScreen(caret.hwnd, &at);
        RECT frame{};
        GetWindowRect(c.frame, &frame);
        COLORREF pixel = RGB(255, 255, 255);
        // Starts from white, so a failed read counts as not drawn.
        HeadlessGetPixel(c.frame, at.x - frame.left, at.y - frame.top, &pixel);
        *drawn = pixel == RGB(0, 0, 0);
        return caret.visible;
    };
    bool withoutKeys = true, withKeys = false;
    std::thread user([&] {
        ASSERT_TRUE(c.WaitInput());
        // Served once the input has begun and the console waits.
        SendMessage(c.view, WM_NULL, 0, 0);
        bool drawn = false;
        // Without the keys, either a caret shown by the window manager or black pixels at its
        // place count as a failure.
        withoutKeys = shown(&drawn) || drawn;
        InjectDesktopFocus(true);
        // A paint still pending may cover the caret's place for a moment:
        // the console's thread goes on until the caret shows drawn.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            SendMessage(c.view, WM_NULL, 0, 0);
            withKeys = shown(&drawn) && drawn;
        } while (!withKeys && std::chrono::steady_clock::now() < until);
        // The input is broken off in both outcomes, so Print returns and the results can be
        // checked.
        PostMessage(c.frame, WM_DEVICE_BREAK, 0, 0);
    });
    c.Print({P(Str("Value? ")), In()});
    user.join();
    EXPECT_FALSE(withoutKeys) << "a caret drawn while another application has the keys";
    EXPECT_TRUE(withKeys) << "no caret once the keys came";
}

// The key panes show the keyboard: Caps Lock pressed in the program's other
// window shows (and then hides) CAP in the console, which is neither active
// nor takes the key.
TEST_F(ConsoleDevice, TheKeyPanesFollowALockPressedInAnotherWindow)
{
    Console c;
    ASSERT_TRUE(c.view);
    // The status bar's control, in the bar.
    HWND bar = GetWindow(FindChildById(c.frame, AFX_IDW_STATUS_BAR), GW_CHILD);
    ASSERT_TRUE(bar);
    HWND ide = CreateWindowEx(0, "Edit", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_TRUE(ide);
    SetForegroundWindow(ide);
    SetFocus(ide);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == ide; }, 2000));
    auto caps = [&] {
        char text[64] = {};
        SendMessage(bar, SB_GETTEXT, 1, (LPARAM)text);
        return std::string(text);
    };
    // The test goes on only once the CAP pane is empty, so the two strokes below turn the lock on
    // and then off.
    ASSERT_TRUE(PumpUntil([&] { return caps().empty(); }, 5000)) << caps();
    char first[64] = {};
    SendMessage(bar, SB_GETTEXT, 0, (LPARAM)first);
    ASSERT_STREQ(first, "Ready");
    // The stroke goes to the foreground IDE window. The console is inactive and on another thread,
    // yet its pane must follow.
    InjectKeyStroke(VK_CAPITAL);
    EXPECT_TRUE(PumpUntil([&] { return caps() == "CAP"; }, 10000)) << "the console kept its pane";
    InjectKeyStroke(VK_CAPITAL);
    EXPECT_TRUE(PumpUntil([&] { return caps().empty(); }, 10000)) << caps();
    // The pane changed without the console taking the foreground.
    EXPECT_EQ(GetForegroundWindow(), ide);
    DestroyWindow(ide);
}

// The host starts a console before its first request, yet that request can
// be served while the console's thread still waits for the start: inside
// another thread's send. An input then shows the window first, as the start
// does (placed and active), so that what the user types reaches it.
constexpr UINT kHoldInTheStartWait = WM_APP + 77;
// Set by the frame procedure once the holding send has entered it.
HANDLE g_holdEntered = nullptr;
// The frame's own procedure, saved by the subclassing so every other message still reaches it, and
// restored at the end.
WNDPROC g_frameProc = nullptr;
LRESULT HoldingFrameProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Every message except the holding one goes on to the saved procedure.
    if (m != kHoldInTheStartWait) return CallWindowProc(g_frameProc, h, m, w, l);
    SetEvent(g_holdEntered);
    // Until the next send (the input) has come; it is served when this returns.
    MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    return 0;
}

TEST_F(ConsoleDevice, AnInputServedBeforeTheStartShowsTheWindowFirst)
{
    // Created without Start, so the frame is still hidden.
    Console c(false);
    ASSERT_TRUE(c.view);
    ASSERT_FALSE(IsWindowVisible(c.frame));
    g_holdEntered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    g_frameProc = (WNDPROC)SetWindowLongPtr(c.frame, GWLP_WNDPROC, (LONG_PTR)HoldingFrameProc);
    // This send keeps the console's thread inside the frame procedure, standing in for that thread
    // still waiting for the start.
    std::thread other([&] { SendMessage(c.frame, kHoldInTheStartWait, 0, 0); });
    WaitForSingleObject(g_holdEntered, INFINITE);
    // Start is called only after the hold has been entered, so the request below is served inside
    // that send.
    c.link->Start();
    bool active = false;
    std::thread user([&] {
        ASSERT_TRUE(c.WaitInput());
        active = GetForegroundWindow() == c.frame;
        // Typing makes sense only with the frame active. Otherwise the input is broken off, and
        // active stays false for the check below.
        if (active) {
            InjectText("hi");
            InjectKeyStroke(VK_RETURN);
        } else {
            PostMessage(c.frame, WM_DEVICE_BREAK, 0, 0);   // the keys would reach no window
        }
    });
    c.Print({P(Str("x? ")), In()});
    user.join();
    other.join();
    // The saved procedure is restored only after both threads are joined.
    SetWindowLongPtr(c.frame, GWLP_WNDPROC, (LONG_PTR)g_frameProc);
    CloseHandle(g_holdEntered);
    EXPECT_TRUE(IsWindowVisible(c.frame));
    EXPECT_TRUE(active);
    ASSERT_NE(c.lastTargets[1], nullptr);
    EXPECT_EQ(Shown(c.lastValues[1]), "hi");
}

TEST_F(ConsoleDevice, FindNextRepeatsTheLastSearch)
{
    Console c;
    ASSERT_TRUE(c.view);
    c.Print({P(Str("abc"))});
    c.Print({P(Str("xx abc"))});
    CommonDialogAnswer answer;
    answer.text = "abc";
    // The answer searches down for "abc". It is pushed before the first F3 opens Find.
    answer.number = FR_DOWN | FR_FINDNEXT;
    PushCommonDialogAnswer(answer);
    // The search starts with the caret at 0.
    CHARRANGE start{0, 0};
    SendMessage(c.view, EM_EXSETSEL, 0, (LPARAM)&start);
    // F3 with no search yet opens Find, which finds the first one.
    SendMessage(c.frame, WM_COMMAND, 57640, 0);
    CHARRANGE sel{};
    SendMessage(c.view, EM_EXGETSEL, 0, (LPARAM)&sel);
    // The first abc spans 0 to 3.
    EXPECT_EQ(sel.cpMin, 0);
    EXPECT_EQ(sel.cpMax, 3);
    // Repeated with no dialog: "abc\n" takes 4 characters and "xx " 3 more, so the second abc
    // spans 7 to 10.
    SendMessage(c.frame, WM_COMMAND, 57640, 0);
    SendMessage(c.view, EM_EXGETSEL, 0, (LPARAM)&sel);
    EXPECT_EQ(sel.cpMin, 7);
    EXPECT_EQ(sel.cpMax, 10);
    ClearCommonDialogAnswers();
}

TEST_F(ConsoleDevice, OtypeChangesTheSavedFormat)
{
    const fs::path conf = ConfigHome() / "Brenholt" / "Nerith.conf";
    {
        Console c;
        ASSERT_TRUE(c.view);
        // The otype option changes a setting that the console has written to its settings file by
        // the time it closes at the end of this scope.
        c.Print({P(Str("s"), {{"otype", Str("stream")}})});
    }
    std::vector<uint8_t> data;
    // The binary entry "102" of section "Settings" is 20 bytes long. Its first byte is 0 after
    // "stream" and 3 after "print".
    ASSERT_TRUE(CSettingsFile::Open(conf.string()).GetBinary("Settings", "102", data));
    ASSERT_EQ(data.size(), 20u);
    EXPECT_EQ(data[0], 0x00);
    {
        Console c;
        c.Print({P(Str("p"), {{"otype", Str("print")}})});
    }
    ASSERT_TRUE(CSettingsFile::Open(conf.string()).GetBinary("Settings", "102", data));
    EXPECT_EQ(data[0], 0x03);
    uint32_t ver = 0;
    // The file also carries a Ver entry equal to 2.
    EXPECT_TRUE(CSettingsFile::Open(conf.string()).GetInt("Settings", "Ver", ver));
    EXPECT_EQ(ver, 2u);
}

TEST_F(ConsoleDevice, ColouredOutputPicture)
{
    Console c;
    ASSERT_TRUE(c.view);
    // A fixed window size keeps the saved picture the same size on every run.
    SetWindowPos(c.frame, nullptr, 0, 0, 520, 300, SWP_NOMOVE | SWP_NOZORDER);
    c.Print({P(Str("x=")), P(1.0)});
    c.Print({P(Str("warn"), {{"color", Str("red")}, {"bd", CValue()}}), P(Str(" ok"), {{"color", Str("blue")}})});
    c.Print({P(Parse("[1,2;3,4]"))});
    c.Print({P(Str("green italic"), {{"color", Str("green")}, {"bd", CValue(0.0)}, {"it", CValue()}})});
    c.Print({P(Str("big magenta"), {{"color", Str("magenta")}, {"it", CValue(0.0)}, {"height", CValue(280.0)}})});
    c.Print({P(Str("underlined"), {{"color", Str("black")}, {"height", CValue(160.0)}, {"ul", CValue()}})});
    // Forces a full repaint and pumps briefly, so the image holds all six lines before it is
    // saved.
    InvalidateRect(c.frame, nullptr, TRUE);
    UpdateWindow(c.frame);
    PumpUntil([] { return false; }, 200);
    const char* out = std::getenv("VELDRA_OUT");
    // The picture goes to a test-artifacts folder beside the output root; the test checks only
    // that it was saved.
    fs::path dir = fs::path(out ? out : "build/out").parent_path() / "test-artifacts";
    fs::create_directories(dir);
    EXPECT_TRUE(HeadlessSavePng(c.frame, (dir / "console_coloured.png").string()));
}

}  // namespace

namespace {

// The console's bars, read back through their windows; its toolbar layout
// is saved as "Brenholt" and restored only when it names bars the frame has.
// The eight toolbar buttons show eight different pictures on the button
// face, each enabled one in more than one colour.
TEST_F(ConsoleDevice, ToolbarButtonsShowTheirOwnPictures)
{
    Console c;
    ASSERT_TRUE(c.view);
    // The toolbar window and the control inside it share the id 0xE800; the control is found under
    // the bar.
    HWND tool = FindChildById(c.frame, 0xE800);
    HWND toolCtrl = tool ? FindChildById(tool, 0xE800) : nullptr;
    ASSERT_TRUE(toolCtrl);
    InvalidateRect(c.frame, nullptr, TRUE);
    RECT frame;
    // Pixels are read in frame coordinates, so each button rectangle is converted from the
    // control's client space to the screen and then made relative to this rectangle.
    GetWindowRect(c.frame, &frame);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const int n = (int)SendMessage(toolCtrl, TB_BUTTONCOUNT, 0, 0);
    // The frame paints on the console's thread, later on a loaded machine:
    // wait until the last button shows more than its face.
    PumpUntil(
        [&] {
            RECT r{};
            if (n <= 0 || !SendMessage(toolCtrl, TB_GETITEMRECT, (WPARAM)(n - 1), (LPARAM)&r)) return false;
            POINT at{r.left, r.top};
            ClientToScreen(toolCtrl, &at);
            COLORREF px = face;
            // Samples one column down the middle of the last button, three pixels in from its top
            // and bottom.
            const int cx = at.x - frame.left + (r.right - r.left) / 2, top = at.y - frame.top;
            for (int y = 3; y < r.bottom - r.top - 3; ++y)
                if (HeadlessGetPixel(c.frame, cx, top + y, &px) && px != face) return true;
            return false;
        },
        10000);
    std::vector<std::vector<POINT>> shapes;
    int disabled = 0;
    for (int i = 0; i < n; ++i) {
        TBBUTTON b{};
        SendMessage(toolCtrl, TB_GETBUTTON, (WPARAM)i, (LPARAM)&b);
        // Separators are skipped, so only buttons with pictures are measured.
        if (b.fsStyle & BTNS_SEP) continue;
        RECT r{};
        ASSERT_TRUE(SendMessage(toolCtrl, TB_GETITEMRECT, (WPARAM)i, (LPARAM)&r));
        POINT at{r.left, r.top};
        ClientToScreen(toolCtrl, &at);
        std::vector<POINT> shape;
        std::vector<COLORREF> colours;
        // Inside the button's edge.
        for (int y = 3; y < r.bottom - r.top - 3; ++y)
            for (int x = 3; x < r.right - r.left - 3; ++x) {
                COLORREF px = 0;
                ASSERT_TRUE(HeadlessGetPixel(c.frame, at.x - frame.left + x, at.y - frame.top + y, &px));
                if (px == face) continue;
                shape.push_back(POINT{x, y});
                if (std::find(colours.begin(), colours.end(), px) == colours.end()) colours.push_back(px);
            }
        // A disabled button shows its picture in one grey, not a grey block.
        if (b.fsState & TBSTATE_ENABLED) {
            EXPECT_GE(colours.size(), 2u) << "button " << i;
        } else {
            // 16 by 15 is 240, and two thirds of that is 160. A disabled button with 160 or more
            // non-face pixels is taken to be a block.
            EXPECT_LT(shape.size(), 16u * 15u * 2u / 3u) << "disabled button " << i << " is a grey block";
            ++disabled;
        }
        // Each picture must cover more than 40 pixels.
        EXPECT_GT(shape.size(), 40u) << "button " << i;
        shapes.push_back(shape);
    }
    ASSERT_EQ(shapes.size(), 8u);
    EXPECT_GT(disabled, 0) << "Cut waits for a selection";
    // Shapes are compared point by point in scan order, so two pictures count as the same only
    // when exactly the same pixels differ from the face.
    auto same = [](const std::vector<POINT>& a, const std::vector<POINT>& b) {
        if (a.size() != b.size()) return false;
        for (size_t k = 0; k < a.size(); ++k)
            if (a[k].x != b[k].x || a[k].y != b[k].y) return false;
        return true;
    };
    for (size_t i = 0; i < shapes.size(); ++i)
        for (size_t j = i + 1; j < shapes.size(); ++j) EXPECT_FALSE(same(shapes[i], shapes[j])) << i << " and " << j;
}

TEST_F(ConsoleDevice, BarsDockedToggledAndTheirSavedState)
{
    const fs::path conf = ConfigHome() / "Brenholt" / "Nerith.conf";
    {
        Console c;
        ASSERT_TRUE(c.view);
        // 0xE800 and 0xE801 are the bars' ids, and each bar holds a control with the same id.
        HWND tool = FindChildById(c.frame, 0xE800), status = FindChildById(c.frame, 0xE801);
        ASSERT_TRUE(tool && status);
        HWND toolCtrl = FindChildById(tool, 0xE800), statusCtrl = FindChildById(status, 0xE801);
        ASSERT_TRUE(toolCtrl && statusCtrl);
        // The toolbar control counts ten buttons, separators included, and the status bar has four
        // parts.
        EXPECT_EQ(SendMessage(toolCtrl, TB_BUTTONCOUNT, 0, 0), 10);
        EXPECT_EQ(SendMessage(statusCtrl, SB_GETPARTS, 0, 0), 4);
        RECT toolRect{}, statusRect{}, client{};
        GetWindowRect(tool, &toolRect);
        GetWindowRect(status, &statusRect);
        GetClientRect(c.frame, &client);
        POINT origin{0, 0};
        ClientToScreen(c.frame, &origin);
        // The toolbar docks at the top of the client area and the status bar at its bottom.
        EXPECT_EQ(toolRect.top, origin.y);
        EXPECT_EQ(statusRect.bottom, origin.y + client.bottom);
        SetWindowPos(c.frame, nullptr, 0, 0, 520, 300, SWP_NOMOVE | SWP_NOZORDER);
        c.Print({P(Str("x=")), P(1.0)});
        InvalidateRect(c.frame, nullptr, TRUE);
        PumpUntil([] { return false; }, 200);
        const char* out = std::getenv("VELDRA_OUT");
        fs::path dir = fs::path(out ? out : "build/out").parent_path() / "test-artifacts";
        fs::create_directories(dir);
        EXPECT_TRUE(HeadlessSavePng(c.frame, (dir / "console_frame_bars.png").string()));

        // Sent through the link as the host would send it: the toolbar is hidden and the status
        // bar stays.
        c.link->Send(WM_COMMAND, 59392, 0);  // View Toolbar
        EXPECT_FALSE(IsWindowVisible(tool));
        EXPECT_TRUE(IsWindowVisible(status));
    }
    // Filled later, after the reopened console has closed and saved its state.
    std::vector<uint8_t> ids;
    {
        // The hidden toolbar comes back hidden.
        Console again;
        HWND tool = FindChildById(again.frame, 0xE800);
        ASSERT_TRUE(tool);
        EXPECT_FALSE(IsWindowVisible(tool));
        // Shown and then hidden again, so the state saved on close still has the toolbar hidden.
        again.link->Send(WM_COMMAND, 59392, 0);
        EXPECT_TRUE(IsWindowVisible(tool));
        again.link->Send(WM_COMMAND, 59392, 0);
    }
    // A saved state naming a bar this frame lacks keeps the default layout.
    ASSERT_TRUE(CSettingsFile::Open(conf.string()).GetBinary("Brenholt-Bars", "Ids", ids));
    // Four more bytes add one more entry to the saved id list. Because the frame has no such bar,
    // the saved layout is refused, and the toolbar comes back visible at the top.
    const uint8_t extra[4] = {0x34, 0x12, 0, 0};
    ids.insert(ids.end(), extra, extra + 4);
    ASSERT_TRUE(CSettingsFile::Open(conf.string()).WriteBinary("Brenholt-Bars", "Ids", ids.data(), ids.size()));
    Console fresh;
    HWND tool = FindChildById(fresh.frame, 0xE800);
    ASSERT_TRUE(tool);
    EXPECT_TRUE(IsWindowVisible(tool));
    RECT toolRect{};
    GetWindowRect(tool, &toolRect);
    POINT origin{0, 0};
    ClientToScreen(fresh.frame, &origin);
    EXPECT_EQ(toolRect.top, origin.y);
}

}  // namespace
