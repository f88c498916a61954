#pragma once
// The staged program as a child process on a virtual desktop (Xvfb and a
// window manager): its own settings and data folders, driven the way a user
// drives it (real pointer clicks at points of its windows, keys to the window
// that has the focus) and read back from the X server itself (window
// properties, the stacking, pixels of the screen), ended by its pid whatever
// happens to the test.
//
// Windows are X window ids (the client windows the program made); points
// given for a window are relative to its client area's top left corner.
#include <cairo.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <regex.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace system_test {

namespace fs = std::filesystem;

inline fs::path OutDir() { return std::getenv("VELDRA_OUT"); }
inline fs::path SourceDir() { return std::getenv("VELDRA_SOURCE"); }

// Screenshots and other pictures of a run: build/test-artifacts/.
inline fs::path ArtifactDir()
{
    fs::path dir = OutDir().parent_path() / "test-artifacts";
    fs::create_directories(dir);
    return dir;
}

// Generous waits: a loaded machine, a sanitizer build.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSlowdown = 3;
#else
constexpr int kSlowdown = 1;
#endif
constexpr int kLong = 30000 * kSlowdown;

inline bool WaitFor(const std::function<bool()>& done, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// ---- Shell tools ----

inline std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Standard output of a shell command (its status in *rc).
inline std::string Shell(const std::string& cmd, int* rc = nullptr)
{
    std::string out;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const int st = pclose(f);
    if (rc) *rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// The words of a command line as the shell splits them: blanks between
// words, '...' and "..." quoting, a backslash escaping the next character.
inline std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> out;
    std::string word;
    bool in = false;
    for (size_t i = 0; i < line.size(); i++) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (in) out.push_back(word), word.clear(), in = false;
        } else if (c == '\'') {
            in = true;
            const size_t end = line.find('\'', i + 1);
            word += line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? line.size() : end;
        } else if (c == '"') {
            in = true;
            for (i++; i < line.size() && line[i] != '"'; i++) {
                if (line[i] == '\\' && i + 1 < line.size() && std::strchr("\"\\$`", line[i + 1])) i++;
                word += line[i];
            }
        } else {
            in = true;
            if (c == '\\' && i + 1 < line.size()) i++;
            word += line[i];
        }
    }
    if (in) out.push_back(word);
    return out;
}

// Standard output of a program started without a shell (standard error
// dropped), killed after the limit: status 124 then, as timeout(1) gives.
inline std::string RunTool(const std::vector<std::string>& argv, int seconds, int* rc = nullptr)
{
    std::string out;
    if (rc) *rc = -1;
    int fds[2];
    if (argv.empty() || pipe2(fds, O_CLOEXEC) != 0) return out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return out;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool late = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            late = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, (int)left.count()) < 0 && errno != EINTR) break;
        if (p.revents == 0) continue;
        char buf[4096];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, (size_t)n);
    }
    close(fds[0]);
    if (late) kill(pid, SIGKILL);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    if (rc) *rc = late ? 124 : WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// xdotool with a limit, so that a search that never matches cannot hang the
// suite. Started directly: a shell and timeout(1) around it cost a third more.
inline std::string Xdo(const std::string& args, int seconds = 30, int* rc = nullptr)
{
    std::vector<std::string> argv = Words(args);
    argv.insert(argv.begin(), "xdotool");
    return RunTool(argv, seconds, rc);
}

inline std::vector<unsigned long> Ids(const std::string& out)
{
    std::vector<unsigned long> ids;
    std::istringstream in(out);
    unsigned long id;
    while (in >> id) ids.push_back(id);
    return ids;
}

