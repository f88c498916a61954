#pragma once
// What the command tests need beyond system_util.h: screen pictures read
// back pixel by pixel, real keys and clicks through the window manager, the
// program's menu pop-ups found on the X server and their rows read as a user
// sees them (enabled, grey, checked).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/system/system_util.h"

namespace desktop {

using namespace system_test;

// The whole screen as the X server shows it, read back pixel by pixel.
struct Shot {
    Image image;
    bool Valid() const { return image.area.width > 0; }
    uint32_t At(int x, int y) const
    {
        const Rect& a = image.area;
        if (x < a.x || y < a.y || x >= a.x + a.width || y >= a.y + a.height) return 0;
        return image.At(x, y);
    }
    // How many pixels of the rectangle differ from the other picture.
    int Differences(const Shot& other, int left, int top, int right, int bottom) const
    {
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            // A row both pictures hold whole: equal rows (most) in one compare.
            const uint32_t* a = Row(y, left, right);
            const uint32_t* b = other.Row(y, left, right);
            if (a && b && std::memcmp(a, b, sizeof(uint32_t) * (size_t)(right - left)) == 0) continue;
            for (int x = left; x < right; ++x)
                if (At(x, y) != other.At(x, y)) ++n;
        }
        return n;
    }
    // The pixels [left, right) of row y, when the picture holds them all.
    const uint32_t* Row(int y, int left, int right) const
    {
        const Rect& a = image.area;
        if (y < a.y || y >= a.Bottom() || left < a.x || right > a.Right() || left >= right) return nullptr;
        return image.px.data() + (size_t)(y - a.y) * a.width + (left - a.x);
    }
    // More than a blinking caret (a line of about 16 pixels) differs.
    bool Differs(const Shot& other, int left, int top, int right, int bottom) const
    {
        return Differences(other, left, top, right, bottom) > 48;
    }
};

// The whole screen, or only the rectangle (a screen's copy is 8 MB).
inline Shot Grab(Rect r = Rect{}) { return Shot{GrabScreen(r)}; }

// Where the IDE frame's Calculate and Stop buttons lie in its client area
// (the layout of its bars at the fonts the program uses).
constexpr int kCalculateX = 446, kStopX = 508, kToolbarY = 35;

// Pixels dark enough to be text or a button's black lines.
inline long DarkPixels(const Image& i)
{
    return std::count_if(i.px.begin(), i.px.end(), [](uint32_t p) {
        return ((p >> 16) & 0xFF) < 90 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90;
    });
}

// Toolbar buttons are drawn in colour when enabled and grey when not.
inline bool ButtonInColour(unsigned long frame, int x, int y)
{
    const Rect c = ClientRect(frame);
    const Image img = GrabScreen(Rect{c.x + x - 8, c.y + y - 8, 16, 16});
    int coloured = 0;
    for (uint32_t p : img.px) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        coloured += std::max({r, g, b}) - std::min({r, g, b}) > 80;
    }
    return coloured >= 8;
}

// A click at a point of the screen.
inline void Click(int x, int y, int button = 1)
{
    PointerFree();
    MoveTo(x, y);
    Xdo("click " + std::to_string(button), 10);
}
// Another application's window on the same desktop (xmessage, beside xprop
// in every desktop set-up), ended with its object.
class OtherApplication {
public:
    explicit OtherApplication(const std::string& title, const std::string& geometry = "500x150+700+300")
    {
        m_pid = fork();
        if (m_pid == 0) {
            execlp("xmessage", "xmessage", "-geometry", geometry.c_str(), "-title", title.c_str(), "another application",
                   (char*)nullptr);
            _exit(127);
        }
    }
    ~OtherApplication()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    OtherApplication(const OtherApplication&) = delete;
    OtherApplication& operator=(const OtherApplication&) = delete;

private:
    pid_t m_pid = -1;
};

// Another application that takes typed text: xev, which lists every key it
// is given; Typed() is the text of the presses so far.
class TypingApplication {
public:
    TypingApplication(const std::string& title, const fs::path& log, const std::string& geometry = "500x150+700+300")
        : m_log(log)
    {
        m_pid = fork();
        if (m_pid == 0) {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) _exit(126);
            dup2(fd, 1);
            execlp("xev", "xev", "-name", title.c_str(), "-geometry", geometry.c_str(), "-event", "keyboard",
                   (char*)nullptr);
            _exit(127);
        }
    }
    ~TypingApplication()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    TypingApplication(const TypingApplication&) = delete;
    TypingApplication& operator=(const TypingApplication&) = delete;

    std::string Typed() const
    {
        std::ifstream in(m_log);
        std::string line, text;
        bool press = false;
        while (std::getline(in, line)) {
            if (line.rfind("Key", 0) == 0) press = line.rfind("KeyPress ", 0) == 0;
            const size_t at = line.find("XLookupString gives 1 bytes: (");
            if (!press || at == std::string::npos) continue;
            const size_t quote = line.find('"', at);
            if (quote != std::string::npos && quote + 1 < line.size()) text += line[quote + 1];
        }
        return text;
    }

private:
    pid_t m_pid = -1;
    fs::path m_log;
};

