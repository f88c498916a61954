// Framework dialogs with real controls, driven by injected input: a refused
// whole number keeps the focus, Tab and arrows move through a radio group,
// and a sheet's tab, check box and Apply button work together.
#include <gtest/gtest.h>

#include "platform/afx_test_util.h"
#include "platform/controls/controls.h"

namespace {

// Control IDs that the templates below use and that the tests pass to GetDlgItem. Each lookup
// finds its control only because no ID repeats within one dialog.
enum { IDC_NUMBER = 11, IDC_R1 = 21, IDC_R2 = 22, IDC_R3 = 23, IDC_CHECK = 30, IDC_SIZE = 40 };

// WS_GROUP on "One" starts the radio group and WS_GROUP on OK ends it, so arrow keys cycle only
// among the three radio buttons. Only the edit, "One", OK and Cancel carry WS_TABSTOP, so Tab
// visits just those four.
const CDialogItemTemplate kItems[] = {
    {WC_EDIT, "", IDC_NUMBER, WS_TABSTOP | WS_BORDER, 10, 10, 60, 12, 0},
    {WC_BUTTON, "One", IDC_R1, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 30, 60, 10, 0},
    {WC_BUTTON, "Two", IDC_R2, BS_AUTORADIOBUTTON, 10, 42, 60, 10, 0},
    {WC_BUTTON, "Three", IDC_R3, BS_AUTORADIOBUTTON, 10, 54, 60, 10, 0},
    {WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 90, 10, 40, 14, 0},
    {WC_BUTTON, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 90, 28, 40, 14, 0},
};
// The trailing 6 is the number of entries read from kItems and must match that array's length.
const CDialogTemplate kTemplate = {WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE, 0, "Numbers", 10, 10, 140, 80,
                                   kItems, 6};

// A dialog whose IDC_NUMBER field is exchanged with the int member number. OnOK records success
// instead of calling CDialog::OnOK, so the window stays up and the test can read it and destroy it
// itself.
class CNumberDialog : public CDialog {
public:
    CNumberDialog() : CDialog(&kTemplate, nullptr) {}
    // Starting value only; the test selects the whole field before typing, so this value never
    // reaches an assertion.
    int number = 5;
    bool ok = false;
    // On save, UpdateData(TRUE) runs this exchange. The first test shows what happens when the
    // text is not a whole number: the exchange fails, a box says "Enter a whole number.", and the
    // field keeps the focus with its text selected.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_NUMBER, number); }
    void OnOK() override
    {
        // ok turns true only when every exchange succeeded; a refused entry leaves it false.
        if (UpdateData(TRUE)) ok = true;
    }
};

using AfxControls = AfxTest;

// Routes each pumped message through IsDialogMessage so Tab, arrows and Enter get dialog keyboard
// handling. IsDialogMessage returns nonzero when it has processed the message. IsWindow is checked
// first so the filter does nothing once the dialog is gone.
bool DialogFilter(HWND dlg, MSG& m) { return IsWindow(dlg) && IsDialogMessage(dlg, &m); }

TEST_F(AfxControls, TypedNonNumberIsRefusedAndTheFieldKeepsTheFocus)
{
    CNumberDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&kTemplate, nullptr));
    dlg.ShowWindow(SW_SHOW);
    HWND edit = GetDlgItem(dlg.m_hWnd, IDC_NUMBER);
    ::SetFocus(edit);
    // Lets the focus change settle before any input is injected.
    PumpUntilIdle([&](MSG& m) { return DialogFilter(dlg.m_hWnd, m); });
    // Selecting 0..-1 covers the whole field, so the typed text replaces the initial "5".
    SendMessage(edit, EM_SETSEL, 0, -1);
    InjectText("12x");
    // Enter, filtered by IsDialogMessage, goes to the default button OK and so reaches OnOK.
    InjectKeyStroke(VK_RETURN);
    PumpUntilIdle([&](MSG& m) { return DialogFilter(dlg.m_hWnd, m); });
    EXPECT_EQ(dlg.GetDlgItemText(IDC_NUMBER), "12x");
    // Exactly one message box was raised, with the parse error text.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Enter a whole number."}));
    EXPECT_FALSE(dlg.ok);
    EXPECT_EQ(GetFocus(), edit);
    // The refused text is selected: typing replaces it.
    DWORD a = 0, b = 0;
    // EM_GETSEL with two pointers fills in the selection start and end. Here 0 and 3 span all of
    // "12x".
    SendMessage(edit, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 3u);
    // Because all three characters are selected, "12" replaces them instead of being appended.
    InjectText("12");
    InjectKeyStroke(VK_RETURN);
    PumpUntilIdle([&](MSG& m) { return DialogFilter(dlg.m_hWnd, m); });
    EXPECT_TRUE(dlg.ok);
    // The second Enter parses "12" successfully, so DDX stores 12 and OnOK sets ok.
    EXPECT_EQ(dlg.number, 12);
    dlg.DestroyWindow();
}

