// The surface store: backing images of top-level windows and their dirty rectangles.
#include "platform/backend/headless.h"
#include "platform/user/user.h"
#include "platform/user/window.h"
#include <gtest/gtest.h>

#include <algorithm>

namespace {

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// RegisterClass's result is not checked, so every call after the first relies on the class already
// being registered; the parent argument lets the same helper make child windows.
HWND MakeWindow(DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "SurfaceTestWindow";
    RegisterClass(&wc);
    return CreateWindowEx(0, "SurfaceTestWindow", "", style, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
}

TEST(SurfaceStore, TopLevelWindowsGetAWhiteImageOfTheirSizeThatDiesWithThem)
{
    // The surface of a top-level window has the width and height passed at creation, 120 x 80
    // here, as the size check below confirms.
    HWND h = MakeWindow(WS_OVERLAPPEDWINDOW, 10, 20, 120, 80);
    ASSERT_TRUE(h);
    SIZE size{};
    ASSERT_TRUE(HeadlessGetSurfaceSize(h, &size));
    EXPECT_EQ(size.cx, 120);
    EXPECT_EQ(size.cy, 80);
    COLORREF c = 0;
    // (119, 79) is the last pixel inside a 120 x 80 image; x = 120 is one past the right edge and
    // read-back refuses it.
    ASSERT_TRUE(HeadlessGetPixel(h, 119, 79, &c));
    EXPECT_EQ(c, RGB(255, 255, 255));
    EXPECT_FALSE(HeadlessGetPixel(h, 120, 0, &c));
    // A child window gets no surface of its own, so asking for its size fails.
    HWND child = MakeWindow(WS_CHILD, 5, 5, 10, 10, h);
    ASSERT_TRUE(child);
    EXPECT_FALSE(HeadlessGetSurfaceSize(child, &size));
    // The shared_ptr keeps the CSurface object readable after DestroyWindow, so the test can see
    // it marked not alive while the window's lookup fails.
    std::shared_ptr<CSurface> s = FindSurface(h);
    DestroyWindow(h);
    EXPECT_FALSE(s->alive);
    EXPECT_FALSE(HeadlessGetSurfaceSize(h, &size));
}

TEST(SurfaceStore, DirtyRectanglesAreClippedAndCoveredOnesDropped)
{
    HWND h = MakeWindow(WS_POPUP, 0, 0, 50, 40);
    ASSERT_TRUE(h);
    // Empties whatever dirty list creation left, so the count below covers only the four marks
    // made here.
    HeadlessTakeDirtyRects(h);
    // Traced for a 50 x 40 image: this mark clips to 0,0-10,10; the next lies inside it and is
    // dropped; the third clips to 30,30-50,40; the fourth starts at x = 60, past the width, and is
    // dropped, leaving two.
    MarkSurfaceDirty(h, RECT{-5, -5, 10, 10});
    MarkSurfaceDirty(h, RECT{2, 2, 8, 8});     // covered
    MarkSurfaceDirty(h, RECT{30, 30, 90, 90});
    MarkSurfaceDirty(h, RECT{60, 0, 70, 10});  // outside
    std::vector<RECT> d = HeadlessTakeDirtyRects(h);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].left, 0);
    EXPECT_EQ(d[0].bottom, 10);
    EXPECT_EQ(d[1].right, 50);
    EXPECT_EQ(d[1].bottom, 40);
    // Taking the rectangles also clears them, so a second take finds none.
    EXPECT_TRUE(HeadlessTakeDirtyRects(h).empty());
    // ResizeSurface changes the size the store reports directly, without going through
    // SetWindowPos.
    ASSERT_TRUE(ResizeSurface(h, 20, 100));
    SIZE size{};
    HeadlessGetSurfaceSize(h, &size);
    EXPECT_EQ(size.cx, 20);
    EXPECT_EQ(size.cy, 100);
    DestroyWindow(h);
}

