// The hyperlink label: hover colours and capture from injected mouse input,
// the visited colour, a redraw that looks the same after any hover, click
// reporting, the argv-only open and the tooltip.
#include <algorithm>
#include <vector>

#include "combo_test_util.h"
#include "tests/support/open_external_log.h"
#include "platform/afx/resources.h"
#include "platform/backend/headless.h"
#include "ui_controls/link/link_static.h"

namespace {

// Control ID for the dialog's only item; the click test compares the reported message's wParam
// against it.
enum { IDC_LINK = 401 };

// The template gives the static no text; the text the tests read comes from SetShownText in
// OnInitDialog.
const CDialogItemTemplate kItems[] = {
    {"Static", "", IDC_LINK, 0, 10, 10, 80, 12, 0},
};
// A visible captioned popup; the final 1 is the number of entries in kItems.
const CDialogTemplate kTemplate = {WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, "Link", 10, 10, 120, 60, kItems, 1};

// Hosts the link and records the notifications it sends to its parent, so tests can count and
// inspect clicks.
class CLinkHost : public CDialog {
public:
    CLinkStatic link;
    // Message and wParam pairs in arrival order; only WM_USER + 101 is stored.
    std::vector<std::pair<UINT, WPARAM>> clicks;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The text is set before SubclassDlgItem, and the first test expects it as the window text
        // afterwards.
        link.SetShownText("Veldra home");
        link.SubclassDlgItem(IDC_LINK, this);
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // WM_USER + 101 is 0x400 + 0x65 = 0x465, the value the hover test checks; the message
        // still goes on to the base WindowProc.
        if (message == WM_USER + 101) clicks.emplace_back(message, wParam);
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

// Creates the dialog and pumps until idle so initialisation and first paint finish before a test
// looks; the window is destroyed on scope exit.
struct LinkHost {
    CLinkHost dlg;
    LinkHost()
    {
        EXPECT_TRUE(dlg.CreateIndirect(&kTemplate, nullptr));
        PumpUntilIdle();
    }
    ~LinkHost() { dlg.DestroyWindow(); }
    POINT Centre() const
    {
        RECT r;
        dlg.link.GetWindowRect(&r);
        // Screen centre of the link, e.g. a rect 100..260 by 50..74 gives (180, 62); injected
        // moves and clicks land here.
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    POINT Outside() const
    {
        RECT r;
        dlg.link.GetWindowRect(&r);
        // 20 pixels past the bottom-right corner, so a move here lies outside the link.
        return POINT{r.right + 20, r.bottom + 20};
    }
    // The colour the control's reflected WM_CTLCOLORSTATIC gives its text.
    COLORREF PaintColor()
    {
        HDC dc = CreateRecordingDC(FALSE);
        // The expectations require a null brush and a transparent background mode, so the text is
        // painted over whatever lies behind.
        LRESULT brush = dlg.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)dlg.link.m_hWnd);
        EXPECT_EQ((HGDIOBJ)brush, GetStockObject(NULL_BRUSH));
        EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
        COLORREF c = GetTextColor(dc);
        DeleteDC(dc);
        return c;
    }
};

TEST_F(ComboTest, LinkShowsItsTextUnderlinedWithTheHandCursor)
{
    LinkHost h;
    CLinkStatic& link = h.dlg.link;
    EXPECT_EQ(link.GetWindowText(), "Veldra home");
    EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
    LOGFONT lf{};
    // GetObject returns the bytes written; a full LOGFONT shows WM_GETFONT gave a real font
    // handle.
    ASSERT_EQ(GetObject((HFONT)link.SendMessage(WM_GETFONT), sizeof lf, &lf), (int)sizeof lf);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(link.m_handCursor, LoadCursor(nullptr, IDC_HAND));
    EXPECT_EQ(link.SendMessage(WM_SETCURSOR, (WPARAM)link.m_hWnd, HTCLIENT), TRUE);
}

TEST_F(ComboTest, LinkHoverTogglesCaptureAndColourAndAClickLeavesItVisited)
{
    LinkHost h;
    CLinkStatic& link = h.dlg.link;
    // With reporting on, a click goes to the parent and the open log stays empty, as checked
    // below.
    h.dlg.link.m_reportClicks = true;
    EXPECT_EQ(h.PaintColor(), RGB(0, 0, 255));
    POINT in = h.Centre(), out = h.Outside();
    InjectMouseMove(in.x, in.y);
    PumpUntilIdle();
    EXPECT_TRUE(link.m_mouseInside);
    // Capture is held while the pointer is over the link and released once it leaves.
    EXPECT_EQ(CurrentCapture(), link.m_hWnd);
    EXPECT_EQ(h.PaintColor(), RGB(255, 0, 0));
    InjectMouseMove(out.x, out.y);
    PumpUntilIdle();
    EXPECT_FALSE(link.m_mouseInside);
    EXPECT_EQ(CurrentCapture(), nullptr);
    EXPECT_EQ(h.PaintColor(), RGB(0, 0, 255));

    InjectClick(in.x, in.y);
    PumpUntilIdle();
    ASSERT_EQ(h.dlg.clicks.size(), 1u);
    EXPECT_EQ(h.dlg.clicks[0].first, 0x465u);
    EXPECT_EQ(h.dlg.clicks[0].second, (WPARAM)IDC_LINK);
    EXPECT_TRUE(AfxTakeOpenExternalLog().empty());
    // After a click the visited colour replaces the hover colour as well as the normal one.
    EXPECT_EQ(h.PaintColor(), RGB(5, 34, 143));   // visited, also while hovered
    InjectMouseMove(out.x, out.y);
    PumpUntilIdle();
    EXPECT_EQ(h.PaintColor(), RGB(5, 34, 143));
}

// The dialog's pixels under the link.
std::vector<uint32_t> LinkPixels(LinkHost& h)
{
    // Flushes pending paints of both windows so the copied surface shows the current state.
    UpdateWindow(h.dlg.m_hWnd);
    UpdateWindow(h.dlg.link.m_hWnd);
    std::vector<uint32_t> all;
    SIZE size{};
    EXPECT_TRUE(HeadlessCopySurface(h.dlg.m_hWnd, &all, &size));
    RECT frame{}, r{};
    GetWindowRect(h.dlg.m_hWnd, &frame);
    h.dlg.link.GetWindowRect(&r);
    std::vector<uint32_t> out;
    // Converts the link's screen rect to offsets in the dialog surface; pixels beyond the surface
    // read as 0, so every picture has the link's size.
    for (int y = r.top - frame.top; y < r.bottom - frame.top; ++y)
        for (int x = r.left - frame.left; x < r.right - frame.left; ++x)
            out.push_back(x >= 0 && y >= 0 && x < size.cx && y < size.cy ? all[(size_t)y * size.cx + x] : 0);
    return out;
}

// How many pixels of two pictures of the link differ.
size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    // Pictures of different sizes count as wholly different, so a mismatch never reads as 0.
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// The link is drawn on what lies behind it each time: after any number of
// hovers it looks as it did, in the normal colour as in the visited one.
TEST_F(ComboTest, LinkLooksTheSameAfterAnyNumberOfHovers)
{
    LinkHost h;
    h.dlg.link.m_reportClicks = true;
    const POINT in = h.Centre(), out = h.Outside();
    auto hover = [&](int times) {
        for (int i = 0; i < times; ++i) {
            InjectMouseMove(in.x, in.y);
            PumpUntilIdle();
            InjectMouseMove(out.x, out.y);
            PumpUntilIdle();
        }
    };
    const std::vector<uint32_t> fresh = LinkPixels(h);
    // The first pixel is taken as the background; the assert needs some other pixel, proving text
    // was drawn.
    const uint32_t background = fresh.front();
    ASSERT_NE(std::count_if(fresh.begin(), fresh.end(), [&](uint32_t p) { return p != background; }), 0)
        << "no text drawn";
    hover(1);
    EXPECT_EQ(Differing(LinkPixels(h), fresh), 0u) << "after one hover";
    hover(3);
    EXPECT_EQ(Differing(LinkPixels(h), fresh), 0u) << "after four hovers";
    // No pump between click and move; the single PumpUntilIdle processes both.
    InjectClick(in.x, in.y);
    InjectMouseMove(out.x, out.y);
    PumpUntilIdle();
    const std::vector<uint32_t> visited = LinkPixels(h);
    // The visited picture must differ from the fresh one and becomes the reference for the later
    // hovers.
    EXPECT_NE(Differing(visited, fresh), 0u) << "the visited colour";
    hover(3);
    EXPECT_EQ(Differing(LinkPixels(h), visited), 0u) << "visited, after three hovers";
}

TEST_F(ComboTest, LinkOpensTheAddressAsOneArgument)
{
    LinkHost h;
    // Drains entries left by earlier activity so exactly one entry is expected after the click.
    AfxTakeOpenExternalLog();
    // Spaces, quotes and semicolons in the address; the log must hold it unchanged as a single
    // entry.
    const std::string address = "https://example.org/a b?q=\"x\";rm -rf ~;'y'";
    h.dlg.link.SetLinkAddress(address);
    POINT in = h.Centre();
    InjectClick(in.x, in.y);
    PumpUntilIdle();
    std::vector<std::string> opened = AfxTakeOpenExternalLog();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], address);
    // m_reportClicks stays false here, so the parent gets no click message, yet m_clicked is set.
    EXPECT_TRUE(h.dlg.clicks.empty());
    EXPECT_TRUE(h.dlg.link.m_clicked);
}

TEST_F(ComboTest, LinkTipTextChangesOnlyOnceEnabled)
{
    LinkHost h;
    CLinkStatic& link = h.dlg.link;
    ASSERT_NE(link.m_tipCtrl.m_hWnd, nullptr);
    // The tip control exists with one tool right after creation.
    EXPECT_EQ(link.m_tipCtrl.Send(TTM_GETTOOLCOUNT), 1);
    // Before EnableTip a change is dropped and the tip text stays empty.
    link.ChangeTipText("ignored");
    EXPECT_EQ(link.GetTipText(), "");
    link.EnableTip(true);
    link.ChangeTipText("Opens the web page");
    EXPECT_EQ(link.GetTipText(), "Opens the web page");
}

}  // namespace