// A process stopped for the scope, as a loaded machine starves it: it then
// hears at once of all that happened meanwhile.
class Stopped {
public:
    explicit Stopped(pid_t pid) : m_pid(pid) { m_stopped = kill(pid, SIGSTOP) == 0; }
    ~Stopped()
    {
        if (m_stopped) kill(m_pid, SIGCONT);
    }
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;
    bool Ok() const { return m_stopped; }

private:
    pid_t m_pid;
    bool m_stopped = false;
};

// Through the window manager, as a click on the task bar would.
inline void Activate(unsigned long window) { Xdo("windowactivate --sync " + std::to_string(window), 10); }

// As Activate, for keys typed next: true once the window has them (the
// manager may name it active before the keys are there).
inline bool ActivateForKeys(unsigned long window)
{
    Activate(window);
    return WaitFor([&] { return HasTheKeys(window); }, kLong);
}

// Where the desktop just made a window larger, the screen shows black until
// the program has painted there (the frame's edges may be painted first): no
// row of its client area is black for three quarters of its width.
inline bool WaitPainted(unsigned long window, int milliseconds)
{
    return WaitFor(
        [&] {
            const Image img = GrabScreen(ClientRect(window));
            const int w = img.area.width;
            if (w <= 0) return false;
            for (int y = 0; y < img.area.height; ++y) {
                const uint32_t* row = &img.px[(size_t)y * w];
                int run = 0;
                for (int x = 0; x < w; ++x)
                    if ((run = row[x] == 0 ? run + 1 : 0) > w * 3 / 4) return false;
            }
            return true;
        },
        milliseconds);
}
// Alt+Tab, the manager's own key to the window used before: it must come
// to activate `to`. fluxbox, started with an empty keys file, binds no
// Alt+Tab: there Alt is held while the manager activates `to`.
inline bool AltTab(unsigned long to)
{
    const char* wm = std::getenv("VELDRA_DESKTOP_WM");
    if (wm && std::string(wm) == "fluxbox") {
        KeyDown("alt");
        Xdo("windowactivate --sync " + std::to_string(to), 10);
        const bool active = WaitFor([&] { return HasTheKeys(to); }, 5000 * kSlowdown);
        KeyUp("alt");
        return active;
    }
    Key("alt+Tab");
    return WaitFor([&] { return HasTheKeys(to); }, 5000 * kSlowdown);
}
// The title as the manager shows it: _NET_WM_NAME, else WM_NAME (xdotool's getwindowname).
inline std::string Title(unsigned long window)
{
    const std::string net = XServer::Get().Text((xcb_window_t)window, "_NET_WM_NAME");
    return net.empty() ? XServer::Get().Text((xcb_window_t)window, "WM_NAME") : net;
}

// Where the desktop sends the keys, for a failure message.
inline std::string KeysSeen(unsigned long window)
{
    const unsigned long focus = FocusWindow();
    const unsigned long active = ActiveWindow();
    std::ostringstream o;
    o << "the server's focus is " << focus << " (\"" << (focus ? Title(focus) : "") << "\"), the active window "
      << active << " (\"" << (active ? Title(active) : "") << "\"), the window " << window;
    return o.str();
}

inline bool WaitTitle(unsigned long window, const std::string& pattern, int ms)
{
    const std::regex re(pattern);
    return WaitFor([&] { return std::regex_search(Title(window), re); }, ms);
}

// Whether the window is still shown on the screen.
inline bool Shown(unsigned long window)
{
    for (unsigned long w : VisibleWindows(".*"))
        if (w == window) return true;
    return false;
}

inline bool WaitGone(unsigned long window, int ms)
{
    return WaitFor([&] { return !Shown(window); }, ms);
}

// A shown window with this title that is not one of `known`; 0 when none came.
inline unsigned long WaitNewWindow(const std::string& pattern, const std::vector<unsigned long>& known, int ms)
{
    unsigned long found = 0;
    WaitFor(
        [&] {
            for (unsigned long w : VisibleWindows(pattern))
                if (std::find(known.begin(), known.end(), w) == known.end()) {
                    found = w;
                    return true;
                }
            return false;
        },
        ms);
    return found;
}

// A dialog a command opens: found as WaitNewWindow finds it, then given the
// moment it takes to have the keys (TookTheKeys), for the keys typed next.
inline unsigned long WaitNewDialog(const std::string& pattern, const std::vector<unsigned long>& known, int ms)
{
    const unsigned long w = WaitNewWindow(pattern, known, ms);
    if (w) TookTheKeys(w);
    return w;
}

// The window manager's name as a suffix of a run's pictures and records ("",
// "-icewm", "-fluxbox"): runs under the three managers go side by side.
inline std::string DesktopSuffix()
{
    const char* wm = std::getenv("VELDRA_DESKTOP_WM");
    return !wm || std::string(wm).empty() || std::string(wm) == "openbox" ? std::string() : "-" + std::string(wm);
}