// A window sized again before anything drew, as a device window is before it
// shows: its image takes the memory of the new size only, white.
TEST(SurfaceStore, AWindowSizedBeforeItDrawsHoldsOnlyItsNewSize)
{
    HWND h = MakeWindow(WS_POPUP, 0, 0, 640, 480);
    ASSERT_TRUE(h);
    ASSERT_TRUE(SetWindowPos(h, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    std::shared_ptr<CSurface> s = FindSurface(h);
    ASSERT_TRUE(s);
    HDC dc = GetDC(h);
    SetPixel(dc, 299, 199, RGB(9, 9, 9));
    ReleaseDC(h, dc);
    {
        std::lock_guard<std::mutex> g(s->lock);
        ASSERT_EQ(s->pixels.size(), 300u * 200u);
        // A capacity no larger than 300 x 200 shows the 640 x 480 memory from creation was not
        // kept after the resize.
        EXPECT_LE(s->pixels.capacity(), 300u * 200u);
        // All pixels but one are white, stored as 0x00FFFFFF; the one set is the last in row-major
        // order, and since RGB(9, 9, 9) has equal channels its stored value 0x00090909 does not
        // depend on byte order.
        EXPECT_EQ(std::count(s->pixels.begin(), s->pixels.end(), 0x00FFFFFFu), 300 * 200 - 1);
        EXPECT_EQ(s->pixels.back(), 0x00090909u);
    }
    DestroyWindow(h);
}

// Resized back and forth, wider and narrower, taller and shorter (the
// surface keeps its memory and moves the rows within it): the pixels the
// two sizes share stay where they were, and everything new is white.
TEST(SurfaceStore, ResizingKeepsTheSharedPixelsAndWhitensTheRest)
{
    HWND h = MakeWindow(WS_POPUP, 0, 0, 30, 20);
    ASSERT_TRUE(h);
    std::shared_ptr<CSurface> s = FindSurface(h);
    ASSERT_TRUE(s);
    // Writes y * 1000 + x into each pixel so a value names its own position, for example (3, 2)
    // holds 2003; no width here reaches 1000, so no two pixels share a value.
    auto paint = [&] {
        std::lock_guard<std::mutex> g(s->lock);
        for (int y = 0; y < s->height; y++)
            for (int x = 0; x < s->width; x++) s->Pixels()[(size_t)y * s->width + x] = (uint32_t)(y * 1000 + x);
    };
    const SIZE sizes[] = {{50, 10}, {20, 40}, {60, 60}, {10, 10}, {60, 5}, {5, 60}, {33, 33}, {33, 20}, {40, 20}};
    SIZE was{30, 20};
    for (const SIZE& to : sizes) {
        SCOPED_TRACE(testing::Message() << was.cx << "x" << was.cy << " -> " << to.cx << "x" << to.cy);
        paint();
        ASSERT_TRUE(ResizeSurface(h, to.cx, to.cy));
        std::lock_guard<std::mutex> g(s->lock);
        ASSERT_EQ(s->width, to.cx);
        ASSERT_EQ(s->height, to.cy);
        ASSERT_EQ(s->pixels.size(), (size_t)to.cx * to.cy);
        int wrong = 0;
        for (int y = 0; y < to.cy; y++)
            for (int x = 0; x < to.cx; x++) {
                // A pixel inside both the old and the new size must keep its position code, and
                // any pixel outside the old size must be white.
                const uint32_t want = x < was.cx && y < was.cy ? (uint32_t)(y * 1000 + x) : 0x00FFFFFFu;
                wrong += s->pixels[(size_t)y * to.cx + x] != want;
            }
        EXPECT_EQ(wrong, 0);
        // The next round repaints at this size, so each resize is judged against freshly painted
        // pixels.
        was = to;
    }
    DestroyWindow(h);
}

// A back end that keeps no images: a window painted, scrolled and resized
// like any other holds no pixels, and read-back finds none.
TEST(SurfaceStore, WindowsOfABackEndThatKeepsNoImagesHoldNoPixels)
{
    // Windows made while this back end is installed keep no images; SetBackend(nullptr) below goes
    // back to the default.
    SetBackend(MakeUnseenBackend());
    HWND h = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
    ASSERT_TRUE(h);
    UpdateWindow(h);
    HDC dc = GetDC(h);
    RECT all{0, 0, 400, 300};
    FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    SetPixel(dc, 5, 5, RGB(9, 9, 9));
    // With no image behind the DC, reading a pixel back gives CLR_INVALID even right after setting
    // it.
    EXPECT_EQ(GetPixel(dc, 5, 5), CLR_INVALID);
    ReleaseDC(h, dc);
    ScrollWindowEx(h, 0, 10, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    UpdateWindow(h);
    ASSERT_TRUE(SetWindowPos(h, nullptr, 0, 0, 500, 350, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    UpdateWindow(h);
    std::shared_ptr<CSurface> s = FindSurface(h);
    ASSERT_TRUE(s);
    {
        std::lock_guard<std::mutex> g(s->lock);
        // A capacity of zero shows no pixel memory was ever allocated through painting, scrolling
        // and resizing, while the width still follows the resize to 500.
        EXPECT_EQ(s->pixels.capacity(), 0u);
        EXPECT_TRUE(s->dirty.empty());
        EXPECT_EQ(s->width, 500);
    }
    COLORREF c = 0;
    EXPECT_FALSE(HeadlessGetPixel(h, 1, 1, &c));
    std::vector<uint32_t> copy;
    EXPECT_FALSE(HeadlessCopySurface(h, &copy, nullptr));
    DestroyWindow(h);
    SetBackend(nullptr);
    // Windows made afterwards keep theirs again.
    HWND again = MakeWindow(WS_POPUP, 0, 0, 20, 20);
    ASSERT_TRUE(HeadlessGetPixel(again, 19, 19, &c));
    EXPECT_EQ(c, RGB(255, 255, 255));
    DestroyWindow(again);
}

}   // namespace