// ---- The X server ----

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool Contains(int px, int py) const { return px >= x && px < Right() && py >= y && py < Bottom(); }
    bool Inside(const Rect& o) const { return x >= o.x && y >= o.y && Right() <= o.Right() && Bottom() <= o.Bottom(); }
    bool operator==(const Rect&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const Rect& r)
{
    return o << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

// One connection of the test process to the X server: it reads, and asks
// the manager only as a pager or a tool would.
class XServer {
public:
    static XServer& Get()
    {
        static XServer* x = new XServer;
        return *x;
    }
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    int width = 0, height = 0;

    xcb_atom_t Atom(const char* name)
    {
        const auto known = m_atoms.find(name);
        if (known != m_atoms.end()) return known->second;
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
        xcb_atom_t a = r ? r->atom : 0;
        free(r);
        if (a) m_atoms[name] = a;
        return a;
    }
    // A message about window to the manager, as a pager or a tool sends it.
    void AskManager(unsigned long window, const char* type, std::initializer_list<uint32_t> data)
    {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = (xcb_window_t)window;
        ev.type = Atom(type);
        int i = 0;
        for (uint32_t d : data) ev.data.data32[i++] = d;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       (const char*)&ev);
        xcb_flush(c);
    }
    // A property as 32-bit items (windows, cardinals, atoms).
    std::vector<uint32_t> Property32(xcb_window_t w, const char* name)
    {
        std::vector<uint32_t> out;
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
        if (r && r->format == 32) {
            const uint32_t* v = (const uint32_t*)xcb_get_property_value(r);
            out.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        free(r);
        return out;
    }
    uint32_t Cardinal(xcb_window_t w, const char* name)
    {
        std::vector<uint32_t> v = Property32(w, name);
        return v.empty() ? 0 : v.front();
    }
    // The children of the root window, bottom to top.
    std::vector<xcb_window_t> RootChildren()
    {
        std::vector<xcb_window_t> out;
        xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        if (!t) return out;
        const xcb_window_t* k = xcb_query_tree_children(t);
        out.assign(k, k + xcb_query_tree_children_length(t));
        free(t);
        return out;
    }
    bool Attributes(xcb_window_t w, bool* overrideRedirect, bool* viewable)
    {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        if (!a) return false;
        *overrideRedirect = a->override_redirect != 0;
        *viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        return true;
    }
    // The root window's child that holds `w` (the manager's frame, or `w`).
    xcb_window_t TopOf(xcb_window_t w)
    {
        for (int depth = 0; w && depth < 16; depth++) {
            xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
            if (!t) return 0;
            const xcb_window_t parent = t->parent;
            free(t);
            if (parent == root) return w;
            w = parent;
        }
        return 0;
    }
    // The root window's child the user sees at a screen point.
    xcb_window_t TopAt(int x, int y)
    {
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, root, root, (int16_t)x, (int16_t)y), nullptr);
        xcb_window_t w = t ? t->child : 0;
        free(t);
        return w;
    }
    bool PointerAt(int x, int y)
    {
        xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
        const bool at = r && r->same_screen && r->root_x == x && r->root_y == y;
        free(r);
        return at;
    }
    // True while another client holds the pointer (a menu's or a drag's
    // grab): a click then goes to that client whatever lies under it.
    bool PointerHeld()
    {
        xcb_grab_pointer_reply_t* r = xcb_grab_pointer_reply(
            c, xcb_grab_pointer(c, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
            nullptr);
        const bool held = r && r->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
        if (r && r->status == XCB_GRAB_STATUS_SUCCESS) {
            xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
            xcb_flush(c);
        }
        free(r);
        return held;
    }
    // A window's area on the screen (its own area, without the manager's frame).
    Rect Area(xcb_window_t w)
    {
        Rect out;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
        if (g && t) out = Rect{t->dst_x, t->dst_y, g->width, g->height};
        free(g);
        free(t);
        return out;
    }

    // The root and every window below it, in the order xdotool's search
    // lists them: a window's children, then each child's own, in turn. The
    // requests of one level go out together: a round trip a level, not a window.
    std::vector<xcb_window_t> AllWindows()
    {
        std::map<xcb_window_t, std::vector<xcb_window_t>> children;
        std::vector<xcb_window_t> level{root};
        while (!level.empty()) {
            std::vector<xcb_query_tree_cookie_t> cookies;
            for (xcb_window_t w : level) cookies.push_back(xcb_query_tree(c, w));
            std::vector<xcb_window_t> next;
            for (size_t i = 0; i < level.size(); i++) {
                xcb_generic_error_t* e = nullptr;
                xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, cookies[i], &e);
                free(e);
                if (!t) continue;  // gone meanwhile
                const xcb_window_t* k = xcb_query_tree_children(t);
                std::vector<xcb_window_t>& mine = children[level[i]];
                mine.assign(k, k + xcb_query_tree_children_length(t));
                next.insert(next.end(), mine.begin(), mine.end());
                free(t);
            }
            level = std::move(next);
        }
        std::vector<xcb_window_t> out{root};
        std::function<void(xcb_window_t)> below = [&](xcb_window_t w) {
            const auto it = children.find(w);
            if (it == children.end()) return;
            out.insert(out.end(), it->second.begin(), it->second.end());
            for (xcb_window_t k : it->second) below(k);
        };
        below(root);
        return out;
    }
    struct Named {
        xcb_window_t id = 0;
        std::string wmName;  // WM_NAME's text ("" when it has none)
        std::string title;   // _NET_WM_NAME's, else WM_NAME's
    };
    // The viewable windows (AllWindows' order) with their WM_NAME.
    std::vector<Named> VisibleNamed()
    {
        const std::vector<xcb_window_t> all = AllWindows();
        std::vector<xcb_get_window_attributes_cookie_t> attrs;
        for (xcb_window_t w : all) attrs.push_back(xcb_get_window_attributes(c, w));
        std::vector<xcb_window_t> shown;
        for (size_t i = 0; i < all.size(); i++) {
            xcb_generic_error_t* e = nullptr;
            xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, attrs[i], &e);
            free(e);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) shown.push_back(all[i]);
            free(a);
        }
        std::vector<xcb_get_property_cookie_t> names, netNames;
        const xcb_atom_t net = Atom("_NET_WM_NAME");
        for (xcb_window_t w : shown) {
            names.push_back(xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096));
            netNames.push_back(xcb_get_property(c, 0, w, net, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096));
        }
        std::vector<Named> out;
        for (size_t i = 0; i < shown.size(); i++) {
            Named n{shown[i], TextOf(names[i]), TextOf(netNames[i])};
            if (n.title.empty()) n.title = n.wmName;
            out.push_back(n);
        }
        return out;
    }
    // A text property's bytes, up to its first NUL ("" when it has none).
    std::string Text(xcb_window_t w, const char* name)
    {
        return TextOf(xcb_get_property(c, 0, w, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096));
    }

