// Where a device window without a place of its own opens: inside the work
// area, covering the program's other shown windows as little as it can.
#include <gtest/gtest.h>

#include <algorithm>

#include "devices/framework/device_frame.h"
#include "platform/user/user.h"

namespace {

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

HWND Shown(RECT r)
{
    static const ATOM atom = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "WindowPlaceTest";
        return RegisterClass(&wc);
    }();
    EXPECT_NE(atom, 0);
    return CreateWindowEx(0, "WindowPlaceTest", "shown", WS_OVERLAPPEDWINDOW | WS_VISIBLE, r.left, r.top,
                          r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
}

// The desktop's frame around a window, as the placement counts it.
RECT Framed(RECT r)
{
    const int side = GetSystemMetrics(SM_CXFRAME), top = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    return RECT{r.left - side, r.top - top, r.right + side, r.bottom + side};
}

long long Cover(RECT a, RECT b)
{
    a = Framed(a);
    b = Framed(b);
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

bool InWork(RECT r)
{
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    r = Framed(r);
    return r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom;
}

TEST(DeviceWindowPlace, AWindowOpensBesideTheOthersAndStaysWhereNothingIs)
{
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const int ww = work.right - work.left, wh = work.bottom - work.top;
    const RECT cascade{work.left + 100, work.top + 100, work.left + 542, work.top + 580};

    // Nothing shown: the place asked for.
    RECT r = PlaceWhereItShows(nullptr, cascade);
    EXPECT_TRUE(EqualRect(&r, &cascade));

    // The IDE's first place: two thirds of the work area, centred. The plot
    // window then covers it least in a corner, and keeps its size.
    const RECT ideRect{work.left + ww / 6, work.top + wh / 6, work.left + ww / 6 + ww * 2 / 3, work.top + wh / 6 + wh * 2 / 3};
    HWND ide = Shown(ideRect);
    ASSERT_NE(ide, nullptr);
    const RECT plot = PlaceWhereItShows(nullptr, cascade);
    EXPECT_EQ(plot.right - plot.left, cascade.right - cascade.left);
    EXPECT_EQ(plot.bottom - plot.top, cascade.bottom - cascade.top);
    EXPECT_TRUE(InWork(plot));
    EXPECT_LT(Cover(plot, ideRect), Cover(cascade, ideRect));

    // The console, larger, once the plot window shows: the two do not meet.
    HWND shownPlot = Shown(plot);
    const RECT consoleWanted{cascade.left + 22, cascade.top + 22, cascade.left + 662, cascade.top + 502};
    const RECT console = PlaceWhereItShows(nullptr, consoleWanted);
    EXPECT_TRUE(InWork(console));
    EXPECT_EQ(Cover(console, plot), 0);
    EXPECT_LT(Cover(console, ideRect), Cover(consoleWanted, ideRect));

    // A window larger than the work area keeps its top left corner in reach.
    const RECT huge{work.left + 50, work.top + 50, work.left + 50 + ww * 2, work.top + 50 + wh * 2};
    r = PlaceWhereItShows(nullptr, huge);
    EXPECT_EQ(r.left, work.left + GetSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(r.top, work.top + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME));

    // Hidden windows and the window itself do not count.
    ShowWindow(ide, SW_HIDE);
    r = PlaceWhereItShows(shownPlot, cascade);
    EXPECT_TRUE(EqualRect(&r, &cascade));
    DestroyWindow(shownPlot);
    DestroyWindow(ide);
}

}  // namespace
