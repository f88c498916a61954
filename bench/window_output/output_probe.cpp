// Runs a program in the real IDE on an X server, as a user does, and watches
// the screen: presses Calculate (Ctrl+F5, through xdotool) in the IDE window,
// waits for the program to write its own milliseconds into the result file
// (its last statement), then watches the screen until the watched window's
// pixels have not changed for --quiet ms.
//
//   output_probe --title TEXT --result FILE [--runs N] [--watch TEXT] [--quiet MS] [--timeout S]
//
// TEXT is part of the IDE window's title; --watch names the window whose
// pixels settle (default the IDE's; the console's for prints). Only the
// lower --part of the watched window is looked at (default 1.0, all of it),
// so that the editor's caret in the IDE's upper part does not blink into
// the figure, and changes of a caret's few pixels do not count. Per run:
// the program's own milliseconds, the milliseconds from the key to the
// result file and to the last change on the screen.
// Exit 1 when no window, no result or no settling came.
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
}

std::string TextProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop)
{
    std::string out;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (r && r->format == 8) out.assign((const char*)xcb_get_property_value(r), xcb_get_property_value_length(r));
    free(r);
    return out;
}

// The managed client window whose title holds `text`, the last one listed.
xcb_window_t FindClient(xcb_connection_t* c, xcb_window_t root, const std::string& text)
{
    const xcb_atom_t list = Atom(c, "_NET_CLIENT_LIST"), name = Atom(c, "_NET_WM_NAME");
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, list, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    xcb_window_t found = 0;
    if (r && r->format == 32) {
        const xcb_window_t* w = (const xcb_window_t*)xcb_get_property_value(r);
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; i++) {
            std::string t = TextProperty(c, w[i], name);
            if (t.empty()) t = TextProperty(c, w[i], XCB_ATOM_WM_NAME);
            if (t.find(text) != std::string::npos) found = w[i];
        }
    }
    free(r);
    return found;
}

xcb_window_t WaitClient(xcb_connection_t* c, xcb_window_t root, const std::string& text, int seconds)
{
    const Clock::time_point by = Clock::now() + std::chrono::seconds(seconds);
    xcb_window_t w = 0;
    while (!(w = FindClient(c, root, text)) && Clock::now() < by)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return w;
}

struct Area {
    int x = 0, y = 0, w = 0, h = 0;
};

Area AreaOf(xcb_connection_t* c, xcb_window_t root, xcb_window_t w)
{
    Area a;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
    if (g && t) a = Area{t->dst_x, t->dst_y, g->width, g->height};
    free(g);
    free(t);
    return a;
}

std::vector<uint32_t> Grab(xcb_connection_t* c, xcb_window_t root, Area a, int sw, int sh)
{
    const int x0 = std::max(a.x, 0), y0 = std::max(a.y, 0), x1 = std::min(a.x + a.w, sw), y1 = std::min(a.y + a.h, sh);
    std::vector<uint32_t> px;
    if (x0 >= x1 || y0 >= y1) return px;
    xcb_get_image_reply_t* g = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x0, y0, x1 - x0, y1 - y0, ~0u), nullptr);
    if (g) {
        const uint32_t* p = (const uint32_t*)xcb_get_image_data(g);
        px.assign(p, p + xcb_get_image_data_length(g) / 4);
    }
    free(g);
    return px;
}

// At most a caret's pixels (2 x 40) may change without counting as a repaint.
constexpr size_t kCaretPixels = 80;

size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size()) return SIZE_MAX;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i++) n += a[i] != b[i];
    return n;
}

// The number on the result file's first line, once the file holds a whole line.
bool ReadResult(const std::string& path, double* ms)
{
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line) || in.eof()) return false;
    std::istringstream s(line);
    return (bool)(s >> *ms);
}

}   // namespace

