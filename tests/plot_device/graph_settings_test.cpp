// The graph settings sheet, the points dialog and the style combos, in
// process on a window-less figure: pages driven by control id, their writes
// read back from the plane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "platform/afx/afx.h"
#include "platform/afx_test_util.h"
#include "tests/support/common_dialog_script.h"
#include "platform/backend/headless.h"
#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/user/sys_colors.h"
#include "plot_device/graph_setting_dlg.h"
#include "plot_device/plot_figure.h"
#include "plot_device/quorra_resources.h"

namespace {

// Stands in for a figure with a window: the client area is always 600 by 300, and Redraw only
// counts its calls in redraws.
class SheetFigure : public CPlotFigure {
public:
    void GetFigureClientRect(RECT* r) override { *r = RECT{0, 0, 600, 300}; }
    void Redraw(const RECT*) override { redraws++; }
    int redraws = 0;
};

// Each test gets a sheet figure of two planes in one row. plane is the first of them: objects 0
// and 1 have points and are named "first" and "second", and object 2 has no points. The sheet is
// opened by Open and torn down here.
class GraphSettings : public AfxTest {
protected:
    void SetUp() override
    {
        AfxTest::SetUp();
        // The static's initializer runs on the first SetUp only, so the plot device's resources
        // are registered once per process, not once per test.
        static bool registered = [] {
            RegisterQuorraResources(AfxGetProgramModuleState()->m_resources);
            return true;
        }();
        (void)registered;
        // A 2x1 figure: the first plane holds three objects, the second one.
        Plot(1, 1, {{{1, 2}, {3, 4}, {5.5, 6}}, {{0, 0}, {2, 1}}, {}});
        Plot(1, 2, {{{0, 1}, {1, 0}}});
        ASSERT_EQ(figure.m_planes.size(), 2u);
        plane = figure.m_planes[0].get();
        // The empty third series of the first Plot call still makes an object, hence three. The
        // points dialog test relies on objects[2] having no points.
        ASSERT_EQ(plane->objects.size(), 3u);
        // The objects page lists these legends. Its OK test checks that "second" comes back
        // unchanged.
        plane->objects[0]->legend = "first";
        plane->objects[1]->legend = "second";
    }
    void TearDown() override
    {
        // The sheet is modeless, so its window is destroyed here before the object is released.
        // The m_hWnd check covers tests that never opened it or destroyed it already.
        if (sheet && sheet->m_hWnd) sheet->DestroyWindow();
        sheet.reset();
        AfxTest::TearDown();
    }
    // Each inner vector becomes one series of the block for the cell at (row, col). An ASSERT here
    // returns only from this helper, so SetUp's size checks are what stop a test whose plot
    // failed.
    void Plot(int row, int col, const std::vector<std::vector<Point2D>>& series)
    {
        PlotDataBlock b;
        b.row = row;
        b.col = col;
        for (const auto& pts : series) b.series.push_back({pts, {}});
        ASSERT_NE(figure.ApplyPlotBlock(b), nullptr);
        figure.FinishPlot(0);
    }
    // The sheet, modeless, on the given page.
    HWND Open(int page)
    {
        // Pages are indexed from 0: axes, objects, labels, as the picture names below also order
        // them. Pumping before the return lets the page's initialization run, so its controls hold
        // the plane's values when the test reads them.
        sheet = std::make_unique<CGraphSettingDlg>(plane, &figure);
        EXPECT_TRUE(sheet->Create());
        sheet->ShowWindow(SW_SHOW);
        EXPECT_TRUE(sheet->SetActivePage(page));
        PumpUntilIdle();
        return sheet->GetActivePage()->m_hWnd;
    }
    // BM_CLICK makes the button notify its page as a user click does. The pump runs whatever the
    // handler posted.
    static void Click(HWND page, int id)
    {
        ::SendMessage(::GetDlgItem(page, id), BM_CLICK, 0, 0);
        PumpUntilIdle();
    }
    // Nothing is pumped after the text is set. The precision test finds the Apply button enabled
    // right after a Type, so the page sees the change within SetWindowText.
    static void Type(HWND page, int id, const std::string& text) { ::SetWindowText(::GetDlgItem(page, id), text.c_str()); }
    static bool IsChecked(HWND page, int id)
    {
        return ::SendMessage(::GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    static bool Enabled(HWND page, int id) { return ::IsWindowEnabled(::GetDlgItem(page, id)) != FALSE; }
    // Setting the selection by message sends no notification, so the notification code is sent to
    // the page by hand. IDC_OBJECT_LIST is a list box (callers pass LBN_SELCHANGE); every other id
    // is a combo box.
    static void Choose(HWND page, int id, int index, UINT code = CBN_SELCHANGE)
    {
        HWND c = ::GetDlgItem(page, id);
        ::SendMessage(c, id == IDC_OBJECT_LIST ? LB_SETCURSEL : CB_SETCURSEL, (WPARAM)index, 0);
        ::SendMessage(page, WM_COMMAND, MAKELONG((WORD)id, (WORD)code), (LPARAM)c);
    }
    // FALSE when a page refuses its input; the range tests show that nothing of any page is
    // written then.
    BOOL Apply() { return sheet->Apply(); }

    SheetFigure figure;
    // Owned by figure through m_planes; set in SetUp.
    CPlotPlane* plane = nullptr;
    std::unique_ptr<CGraphSettingDlg> sheet;
};

TEST_F(GraphSettings, LabelsPrecisionTitleAndAxisLabelSwitches)
{
    // Page 2 is the labels page.
    HWND page = Open(2);
    EXPECT_EQ(sheet->GetDlgItemText(IDCANCEL), "&Cancel");
    // The default precision 6 matches the "%.6g" that an untouched plane keeps in the
    // removed-plane test.
    EXPECT_EQ(sheet->m_page3.GetDlgItemText(IDC_PRECISION), "6");
    HWND applyButton = ::GetDlgItem(sheet->m_hWnd, ID_APPLY_NOW);
    // The Apply button stays disabled until a page is changed.
    EXPECT_FALSE(::IsWindowEnabled(applyButton)) << "opened unmodified";
    Type(page, IDC_PRECISION, "3");
    EXPECT_TRUE(::IsWindowEnabled(applyButton));
    Click(page, IDC_TITLE_TOP);
    Type(page, IDC_TITLE, "Heading");
    ASSERT_TRUE(Apply());
    // A precision of n is stored as the format "%.ng". With 3, the tick 1.23456 prints as "1.23".
    EXPECT_EQ(plane->numberFormat, "%.3g");
    EXPECT_EQ(plane->title, "Heading");
    EXPECT_EQ(plane->titlePosition, 1);
    std::string tick;
    plane->FormatTickLabelX(1.23456, tick);
    EXPECT_EQ(tick, "1.23");
    // The redraw's tick numbers: an x span of 1.23451..1.23459 shows 3 digits.
    {
        // The box is ordered left, top, right, bottom, as limits are below. The x span
        // 1.23451..1.23459 puts several ticks inside it, and "%.3g" prints every one of them as
        // "1.23".
        double box[4] = {1.23451, 10, 1.23459, 0};
        ASSERT_TRUE(plane->AutoScale(0, box));
        HDC rec = CreateRecordingDC(FALSE);
        figure.Draw(rec, true);
        const std::string log = GetRecordingLog(rec);
        DeleteDC(rec);
        const size_t first = log.find("\"1.23\"");
        ASSERT_NE(first, std::string::npos) << log;
        EXPECT_NE(log.find("\"1.23\"", first + 1), std::string::npos) << "several ticks, all rounded";
        EXPECT_EQ(log.find("\"1.2345"), std::string::npos) << log;
    }
    // 0 is the bottom of the accepted range 0..15.
    Type(page, IDC_PRECISION, "0");
    ASSERT_TRUE(Apply());
    EXPECT_EQ(plane->numberFormat, "%.0g");

    // Out of range: the framework's message, the page stays, nothing written.
    Type(page, IDC_PRECISION, "16");
    Type(page, IDC_TITLE, "Not written");
    // The precision 16 is refused, so the title typed with it is not written either.
    EXPECT_FALSE(Apply());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Enter a whole number from 0 to 15."}));
    EXPECT_EQ(plane->numberFormat, "%.0g");
    EXPECT_EQ(plane->title, "Heading");
    EXPECT_EQ(sheet->GetActiveIndex(), 2);
    // A valid precision again, so that the label part can apply.
    Type(page, IDC_PRECISION, "2");

    // No label: X starts unchecked and its box disabled. Checking puts the
    // letter in; unchecking empties and disables the box.
    EXPECT_FALSE(IsChecked(page, IDC_XLABEL_ON));
    EXPECT_FALSE(Enabled(page, IDC_XLABEL));
    // Checking an empty label fills in the axis letter.
    Click(page, IDC_XLABEL_ON);
    EXPECT_TRUE(Enabled(page, IDC_XLABEL));
    EXPECT_EQ(sheet->m_page3.GetDlgItemText(IDC_XLABEL), "X");
    Type(page, IDC_XLABEL, "time");
    // Unchecking drops the typed "time".
    Click(page, IDC_XLABEL_ON);
    EXPECT_FALSE(IsChecked(page, IDC_XLABEL_ON));
    EXPECT_FALSE(Enabled(page, IDC_XLABEL));
    EXPECT_EQ(sheet->m_page3.GetDlgItemText(IDC_XLABEL), "");
    // Checked once more, the box shows "X" again, which the final Apply writes as xLabel.
    Click(page, IDC_XLABEL_ON);
    // An empty label box losing the focus unchecks itself.
    Click(page, IDC_YLABEL_ON);
    ASSERT_TRUE(IsChecked(page, IDC_YLABEL_ON));
    ::SetFocus(::GetDlgItem(page, IDC_YLABEL));
    Type(page, IDC_YLABEL, "");
    ::SetFocus(::GetDlgItem(page, IDC_TITLE));
    PumpUntilIdle();
    EXPECT_FALSE(IsChecked(page, IDC_YLABEL_ON));
    EXPECT_FALSE(Enabled(page, IDC_YLABEL));
    ASSERT_TRUE(Apply());
    EXPECT_EQ(plane->xLabel, "X");
    // The Y label is unchecked, so it is written empty.
    EXPECT_EQ(plane->yLabel, "");
}

TEST_F(GraphSettings, LabelsFontsAreStoredAsTheDialogReturnsThem)
{
    HWND page = Open(2);
    // The next common dialog the sheet opens takes this answer.
    CommonDialogAnswer a;
    a.text = "Courier New";
    a.number = 12;
    PushCommonDialogAnswer(a);
    Click(page, IDC_AXIS_FONT);
    auto log = TakeCommonDialogLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, "font");
    // The font dialog starts from the plane's current axis font.
    EXPECT_EQ(log[0].initial, plane->axisFont);
    // Cancelled: nothing changes.
    Click(page, IDC_LEGEND_FONT);
    TakeCommonDialogLog();
    const std::string legendFace = plane->legendFont;
    ASSERT_TRUE(Apply());
    EXPECT_EQ(plane->axisFont, "Courier New");
    // At 96 pixels per inch, 12 points is 12 * 96 / 72 = 16 pixels. It is stored negative, as a
    // character height.
    EXPECT_EQ(plane->axisFontSize, -16) << "12 points as a character height";
    EXPECT_EQ(plane->legendFont, legendFace);
}

TEST_F(GraphSettings, AxesLimitsLogTicksAndPolar)
{
    HWND page = Open(0);
    // Autoscale disables that axis's limit boxes only.
    Click(page, IDC_X_AUTOSCALE);
    EXPECT_FALSE(Enabled(page, IDC_X_MIN));
    EXPECT_FALSE(Enabled(page, IDC_X_MAX));
    EXPECT_TRUE(Enabled(page, IDC_Y_MIN));
    Click(page, IDC_X_AUTOSCALE);
    EXPECT_TRUE(Enabled(page, IDC_X_MIN));
    // Autotick disables the division count.
    if (!IsChecked(page, IDC_X_AUTOTICK)) Click(page, IDC_X_AUTOTICK);
    EXPECT_FALSE(Enabled(page, IDC_X_DIVCOUNT));

    Type(page, IDC_X_MIN, "0");
    Type(page, IDC_X_MAX, "10");
    Type(page, IDC_Y_MIN, "-1");
    Type(page, IDC_Y_MAX, "1");
    ASSERT_TRUE(Apply());
    EXPECT_FALSE(sheet->m_autoscaleAfterApply);
    // limits holds {left, top, right, bottom}. With x 0..10 and y -1..1 typed, that is {0, 1, 10,
    // -1}.
    EXPECT_EQ(std::vector<double>(plane->limits, plane->limits + 4), (std::vector<double>{0, 1, 10, -1}));

    // Ticks off writes 0 whatever the count box shows.
    if (IsChecked(page, IDC_Y_AUTOTICK)) Click(page, IDC_Y_AUTOTICK);
    if (!IsChecked(page, IDC_Y_TICKS)) Click(page, IDC_Y_TICKS);
    Type(page, IDC_Y_DIVCOUNT, "7");
    ASSERT_TRUE(Apply());
    EXPECT_EQ(plane->yTickCount, 7);
    // Unchecking Ticks writes 0 even though the count box still shows 7.
    Click(page, IDC_Y_TICKS);
    ASSERT_TRUE(Apply());
    EXPECT_EQ(plane->yTickCount, 0);
    // A count out of range: the message, nothing written.
    Type(page, IDC_X_DIVCOUNT, "101");
    // The grid is toggled with the bad count, so that a partial write would show in xAxisFlags.
    Click(page, IDC_X_GRID);
    const uint8_t flags = plane->xAxisFlags;
    EXPECT_FALSE(Apply());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Enter a whole number from 0 to 100."}));
    EXPECT_EQ(plane->xAxisFlags, flags);
    Type(page, IDC_X_DIVCOUNT, "4");
    // The second click restores the grid, and 4 is a valid count.
    Click(page, IDC_X_GRID);

    // Logarithmic X autoscales instead of taking the typed limits.
    Click(page, IDC_X_LOG);
    Type(page, IDC_X_MIN, "-50");
    Type(page, IDC_X_MAX, "50");
    ASSERT_TRUE(Apply());
    // Turning log on writes the base 10.
    EXPECT_EQ(plane->xLog, 10);
    EXPECT_TRUE(sheet->m_autoscaleAfterApply);
    double expected[4];
    ASSERT_TRUE(plane->CalcAutoLimits(nullptr, expected, 0.05));
    plane->SetLimits(expected);
    EXPECT_EQ(std::vector<double>(plane->limits, plane->limits + 4), std::vector<double>(expected, expected + 4));
    // The autoscaled left limit is positive: the typed -50 was not taken for the log axis.
    EXPECT_GT(plane->limits[BOX_LEFT], 0);
    // The page shows what was applied on its next opening; unchanged log: no autoscale.
    Type(page, IDC_X_MIN, "1");
    Type(page, IDC_X_MAX, "100");
    ASSERT_TRUE(Apply());
    EXPECT_FALSE(sheet->m_autoscaleAfterApply);
    EXPECT_DOUBLE_EQ(plane->limits[BOX_LEFT], 1);
    EXPECT_DOUBLE_EQ(plane->limits[BOX_RIGHT], 100);
    // Turns log off again before the polar part.
    Click(page, IDC_X_LOG);

    // Polar autoscales and lays the plane out square.
    Click(page, IDC_STYLE_POLAR);
    Click(page, IDC_EQUAL);
    ASSERT_TRUE(Apply());
    EXPECT_TRUE(sheet->m_autoscaleAfterApply);
    EXPECT_EQ(plane->axisStyle, AXIS_POLAR);
    EXPECT_EQ(plane->equalAxes, 1);
    // With equal axes, the polar plane's plot rectangle is square.
    EXPECT_EQ(plane->plotRect.right - plane->plotRect.left, plane->plotRect.bottom - plane->plotRect.top);
    // The autoscaled x limits lie symmetric about the pole.
    EXPECT_DOUBLE_EQ(plane->limits[BOX_LEFT], -plane->limits[BOX_RIGHT]);
}

// An automatic axis shows the count it is drawn with; applying the page
// unchanged keeps the count set before (a saved figure stays as it was), and
// clearing Autotick keeps the look.
TEST_F(GraphSettings, AutomaticAxesShowTheirDrawnCountAndKeepTheSetOne)
{
    // A draw first, so the automatic axis has a drawn tick count that differs from the stored one.
    HDC rec = CreateRecordingDC(FALSE);
    figure.Draw(rec, true);
    DeleteDC(rec);
    const int32_t drawnX = plane->TickCountInUse(true);
    ASSERT_NE(drawnX, plane->xTickCount);
    HWND page = Open(0);
    EXPECT_EQ(sheet->m_page1.GetDlgItemText(IDC_X_DIVCOUNT), std::to_string(drawnX));
    ASSERT_TRUE(Apply());
    // Applied unchanged, both axes keep the stored count 1, not the drawn count the page shows.
    EXPECT_EQ(plane->xTickCount, 1);
    EXPECT_EQ(plane->yTickCount, 1);
    // Clearing Autotick writes the count in the box, which is the drawn one, so the axis looks as
    // before.
    Click(page, IDC_X_AUTOTICK);
    ASSERT_TRUE(Apply());
    EXPECT_EQ(plane->xTickCount, drawnX);
    EXPECT_EQ(plane->yTickCount, 1);
}

// "Ticks" cleared and the sheet closed with OK: opened again, the axis shows
// the count 0 that was written, also where automatic ticks are still drawn.
TEST_F(GraphSettings, AnAxisWithoutTicksShowsTheCountZeroWhenOpenedAgain)
{
    struct Case {
        bool x, autotick;
    };
    // Both axes, each with automatic and with set ticks.
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(std::string(c.x ? "X" : "Y") + (c.autotick ? " automatic" : " set"));
        const int ticks = c.x ? IDC_X_TICKS : IDC_Y_TICKS, autotick = c.x ? IDC_X_AUTOTICK : IDC_Y_AUTOTICK;
        const int divcount = c.x ? IDC_X_DIVCOUNT : IDC_Y_DIVCOUNT;
        // Both axes start at 5 ticks with a grid, so the other axis's 5 shows that only the chosen
        // one changed.
        plane->xTickCount = plane->yTickCount = 5;
        plane->xAxisFlags = plane->yAxisFlags = c.autotick ? (AXIS_AUTO_TICKS | AXIS_GRID) : AXIS_GRID;
        auto draw = [&] {
            HDC rec = CreateRecordingDC(FALSE);
            figure.Draw(rec, true);
            DeleteDC(rec);
        };
        // The draw gives automatic axes a drawn count, which is not 0.
        draw();
        HWND page = Open(0);
        ASSERT_TRUE(IsChecked(page, ticks));
        ASSERT_NE(sheet->m_page1.GetDlgItemText(divcount), "0");
        Click(page, ticks);
        // OK goes through the sheet's button. The pump lets the close complete.
        sheet->PressButton(PSBTN_OK);
        PumpUntilIdle();
        EXPECT_EQ(c.x ? plane->xTickCount : plane->yTickCount, 0);
        EXPECT_EQ(c.x ? plane->yTickCount : plane->xTickCount, 5) << "the other axis keeps its count";
        draw();
        // OK may already have destroyed the window, hence the check before Open makes a new sheet.
        if (sheet->m_hWnd) sheet->DestroyWindow();
        page = Open(0);
        EXPECT_FALSE(IsChecked(page, ticks));
        EXPECT_EQ(IsChecked(page, autotick), c.autotick);
        EXPECT_EQ(sheet->m_page1.GetDlgItemText(divcount), "0");
        // Applied again unchanged, the axis stays without ticks.
        ASSERT_TRUE(Apply());
        EXPECT_EQ(c.x ? plane->xTickCount : plane->yTickCount, 0);
        // Destroyed so that the next case opens a fresh sheet.
        sheet->DestroyWindow();
    }
}

TEST_F(GraphSettings, ObjectsStoreLoadAndEnable)
{
    CGraphObject* first = plane->objects[0].get();
    CGraphObject* second = plane->objects[1].get();
    // Values the lists do not hold, as setplot or a file may leave them.
    second->penWidth = 12;
    second->marker = 9;
    second->fillStyle = 7;
    second->kind = 2;
    second->fillColor = 0x123456;
    HWND page = Open(1);
    HWND list = ::GetDlgItem(page, IDC_OBJECT_LIST);
    ASSERT_EQ(::SendMessage(list, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(sheet->m_page2.m_current, first);

    // A legend edit renames the list line, keeping its check and item data.
    const LRESULT check = ::SendMessage(list, LB_GETCHECK, 0, 0);
    Type(page, IDC_LEGEND, "renamed");
    CListBox lb;
    lb.Attach(list);
    EXPECT_EQ(lb.GetText(0), "renamed");
    EXPECT_EQ(lb.GetCheck(0), check);
    EXPECT_EQ(lb.GetItemData(0), (UINT_PTR)first);
    EXPECT_EQ(lb.GetCurSel(), 0);
    lb.Detach();
    Choose(page, IDC_LINE_WIDTH, 3);
    Choose(page, IDC_LINE_STYLE, 2);
    Choose(page, IDC_POINT_STYLE, 4);
    // Show Coords stores as markerAux 1.
    Click(page, IDC_SHOW_COORDS);

    // Choosing another object stores the first.
    Choose(page, IDC_OBJECT_LIST, 1, LBN_SELCHANGE);
    EXPECT_EQ(first->legend, "renamed");
    // The list line's check is stored as inLegend.
    EXPECT_EQ(first->inLegend, 1);
    EXPECT_EQ(first->penWidth, 3);
    EXPECT_EQ(first->penStyle, 2);
    EXPECT_EQ(first->marker, 4);
    EXPECT_EQ(first->markerAux, 1);
    EXPECT_EQ(sheet->m_page2.m_current, second);
    // Unlisted values load as no selection.
    EXPECT_EQ(sheet->m_page2.m_lineWidth.GetCurSel(), -1);
    EXPECT_EQ(sheet->m_page2.m_pointStyle.GetCurSel(), -1);
    EXPECT_EQ(sheet->m_page2.m_fillStyle.GetCurSel(), -1);
    EXPECT_TRUE(Enabled(page, IDC_FILL_STYLE));

    // Type and fill enabling.
    Choose(page, IDC_OBJECT_TYPE, 1);
    EXPECT_FALSE(Enabled(page, IDC_FILL_STYLE));
    EXPECT_FALSE(Enabled(page, IDC_FILL_COLOR));
    Choose(page, IDC_OBJECT_TYPE, 2);
    EXPECT_TRUE(Enabled(page, IDC_FILL_STYLE));
    EXPECT_TRUE(Enabled(page, IDC_FILL_COLOR));
    // Data -2 is "No filling" (item 0, as the combo test shows). Choosing it disables the fill
    // colour.
    sheet->m_page2.m_fillStyle.SelectByData(-2);
    ::SendMessage(page, WM_COMMAND, MAKELONG(IDC_FILL_STYLE, CBN_SELCHANGE), (LPARAM)::GetDlgItem(page, IDC_FILL_STYLE));
    EXPECT_FALSE(Enabled(page, IDC_FILL_COLOR));
    // Back to no selection, so OK keeps fillStyle 7.
    sheet->m_page2.m_fillStyle.SetCurSel(-1);
    ::SendMessage(page, WM_COMMAND, MAKELONG(IDC_FILL_STYLE, CBN_SELCHANGE), (LPARAM)::GetDlgItem(page, IDC_FILL_STYLE));

    // OK: the combos without a selection leave their fields as they were.
    sheet->OnOK();
    EXPECT_EQ(second->penWidth, 12);
    EXPECT_EQ(second->marker, 9);
    EXPECT_EQ(second->fillStyle, 7);
    EXPECT_EQ(second->fillColor, 0x123456u);
    EXPECT_EQ(second->kind, 2);
    // The legend of "second" was never edited on the page.
    EXPECT_EQ(second->legend, "second");
}

// Closes the first "Points" window it finds and copies its two lists.
std::vector<std::string> g_pointsSeen[2];
// A timer callback. It runs inside the points dialog's own loop while the double-click send is
// blocked there. It kills its timer only once the window shows, so until then it tries again every
// 10 ms.
void ClosePoints(HWND, UINT, UINT_PTR id, DWORD)
{
    for (const VisibleWindow& w : VisibleTopLevelWindows()) {
        if (w.text != "Points") continue;
        KillTimer(nullptr, id);
        for (int i = 0; i < 2; i++) {
            CListBox lb;
            lb.Attach(::GetDlgItem(w.hwnd, i ? IDC_SCREEN_POINTS : IDC_ALL_POINTS));
            g_pointsSeen[i].clear();
            for (int k = 0; k < lb.GetCount(); k++) g_pointsSeen[i].push_back(lb.GetText(k));
            lb.Detach();
        }
        ::PostMessage(w.hwnd, WM_COMMAND, IDCANCEL, 0);
        return;
    }
}

TEST_F(GraphSettings, PointsDialogListsDataAndScreenPoints)
{
    // Each line is the index, a tab and "(x, y)" with 6 significant digits: 1/3 gives 0.333333 and
    // 1e20 gives 1e+20. Infinities keep their sign as INF, and NaN prints as NAN.
    EXPECT_EQ(PointsDlgLine(0, 1, 2), "0\t(1, 2)");
    EXPECT_EQ(PointsDlgLine(2, 5.5, 6), "2\t(5.5, 6)");
    EXPECT_EQ(PointsDlgLine(7, 1e20, 1.0 / 3), "7\t(1e+20, 0.333333)");
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(PointsDlgLine(1, -inf, std::nan("")), "1\t(-INF, NAN)");
    EXPECT_EQ(PointsDlgLine(1, inf, 0), "1\t(INF, 0)");

    // A double-click on the object list opens "Points" on that object.
    HWND page = Open(1);
    HWND list = ::GetDlgItem(page, IDC_OBJECT_LIST);
    CGraphObject* first = plane->objects[0].get();
    ASSERT_FALSE(first->ScreenPoints().empty());
    for (int object = 0; object < 3; object++) {
        // A sentinel: a dialog that never appears leaves "unset" in both lists.
        g_pointsSeen[0] = g_pointsSeen[1] = {"unset"};
        Choose(page, IDC_OBJECT_LIST, object, LBN_SELCHANGE);
        // The timer is set first because the send below returns only after the dialog has closed.
        SetTimer(nullptr, 0, 10, ClosePoints);
        ::SendMessage(page, WM_COMMAND, MAKELONG(IDC_OBJECT_LIST, LBN_DBLCLK), (LPARAM)list);
        if (object == 0) {
            EXPECT_EQ(g_pointsSeen[0], (std::vector<std::string>{"0\t(1, 2)", "1\t(3, 4)", "2\t(5.5, 6)"}));
            std::vector<std::string> screen;
            for (size_t i = 0; i < first->ScreenPoints().size(); i++)
                screen.push_back(PointsDlgLine(i, first->ScreenPoints()[i].x, first->ScreenPoints()[i].y));
            EXPECT_EQ(g_pointsSeen[1], screen);
        } else if (object == 2) {
            // Object 2 has no points, so both of its lists are empty.
            EXPECT_TRUE(g_pointsSeen[0].empty());
            EXPECT_TRUE(g_pointsSeen[1].empty());
        }
    }
}

TEST_F(GraphSettings, RemovedObjectsAndPlanesAreNotWritten)
{
    // Busy keeps removed objects and planes alive, so the sheet's pointers stay valid for the
    // test.
    figure.EnterBusy();
    HWND page = Open(1);
    CGraphObject* first = plane->objects[0].get();
    Type(page, IDC_LEGEND, "changed");
    // A host message removes the object shown: it stays alive (busy) and OK writes nothing.
    EXPECT_EQ(plane->RemoveObjects(first->id, nullptr), 1);
    sheet->OnOK();
    EXPECT_EQ(first->legend, "first");

    // A removed plane: no page writes to it.
    CPlotPlane* gone = plane;
    HWND axes = Open(0);
    HWND labels = nullptr;
    ASSERT_TRUE(sheet->SetActivePage(2));
    labels = sheet->GetActivePage()->m_hWnd;
    Type(labels, IDC_PRECISION, "2");
    ASSERT_TRUE(sheet->SetActivePage(0));
    Click(axes, IDC_EQUAL);
    const uint8_t equal = gone->equalAxes;
    ASSERT_TRUE(figure.RemovePlane(gone));
    // Apply reports success, but neither page writes to the removed plane.
    EXPECT_TRUE(Apply());
    EXPECT_EQ(gone->equalAxes, equal);
    EXPECT_EQ(gone->numberFormat, "%.6g");
    // The sheet, which was made with the removed plane, is destroyed and released before the
    // figure leaves its busy state.
    sheet->DestroyWindow();
    sheet.reset();
    figure.LeaveBusy();
}

// Pictures of the three pages for the record (build/test-artifacts).
TEST_F(GraphSettings, PagesArePaintedForTheRecord)
{
    const char* out = std::getenv("VELDRA_OUT");
    // The pictures go beside VELDRA_OUT's folder. Without the variable, "build/out" gives
    // build/test-artifacts.
    const std::filesystem::path dir = std::filesystem::path(out ? out : "build/out").parent_path() / "test-artifacts";
    std::filesystem::create_directories(dir);
    const char* names[] = {"graph_settings_axes.png", "graph_settings_objects.png", "graph_settings_labels.png"};
    Open(0);
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(sheet->SetActivePage(i));
        PumpUntilIdle();
        EXPECT_TRUE(HeadlessSavePng(sheet->m_hWnd, (dir / names[i]).string()));
    }
}

// ---- the style combos ----

class StyleCombos : public AfxTest {};

TEST_F(StyleCombos, FillOnceSelectByDataAndShorterLineStyle)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP, RECT{0, 0, 300, 300}, nullptr, 0));
    const RECT r{10, 10, 110, 200};
    CLineStyleCombo line;
    CLineWidthCombo width;
    CPointStyleCombo point;
    CFillStyleCombo fill;
    CComboBox plain;
    // Each style combo fills its items when it is created. The counts below show it does so once.
    ASSERT_TRUE(line.Create(WS_CHILD, r, &parent, 1));
    ASSERT_TRUE(width.Create(WS_CHILD, r, &parent, 2));
    ASSERT_TRUE(point.Create(WS_CHILD, r, &parent, 3));
    ASSERT_TRUE(fill.Create(WS_CHILD, r, &parent, 4));
    // A plain combo with the same styles, to compare heights.
    ASSERT_TRUE(plain.Create(WS_CHILD | kStyleComboStyles, r, &parent, 5));
    EXPECT_EQ(line.GetCount(), 5);
    EXPECT_EQ(width.GetCount(), 10);
    EXPECT_EQ(point.GetCount(), 7);
    EXPECT_EQ(fill.GetCount(), 8);
    RECT a, b;
    line.GetWindowRect(&a);
    plain.GetWindowRect(&b);
    // The line-style combo is 4 pixels shorter than the plain one, at the same top.
    EXPECT_EQ((b.bottom - b.top) - (a.bottom - a.top), 4);
    EXPECT_EQ(a.top, b.top);

    // With no selection, GetSelectedStyle returns 5.
    EXPECT_EQ(line.GetSelectedStyle(), 5);
    line.SetCurSel(3);
    EXPECT_EQ(line.GetSelectedStyle(), 3);
    fill.SetCurSel(2);
    // Data with no item returns -1 and clears the selection that was there.
    EXPECT_EQ(fill.SelectByData(7), -1);
    EXPECT_EQ(fill.GetCurSel(), -1);
    EXPECT_EQ(fill.SelectByData(-2), 0);
    EXPECT_EQ(fill.GetLBText(0), "No filling");
    // Data 5 is item 4.
    EXPECT_EQ(fill.SelectByData(5), 4);

    // Subclassed from a window that exists: filled once as well.
    HWND raw = CreateWindowEx(0, WC_COMBOBOX, "", WS_CHILD | kStyleComboStyles, 0, 0, 80, 100, parent.m_hWnd,
                              (HMENU)6, nullptr, nullptr);
    CFillStyleCombo sub;
    ASSERT_TRUE(sub.SubclassWindow(raw));
    // Subclassing an existing window fills it once as well: 8 items, not twice as many.
    EXPECT_EQ(sub.GetCount(), 8);
    // Released before the parent goes, since the parent's destruction takes the raw combo with it.
    sub.UnsubclassWindow();
    parent.DestroyWindow();
}

