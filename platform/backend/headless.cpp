// The headless back end: a virtual 1920 x 1080 screen whose windows are only
// their backing images, read back by tests.
#include "platform/backend/headless.h"
#include <cairo.h>

#include <atomic>
#include <map>

#include "platform/backend/headless_input.h"

namespace {

// Icons by window, kept apart from the surfaces; the mutex guards every read and write of
// byWindow.
struct Icons {
    std::mutex lock;
    std::map<HWND, std::pair<SIZE, std::vector<uint32_t>>> byWindow;
};

Icons& IconTable()
{
    // Allocated and never deleted, so the table stays usable even while the process is exiting.
    static auto* t = new Icons;
    return *t;
}

// Whether this program has the desktop's keyboard focus (tests give it to
// another application and back).
std::atomic<bool> g_focusOurs{true};

class CHeadlessBackend : public CBackend {
public:
    // keepImages is false for the unseen back end: it then stores no icons, and KeepsImages
    // reports false to whatever keeps the images.
    explicit CHeadlessBackend(bool keepImages) : m_keepImages(keepImages) {}
    const char* Name() const override { return "headless"; }
    bool KeepsImages() const override { return m_keepImages; }
    SIZE ScreenSize() const override { return SIZE{1920, 1080}; }
    void SurfaceCreated(HWND, const std::shared_ptr<CSurface>&) override {}
    void SurfaceDestroyed(HWND hwnd) override
    {
        std::lock_guard<std::mutex> g(IconTable().lock);
        // The icon goes with the surface, so HeadlessGetWindowIcon answers FALSE for a destroyed
        // window.
        IconTable().byWindow.erase(hwnd);
    }
    void WindowIconChanged(HWND hwnd, SIZE size, const std::vector<uint32_t>& argb) override
    {
        if (!m_keepImages) return;
        std::lock_guard<std::mutex> g(IconTable().lock);
        IconTable().byWindow[hwnd] = {size, argb};
    }
    // The dirty list in the surface is the whole record; tests take it.
    void SurfaceChanged(HWND, const RECT&) override {}
    bool DesktopFocusIsOurs() const override { return g_focusOurs; }

private:
    const bool m_keepImages;
};

}   // namespace

std::unique_ptr<CBackend> MakeHeadlessBackend() { return std::make_unique<CHeadlessBackend>(true); }

std::unique_ptr<CBackend> MakeUnseenBackend() { return std::make_unique<CHeadlessBackend>(false); }

void InjectDesktopFocus(bool ours)
{
    // exchange returns the old value, so only a real change reports KeysMoved. Repeated calls with
    // the same value, such as the one in ResetHeadlessInput, post nothing.
    if (g_focusOurs.exchange(ours) == ours) return;
    BackendEvent e;
    e.kind = BackendEventKind::KeysMoved;
    ReportBackendEvent(std::move(e));
}

BOOL HeadlessGetPixel(HWND hwnd, int x, int y, COLORREF* color)
{
    std::shared_ptr<CSurface> s = FindSurface(hwnd);
    if (!s || !color) return FALSE;
    std::lock_guard<std::mutex> g(s->lock);
    // kept is false where no image is held. Out-of-range coordinates fail instead of reading
    // outside the buffer.
    if (!s->kept || x < 0 || y < 0 || x >= s->width || y >= s->height) return FALSE;
    // The words are stored row by row, each row width words long: in a 100-wide image, (3, 2) is
    // index 203. RGB then reorders the 0x00RRGGBB word into COLORREF's 0x00BBGGRR.
    uint32_t p = s->Pixels()[(size_t)y * s->width + x];
    *color = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    return TRUE;
}

BOOL HeadlessGetSurfaceSize(HWND hwnd, SIZE* size)
{
    std::shared_ptr<CSurface> s = FindSurface(hwnd);
    if (!s || !size) return FALSE;
    std::lock_guard<std::mutex> g(s->lock);
    *size = SIZE{s->width, s->height};
    return TRUE;
}

BOOL HeadlessCopySurface(HWND hwnd, std::vector<uint32_t>* pixels, SIZE* size)
{
    std::shared_ptr<CSurface> s = FindSurface(hwnd);
    if (!s || !pixels) return FALSE;
    std::lock_guard<std::mutex> g(s->lock);
    if (!s->kept) return FALSE;
    *pixels = s->Pixels();
    if (size) *size = SIZE{s->width, s->height};
    return TRUE;
}

std::vector<RECT> HeadlessTakeDirtyRects(HWND hwnd)
{
    std::shared_ptr<CSurface> s = FindSurface(hwnd);
    std::vector<RECT> out;
    if (!s) return out;
    std::lock_guard<std::mutex> g(s->lock);
    // The swap hands back the list and leaves the surface's list empty, so each rectangle is
    // returned once.
    out.swap(s->dirty);
    return out;
}

BOOL HeadlessSavePng(HWND hwnd, const std::string& path)
{
    std::vector<uint32_t> pixels;
    SIZE size;
    if (!HeadlessCopySurface(hwnd, &pixels, &size)) return FALSE;
    // cairo wraps the copied words without copying them again; the stride is width * 4 because
    // each pixel is one 32-bit word. The copy outlives the cairo surface, which is destroyed
    // first.
    cairo_surface_t* img = cairo_image_surface_create_for_data((unsigned char*)pixels.data(), CAIRO_FORMAT_RGB24,
                                                               size.cx, size.cy, size.cx * 4);
    cairo_status_t st = cairo_surface_write_to_png(img, path.c_str());
    cairo_surface_destroy(img);
    return st == CAIRO_STATUS_SUCCESS;
}

BOOL HeadlessGetWindowIcon(HWND hwnd, SIZE* size, std::vector<uint32_t>* argb)
{
    // This takes the icon table's lock only; no surface lock is involved.
    std::lock_guard<std::mutex> g(IconTable().lock);
    auto it = IconTable().byWindow.find(hwnd);
    if (it == IconTable().byWindow.end()) return FALSE;
    if (size) *size = it->second.first;
    if (argb) *argb = it->second.second;
    return TRUE;
}
