// The watcher docked in a frame, made as thin as its edge can be dragged:
// at every size from there to its first size, docked below the program or
// beside it, the controls it shows lie apart.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "../platform/afx_test_util.h"
#include "ide/bars/watcher_bar.h"
#include "interpreter/program.h"
#include "platform/afx/settings_file.h"
#include "platform/afx/win_app.h"

namespace fs = std::filesystem;

namespace {

class WatcherApp : public CWinApp {
public:
    // The profile name sets where settings are stored, and TearDown deletes that file.
    explicit WatcherApp(std::string profile) : CWinApp(nullptr, AfxGetProgramModuleState())
    {
        m_pszProfileName = std::move(profile);
    }
};

class WatcherLayout : public AfxTest {
protected:
    void SetUp() override
    {
        AfxTest::SetUp();
        // The process id keeps test processes running at the same time from sharing one settings
        // file.
        profile = "WatcherLayout-" + std::to_string(getpid());
        app = std::make_unique<WatcherApp>(profile);
        // The app becomes the current thread's app for the frame and bars, and the previous one is
        // kept for TearDown to restore.
        prevThread = AfxSetThread(app.get());
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "Program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 900, 700}));
        app->m_pMainWnd = frame;
        frame->EnableDocking(CBRS_ALIGN_ANY);
    }
    void TearDown() override
    {
        // Bars go first, then the frame, with a pump so destruction finishes. Only then are the
        // previous thread and the app released, and the profile's settings file removed.
        RemoveWatcherBars(&program);
        if (frame && IsWindow(frame->m_hWnd)) ::DestroyWindow(frame->m_hWnd);
        PumpUntilIdle();
        AfxSetThread(prevThread);
        app.reset();
        fs::remove(SettingsFilePath("Brenholt", profile));
        AfxTest::TearDown();
    }
    void Idle()
    {
        // Messages pass through PreTranslateMessage as in a running app. An idle pass then lets
        // bars update, and a second pump delivers what that pass posted.
        PumpUntilIdle([&](MSG& m) { return app->PreTranslateMessage(&m) != FALSE; });
        app->OnIdle(0);
        PumpUntilIdle();
    }
    static RECT WindowRect(HWND h)
    {
        RECT r{};
        ::GetWindowRect(h, &r);
        return r;
    }
    // The thickness edge pulled far into the bar: where the drag stops.
    int DragToTheLeast(CWatcherBar* bar, bool horz)
    {
        const RECT w = WindowRect(bar->m_hWnd);
        // Grabs the edge facing the frame's client area: the top edge when docked below, the right
        // edge when docked on the left, two pixels in. The drag runs 50 pixels past the opposite
        // edge, with a midway move before release.
        const POINT from = horz ? POINT{(w.left + w.right) / 2, w.top + 2} : POINT{w.right - 2, (w.top + w.bottom) / 2};
        const POINT to = horz ? POINT{from.x, w.bottom + 50} : POINT{w.left - 50, from.y};
        InjectMouseMove(from.x, from.y);
        InjectButton(VK_LBUTTON, true, from.x, from.y);
        InjectMouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
        InjectMouseMove(to.x, to.y);
        InjectButton(VK_LBUTTON, false, to.x, to.y);
        Idle();
        const RECT after = WindowRect(bar->m_hWnd);
        return horz ? after.bottom - after.top : after.right - after.left;
    }
    // The parts of the dialog's shown controls inside its client area, with their ids.
    static std::vector<std::pair<int, RECT>> ShownParts(CWatcherDlg& dlg)
    {
        RECT client;
        dlg.GetClientRect(&client);
        std::vector<std::pair<int, RECT>> parts;
        for (HWND c = ::GetWindow(dlg.m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            if (!::IsWindowVisible(c)) continue;
            RECT r = WindowRect(c), part;
            ::MapWindowPoints(nullptr, dlg.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            // Hidden children are skipped, and each visible one is clipped to the client area; one
            // lying wholly outside gives no part.
            if (::IntersectRect(&part, &r, &client)) parts.emplace_back(::GetDlgCtrlID(c), part);
        }
        return parts;
    }
    // Each pair of shown controls that lie over each other at one size.
    static std::string Overlaps(CWatcherDlg& dlg)
    {
        const auto parts = ShownParts(dlg);
        std::ostringstream out;
        for (size_t i = 0; i < parts.size(); ++i)
            for (size_t j = i + 1; j < parts.size(); ++j) {
                RECT both;
                // RECT right and bottom are exclusive, so controls that only touch at an edge do
                // not count. The failure text names each overlapping pair by id.
                if (::IntersectRect(&both, &parts[i].second, &parts[j].second))
                    out << parts[i].first << " over " << parts[j].first << "; ";
            }
        return out.str();
    }

    std::string profile;
    std::unique_ptr<WatcherApp> app;
    CWinThread* prevThread = nullptr;
    CFrameWnd* frame = nullptr;
    CProgram program;
};

}  // namespace

TEST_F(WatcherLayout, ShownControlsLieApartAtEverySizeADragReaches)
{
    CWatcherBar* bar = CreateWatcherBar(&program, frame);
    ASSERT_TRUE(bar);
    CWatcherDlg& dlg = bar->m_dlg;
    // Docked below, the thickness is the height, set through m_szHorz.cy; docked on the left, it
    // is the width, set through m_szVert.cx.
    for (const UINT dock : {AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT}) {
        const bool horz = dock == AFX_IDW_DOCKBAR_BOTTOM;
        SCOPED_TRACE(horz ? "below" : "beside");
        frame->DockControlBar(bar, dock);
        frame->RecalcLayout();
        Idle();
        ASSERT_EQ(bar->IsHorzDocked(), horz);
        const RECT first = WindowRect(bar->m_hWnd);
        const int firstThick = horz ? first.bottom - first.top : first.right - first.left;
        ASSERT_EQ(Overlaps(dlg), "") << "at the first size";
        const int least = DragToTheLeast(bar, horz);
        // The drag must stop exactly at the bar's minimum for that side.
        EXPECT_EQ(least, horz ? bar->m_szMinHorz.cy : bar->m_szMinVert.cx);
        ASSERT_LT(least, firstThick / 2);   // far below the dialog's first size
        int shown = 0;
        // Every thickness from the minimum up to the first size is visited, and the bar must take
        // exactly that size before overlaps are checked.
        for (int thick = least; thick <= firstThick; ++thick) {
            (horz ? bar->m_szHorz.cy : bar->m_szVert.cx) = thick;
            frame->RecalcLayout();
            Idle();
            const RECT w = WindowRect(bar->m_hWnd);
            ASSERT_EQ(horz ? w.bottom - w.top : w.right - w.left, thick);
            EXPECT_EQ(Overlaps(dlg), "") << "at " << thick << " pixels";
            shown += (int)ShownParts(dlg).size();
        }
        // A dialog that hid every control at every size would pass the overlap checks, so at least
        // one shown part is required.
        EXPECT_GT(shown, 0);
    }
}