// Tab into a field selects its text, in an edit and in a combo box's edit
// alike: what the user types then replaces it ("40", not "409").
TEST_F(AfxControls, TabIntoAFieldSelectsItsText)
{
    // A dropdown combo box holds its own child edit. That is why the test later accepts focus on
    // either the combo or a child of it.
    const CDialogItemTemplate items[] = {
        {WC_EDIT, "", IDC_NUMBER, WS_TABSTOP | WS_BORDER, 10, 10, 60, 12, 0},
        {WC_COMBOBOX, "", IDC_SIZE, CBS_DROPDOWN | CBS_HASSTRINGS | WS_TABSTOP, 10, 30, 60, 60, 0},
        {WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 90, 10, 40, 14, 0},
    };
    // The 3 is the item count and must match the length of items.
    const CDialogTemplate tmpl = {WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE, 0, "Sizes", 10, 10, 140, 80,
                                  items, 3};
    CDialog dlg(&tmpl, nullptr);
    ASSERT_TRUE(dlg.CreateIndirect(&tmpl, nullptr));
    dlg.ShowWindow(SW_SHOW);
    HWND edit = GetDlgItem(dlg.m_hWnd, IDC_NUMBER), combo = GetDlgItem(dlg.m_hWnd, IDC_SIZE);
    // Both fields start out non-empty, so "40" and "7" can only appear if the typed text replaced
    // a selection: "409" or "127" would mean Tab did not select.
    SetWindowText(edit, "12");
    SetWindowText(combo, "9");
    ::SetFocus(edit);
    // Pumps with the dialog filter after each step, so injected keys get dialog handling before
    // the next check.
    auto pump = [&] { PumpUntilIdle([&](MSG& m) { return DialogFilter(dlg.m_hWnd, m); }); };
    pump();
    InjectKeyStroke(VK_TAB);
    pump();
    ASSERT_TRUE(GetFocus() == combo || IsChild(combo, GetFocus()));
    InjectText("40");
    pump();
    EXPECT_EQ(dlg.GetDlgItemText(IDC_SIZE), "40");
    // Shift is held down around the Tab stroke, so the dialog reads it as a backward Tab.
    InjectKey(VK_SHIFT, true);
    InjectKeyStroke(VK_TAB);
    InjectKey(VK_SHIFT, false);
    pump();
    ASSERT_EQ(GetFocus(), edit);
    InjectText("7");
    pump();
    EXPECT_EQ(dlg.GetDlgItemText(IDC_NUMBER), "7");
    dlg.DestroyWindow();
}