private:
    std::map<std::string, xcb_atom_t> m_atoms;
    std::string TextOf(xcb_get_property_cookie_t cookie)
    {
        xcb_generic_error_t* e = nullptr;
        xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, &e);
        free(e);
        std::string out;
        if (r && r->format == 8) {
            out.assign((const char*)xcb_get_property_value(r), xcb_get_property_value_length(r));
            out = out.substr(0, out.find('\0'));
        }
        free(r);
        return out;
    }
    XServer()
    {
        int n = 0;
        c = xcb_connect(nullptr, &n);
        if (xcb_connection_has_error(c)) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < n && it.rem; i++) xcb_screen_next(&it);
        root = it.data->root;
        width = it.data->width_in_pixels;
        height = it.data->height_in_pixels;
    }
};

// ---- The cursor ----

// The cursor the X server shows now (XFixes): the name a cursor theme gave
// it (empty for a picture of the program's own), its hot spot and pixels
// (ARGB, alpha premultiplied, row by row).
struct CursorSeen {
    std::string name;
    int width = 0, height = 0, hotX = 0, hotY = 0;
    std::vector<uint32_t> px;
    bool operator==(const CursorSeen&) const = default;
};

inline CursorSeen CurrentCursor()
{
    XServer& x = XServer::Get();
    static const bool versioned = [&] {
        // XFixes answers cursor requests only after the version is agreed.
        free(xcb_xfixes_query_version_reply(x.c, xcb_xfixes_query_version(x.c, 4, 0), nullptr));
        return true;
    }();
    (void)versioned;
    CursorSeen out;
    xcb_xfixes_get_cursor_image_and_name_reply_t* r =
        xcb_xfixes_get_cursor_image_and_name_reply(x.c, xcb_xfixes_get_cursor_image_and_name(x.c), nullptr);
    if (!r) return out;
    out.name.assign(xcb_xfixes_get_cursor_image_and_name_name(r), xcb_xfixes_get_cursor_image_and_name_name_length(r));
    out.width = r->width;
    out.height = r->height;
    out.hotX = r->xhot;
    out.hotY = r->yhot;
    const uint32_t* p = xcb_xfixes_get_cursor_image_and_name_cursor_image(r);
    out.px.assign(p, p + xcb_xfixes_get_cursor_image_and_name_cursor_image_length(r));
    free(r);
    return out;
}

