// The surface store: backing images of top-level windows, keyed by handle.
#include "platform/port/backend.h"
#include <algorithm>
#include <cstring>
#include <map>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct SurfaceTable {
    std::mutex lock;
    std::map<HWND, std::shared_ptr<CSurface>> surfaces;
};

SurfaceTable& Surfaces()
{
    static SurfaceTable* t = new SurfaceTable;   // outlives every thread
    return *t;
}

std::mutex& BackendLock()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

std::unique_ptr<CBackend>& BackendSlot()
{
    static std::unique_ptr<CBackend>* b = new std::unique_ptr<CBackend>;
    return *b;
}

int ClampSide(int v) { return std::clamp(v, 1, 32767); }

void Allocate(CSurface& s, int width, int height)
{
    s.width = ClampSide(width);
    s.height = ClampSide(height);
    s.stride = s.width * 4;
    s.pixels.clear();
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Room for n pixels in `v` (emptied), its pages mapped at once when fresh.
void ReservePopulated(std::vector<uint32_t>& v, size_t n)
{
    if (v.capacity() >= n) return;   // pages the vector had are mapped already
    std::vector<uint32_t>().swap(v);
    v.reserve(n);
    if (n * 4 < 256 * 1024) return;   // small blocks come from touched heap pages
    static const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    const uintptr_t begin = ((uintptr_t)v.data() + page - 1) & ~(page - 1);
    const uintptr_t end = ((uintptr_t)v.data() + n * 4) & ~(page - 1);
    // A kernel without it refuses: the pages then come as they are touched.
    if (end > begin) madvise((void*)begin, end - begin, MADV_POPULATE_WRITE);
}

}   // namespace

void AssignPixels(std::vector<uint32_t>& v, size_t n, uint32_t fill)
{
    ReservePopulated(v, n);
    v.assign(n, fill);
}

void CopyPixels(std::vector<uint32_t>& v, const std::vector<uint32_t>& from)
{
    if (&v == &from) return;
    ReservePopulated(v, from.size());
    v.assign(from.begin(), from.end());
}

CBackend& Backend()
{
    std::lock_guard<std::mutex> g(BackendLock());
    std::unique_ptr<CBackend>& b = BackendSlot();
    if (!b) b = MakeHeadlessBackend();
    return *b;
}

void SetBackend(std::unique_ptr<CBackend> backend)
{
    std::lock_guard<std::mutex> g(BackendLock());
    BackendSlot() = backend ? std::move(backend) : MakeHeadlessBackend();
}

std::shared_ptr<CSurface> CreateSurface(HWND hwnd, int width, int height)
{
    auto s = std::make_shared<CSurface>();
    Allocate(*s, width, height);
    s->kept = Backend().KeepsImages();
    {
        SurfaceTable& t = Surfaces();
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.surfaces.find(hwnd);
        if (it != t.surfaces.end()) {
            std::lock_guard<std::mutex> sg(it->second->lock);
            it->second->alive = false;
        }
        t.surfaces[hwnd] = s;
    }
    Backend().SurfaceCreated(hwnd, s);
    return s;
}

std::shared_ptr<CSurface> FindSurface(HWND hwnd)
{
    SurfaceTable& t = Surfaces();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.surfaces.find(hwnd);
    return it == t.surfaces.end() ? nullptr : it->second;
}

bool ResizeSurface(HWND hwnd, int width, int height)
{
    std::shared_ptr<CSurface> s = FindSurface(hwnd);
    if (!s) return false;
    RECT all;
    {
        std::lock_guard<std::mutex> g(s->lock);
        // The old pixels stay at the top left; what the window gains is white.
        // The rows move within the memory the surface has (its largest size
        // so far) where they fit: a window resized back and forth touches no
        // fresh pages, and a page's first touch costs tens of microseconds
        // on a virtual machine.
        const int ow = s->width, oh = s->height, nw = ClampSide(width), nh = ClampSide(height);
        const int w = std::min(ow, nw), h = std::min(oh, nh);
        const size_t need = (size_t)nw * (size_t)nh;
        std::vector<uint32_t>& px = s->pixels;
        if (px.empty()) {
            // Nothing drew yet: the new size is white as it stands.
        } else if (px.capacity() < need) {
            std::vector<uint32_t> grown;
            AssignPixels(grown, need, 0x00FFFFFFu);
            for (int y = 0; y < h; y++) std::copy_n(&px[(size_t)y * ow], w, &grown[(size_t)y * nw]);
            px.swap(grown);
        } else if (nw > ow) {
            // Wider rows: from the bottom up, each row moves to a higher place.
            if (need > px.size()) px.resize(need);
            for (int y = h - 1; y >= 0; y--) {
                std::memmove(&px[(size_t)y * nw], &px[(size_t)y * ow], (size_t)w * 4);
                std::fill_n(&px[(size_t)y * nw + w], nw - w, 0x00FFFFFFu);
            }
            px.resize(need);
            std::fill(px.begin() + (ptrdiff_t)((size_t)h * nw), px.end(), 0x00FFFFFFu);
        } else {
            // Rows as wide or narrower: from the top down, each row moves to a lower place.
            if (nw < ow)
                for (int y = 1; y < h; y++) std::memmove(&px[(size_t)y * nw], &px[(size_t)y * ow], (size_t)w * 4);
            px.resize(need);
            std::fill(px.begin() + (ptrdiff_t)((size_t)h * nw), px.end(), 0x00FFFFFFu);
        }
        s->width = nw;
        s->height = nh;
        s->stride = nw * 4;
        all = RECT{0, 0, s->width, s->height};
        if (s->kept) s->dirty.assign(1, all);
    }
    Backend().SurfaceChanged(hwnd, all);
    return true;
}

void DestroySurface(HWND hwnd)
{
    std::shared_ptr<CSurface> s;
    {
        SurfaceTable& t = Surfaces();
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.surfaces.find(hwnd);
        if (it == t.surfaces.end()) return;
        s = it->second;
        t.surfaces.erase(it);
    }
    {
        std::lock_guard<std::mutex> g(s->lock);
        s->alive = false;
        s->dirty.clear();
    }
    Backend().SurfaceDestroyed(hwnd);
}

void MarkSurfaceDirty(HWND hwnd, const RECT& rect)
{
    std::shared_ptr<CSurface> s = FindSurface(hwnd);
    if (!s) return;
    RECT r;
    {
        std::lock_guard<std::mutex> g(s->lock);
        r = RECT{std::max(rect.left, (LONG)0), std::max(rect.top, (LONG)0), std::min(rect.right, (LONG)s->width),
                 std::min(rect.bottom, (LONG)s->height)};
        if (r.left >= r.right || r.top >= r.bottom || !s->alive || !s->kept) return;
        // A rectangle already covered adds nothing.
        for (const RECT& d : s->dirty)
            if (d.left <= r.left && d.top <= r.top && d.right >= r.right && d.bottom >= r.bottom) return;
        s->dirty.push_back(r);
    }
    Backend().SurfaceChanged(hwnd, r);
}