TEST_F(AfxControls, TabAndArrowsMoveThroughARadioGroup)
{
    CNumberDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&kTemplate, nullptr));
    dlg.ShowWindow(SW_SHOW);
    HWND edit = GetDlgItem(dlg.m_hWnd, IDC_NUMBER), r1 = GetDlgItem(dlg.m_hWnd, IDC_R1),
         r2 = GetDlgItem(dlg.m_hWnd, IDC_R2), r3 = GetDlgItem(dlg.m_hWnd, IDC_R3);
    // R1 starts checked so the group has a checked member for Tab to land on.
    SendMessage(r1, BM_SETCHECK, BST_CHECKED, 0);
    ::SetFocus(edit);
    auto pump = [&] { PumpUntilIdle([&](MSG& m) { return DialogFilter(dlg.m_hWnd, m); }); };
    pump();
    // From the edit, the next tab stop is "One", the first button of the radio group.
    InjectKeyStroke(VK_TAB);
    pump();
    EXPECT_EQ(GetFocus(), r1);
    // Down moves within the group. Auto radio buttons check the newly focused one and clear the
    // previous one, which the next two checks confirm.
    InjectKeyStroke(VK_DOWN);
    pump();
    EXPECT_EQ(GetFocus(), r2);
    EXPECT_EQ(SendMessage(r2, BM_GETCHECK, 0, 0), (LRESULT)BST_CHECKED);
    EXPECT_EQ(SendMessage(r1, BM_GETCHECK, 0, 0), (LRESULT)BST_UNCHECKED);
    InjectKeyStroke(VK_DOWN);
    pump();
    EXPECT_EQ(GetFocus(), r3);
    EXPECT_EQ(SendMessage(r3, BM_GETCHECK, 0, 0), (LRESULT)BST_CHECKED);
    EXPECT_EQ(SendMessage(r2, BM_GETCHECK, 0, 0), (LRESULT)BST_UNCHECKED);
    // Tab leaves the group for the next tab stop.
    InjectKeyStroke(VK_TAB);
    pump();
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg.m_hWnd, IDOK));
    dlg.DestroyWindow();
}

// Page one shows a static label only. Page two has an auto check box, which toggles itself and
// sends BN_CLICKED when clicked.
const CDialogItemTemplate kPage1Items[] = {{WC_STATIC, "General", 1, 0, 5, 5, 60, 10, 0}};
const CDialogItemTemplate kPage2Items[] = {
    {WC_BUTTON, "Show grid", IDC_CHECK, BS_AUTOCHECKBOX | WS_TABSTOP, 5, 5, 80, 12, 0}};
// Pages are child windows with no title; each count of 1 matches its one-entry item array.
const CDialogTemplate kPage1 = {WS_CHILD, 0, nullptr, 0, 0, 120, 50, kPage1Items, 1};
const CDialogTemplate kPage2 = {WS_CHILD, 0, nullptr, 0, 0, 120, 50, kPage2Items, 1};

// A property page that counts OnApply calls and marks itself modified when its check box is
// clicked. Marking the page modified is what enables the sheet's Apply button in the test.
class CGridPage : public CPropertyPage {
public:
    explicit CGridPage(const CDialogTemplate* t, const char* caption) : CPropertyPage(t, caption) {}
    int applied = 0;
    BOOL OnApply() override
    {
        ++applied;
        // Passes on the base class's answer, so counting does not change what the sheet receives.
        return CPropertyPage::OnApply();
    }
    void OnCheck() { SetModified(TRUE); }

protected:
    DECLARE_MESSAGE_MAP()
};
// Sends BN_CLICKED from IDC_CHECK to OnCheck.
BEGIN_MESSAGE_MAP(CGridPage, CPropertyPage)
    ON_BN_CLICKED(IDC_CHECK, OnCheck)
END_MESSAGE_MAP()

