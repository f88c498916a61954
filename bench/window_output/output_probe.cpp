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

#include "../window_probe.h"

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

using namespace window_probe;

xcb_window_t WaitClient(xcb_connection_t* c, xcb_window_t root, const std::string& text, int seconds)
{
    const Clock::time_point by = Clock::now() + std::chrono::seconds(seconds);
    xcb_window_t w = 0;
    while (!(w = FindClient(c, root, text)) && Clock::now() < by)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return w;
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
