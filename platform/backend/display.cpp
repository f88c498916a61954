// The display selector: loads the interactive display library on demand.
#include "platform/backend/display.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

// The library's one entry (see platform/backend/qt/qt_entry.cpp).
using RunFn = int (*)(int argc, char** argv, int (*appMain)(void*), void* context, char* why, size_t whySize);

// The library receives the caller's std::function only as an untyped context pointer, and this
// trampoline casts it back and calls it. appMain therefore has to live as long as the call to run,
// which it does because RunWithDisplay passes its own reference and waits for run to return.
int CallAppMain(void* context) { return (*(const std::function<int()>*)context)(); }

// True only for a variable that exists and is non-empty, so DISPLAY set to an empty string counts
// as no display.
bool Set(const char* name)
{
    const char* v = getenv(name);
    return v && *v;
}

}  // namespace

std::string NoDisplayReason()
{
    const char* headless = getenv("VELDRA_HEADLESS");
    // Only the exact value "1" selects headless; any other value falls through to the display
    // checks.
    if (headless && strcmp(headless, "1") == 0) return "no display (VELDRA_HEADLESS=1)";
    if (Set("DISPLAY")) return "";
    // Wayland without DISPLAY gets its own reason, because only an X display will do.
    if (Set("WAYLAND_DISPLAY")) return "the windows need an X display (XWayland under Wayland) and DISPLAY is not set";
    return "no display to show windows on (DISPLAY is not set)";
}

std::string DisplayLibraryPath()
{
    if (const char* p = getenv("VELDRA_QT_LIBRARY"); p && *p) return p;
    Dl_info info{};
    // dladdr on this very function finds the file this code was loaded from. The library is then
    // looked for in the lib directory beside that file, so code loaded from /opt/app/bin/prog
    // looks in /opt/app/bin/lib. A bare file name with no slash gives ".".
    if (dladdr((void*)&DisplayLibraryPath, &info) && info.dli_fname) {
        std::string self = info.dli_fname;
        size_t slash = self.rfind('/');
        return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/lib/libveldra_qt.so";
    }
    // Without dladdr the path is taken relative to the working directory.
    return "lib/libveldra_qt.so";
}

bool RunWithDisplay(int argc, char** argv, const std::function<int()>& appMain, int* exitCode, std::string* why)
{
    auto fail = [&](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    // With no display, nothing is loaded at all, and the caller gets the reason.
    if (std::string reason = NoDisplayReason(); !reason.empty()) return fail(reason);
    std::string path = DisplayLibraryPath();
    // Kept loaded for the life of the process: Qt does not unload cleanly.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!lib) {
        const char* e = dlerror();
        return fail("cannot load the display library " + path + ": " + (e ? e : "unknown error"));
    }
    auto run = (RunFn)dlsym(lib, "veldra_qt_run");
    if (!run) return fail("the display library " + path + " has no entry veldra_qt_run");
    // run writes its reason into this zeroed buffer. Only -1 with a non-empty reason counts as a
    // failure; -1 with an empty reason is passed on as an ordinary exit code.
    char text[512] = {};
    int code = run(argc, argv, CallAppMain, (void*)&appMain, text, sizeof text);
    if (code == -1 && text[0]) return fail(text);
    if (exitCode) *exitCode = code;
    return true;
}