// Draws one item whole, in the given state, into a recording DC over a 60 by 16 rectangle, and
// returns the log of the drawing calls.
std::string DrawOne(CComboBox& combo, void (*draw)(CComboBox&, DRAWITEMSTRUCT*), int item, UINT state)
{
    HDC dc = CreateRecordingDC(FALSE);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.itemID = (UINT)item;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = combo.m_hWnd;
    dis.hDC = dc;
    dis.rcItem = RECT{0, 0, 60, 16};
    draw(combo, &dis);
    std::string log = GetRecordingLog(dc);
    DeleteDC(dc);
    return log;
}

TEST_F(StyleCombos, DrawItemShowsStylesWidthsMarkersAndHatches)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP, RECT{0, 0, 300, 300}, nullptr, 0));
    const RECT r{10, 10, 110, 200};
    CLineStyleCombo line;
    CLineWidthCombo width;
    CPointStyleCombo point;
    CFillStyleCombo fill;
    ASSERT_TRUE(line.Create(WS_CHILD, r, &parent, 1));
    ASSERT_TRUE(width.Create(WS_CHILD, r, &parent, 2));
    ASSERT_TRUE(point.Create(WS_CHILD, r, &parent, 3));
    ASSERT_TRUE(fill.Create(WS_CHILD, r, &parent, 4));
    // The combos are passed as CComboBox, so each lambda casts back to its class to reach its own
    // DrawItem.
    auto drawLine = [](CComboBox& c, DRAWITEMSTRUCT* d) { static_cast<CLineStyleCombo&>(c).DrawItem(d); };
    auto drawWidth = [](CComboBox& c, DRAWITEMSTRUCT* d) { static_cast<CLineWidthCombo&>(c).DrawItem(d); };
    auto drawPoint = [](CComboBox& c, DRAWITEMSTRUCT* d) { static_cast<CPointStyleCombo&>(c).DrawItem(d); };
    auto drawFill = [](CComboBox& c, DRAWITEMSTRUCT* d) { static_cast<CFillStyleCombo&>(c).DrawItem(d); };
    const char* styles[] = {"SOLID", "DASH", "DOT", "DASHDOT", "DASHDOTDOT"};
    for (int i = 0; i < 5; i++) {
        const std::string log = DrawOne(line, drawLine, i, 0);
        // Item i of the line-style combo draws with style styles[i] at width 1.
        EXPECT_NE(log.find(std::string("pen=") + styles[i] + ",1,"), std::string::npos) << log;
        EXPECT_NE(log.find("LineTo"), std::string::npos) << log;
    }
    for (int i = 0; i < 10; i++) {
        const std::string log = DrawOne(width, drawWidth, i, 0);
        // Item i of the width combo draws a solid pen i pixels wide, for 0 through 9.
        EXPECT_NE(log.find("pen=SOLID," + std::to_string(i) + ","), std::string::npos) << i << log;
    }
    // Marker 0 is none: only the line; the others add their shape.
    const size_t plainLines = DrawOne(point, drawPoint, 0, 0).size();
    for (int i = 1; i < 7; i++) EXPECT_GT(DrawOne(point, drawPoint, i, 0).size(), plainLines) << i;
    // Item 0 of the fill combo is the null brush and item 1 the solid one; the other six are
    // hatches in this order.
    const char* brushes[] = {"brush=NULL", "brush=SOLID", "HATCH,BDIAGONAL", "HATCH,CROSS",
                             "HATCH,DIAGCROSS", "HATCH,FDIAGONAL", "HATCH,HORIZONTAL", "HATCH,VERTICAL"};
    for (int i = 0; i < 8; i++) {
        const std::string log = DrawOne(fill, drawFill, i, 0);
        EXPECT_NE(log.find(brushes[i]), std::string::npos) << i << log;
    }
    // Disabled: the inactive caption text colour; selected: the window
    // colour under it; focused: a focus rectangle.
    char ink[8];
    const COLORREF c19 = GetSysColor(COLOR_INACTIVECAPTIONTEXT);
    // The colour appears in the log as "#rrggbb".
    std::snprintf(ink, sizeof ink, "#%02x%02x%02x", GetRValue(c19), GetGValue(c19), GetBValue(c19));
    EXPECT_NE(DrawOne(line, drawLine, 0, ODS_DISABLED).find(std::string("pen=SOLID,1,") + ink), std::string::npos);
    const COLORREF win = GetSysColor(COLOR_WINDOW);
    std::snprintf(ink, sizeof ink, "#%02x%02x%02x", GetRValue(win), GetGValue(win), GetBValue(win));
    const std::string selected = DrawOne(fill, drawFill, 1, ODS_SELECTED);
    EXPECT_NE(selected.find(std::string("SOLID,") + ink), std::string::npos) << selected;
    EXPECT_NE(DrawOne(width, drawWidth, 2, ODS_FOCUS).find("FocusRect"), std::string::npos);
    // Item 12 lies beyond the 10 widths, so no line is drawn.
    EXPECT_EQ(DrawOne(width, drawWidth, 12, 0).find("LineTo"), std::string::npos) << "no such item";
    parent.DestroyWindow();
}

}  // namespace
