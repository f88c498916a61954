#pragma once
// Choosing the display. The interactive display lives in lib/libveldra_qt.so,
// loaded only here, so batch runs and headless tests never load it.
#include <functional>
#include <string>

// Why no display can be used, or "" when one can. The windows need an X
// display (stacking, focus and window states are X11's): DISPLAY, an X
// server or XWayland under Wayland; a Wayland display alone will not do.
// VELDRA_HEADLESS=1 asks for none.
std::string NoDisplayReason();

// Runs appMain on a new thread while the display's event loop runs on the
// calling thread (which must be the process's main thread) until appMain
// returns; the interactive back end is installed meanwhile. Returns false,
// with the reason, when the display could not start: nothing ran then and
// the caller decides (usually: run headless). It runs on the X display
// whatever QT_QPA_PLATFORM asks for.
bool RunWithDisplay(int argc, char** argv, const std::function<int()>& appMain, int* exitCode, std::string* why);

// The library's path: VELDRA_QT_LIBRARY, else lib/libveldra_qt.so next to libveldra.
std::string DisplayLibraryPath();