// The point the tests' window-relative coordinates are measured from: the
// client area's corner moved once more by the frame's left and top edges
// (where the tables were first measured), and the client area's size.
inline Geometry Anchor(unsigned long window)
{
    const Rect r = ClientRect(window);
    if (r.width == 0) return Geometry{};
    const std::vector<uint32_t> e = FrameExtents(window);
    return Geometry{r.x + (int)e[0], r.y + (int)e[2], r.width, r.height};
}

// The menus' geometry: a 3-pixel border, 20-pixel items, 8-pixel separators.
constexpr int kMenuBorder = 3, kMenuItem = 20, kMenuSeparator = 8;

// The program's menu pop-ups: shown windows of the process's own name.
struct Popup {
    unsigned long window = 0;
    Geometry at;
};
// Shown windows with their titles.
inline std::vector<std::pair<unsigned long, std::string>> NamedWindows()
{
    std::vector<std::pair<unsigned long, std::string>> out;
    for (const XServer::Named& w : XServer::Get().VisibleNamed()) out.emplace_back(w.id, w.title);
    return out;
}

inline std::vector<Popup> Popups()
{
    std::vector<Popup> out;
    std::vector<unsigned long> candidates;
    for (const auto& [w, name] : NamedWindows())
        if (name == "veldra") candidates.push_back(w);
    for (unsigned long w : candidates) {
        const Geometry g = WindowGeometry(w);
        // Menus, not tool tips: a menu is at least one item high.
        if (g.width > 20 && g.height >= 2 * kMenuBorder + kMenuItem) out.push_back(Popup{w, g});
    }
    return out;
}
// Once `levels` pop-ups show (a sub-menu opens to the right), the rightmost,
// painted: a mapped pop-up may still be blank on a slow run, so its picture
// must hold more than a background and be the same at two looks in a row.
inline std::optional<Popup> WaitPopup(int ms, size_t levels = 1)
{
    std::optional<Popup> found;
    Image last;
    WaitFor(
        [&] {
            auto p = Popups();
            if (p.size() < levels) return false;
            found = p.front();
            for (const Popup& q : p)
                if (q.at.x > found->at.x) found = q;
            Image now = GrabScreen(Rect{found->at.x, found->at.y, found->at.width, found->at.height});
            uint32_t colours[3];
            size_t seen = 0;
            const uint32_t* px = now.px.data();
            for (size_t i = 0, n = now.px.size(); i < n && seen < 3; ++i)
                if (std::find(colours, colours + seen, px[i]) == colours + seen) colours[seen++] = px[i];
            const bool drawn = seen >= 3;
            const bool steady = drawn && last.area == now.area && last.px == now.px;
            last = std::move(now);
            return steady;
        },
        ms);
    return found;
}
inline bool WaitNoPopup(int ms)
{
    return WaitFor([&] { return Popups().empty(); }, ms);
}

// A menu item's row as drawn: black text (enabled), white text on the
// highlight (enabled, selected), grey text (disabled); a check mark left.
enum class RowState { Enabled, Grey, Blank };
struct RowLook {
    RowState state = RowState::Blank;
    bool checked = false;
};


inline RowLook ReadRow(const Shot& shot, const Geometry& popup, int top)
{
    RowLook look;
    int black = 0, white = 0, grey = 0, blue = 0, all = 0, mark = 0;
    const int left = popup.x + kMenuBorder, right = popup.x + popup.width - kMenuBorder;
    for (int y = top + 2; y < top + kMenuItem - 2; ++y)
        for (int x = left; x < right; ++x) {
            const uint32_t p = shot.At(x, y);
            const int r = (int)(p >> 16 & 255), g = (int)(p >> 8 & 255), b = (int)(p & 255);
            ++all;
            if (r < 40 && g > 90 && g < 150 && b > 180) {   // the selection's blue
                ++blue;
                continue;
            }
            const bool neutral = std::abs(r - g) < 24 && std::abs(g - b) < 24;
            bool ink = false;
            if (r < 60 && g < 60 && b < 60) ink = true, ++black;
            else if (neutral && r > 200) ink = r > 250, white += r > 250;
            else if (neutral && r >= 60 && r <= 215) ink = true, ++grey;
            if (ink && x < left + 18) ++mark;
        }
    if (blue * 2 > all) {
        // Selected: white text when enabled, grey when not.
        look.state = white >= 6 ? RowState::Enabled : grey >= 6 ? RowState::Grey : RowState::Blank;
    } else {
        look.state = black >= 6 ? RowState::Enabled : grey >= 6 ? RowState::Grey : RowState::Blank;
    }
    look.checked = mark >= 4;
    return look;
}

// Ends the IDE with File, Exit. A question about unsaved programs is
// answered No: the IDE ends, or the question shows (late, on a loaded machine).
inline void ExitTheIde(unsigned long frame, Child& ide)
{
    Activate(frame);
    Key("alt+f x");
    unsigned long box = 0;
    WaitFor([&] { return !ide.Running() || (box = WaitNewWindow("^Veldra$", {}, 0)) != 0; }, kLong);
    if (box) {
        TookTheKeys(box);
        Key("alt+n");
    }
    EXPECT_NE(ide.WaitExit(kLong), -1) << "the IDE did not end";
}

}  // namespace desktop