int main(int argc, char** argv)
{
    std::string title, watch, result, key = "ctrl+F5";
    int runs = 1, quiet = 1000, timeout = 600;
    double part = 1.0;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--title") title = next();
        else if (a == "--watch") watch = next();
        else if (a == "--result") result = next();
        else if (a == "--runs") runs = std::max(1, atoi(next().c_str()));
        else if (a == "--quiet") quiet = std::max(50, atoi(next().c_str()));
        else if (a == "--timeout") timeout = std::max(1, atoi(next().c_str()));
        else if (a == "--part") part = std::clamp(atof(next().c_str()), 0.05, 1.0);
        else {
            fprintf(stderr, "usage: output_probe --title TEXT --result FILE [--runs N] [--watch TEXT] [--part F] "
                            "[--quiet MS] [--timeout S]\n");
            return 2;
        }
    }
    if (title.empty() || result.empty()) {
        fprintf(stderr, "output_probe: a title and a result file are needed\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "output_probe: no X server\n");
        return 1;
    }
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t root = s->root;
    const int sw = s->width_in_pixels, sh = s->height_in_pixels;
    const xcb_window_t ide = WaitClient(c, root, title, 120);
    if (!ide) {
        fprintf(stderr, "output_probe: no window titled '%s' within 120 s\n", title.c_str());
        return 1;
    }
    // The IDE as it first settles.
    {
        const Area a = AreaOf(c, root, ide);
        std::vector<uint32_t> prev = Grab(c, root, a, sw, sh);
        Clock::time_point changed = Clock::now();
        while (Ms(changed, Clock::now()) < 500) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::vector<uint32_t> now = Grab(c, root, AreaOf(c, root, ide), sw, sh);
            if (now != prev) {
                changed = Clock::now();
                prev.swap(now);
            }
        }
    }
    printf("run  program-ms  key-to-result-ms  key-to-settled-ms\n");
    int status = 0;
    for (int r = 0; r < runs && status == 0; r++) {
        unlink(result.c_str());
        const std::string activate = "xdotool windowactivate --sync " + std::to_string(ide) + " >/dev/null 2>&1";
        if (std::system(activate.c_str()) != 0) {
            fprintf(stderr, "output_probe: the IDE window could not be activated\n");
            status = 1;
            break;
        }
        const Clock::time_point asked = Clock::now();
        if (std::system(("xdotool key " + key + " >/dev/null 2>&1").c_str()) != 0) {
            fprintf(stderr, "output_probe: xdotool failed\n");
            status = 1;
            break;
        }
        double programMs = 0;
        const Clock::time_point giveUp = asked + std::chrono::seconds(timeout);
        while (!ReadResult(result, &programMs) && Clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const Clock::time_point done = Clock::now();
        if (done >= giveUp) {
            printf("%3d  over %d s\n", r + 1, timeout);
            status = 1;
            break;
        }
        // The screen from the result on, until it stays as it is.
        const xcb_window_t watched = watch.empty() ? ide : WaitClient(c, root, watch, 30);
        if (!watched) {
            fprintf(stderr, "output_probe: no window titled '%s'\n", watch.c_str());
            status = 1;
            break;
        }
        Area a = AreaOf(c, root, watched);
        const int cut = (int)(a.h * (1.0 - part));
        a.y += cut;
        a.h -= cut;
        // A change is one of more pixels than a caret has: a blinking caret
        // flips the same few pixels against the last real change.
        std::vector<uint32_t> prev = Grab(c, root, a, sw, sh);
        Clock::time_point last = done, changed = Clock::now();
        while (Ms(changed, Clock::now()) < quiet && Clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            std::vector<uint32_t> now = Grab(c, root, a, sw, sh);
            if (Differing(now, prev) > kCaretPixels) {
                last = changed = Clock::now();
                prev.swap(now);
            }
        }
        printf("%3d  %10.1f  %16.1f  %17.1f\n", r + 1, programMs, Ms(asked, done), Ms(asked, last));
        fflush(stdout);
    }
    xcb_disconnect(c);
    return status;
}