TEST_F(AfxControls, SheetTabCheckAndApply)
{
    CPropertySheet sheet("Options");
    CGridPage one(&kPage1, "General"), two(&kPage2, "Grid");
    // The order of adding sets the tab indices: "General" is 0 and "Grid" is 1.
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    ASSERT_TRUE(sheet.Create());
    sheet.ShowWindow(SW_SHOW);
    PumpUntilIdle();
    HWND tab = sheet.GetTabControl();
    ASSERT_TRUE(tab);
    EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 2);
    // Clicks the centre of r, which is given in h's client coordinates. The point is converted to
    // screen coordinates for InjectClick, and the helper pumps afterwards. For example, r =
    // {0,0,10,12} gives (5,6) in the client area before the conversion.
    auto clickOn = [](HWND h, RECT r) {
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(h, &p);
        InjectClick(p.x, p.y);
        PumpUntilIdle();
    };
    RECT r;
    SendMessage(tab, TCM_GETITEMRECT, 1, (LPARAM)&r);
    clickOn(tab, r);
    // Clicking tab 1 makes page two active; its window exists once it has been shown.
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    ASSERT_TRUE(two.m_hWnd);
    HWND apply = GetDlgItem(sheet.m_hWnd, (int)ID_APPLY_NOW);
    // Apply stays disabled until some page reports a change.
    EXPECT_FALSE(IsWindowEnabled(apply));
    HWND check = GetDlgItem(two.m_hWnd, IDC_CHECK);
    GetClientRect(check, &r);
    // With left at 0, the click centre is x = (0 + 10) / 2 = 5.
    r.right = 10;   // the box itself
    clickOn(check, r);
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), (LRESULT)BST_CHECKED);
    // The click's BN_CLICKED reached OnCheck, and SetModified enabled Apply.
    EXPECT_TRUE(IsWindowEnabled(apply));
    GetClientRect(apply, &r);
    clickOn(apply, r);
    // Clicking Apply called page two's OnApply once, and Apply was disabled again afterwards.
    EXPECT_EQ(two.applied, 1);
    EXPECT_FALSE(IsWindowEnabled(apply));
    sheet.DestroyWindow();
    // Lets the messages produced by the destruction be handled before the test ends.
    PumpUntilIdle();
}

}  // namespace

#include "platform/afx/afx_controls.h"

namespace {

// An owner-draw button that gets WM_DRAWITEM back from its parent through reflection. It records
// how many times it was drawn and the itemState of the last draw.
class CSwatchButton : public CButton {
public:
    int draws = 0;
    UINT lastState = 0;
    void DrawItem(DRAWITEMSTRUCT* dis)
    {
        ++draws;
        lastState = dis->itemState;
    }

protected:
    DECLARE_MESSAGE_MAP()
};
// Without this reflection entry, the parent's WM_DRAWITEM would not reach DrawItem.
BEGIN_MESSAGE_MAP(CSwatchButton, CButton)
    ON_WM_DRAWITEM_REFLECT()
END_MESSAGE_MAP()

class CRedLabel : public CStatic {
public:
    // Each label owns one solid brush for as long as it lives; the destructor deletes it.
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    ~CRedLabel() override { DeleteObject(brush); }
    // Returns the red brush only for colour-message kind 6 and nullptr for any other kind.
    HBRUSH CtlColor(HDC, UINT kind) { return kind == 6 ? brush : nullptr; }

protected:
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRedLabel, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

TEST_F(AfxControls, OwnerDrawAndColourMessagesAreReflectedToTheControl)
{
    // The frame is the parent to which the button and label send their owner-draw and colour
    // messages; reflection passes them back to the child objects.
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "reflect"));
    CSwatchButton button;
    CRedLabel label;
    ASSERT_TRUE(button.Create("", BS_OWNERDRAW | WS_VISIBLE, RECT{10, 10, 60, 40}, frame, 501));
    ASSERT_TRUE(label.Create("red", WS_VISIBLE, RECT{10, 50, 100, 70}, frame, 502));
    // A DC that logs the drawing calls made on it as text, which the test then searches.
    HDC dc = CreateRecordingDC(FALSE);
    // WM_PRINTCLIENT makes the button paint into dc. Being owner-drawn, it does so through the
    // reflected DrawItem.
    button.SendMessage(WM_PRINTCLIENT, (WPARAM)dc, 0);
    EXPECT_EQ(button.draws, 1);
    button.EnableWindow(FALSE);
    button.SendMessage(WM_PRINTCLIENT, (WPARAM)dc, 0);
    // A disabled owner-draw button is drawn with ODS_DISABLED in itemState.
    EXPECT_TRUE(button.lastState & ODS_DISABLED);
    // Clearing the log leaves only the label's painting to search.
    ClearRecordingLog(dc);
    label.SendMessage(WM_PRINTCLIENT, (WPARAM)dc, 0);
    // The label's paint selected the brush that CtlColor returned, a solid brush of RGB(255,0,0),
    // which the log writes as #ff0000.
    EXPECT_NE(GetRecordingLog(dc).find("brush=SOLID,#ff0000"), std::string::npos) << GetRecordingLog(dc);
    DeleteDC(dc);
    frame->DestroyWindow();
    PumpUntilIdle();
}

}  // namespace
