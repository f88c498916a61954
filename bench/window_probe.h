// What the window benches share: the X server's windows by title, their
// place on the screen and their pixels, over a plain xcb connection.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace window_probe {

using Clock = std::chrono::steady_clock;
inline double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

inline xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
}

inline std::string TextProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop)
{
    std::string out;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (r && r->format == 8) out.assign((const char*)xcb_get_property_value(r), xcb_get_property_value_length(r));
    free(r);
    return out;
}

// The managed client window whose title holds `text`, the last one listed.
inline xcb_window_t FindClient(xcb_connection_t* c, xcb_window_t root, const std::string& text)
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

struct Area {
    int x = 0, y = 0, w = 0, h = 0;
};

inline Area AreaOf(xcb_connection_t* c, xcb_window_t root, xcb_window_t w)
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

// What the screen shows over the area (clipped to the screen).
inline std::vector<uint32_t> Grab(xcb_connection_t* c, xcb_window_t root, Area a, int sw, int sh)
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

}   // namespace window_probe