// A PNG file as a cursor picture (premultiplied ARGB, as the server keeps it).
inline CursorSeen CursorPicture(const fs::path& png, int hotX, int hotY)
{
    CursorSeen out;
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        out.width = cairo_image_surface_get_width(s);
        out.height = cairo_image_surface_get_height(s);
        out.hotX = hotX;
        out.hotY = hotY;
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < out.height; y++)
            for (int x = 0; x < out.width; x++) out.px.push_back(((const uint32_t*)(data + (size_t)y * stride))[x]);
    }
    cairo_surface_destroy(s);
    return out;
}

// The server shows that picture (size, hot spot and every pixel, each
// channel within 2 of it: the display may round the alpha once more).
inline bool ShowsPicture(const CursorSeen& seen, const CursorSeen& picture)
{
    if (seen.width != picture.width || seen.height != picture.height || seen.hotX != picture.hotX ||
        seen.hotY != picture.hotY || seen.px.size() != picture.px.size() || picture.px.empty())
        return false;
    for (size_t i = 0; i < seen.px.size(); i++)
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = (int)((seen.px[i] >> shift) & 0xFF), b = (int)((picture.px[i] >> shift) & 0xFF);
            if (std::abs(a - b) > 2) return false;
        }
    return true;
}

inline std::ostream& operator<<(std::ostream& o, const CursorSeen& c)
{
    return o << "cursor '" << c.name << "' " << c.width << "x" << c.height << " hot " << c.hotX << "," << c.hotY;
}

// ---- Finding windows ----
//
// Read from the X server over the test's own connection, as xdotool's
// `search --onlyvisible --name` reads them (every window below the root,
// each before its children; viewable; the pattern an extended regular
// expression, case-insensitive, on WM_NAME): a tool process per look cost
// about a tenth of a second, and the waits look many times.

