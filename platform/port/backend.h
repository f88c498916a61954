#pragma once
// The back-end interface: what the window manager and gdi tell the display,
// and the surface store that holds each top-level window's backing image.
// Only top-level windows have surfaces; children paint into their top-level
// window's image. The headless back end (the default) keeps the images for
// read-back; an interactive back end presents the dirty rectangles.
#include "platform/types.h"
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Sets `v` to n pixels of `fill`, or to a copy of `from`. Fresh memory of a
// whole image is mapped in one call before it is written: touched a page at
// a time, each page's first touch costs tens of microseconds on a virtual
// machine, and a window's image is some two hundred pages.
void AssignPixels(std::vector<uint32_t>& v, size_t n, uint32_t fill);
void CopyPixels(std::vector<uint32_t>& v, const std::vector<uint32_t>& from);

// A backing image: RGB24 pixels 0x00RRGGBB, row by row, stride in bytes
// (4 * width), the layout a cairo RGB24 image surface uses. Drawing and
// read-back hold `lock`; `pixels` is replaced only under it.
struct CSurface {
    std::mutex lock;
    int width = 0;
    int height = 0;
    int stride = 0;
    // Empty until first used (Pixels()): a window sized again before it
    // draws, as most are, touches only the memory of the size it shows at.
    std::vector<uint32_t> pixels;
    // The pixels, white where nothing drew yet. Under `lock`.
    std::vector<uint32_t>& Pixels()
    {
        if (pixels.empty()) AssignPixels(pixels, (size_t)width * (size_t)height, 0x00FFFFFFu);
        return pixels;
    }
    // Rectangles changed since the back end last took them (surface coordinates).
    std::vector<RECT> dirty;
    // False once the window is gone: drawing into it does nothing.
    bool alive = true;
    // False where nothing ever shows or reads the image (the back end keeps
    // none): drawing into it does nothing and no pixels are held.
    bool kept = true;
};

struct CWindowPlacement {
    RECT rect{};          // screen, logical pixels
    bool visible = false;
    // Shown to be activated (not a bar shown beside the window in use).
    bool activate = true;
    bool enabled = true;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND owner = nullptr;
    std::string title;    // UTF-8
    SIZE minSize{};       // 0: no bound
    SIZE maxSize{};
    // The rectangle is the one the desktop reported (our answer to its move).
    bool fromDesktop = false;
    // SW_SHOWNORMAL, SW_SHOWMAXIMIZED or SW_SHOWMINIMIZED: the desktop keeps
    // a maximised or minimised window so, and restores it to `normal`.
    UINT showState = 1;
    RECT normal{};
};

struct CCursorShape {
    int standardId = 32512;   // IDC_ARROW; 0 for a resource cursor
    // A resource cursor's picture: PNG bytes the module holds for the
    // process's life (null: the arrow stands in).
    const unsigned char* png = nullptr;
    size_t pngSize = 0;
    POINT hotSpot{};
    bool hidden = false;
};

struct CNativeDialog;

class CBackend {
public:
    virtual ~CBackend() = default;
    virtual const char* Name() const = 0;
    // The virtual screen in pixels (headless: 1920 x 1080).
    virtual SIZE ScreenSize() const = 0;
    // Whether top-level windows keep their images (see CSurface::kept).
    virtual bool KeepsImages() const { return true; }
    // A top-level window got its backing image, or lost it.
    virtual void SurfaceCreated(HWND hwnd, const std::shared_ptr<CSurface>& surface) = 0;
    virtual void SurfaceDestroyed(HWND hwnd) = 0;
    // Pixels of `rect` (surface coordinates, already recorded in the surface's
    // dirty list) changed; called without the surface lock held.
    virtual void SurfaceChanged(HWND hwnd, const RECT& rect) = 0;

    // What an interactive display also needs; the headless back end ignores it.
    // Each call only queues a request: none waits for the display.
    // A top-level window's place (screen), visibility, styles, owner or title changed.
    virtual void WindowChanged(HWND /*hwnd*/, const CWindowPlacement& /*placement*/) {}
    // The program put a visible top-level window above its siblings (no
    // activation implied): the display raises it too; the stacking that
    // results comes back as the desktop decides (BackendEventKind::Stacking).
    virtual void WindowRaised(HWND /*hwnd*/) {}
    // A top-level window's icon: straight 0xAARRGGBB pixels, row by row.
    virtual void WindowIconChanged(HWND /*hwnd*/, SIZE /*size*/, const std::vector<uint32_t>& /*argb*/) {}
    // The desktop focused a window that cannot take input (a modal dialog's
    // owner): the display asks the desktop to focus this one instead.
    virtual void FocusOnDesktop(HWND /*hwnd*/) {}
    // Whether one of this program's windows has the desktop's keyboard focus
    // (another application's window has not).
    virtual bool DesktopFocusIsOurs() const { return true; }
    // The lock keys as the keyboard has them now (bit 0 Caps Lock, 1 Num
    // Lock, 2 Scroll Lock); -1 where the display keeps none (the program
    // then counts the presses it saw).
    virtual int LockKeys() const { return -1; }
    // A top-level window waits for the user's keys: it gets the desktop's
    // keyboard focus when one of this program's main windows (enabled, owned
    // by none) holds it now, as the desktop tells; when another application
    // holds it, the window comes up above it and asks for the user's
    // attention; from one of our dialogs nothing moves.
    virtual void WantsKeys(HWND /*hwnd*/) {}
    // The pointer shape: a standard IDC_* id, or a resource's shape file and hot spot.
    virtual void CursorChanged(const CCursorShape& /*shape*/) {}
    // Capture began on a window of this top-level window (null: released).
    virtual void GrabChanged(HWND /*topLevel*/) {}
    // The caret of the focus window moved (surface coordinates of its top-level window).
    virtual void CaretChanged(HWND /*topLevel*/, const RECT& /*rect*/) {}
    // Another application holds the clipboard: its MIME types, and the bytes of
    // one (waits for the display with a bound; false: none or no answer).
    virtual std::vector<std::string> ForeignClipboardTypes() { return {}; }
    virtual bool ForeignClipboardData(const std::string& /*mime*/, std::vector<unsigned char>* /*bytes*/) { return false; }
    // Native dialogs (user/native_dialogs.h); false: not available.
    virtual bool HasNativeDialogs() const { return false; }
    virtual int RunNativeDialog(CNativeDialog& /*dialog*/) { return -1; }
};

// The process's back end: the headless one unless another was installed.
CBackend& Backend();
// Installs a back end (before any window exists); null restores the headless one.
void SetBackend(std::unique_ptr<CBackend> backend);
// The headless back end, made by the back-end level above (backend/headless.cpp).
std::unique_ptr<CBackend> MakeHeadlessBackend();

// The surface store, keyed by top-level window.
// Makes a white image of the size (clamped to 1..32767 a side) for the window.
std::shared_ptr<CSurface> CreateSurface(HWND hwnd, int width, int height);
std::shared_ptr<CSurface> FindSurface(HWND hwnd);
// Resizes keeping the overlapping pixels; new pixels are white.
bool ResizeSurface(HWND hwnd, int width, int height);
// Marks the surface dead and drops it from the store.
void DestroySurface(HWND hwnd);
// Clips the rectangle to the surface, appends it to the dirty list and tells
// the back end. Empty rectangles are ignored.
void MarkSurfaceDirty(HWND hwnd, const RECT& rect);