// The visible windows whose WM_NAME matches the pattern, now.
inline std::vector<unsigned long> VisibleWindows(const std::string& titlePattern)
{
    std::vector<unsigned long> out;
    regex_t re;
    if (regcomp(&re, titlePattern.c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) return out;
    for (const XServer::Named& w : XServer::Get().VisibleNamed())
        if (regexec(&re, w.wmName.c_str(), 0, nullptr, 0) == 0) out.push_back(w.id);
    regfree(&re);
    return out;
}

// The first visible window whose title matches the pattern, waited for (0 when none came).
inline unsigned long FindWindow(const std::string& titlePattern, int seconds = 30)
{
    unsigned long found = 0;
    WaitFor(
        [&] {
            const std::vector<unsigned long> ids = VisibleWindows(titlePattern);
            found = ids.empty() ? 0 : ids.front();
            return found != 0;
        },
        seconds * 1000);
    return found;
}

inline bool WaitForNoWindow(const std::string& titlePattern, int milliseconds)
{
    return WaitFor([&] { return VisibleWindows(titlePattern).empty(); }, milliseconds);
}

// The window's client area on the screen.
inline Rect ClientRect(unsigned long window) { return XServer::Get().Area((xcb_window_t)window); }

struct Geometry {
    int x = -1, y = -1, width = -1, height = -1;
    bool operator==(const Geometry&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Geometry& g)
{
    return o << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

// Where the window's client area is (the desktop's frame excluded).
inline Geometry WindowGeometry(unsigned long window)
{
    const Rect r = ClientRect(window);
    if (r.width == 0) return Geometry{};
    return Geometry{r.x, r.y, r.width, r.height};
}

inline Rect ScreenRect() { return Rect{0, 0, XServer::Get().width, XServer::Get().height}; }

// True when the user sees the window (or its frame) at the screen point.
inline bool SeenAt(unsigned long window, int x, int y)
{
    XServer& s = XServer::Get();
    return s.TopAt(x, y) == s.TopOf((xcb_window_t)window);
}

// The window manager's frame around a window: left, right, top, bottom.
inline std::vector<uint32_t> FrameExtents(unsigned long window)
{
    std::vector<uint32_t> e = XServer::Get().Property32((xcb_window_t)window, "_NET_FRAME_EXTENTS");
    e.resize(4, 0);
    return e;
}

inline unsigned long TransientFor(unsigned long window)
{
    return XServer::Get().Cardinal((xcb_window_t)window, "WM_TRANSIENT_FOR");
}

inline unsigned long ActiveWindow() { return XServer::Get().Cardinal(XServer::Get().root, "_NET_ACTIVE_WINDOW"); }

// The window the X server sends the keys to (none: 0), whoever set it.
inline unsigned long FocusWindow()
{
    XServer& x = XServer::Get();
    xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr);
    const unsigned long w = f ? f->focus : 0;
    free(f);
    return w == XCB_INPUT_FOCUS_POINTER_ROOT ? 0 : w;
}

// The windows the manager manages, bottom to top.
// The order is the X server's own (the frames among the root window's
// children): not every manager keeps its stacking list up to date on a raise.
inline std::vector<uint32_t> ManagedStacking()
{
    XServer& x = XServer::Get();
    std::vector<uint32_t> managed = x.Property32(x.root, "_NET_CLIENT_LIST_STACKING");
    const std::vector<xcb_window_t> order = x.RootChildren();
    std::vector<std::pair<size_t, uint32_t>> placed;
    for (uint32_t w : managed) {
        const auto at = std::find(order.begin(), order.end(), x.TopOf(w));
        placed.emplace_back(at == order.end() ? 0 : (size_t)(at - order.begin()), w);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint32_t> out;
    for (const auto& [at, w] : placed) out.push_back(w);
    return out;
}

// True when `upper` is stacked above `lower` (both managed).
inline bool StackedAbove(unsigned long upper, unsigned long lower)
{
    const std::vector<uint32_t> s = ManagedStacking();
    int iu = -1, il = -1;
    for (int i = 0; i < (int)s.size(); i++) {
        if (s[i] == upper) iu = i;
        if (s[i] == lower) il = i;
    }
    return iu >= 0 && il >= 0 && iu > il;
}

// What a failed stacking wait saw: the managed windows bottom to top, the
// two asked about marked.
inline std::string StackingSeen(unsigned long upper, unsigned long lower)
{
    std::ostringstream o;
    o << "stacking, bottom to top:";
    for (uint32_t w : ManagedStacking())
        o << ' ' << std::hex << w << std::dec << (w == upper ? "(upper)" : w == lower ? "(lower)" : "");
    return o.str();
}

// Shown windows of the process that no manager frames (popups: menus, tips,
// lists), topmost first.
inline std::vector<unsigned long> UnmanagedPopups(pid_t pid)
{
    XServer& x = XServer::Get();
    std::vector<unsigned long> out;
    std::vector<xcb_window_t> all = x.RootChildren();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        bool unmanaged = false, viewable = false;
        if (!x.Attributes(*it, &unmanaged, &viewable) || !unmanaged || !viewable) continue;
        if (x.Cardinal(*it, "_NET_WM_PID") == (uint32_t)pid) out.push_back(*it);
    }
    return out;
}

// ---- Pixels ----

// Screen pixels as 0x00RRGGBB, row by row.
struct Image {
    Rect area;
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const { return px[(size_t)(y - area.y) * area.width + (x - area.x)]; }
    bool operator==(const Image& o) const { return area == o.area && px == o.px; }
    // Pixels that differ from another picture of the same area.
    int Differences(const Image& o) const
    {
        if (!(area == o.area)) return -1;
        if (px == o.px) return 0;
        int n = 0;
        const uint32_t *a = px.data(), *b = o.px.data();
        for (size_t i = 0, count = px.size(); i < count; i++) n += a[i] != b[i];
        return n;
    }
};

// What the screen shows in the rectangle (the whole screen by default).
inline Image GrabScreen(Rect r = Rect{})
{
    XServer& x = XServer::Get();
    if (r.width <= 0 || r.height <= 0) r = ScreenRect();
    Image img;
    img.area = r;
    xcb_get_image_reply_t* g = xcb_get_image_reply(
        x.c, xcb_get_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, x.root, (int16_t)r.x, (int16_t)r.y, (uint16_t)r.width,
                           (uint16_t)r.height, ~0u),
        nullptr);
    // A 24-bit screen keeps each pixel in 32 bits, blue first.
    if (g && xcb_get_image_data_length(g) >= r.width * r.height * 4) {
        const uint32_t* p = (const uint32_t*)xcb_get_image_data(g);
        img.px.assign(p, p + (size_t)r.width * r.height);
        uint32_t* v = img.px.data();
        for (size_t i = 0, n = img.px.size(); i < n; ++i) v[i] &= 0xFFFFFF;
    } else {
        img.area = Rect{};
    }
    free(g);
    return img;
}

// Written with libpng at a low compression: cairo's writer, at zlib's default
// one, took an eighth of a desktop suite's processor time for pictures that
// are looked at, not kept.
inline bool SavePng(const Image& img, const std::string& name)
{
    if (img.area.width <= 0) return false;
    FILE* f = std::fopen((ArtifactDir() / name).c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, (png_uint_32)img.area.width, (png_uint_32)img.area.height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Each pixel is 0x00RRGGBB: blue, green, red and an unused byte in memory.
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < img.area.height; y++)
        png_write_row(png, reinterpret_cast<png_const_bytep>(&img.px[(size_t)y * img.area.width]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// The whole screen as build/test-artifacts/NAME.
inline bool Screenshot(const std::string& name) { return SavePng(GrabScreen(), name); }

inline bool WaitForScreenChange(const Image& before, int milliseconds)
{
    return WaitFor([&] { return GrabScreen(before.area).Differences(before) > 0; }, milliseconds);
}

// ---- Input: what a user does ----

// xdotool's --sync waits for the pointer to move: one already there would
// wait out the whole time-out.
inline void MoveTo(int x, int y)
{
    if (!XServer::Get().PointerAt(x, y)) Xdo("mousemove --sync " + std::to_string(x) + " " + std::to_string(y), 10);
}

// Moves the pointer to a point of the window's client area.
inline void Hover(unsigned long window, int x, int y)
{
    const Rect r = ClientRect(window);
    MoveTo(r.x + x, r.y + y);
}

// A press lands where the pointer is only once no client holds the pointer
// any more (a menu that just closed lets it go a moment later).
inline bool PointerFree() { return WaitFor([] { return !XServer::Get().PointerHeld(); }, 5000 * kSlowdown); }

inline void Click(unsigned long window, int x, int y, int button = 1)
{
    PointerFree();
    Hover(window, x, y);
    Xdo("click " + std::to_string(button), 10);
}

inline void DoubleClick(unsigned long window, int x, int y)
{
    PointerFree();
    Hover(window, x, y);
    Xdo("click --repeat 2 --delay 80 1", 10);
}

// As a click: a press lands where the pointer is once no client holds it
// (a manager may keep it a moment after a click on a title bar).
inline void ButtonDown(int button = 1)
{
    PointerFree();
    Xdo("mousedown " + std::to_string(button), 10);
}
inline void ButtonUp(int button = 1) { Xdo("mouseup " + std::to_string(button), 10); }

// The X server gives the keys to the window or one inside its frame. A
// manager may name a window active before it moves the keys there, and may
// give them to a window that opened late after it did.
inline bool KeysIn(unsigned long window)
{
    XServer& x = XServer::Get();
    const unsigned long focus = FocusWindow();
    return focus && x.TopOf((xcb_window_t)focus) == x.TopOf((xcb_window_t)window);
}

// The window is active and the keys typed next go to it.
inline bool HasTheKeys(unsigned long window) { return ActiveWindow() == window && KeysIn(window); }

// A click on the window's title bar, drawn by the window manager: it raises
// and activates the window as for a user. True once the manager says the
// window is active and the keys are there: the program sees its activation
// before any later key or move of the pointer. A manager starved by a
// loaded machine may take longer than a few seconds: the user looks again
// and, while the window is still not active, clicks again (seconds apart,
// never a double click), until the long wait is over.
inline bool ClickTitle(unsigned long window)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLong);
    do {
        PointerFree();
        const Rect r = ClientRect(window);
        const std::vector<uint32_t> e = FrameExtents(window);
        const int y = r.y - (int)e[2] / 2;
        // A part of the bar no other window covers, away from its buttons:
        // from the middle to the right, then from the left.
        std::vector<int> xs;
        for (int x = r.x + r.width / 2; x < r.Right() - 80; x += 16) xs.push_back(x);
        for (int x = r.x + 20; x < r.x + r.width / 2; x += 16) xs.push_back(x);
        const auto seen = std::find_if(xs.begin(), xs.end(), [&](int x) { return SeenAt(window, x, y); });
        if (seen == xs.end()) break;
        MoveTo(*seen, y);
        Xdo("click 1", 10);
        if (WaitFor([&] { return HasTheKeys(window); }, 3000 * kSlowdown)) return true;
    } while (std::chrono::steady_clock::now() < end);
    Screenshot("title-click-missed-" + std::to_string(window) + ".png");
    return false;
}

// Keys, as xdotool names them ("ctrl+o", "F9", "alt+f x"), to whichever
// window has the focus.
inline void Key(const std::string& keys) { Xdo("key --delay 100 " + keys, 30); }
inline void KeyDown(const std::string& key) { Xdo("keydown " + key, 10); }
inline void KeyUp(const std::string& key) { Xdo("keyup " + key, 10); }
inline void Type(const std::string& text) { Xdo("type --delay 60 " + Quote(text), 30); }

// A window that opens (a run's window, a dialog) asks for the keys once it
// has mapped, a moment after it shows: until it has them, a key meant for it
// may go elsewhere, and a click or key meant for another window may lose
// them to it.
inline bool TookTheKeys(unsigned long window) { return WaitFor([&] { return HasTheKeys(window); }, kLong); }

// Activates the window through its title bar, then types the keys there.
inline bool Keys(unsigned long window, const std::string& keys)
{
    if (!HasTheKeys(window) && !ClickTitle(window)) return false;
    Key(keys);
    return true;
}

// ---- Files and homes ----

inline std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool WaitForFile(const fs::path& p, const std::function<bool(const std::string&)>& holds, int milliseconds)
{
    return WaitFor([&] { return fs::exists(p) && (!holds || holds(ReadFile(p))); }, milliseconds);
}

// A stored frame placement ("Winpos"): the normal rectangle, shown normally.
inline std::string PlacementValue(int left, int top, int right, int bottom)
{
    const int32_t v[11] = {44, 0, 1, -1, -1, -1, -1, left, top, right, bottom};
    std::string out = "hex:";
    char b[4];
    for (int i = 0; i < 11; i++)
        for (int k = 0; k < 4; k++) {
            snprintf(b, sizeof b, "%02x", (unsigned)((uint32_t)v[i] >> (8 * k)) & 0xFF);
            out += (i || k ? "," : "") + std::string(b);
        }
    return out;
}

// A fresh home for one test: settings and data folders of its own, never the
// developer's. Not a first start, so no help page is opened; `settings`
// adds lines to the "[Settings]" section (e.g. a stored placement).
struct Home {
    fs::path root;
    explicit Home(const std::string& name, const std::string& settings = "")
    {
        root = fs::temp_directory_path() / ("veldra-system-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(root);
        fs::create_directories(root / "config" / "Brenholt");
        fs::create_directories(root / "data");
        std::ofstream(root / "config" / "Brenholt" / "Veldra.conf") << "[Settings]\nVer=dword:00000004\n" << settings;
        // The desktop's browser, which a first start shows the help page in,
        // notes the page in help-shown. Without one of its own the machine's
        // mime tables decide: a bare test machine runs an editor in a
        // terminal for HTML, which outlives the test and takes its keys.
        const fs::path browser = root / "browser";
        std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (root / "help-shown").string() << "'\n";
        fs::permissions(browser, fs::perms::owner_all);
        fs::create_directories(root / "data" / "applications");
        fs::create_directories(root / "xdg-config");
        std::ofstream(root / "data" / "applications" / "test-browser.desktop")
            << "[Desktop Entry]\nType=Application\nName=Browser\nExec=" << browser.string() << " %f\nMimeType=text/html;\n";
        std::ofstream(root / "xdg-config" / "mimeapps.list") << "[Default Applications]\ntext/html=test-browser.desktop\n";
    }
    ~Home()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path Settings() const { return root / "config" / "Brenholt" / "Veldra.conf"; }
    fs::path Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(root / name, std::ios::binary) << text;
        return root / name;
    }
};

// The staged `veldra` with the interactive display, started in the home.
// Only what a desktop session passes on reaches it: no session bus address.
class Child {
public:
    Child(const Home& home, const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {})
    {
        std::vector<std::string> env{"QT_QPA_PLATFORM=xcb", "VELDRA_HEADLESS=0",
                                     "VELDRA_CONFIG_HOME=" + (home.root / "config").string(),
                                     "XDG_DATA_HOME=" + (home.root / "data").string(),
                                     "XDG_CONFIG_HOME=" + (home.root / "xdg-config").string(), "OPENBLAS_NUM_THREADS=1"};
        for (const char* keep : {"DISPLAY", "XAUTHORITY", "PATH", "HOME", "LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
        // An extra setting replaces one of the same name.
        for (const std::string& extra : extraEnv) {
            const std::string name = extra.substr(0, extra.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            env.push_back(extra);
        }
        std::vector<std::string> argv{(OutDir() / "veldra").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string cwd = home.root.string();
        m_pid = fork();
        if (m_pid == 0) {
            std::vector<char*> a, e;
            for (auto& s : argv) a.push_back(s.data());
            a.push_back(nullptr);
            for (auto& s : env) e.push_back(s.data());
            e.push_back(nullptr);
            if (chdir(cwd.c_str()) != 0) _exit(126);
            execve(a[0], a.data(), e.data());
            _exit(127);
        }
    }
    ~Child()
    {
        if (Running()) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Running()
    {
        if (m_pid <= 0 || m_ended) return false;
        int st = 0;
        if (waitpid(m_pid, &st, WNOHANG) == m_pid) {
            m_ended = true;
            m_status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            return false;
        }
        return true;
    }
    // The exit status, or -1 when the process is still running after the limit.
    int WaitExit(int milliseconds)
    {
        // A sanitizer build's exit checks the whole heap for leaks.
        WaitFor([&] { return !Running(); }, milliseconds * kSlowdown);
        return m_ended ? m_status : -1;
    }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = -1;
};

}  // namespace system_test
