// The grid worked by hand: injected keys and mouse move, select, edit in
// place, copy and paste.
// The edit box header first: the grid's notification codes must win over
// the list view's same-named ones.
#include "ui_controls/grid/grid_edit.h"
#include "tests/ui_controls/grid_test_util.h"

#include "platform/afx/afx_ids.h"
#include "platform/user/clipboard.h"

namespace gridtest {
namespace {

// Logs WM_COMMAND as well as the notifications.
class LoggingHost : public GridHost {
public:
    // Passes the host's size on to GridHost; logging itself is inherited, and this class only adds
    // WM_COMMAND entries to the same log.
    LoggingHost(int w, int h) : GridHost(w, h) {}
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // A nonzero lParam marks a command sent by a child control; a command with lParam 0 is not
        // logged and goes on to GridHost like any other message.
        if (message == WM_COMMAND && (HWND)lParam) {
            // Each entry reads "command <id> <code>": LOWORD of wParam is the control id and
            // HIWORD the notification code, so tests can compare it with the notify entries in one
            // ordered list.
            log.push_back("command " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
            *result = 0;
            return TRUE;
        }
        return GridHost::OnWndMsg(message, wParam, lParam, result);
    }
};

class GridInputTest : public GridTest {
public:
protected:
    // A 620 by 380 host, larger than the grid's 560 by 300 rectangle set in SetUp, so the grid
    // never fills its parent.
    LoggingHost host{620, 380};
    // Counts clicks so Click can shift alternate presses left and right of the cell centre.
    int clicks = 0;
    // The tests use rows 1 to 9 and columns 1 to 5 as scrollable cells, and row 0 and column 0 as
    // headers; select-all later expects 9 * 5 cells.
    CDataGridCtrl grid{10, 6, 1, 1};

    // The order matters: the grid is created and sized, filled with "row/column" text such as
    // "2/3", focused, and pumped idle. Only then is the log cleared, so each test sees just the
    // notifications its own input causes.
    void SetUp() override
    {
        GridTest::SetUp();
        MakeGrid(grid, host, RECT{0, 0, 560, 300});
        // Column widths add up to 40 + 5 * 80 = 440 pixels, leaving blank client area to the right
        // of the last column in the 560-pixel grid.
        grid.SetColumnWidth(0, 40);
        for (int c = 1; c < 6; c++) grid.SetColumnWidth(c, 80);
        for (int r = 1; r < 10; r++)
            for (int c = 1; c < 6; c++) grid.SetCellText(r, c, (std::to_string(r) + "/" + std::to_string(c)).c_str());
        grid.SetFocus();
        PumpUntilIdle();
        host.log.clear();
    }
    // Returns the screen point at the middle of a cell. A cell that is scrolled off fails the
    // expectation, and the message shows the top-left scroll row to make that failure readable.
    POINT CellCentre(int row, int col)
    {
        RECT r{};
        EXPECT_TRUE(grid.GetCellRect(row, col, &r)) << row << "," << col << " top-left " << grid.GetTopLeftScrollCell().row;
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // Setting GRID_DEBUG in the environment prints each looked-up cell rectangle to stderr.
        if (getenv("GRID_DEBUG")) fprintf(stderr, "cell %d,%d rect %ld %ld %ld %ld\n", row, col, (long)r.left, (long)r.top, (long)r.right, (long)r.bottom);
        ClientToScreen(grid.m_hWnd, &p);
        return p;
    }
    void Click(int row, int col, UINT modifier = 0)
    {
        POINT p = CellCentre(row, col);
        // Apart by more than the double-click box: two clicks stay two clicks.
        p.x += (clicks++ % 2) ? 6 : -6;
        // The modifier is held only around the click, so Shift or Ctrl never stays down into the
        // next step.
        if (modifier) InjectKey(modifier, true);
        InjectClick(p.x, p.y);
        if (modifier) InjectKey(modifier, false);
        PumpUntilIdle();
    }
    void Key(UINT vk, UINT modifier = 0)
    {
        if (modifier) InjectKey(modifier, true);
        InjectKeyStroke(vk);
        if (modifier) InjectKey(modifier, false);
        PumpUntilIdle();
    }
    void Type(const std::string& s)
    {
        InjectText(s);
        PumpUntilIdle();
    }
    // The in-place edit box is found as the grid's child with id 8; a null result means no edit is
    // open.
    HWND EditBox() { return GetDlgItem(grid.m_hWnd, 8); }
    std::string EditText()
    {
        char buf[256] = {};
        GetWindowText(EditBox(), buf, sizeof buf);
        return buf;
    }
    // Puts exactly the given bytes on the clipboard as CF_TEXT, with no terminating NUL added.
    // Callers pass a NUL in the string when they want one, which lets the paste tests cover both
    // cases.
    void SetClipboard(const std::string& bytes)
    {
        ASSERT_TRUE(OpenClipboard(host.m_hWnd));
        EmptyClipboard();
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        memcpy(GlobalLock(g), bytes.data(), bytes.size());
        GlobalUnlock(g);
        SetClipboardData(CF_TEXT, g);
        CloseClipboard();
    }
    void Command(UINT id)
    {
        // Sent with lParam 0, so the grid handles the id as a menu or accelerator command, not as
        // a child notification.
        grid.SendMessage(WM_COMMAND, id, 0);
        PumpUntilIdle();
    }
};

// Click selects (2,2), typing "12" opens an edit that Tab commits, and the focus moves to (2,3).
// There Esc cancels an edit opened by nothing, and "(3" opens a new one that Return commits.
TEST_F(GridInputTest, InputScriptEditsCellsAndNotifiesOwner)
{
    Click(2, 2);
    Type("12");
    Key(VK_TAB);
    Key(VK_ESCAPE);
    Type("(3");
    Key(VK_RETURN);
    EXPECT_STREQ(grid.GetCellText(2, 2), "12");
    EXPECT_STREQ(grid.GetCellText(2, 3), "(3");
    // The order is checked exactly, so any extra, missing or reordered notification around a
    // begin, commit or cancel fails the test.
    std::vector<std::string> want = {
        "notify -100 2,2", "notify -101 2,2", "notify -2 2,2", "command 100 0",
        "notify -105 2,2", "notify -106 2,2", "notify -100 2,3", "notify -101 2,3", "notify -105 2,3",
        // Esc: no -106; then "(3" opens a new edit.
        "notify -105 2,3", "notify -106 2,3",
    };
    EXPECT_EQ(host.log, want);
    // After Return the edit window is gone, no edit box object is still alive, and no cell is
    // marked as editing.
    EXPECT_EQ(EditBox(), nullptr);
    EXPECT_EQ(CDataGridEditBox::LiveCount(), 0);
    EXPECT_FALSE(grid.IsCellEditing(2, 3));
}

TEST_F(GridInputTest, OwnerVetoes)
{
    Click(2, 2);
    // Returning -1 for the begin-edit notification vetoes the edit, so typed "x" neither opens a
    // box nor changes the cell.
    host.onNotify = [](NMHDR* h) -> LRESULT { return (int)h->code == GVN_BEGINLABELEDIT ? -1 : 0; };
    Type("x");
    EXPECT_EQ(EditBox(), nullptr);
    EXPECT_STREQ(grid.GetCellText(2, 2), "2/2");
    // Now the begin notification is allowed but the end-edit one is vetoed: the box opens for "y",
    // but Return drops the text and the cell keeps "2/2".
    host.onNotify = [](NMHDR* h) -> LRESULT { return (int)h->code == GVN_ENDLABELEDIT ? -1 : 0; };
    Type("y");
    ASSERT_NE(EditBox(), nullptr);
    Key(VK_RETURN);
    EXPECT_STREQ(grid.GetCellText(2, 2), "2/2");
    EXPECT_FALSE(grid.IsCellEditing(2, 2));
}

// One typed sequence that starts an edit on a cell holding "3/3", and the text the cell must hold
// afterwards.
struct FirstCharCase {
    std::string typed;
    std::string want;   // text once Enter ends the edit
};

// Space and carriage return open the edit with the old text kept. Backspace opens it and removes
// the last character, so "3/3" becomes "3/". Every other case replaces the text with what was
// typed.
TEST_F(GridInputTest, FirstCharacterOfAnEdit)
{
    // "!" to "(" are typed characters, not navigation keys.
    std::vector<FirstCharCase> cases = {
        {"!", "!"}, {"\"", "\""}, {"#", "#"}, {"$", "$"}, {"%", "%"}, {"&", "&"}, {"'", "'"}, {"(", "("},
        {"x", "x"}, {"\xC3\xA9", "\xC3\xA9"}, {" ", "3/3"}, {"\r", "3/3"}, {"\b", "3/"},
    };
    for (const auto& c : cases) {
        // Each case restores the cell first, so a case never sees the text left by the one before.
        grid.SetCellText(3, 3, "3/3");
        Click(3, 3);
        Type(c.typed);
        ASSERT_NE(EditBox(), nullptr) << c.typed;
        Key(VK_RETURN);
        // The first byte is printed as a number, since some cases are control or multi-byte
        // characters that do not print readably.
        EXPECT_EQ(std::string(grid.GetCellText(3, 3)), c.want) << "typed " << (int)c.typed[0];
        Key(VK_LEFT);   // away, so the next click is a fresh selecting click
    }
}

// The second click on the focus cell opens the edit with the text kept. Left moves the caret
// inside the box instead of the focus, and Ctrl+Right commits and moves on.
TEST_F(GridInputTest, ClickStartedEditKeepsTextAndArrowsMoveCaret)
{
    Click(4, 2);
    Click(4, 2);   // second click on the focus cell edits
    ASSERT_NE(EditBox(), nullptr);
    EXPECT_EQ(EditText(), "4/2");
    Key(VK_LEFT);
    EXPECT_NE(EditBox(), nullptr);   // the caret moved, the edit stays
    Type("z");
    // Worked example: the caret starts at the end of "4/2", Left puts it before "2", and "z" lands
    // there, giving "4/z2".
    EXPECT_EQ(EditText(), "4/z2");
    Key(VK_RIGHT, VK_CONTROL);
    EXPECT_STREQ(grid.GetCellText(4, 2), "4/z2");
    // Ctrl+Right moved on and continued editing there, text selected.
    EXPECT_EQ(grid.GetFocusCell(), CDataGridCellPos(4, 3));
    ASSERT_NE(EditBox(), nullptr);
    EXPECT_EQ(EditText(), "4/3");
    Key(VK_ESCAPE);
    EXPECT_EQ(EditBox(), nullptr);
}

// F2 keeps the text and puts the caret at the end, so "!" is appended: "5/5" becomes "5/5!".
TEST_F(GridInputTest, F2EditsWithCaretAtEnd)
{
    Click(5, 5);
    Key(VK_F2);
    ASSERT_NE(EditBox(), nullptr);
    Type("!");
    Key(VK_RETURN);
    EXPECT_STREQ(grid.GetCellText(5, 5), "5/5!");
}

TEST_F(GridInputTest, KeysMoveFocusAndSelection)
{
    // A plain arrow key moves the focus and leaves one selected cell; Shift+Down extends the
    // selection from the anchor at (3,2) to (4,2).
    Click(2, 2);
    Key(VK_DOWN);
    EXPECT_EQ(grid.GetFocusCell(), CDataGridCellPos(3, 2));
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    Key(VK_DOWN, VK_SHIFT);
    EXPECT_EQ(grid.GetFocusCell(), CDataGridCellPos(4, 2));
    EXPECT_EQ(grid.GetSelectionBounds(), CDataGridCellRange(3, 2, 4, 2));
    // Tab wraps in a middle row to the first scrollable column of the next.
    Click(4, 5);
    Key(VK_TAB);
    EXPECT_EQ(grid.GetFocusCell(), CDataGridCellPos(5, 1));
    // Shift+Tab goes back.
    Key(VK_TAB, VK_SHIFT);
    EXPECT_EQ(grid.GetFocusCell(), CDataGridCellPos(4, 5));
    // On the last row it stays.
    Click(1, 1);
    // Ctrl+End jumps to the last scrollable cell, (9,5). Tab there has no next row to wrap to.
    Key(VK_END, VK_CONTROL);
    EXPECT_EQ(grid.GetFocusCell(), CDataGridCellPos(9, 5));
    Key(VK_TAB);
    EXPECT_EQ(grid.GetFocusCell(), CDataGridCellPos(9, 5));
    Key(VK_HOME, VK_CONTROL);
    EXPECT_EQ(grid.GetFocusCell(), CDataGridCellPos(1, 1));
    // Page Down keeps the column and moves at least one row. Three presses are enough to reach the
    // last row, 9, and stop there.
    Key(VK_NEXT);
    EXPECT_GT(grid.GetFocusCell().row, 1);
    EXPECT_EQ(grid.GetFocusCell().col, 1);
    Key(VK_NEXT);
    Key(VK_NEXT);
    EXPECT_EQ(grid.GetFocusCell(), CDataGridCellPos(9, 1));
}

TEST_F(GridInputTest, ShiftClickExtendsFromAnchorAndEnsureVisibleEnds)
{
    // Shift-click selects the rectangle between the anchor (2,2) and (4,3): 3 rows by 2 columns, 6
    // cells.
    Click(2, 2);
    Click(4, 3, VK_SHIFT);
    EXPECT_EQ(grid.GetSelectionBounds(), CDataGridCellRange(2, 2, 4, 3));
    EXPECT_EQ(grid.GetSelectedCount(), 6);
    // A narrow grid scrolled fully right: making the last column visible
    // again must end although no further scroll moves.
    grid.SetColumnWidth(5, 400);
    grid.SendMessage(WM_HSCROLL, SB_RIGHT, 0);
    PumpUntilIdle();
    EXPECT_TRUE(grid.EnsureVisible(2, 5));
    EXPECT_TRUE(grid.IsCellVisible(2, 5));
}

TEST_F(GridInputTest, AutoScrollWhileSelectingBelowTheCells)
{
    // Sixty rows give the grid rows below its bottom edge to scroll to while dragging.
    grid.SetRowCount(60);
    PumpUntilIdle();
    POINT p = CellCentre(2, 2);
    RECT win;
    GetWindowRect(grid.m_hWnd, &win);
    InjectMouseMove(p.x, p.y);
    InjectButton(VK_LBUTTON, true, p.x, p.y);
    // The button stays down while the pointer moves 20 pixels below the grid window. This should
    // start the auto-scroll timer, whose id the grid keeps in m_autoScrollTimer.
    InjectMouseMove(p.x, win.bottom + 20);
    PumpUntilIdle();
    EXPECT_EQ(grid.m_autoScrollTimer, 0x201u);
    // Three ticks of the timer (sent: the test does not wait for time).
    for (int i = 0; i < 3; i++) grid.SendMessage(WM_TIMER, 0x201, 0);
    // Releasing the button must kill the timer. The selection keeps its anchor row 2 and reaches
    // at least the row the focus scrolled to.
    InjectButton(VK_LBUTTON, false, p.x, win.bottom + 20);
    PumpUntilIdle();
    EXPECT_EQ(grid.m_autoScrollTimer, 0u);
    EXPECT_GT(grid.GetFocusCell().row, 2);
    EXPECT_EQ(grid.GetSelectionBounds().minRow, 2);
    EXPECT_GE(grid.GetSelectionBounds().maxRow, grid.GetFocusCell().row);
}

TEST_F(GridInputTest, DeleteClearsOnlyEditableGrid)
{
    // Shift+Down selects (2,2) and (3,2). With m_editable off, Delete leaves them alone; with it
    // on, it empties just those two, and (4,2) keeps "4/2".
    Click(2, 2);
    Key(VK_DOWN, VK_SHIFT);
    grid.m_editable = FALSE;
    Key(VK_DELETE);
    EXPECT_STREQ(grid.GetCellText(2, 2), "2/2");
    grid.m_editable = TRUE;
    Key(VK_DELETE);
    EXPECT_STREQ(grid.GetCellText(2, 2), "");
    EXPECT_STREQ(grid.GetCellText(3, 2), "");
    EXPECT_STREQ(grid.GetCellText(4, 2), "4/2");
}

TEST_F(GridInputTest, CopyIsByteExact)
{
    // Cells (1,1) and (1,3) get short texts so the copied bytes can be counted.
    grid.SetCellText(1, 1, "a");
    grid.SetCellText(1, 3, "c");
    Click(1, 1);
    // Ctrl-click adds (1,3) to the selection. The copy covers columns 1 to 3, and the unselected
    // (1,2) gives an empty field between two tabs.
    Click(1, 3, VK_CONTROL);
    Key('C', VK_CONTROL);
    // Five bytes: "a", tab, tab, "c", and a terminating NUL.
    EXPECT_EQ(ClipboardText(), std::string("a\t\tc\0", 5));
    // Two rows: no line end after the last one.
    Click(1, 1);
    Click(2, 2, VK_SHIFT);
    Command(ID_EDIT_COPY);
    // Worked count: "a\t1/2" is 5 bytes, CRLF makes 7, "2/1" makes 10, a tab 11, "2/2" 14, and the
    // NUL 15.
    EXPECT_EQ(ClipboardText(), std::string("a\t1/2\r\n2/1\t2/2\0", 15));
    // Hidden middle and last columns are left out, with no stray tabs.
    Click(1, 1);
    Click(2, 3, VK_SHIFT);
    // Zero width hides columns 2 and 3. Only column 1 is copied, giving "a", CRLF, "2/1" and the
    // NUL: 7 bytes.
    grid.SetColumnWidth(2, 0);
    grid.SetColumnWidth(3, 0);
    Command(ID_EDIT_COPY);
    EXPECT_EQ(ClipboardText(), std::string("a\r\n2/1\0", 7));
    // Ctrl-click deselects one cell of a selection.
    grid.SetColumnWidth(2, 60);
    grid.SetColumnWidth(3, 60);
    Click(2, 2, VK_CONTROL);
    EXPECT_FALSE(grid.IsCellSelected(2, 2));
    EXPECT_TRUE(grid.IsCellSelected(2, 3));
    // A hidden last row adds no line end.
    Click(1, 1);
    Click(2, 2, VK_SHIFT);
    // With row 2 at zero height only row 1 is copied, and the result ends with the NUL right after
    // "1/2" instead of a line end.
    grid.SetRowHeight(2, 0);
    Command(ID_EDIT_COPY);
    EXPECT_EQ(ClipboardText(), std::string("a\t1/2\0", 6));
}

TEST_F(GridInputTest, PasteFillsBlockAndLeavesTheRest)
{
    // Eleven bytes with no NUL. A comma splits cells like a tab, so the first line fills (2,2),
    // (2,3) and (2,4). The final CRLF does not start an empty third row.
    SetClipboard(std::string("1,2\t3\r\nxy\r\n", 11));
    Click(2, 2);
    Key('V', VK_CONTROL);
    EXPECT_STREQ(grid.GetCellText(2, 2), "1");
    EXPECT_STREQ(grid.GetCellText(2, 3), "2");
    EXPECT_STREQ(grid.GetCellText(2, 4), "3");
    EXPECT_STREQ(grid.GetCellText(3, 2), "xy");
    EXPECT_STREQ(grid.GetCellText(4, 2), "4/2");   // no empty last line
    EXPECT_STREQ(grid.GetCellText(3, 3), "3/3");
    // A block without NUL stops at its size.
    SetClipboard("q\tr");
    Click(5, 1);
    Command(ID_EDIT_PASTE);
    EXPECT_STREQ(grid.GetCellText(5, 1), "q");
    EXPECT_STREQ(grid.GetCellText(5, 2), "r");
    EXPECT_STREQ(grid.GetCellText(5, 3), "5/3");
    // Read-only target keeps its text.
    grid.SetCellState(6, 1, grid.GetCellState(6, 1) | ReadOnly);
    Click(6, 1);
    Command(ID_EDIT_PASTE);
    EXPECT_STREQ(grid.GetCellText(6, 1), "6/1");
}

// A grid over data of its own (virtual mode) takes edits in ApplyCellEdit:
// Paste and Delete reach it there as typing does.
class OwnDataGrid : public CDataGridCtrl {
public:
    // The callback is cleared before the base destructor runs, because that destructor asks for
    // cells and the callback would otherwise reach into the already destroyed data map.
    ~OwnDataGrid() override { SetCallbackFunc(nullptr, 0); }   // the base's clean-up asks for cells
    std::map<std::pair<int, int>, std::string> data;
    // The base handles the edit first, then the text is recorded in data, which is what the Text
    // callback reads back.
    void ApplyCellEdit(int row, int col, const char* text) override
    {
        CDataGridCtrl::ApplyCellEdit(row, col, text);
        data[{row, col}] = text;
    }
    // The display callback for the grid: context carries the OwnDataGrid pointer, and a cell that
    // was never edited shows "v".
    static BOOL Text(GridDispInfo* info, LPARAM context)
    {
        auto& d = reinterpret_cast<OwnDataGrid*>(context)->data;
        auto it = d.find({info->item.row, info->item.column});
        info->item.text = it != d.end() ? it->second : "v";
        return TRUE;
    }
};

TEST_F(GridTest, VirtualGridTakesPasteAndDeleteWhereItTakesTypedEdits)
{
    GridHost host;
    OwnDataGrid grid;
    MakeGrid(grid, host);
    grid.SetVirtualMode(TRUE);
    // Without this line Paste and Delete would have no editable grid to reach ApplyCellEdit
    // through.
    grid.m_editable = TRUE;   // virtual mode starts read-only
    grid.SetRowCount(5);
    grid.SetColumnCount(4);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    // The grid's own address is passed as the context that Text casts back.
    grid.SetCallbackFunc(&OwnDataGrid::Text, reinterpret_cast<LPARAM>(&grid));
    grid.SetFocus();
    ASSERT_TRUE(OpenClipboard(host.m_hWnd));
    EmptyClipboard();
    // sizeof text counts the terminating NUL, so this clipboard block ends in a NUL, unlike the
    // one from SetClipboard("q\tr").
    const char text[] = "1,2\t3\r\nxy";
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    memcpy(GlobalLock(g), text, sizeof text);
    GlobalUnlock(g);
    SetClipboardData(CF_TEXT, g);
    CloseClipboard();
    // A plain click at the cell centre, with none of the alternating offset that the fixture's
    // Click adds.
    auto click = [&](int row, int col) {
        RECT r{};
        ASSERT_TRUE(grid.GetCellRect(row, col, &r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(grid.m_hWnd, &p);
        InjectClick(p.x, p.y);
        PumpUntilIdle();
    };
    click(1, 1);
    InjectKey(VK_CONTROL, true);
    InjectKeyStroke('V');
    InjectKey(VK_CONTROL, false);
    PumpUntilIdle();
    using Cells = std::map<std::pair<int, int>, std::string>;
    // Pasting at (1,1) must reach ApplyCellEdit for exactly these four cells. An empty second
    // field or a stray line would show up as an extra map entry.
    EXPECT_EQ(grid.data, (Cells{{{1, 1}, "1"}, {{1, 2}, "2"}, {{1, 3}, "3"}, {{2, 1}, "xy"}}));
    // The cell text is read back through the callback, so this checks that the recorded edit is
    // what the grid shows.
    EXPECT_STREQ(grid.GetCellText(1, 3), "3");
    click(3, 3);
    InjectKeyStroke(VK_DELETE);
    PumpUntilIdle();
    EXPECT_EQ(grid.data[std::make_pair(3, 3)], "");
}

TEST_F(GridInputTest, CommandStates)
{
    // Runs the grid's update-command handler for id and returns the value passed to Enable. It
    // stays -1 if no handler called Enable.
    auto state = [&](UINT id) {
        BOOL enabled = -1;
        // Overrides only Enable, so the test can read the enabled state without a menu or toolbar.
        struct Rec : CCmdUI {
            BOOL* out;
            void Enable(BOOL on) override { *out = on; }
        } rec;
        rec.out = &enabled;
        rec.m_nID = id;
        rec.DoUpdate(&grid, FALSE);
        return enabled;
    };
    // With nothing selected, Copy and Cut are disabled, but Select All stays enabled.
    grid.ClearSelection();
    EXPECT_FALSE(state(ID_EDIT_COPY));
    EXPECT_FALSE(state(ID_EDIT_CUT));
    EXPECT_TRUE(state(ID_EDIT_SELECT_ALL));
    Click(2, 2);
    // Paste is checked only after text, here "t" and a NUL, is on the clipboard.
    SetClipboard(std::string("t\0", 2));
    EXPECT_TRUE(state(ID_EDIT_COPY));
    EXPECT_TRUE(state(ID_EDIT_CUT));
    EXPECT_TRUE(state(ID_EDIT_PASTE));
    // Turning m_editable off disables Cut and Paste; Copy is not checked here.
    grid.m_editable = FALSE;
    EXPECT_FALSE(state(ID_EDIT_CUT));
    EXPECT_FALSE(state(ID_EDIT_PASTE));
    grid.m_editable = TRUE;
    // Cut both empties the cell and puts its text on the clipboard: "2/2" plus a NUL, 4 bytes.
    Command(ID_EDIT_CUT);
    EXPECT_STREQ(grid.GetCellText(2, 2), "");
    EXPECT_EQ(ClipboardText(), std::string("2/2\0", 4));
    Command(ID_EDIT_SELECT_ALL);
    // Select All covers every non-fixed cell, 9 rows by 5 columns.
    EXPECT_EQ(grid.GetSelectedCount(), 9 * 5);
}

TEST_F(GridInputTest, MouseHeadersWheelAndRightClick)
{
    // Header clicks sort only when m_headerClickSorts is set.
    grid.m_headerClickSorts = TRUE;
    // "zz" sorts after every "n/2" text, so an ascending sort moves it to the last row, 9, and a
    // descending sort brings it to row 1.
    grid.SetCellText(1, 2, "zz");
    Click(0, 2);
    EXPECT_EQ(grid.GetSortColumn(), 2);
    EXPECT_TRUE(grid.GetSortAscending());
    EXPECT_STREQ(grid.GetCellText(9, 2), "zz");
    Click(0, 2);
    EXPECT_FALSE(grid.GetSortAscending());
    EXPECT_STREQ(grid.GetCellText(1, 2), "zz");
    // A row header selects its row; the corner selects everything.
    Click(3, 0);
    // A row-header click selects every non-fixed cell of that row: 6 columns minus 1 fixed, 5
    // cells.
    EXPECT_EQ(grid.GetSelectedCount(), grid.GetColumnCount() - grid.GetFixedColumnCount());
    EXPECT_TRUE(grid.IsCellSelected(3, 2));
    // Points relative to a cell; a cell scrolled off has no origin.
    RECT cell{};
    ASSERT_TRUE(grid.GetCellRect(2, 1, &cell));
    // The point is 4 pixels right of and 3 below the cell's top-left corner, so the relative point
    // is (4,3).
    POINT rel = grid.CellRelativePoint(2, 1, POINT{cell.left + 4, cell.top + 3});
    EXPECT_EQ(rel.x, 4);
    EXPECT_EQ(rel.y, 3);
    // Row -1 has no rectangle, so its relative point is not an offset; the test only checks that x
    // is 0.
    EXPECT_EQ(grid.CellRelativePoint(-1, 1, POINT{50, 50}).x, 0);
    // Wheel: 240 units at 3 lines are 6 line-ups.
    grid.SetRowCount(60);
    grid.m_wheelLines = 3;
    // SB_BOTTOM scrolls first so the wheel has rows above to scroll back to.
    grid.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    PumpUntilIdle();
    int before = grid.GetTopLeftScrollCell(TRUE).row;
    POINT p = CellCentre(grid.GetTopLeftScrollCell(TRUE).row, 2);
    InjectWheel(p.x, p.y, 240);
    PumpUntilIdle();
    EXPECT_EQ(before - grid.GetTopLeftScrollCell(TRUE).row, 6);
    // A right click outside the cells.
    host.log.clear();
    RECT client;
    grid.GetClientRect(&client);
    // Only columns 0 and 1 remain, so the point 3 pixels left of the client's right edge is
    // outside every cell.
    grid.SetColumnCount(2);
    PumpUntilIdle();
    POINT out{client.right - 3, 30};
    ClientToScreen(grid.m_hWnd, &out);
    InjectClick(out.x, out.y, VK_RBUTTON);
    PumpUntilIdle();
    ASSERT_FALSE(host.log.empty());
    // The last notification comes from the right click and carries no cell, -1,-1.
    EXPECT_EQ(host.log.back(), "notify -5 -1,-1");
}

TEST_F(GridInputTest, EditBoxGrowsToClientEdgeOnly)
{
    // Column 5 is the last column, at client x 360 to 440. Eighty 'w' characters are too wide for
    // the space left, so the box must stop at the client's right edge.
    Click(2, 5);
    Type(std::string(80, 'w'));
    ASSERT_NE(EditBox(), nullptr);
    RECT box, client;
    GetWindowRect(EditBox(), &box);
    // Only the bottom-right corner is converted, because only box.right is compared.
    ScreenToClient(grid.m_hWnd, reinterpret_cast<POINT*>(&box.right));
    grid.GetClientRect(&client);
    EXPECT_EQ(box.right, client.right);
    // The screenshot is saved as a test artifact; nothing checks its contents.
    const auto png = ArtifactDir() / "grid_edit_open.png";
    ASSERT_TRUE(HeadlessSavePng(host.m_hWnd, png.string()));
    Key(VK_RETURN);
    // The edit commits the whole text even though the box showed only part of it.
    EXPECT_EQ(std::string(grid.GetCellText(2, 5)), std::string(80, 'w'));
}

// Typed into a cell, the box grows to the text and two blanks and, while the
// text fits, shows it from its first character; at the client's edge it
// scrolls to keep the caret in view.
TEST_F(GridInputTest, EditBoxShowsTheWholeTextWhileItFits)
{
    Click(2, 1);
    const std::string digits = "1234567890123456";
    // Index of the first character whose x position in the box is at or past the left of the
    // formatting rectangle, or -1 if there is none. 0 means the text is shown from its start.
    auto firstShown = [&] {
        RECT room{};
        SendMessage(EditBox(), EM_GETRECT, 0, (LPARAM)&room);
        for (int i = 0; i < (int)EditText().size(); ++i)
            if ((short)LOWORD(SendMessage(EditBox(), EM_POSFROMCHAR, (WPARAM)i, 0)) >= room.left) return i;
        return -1;
    };
    // Measures a string in the edit box's own font, restoring the old font before the DC is
    // released.
    auto textWidth = [&](const std::string& s) {
        HDC dc = GetDC(EditBox());
        HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessage(EditBox(), WM_GETFONT, 0, 0));
        SIZE size{};
        GetTextExtentPoint32(dc, s.c_str(), (int)s.size(), &size);
        SelectObject(dc, old);
        ReleaseDC(EditBox(), dc);
        return (int)size.cx;
    };
    RECT cell{};
    ASSERT_TRUE(grid.GetCellRect(2, 1, &cell));
    // One digit is typed per step, checking after each one that the box still shows the text from
    // its first character while it grows.
    for (size_t n = 1; n <= digits.size(); ++n) {
        Type(digits.substr(n - 1, 1));
        ASSERT_NE(EditBox(), nullptr);
        ASSERT_EQ(EditText(), digits.substr(0, n));
        EXPECT_EQ(firstShown(), 0) << "typed " << EditText();
    }
    RECT box{};
    GetWindowRect(EditBox(), &box);
    // The width must equal exactly the text plus two blanks, and it must have grown wider than the
    // cell.
    EXPECT_EQ(box.right - box.left, textWidth(digits + "  ")) << "the text and two blanks";
    EXPECT_GT(box.right - box.left, cell.right - cell.left) << "grown past the cell";
    // Far past the client's edge the end stays in view, the start scrolls out.
    Type(std::string(60, '7'));
    GetWindowRect(EditBox(), &box);
    ScreenToClient(grid.m_hWnd, reinterpret_cast<POINT*>(&box.right));
    RECT client;
    grid.GetClientRect(&client);
    EXPECT_EQ(box.right, client.right);
    EXPECT_GT(firstShown(), 0);
    Key(VK_RETURN);
    // The commit keeps all 76 characters typed.
    EXPECT_EQ(std::string(grid.GetCellText(2, 1)), digits + std::string(60, '7'));
}

TEST_F(GridInputTest, FailedEditBoxLeavesNoEditingCell)
{
    Click(2, 2);
    // Without its class the box cannot make its window.
    EnsureControlClasses();
    WNDCLASS editClass{};
    ASSERT_TRUE(GetClassInfo(nullptr, WC_EDIT, &editClass));
    // The name is kept in a local string, and the copied structure points at that string when the
    // class is registered again.
    const std::string name = editClass.lpszClassName;
    editClass.lpszClassName = name.c_str();
    ASSERT_TRUE(UnregisterClass(WC_EDIT, nullptr));
    // With the class gone, the edit box cannot create its window: the typed "x" must leave no cell
    // marked as editing and no live box object.
    Type("x");
    // Once the class is back, "y" opens a normal edit, and since it is a typed first character it
    // replaces the text.
    ASSERT_NE(RegisterClass(&editClass), 0);
    EXPECT_FALSE(grid.IsCellEditing(2, 2));
    EXPECT_EQ(CDataGridEditBox::LiveCount(), 0);
    Type("y");
    ASSERT_NE(EditBox(), nullptr);
    Key(VK_RETURN);
    EXPECT_STREQ(grid.GetCellText(2, 2), "y");
}

class GridSizingTest : public GridInputTest {
protected:
    // The screen point just left of column col's right border in the header.
    POINT Border(int col)
    {
        // The rectangle is used only for its vertical middle. x is taken from the top-left corner
        // plus the column width, which can lie beyond the rectangle's right edge.
        RECT r{};
        EXPECT_TRUE(grid.GetCellRect(0, col, &r));
        POINT p{r.right - 1, (r.top + r.bottom) / 2};
        POINT o;
        grid.GetCellTopLeft(0, col, &o);
        p.x = o.x + grid.GetColumnWidth(col) - 1;
        ClientToScreen(grid.m_hWnd, &p);
        return p;
    }
    // Screen x of the column's left edge, the origin that the drag widths are measured from.
    int OriginX(int col)
    {
        POINT o{};
        grid.GetCellTopLeft(0, col, &o);
        POINT s = o;
        ClientToScreen(grid.m_hWnd, &s);
        return s.x;
    }
    // All four inputs are queued before a single pump, so the grid handles the whole press, move
    // and release in one pass.
    void Drag(POINT from, POINT to)
    {
        InjectMouseMove(from.x, from.y);
        InjectButton(VK_LBUTTON, true, from.x, from.y);
        InjectMouseMove(to.x, to.y);
        InjectButton(VK_LBUTTON, false, to.x, to.y);
        PumpUntilIdle();
    }
};

TEST_F(GridSizingTest, ColumnBorderDragSizes)
{
    POINT b = Border(2);
    int origin = OriginX(2);
    Drag(b, POINT{b.x + 30, b.y});
    // Worked example: column 2 starts at client x 120, so the border point is at 199, and the
    // release 30 pixels right gives a width of 229 - 120 = 109. The screen offset cancels out.
    EXPECT_EQ(grid.GetColumnWidth(2), b.x + 30 - origin);
    // After the release the grid is idle, with no sizing band, and the cursor clip covers the
    // whole screen again.
    EXPECT_EQ(grid.m_pointerState, 0);
    EXPECT_EQ(grid.m_bandPos, -1);
    RECT clip, screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetClipCursor(&clip);
    EXPECT_EQ(clip.left, screen.left);
    EXPECT_EQ(clip.right, screen.right);
    // A release at the press point changes nothing.
    int w = grid.GetColumnWidth(2);
    b = Border(2);
    // Pressing and releasing at the same point must not change the width.
    Drag(b, b);
    EXPECT_EQ(grid.GetColumnWidth(2), w);
    // Columns may not hide: the width stays at least 1 (the clip keeps the
    // pointer right of the origin).
    grid.m_columnsMayHide = FALSE;
    Click(5, 5);   // not a double click on the border
    b = Border(2);
    // The release is 50 pixels left of the column's origin, so the width clamps to 1 instead of 0.
    Drag(b, POINT{origin - 50, b.y});
    EXPECT_EQ(grid.GetColumnWidth(2), 1);
}

TEST_F(GridSizingTest, CaptureLostMidDragLeavesGridIdle)
{
    POINT b = Border(3);
    int w = grid.GetColumnWidth(3);
    InjectMouseMove(b.x, b.y);
    PumpUntilIdle();
    const auto before = ArtifactDir() / "grid_band_before.png", after = ArtifactDir() / "grid_band_after.png";
    ASSERT_TRUE(HeadlessSavePng(host.m_hWnd, before.string()));
    // Two moves after the press put the grid into the state the test expects while sizing
    // (m_pointerState 9), with a band drawn at some x.
    InjectButton(VK_LBUTTON, true, b.x, b.y);
    InjectMouseMove(b.x + 10, b.y);
    InjectMouseMove(b.x + 20, b.y);
    PumpUntilIdle();
    EXPECT_EQ(grid.m_pointerState, 9);
    EXPECT_GE(grid.m_bandPos, 0);
    ::SetCapture(host.m_hWnd);
    PumpUntilIdle();
    EXPECT_EQ(grid.m_pointerState, 0);
    EXPECT_EQ(grid.m_bandPos, -1);
    EXPECT_FALSE(grid.m_leftButtonDown);
    // Every band was erased where it was drawn: the window is as before.
    ASSERT_TRUE(HeadlessSavePng(host.m_hWnd, after.string()));
    // The before and after screenshots must match byte for byte, which fails if any band stays on
    // screen.
    EXPECT_EQ(ReadText(before.string()), ReadText(after.string()));
    RECT clip;
    GetClipCursor(&clip);
    EXPECT_EQ(clip.left, 0);
    ReleaseCapture();
    // Capture is released and the button comes up late, and this must not finish the abandoned
    // drag: the width stays as before.
    InjectButton(VK_LBUTTON, false, b.x + 20, b.y);
    PumpUntilIdle();
    EXPECT_EQ(grid.GetColumnWidth(3), w);
}

TEST_F(GridSizingTest, BorderDoubleClickAutoSizes)
{
    grid.SetCellText(4, 2, "a rather long text for this column");
    POINT b = Border(2);
    InjectMouseMove(b.x, b.y);
    // Two clicks at the same border point form a double click, which sizes the column to its
    // longest text instead of starting a drag.
    InjectClick(b.x, b.y);
    InjectClick(b.x, b.y);
    PumpUntilIdle();
    EXPECT_GT(grid.GetColumnWidth(2), 150);
    EXPECT_EQ(grid.m_pointerState == 9, false);
}


// Two grids side by side in one host.
class GridDragTest : public GridInputTest {
protected:
    // Built with the same counts and widths as grid, so both grids have the same cells.
    CDataGridCtrl other{10, 6, 1, 1};
    void SetUp() override
    {
        GridInputTest::SetUp();
        // Child id 101 of the same host, created tiny and then moved next to grid.
        ASSERT_TRUE(other.Create(RECT{0, 0, 10, 10}, &host, 101, WS_CHILD | WS_VISIBLE));
        other.SetColumnWidth(0, 40);
        for (int c = 1; c < 6; c++) other.SetColumnWidth(c, 80);
        // The first sizing registers the drop targets.
        grid.MoveWindow(RECT{0, 0, 300, 300});
        other.MoveWindow(RECT{310, 0, 600, 300});
        grid.m_dragDropEnabled = other.m_dragDropEnabled = TRUE;
        PumpUntilIdle();
    }
    POINT OtherCentre(int row, int col)
    {
        RECT r{};
        EXPECT_TRUE(other.GetCellRect(row, col, &r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(other.m_hWnd, &p);
        return p;
    }
    // Press on the selected (2,2), move over to the other grid's (3,1), release.
    void DragTo(POINT to, UINT modifier = 0, bool cancel = false)
    {
        // Clicking (3,3) first makes the press on (2,2) a fresh selecting click, so the drag
        // starts from a selected focus cell and does not open an edit.
        Click(3, 3);
        Click(2, 2);
        POINT from = CellCentre(2, 2);
        from.x += 2;
        InjectMouseMove(from.x, from.y);
        InjectButton(VK_LBUTTON, true, from.x, from.y);
        InjectMouseMove(from.x + 20, from.y + 5);
        // The loop reads the pointer where the queue ends: this move is far from it.
        InjectMouseMove(from.x + 40, from.y);
        InjectMouseMove(to.x, to.y);
        // The modifier goes down before the last move so the drop target sees it when it picks the
        // effect, Ctrl giving a copy.
        if (modifier) InjectKey(modifier, true);
        InjectMouseMove(to.x + 1, to.y);
        // Esc before the release cancels the drop, so neither grid changes.
        if (cancel) InjectKeyStroke(VK_ESCAPE);
        InjectButton(VK_LBUTTON, false, to.x + 1, to.y);
        if (modifier) InjectKey(modifier, false);
        PumpUntilIdle();
    }
};

TEST_F(GridDragTest, MoveCopyAndCancel)
{
    EXPECT_TRUE(grid.m_oleDropTarget.m_registered);
    EXPECT_TRUE(other.m_oleDropTarget.m_registered);
    DragTo(OtherCentre(3, 1));
    EXPECT_STREQ(other.GetCellText(3, 1), "2/2");
    EXPECT_STREQ(grid.GetCellText(2, 2), "");   // a move clears the source
    grid.SetCellText(2, 2, "copied");
    DragTo(OtherCentre(4, 1), VK_CONTROL);
    EXPECT_STREQ(other.GetCellText(4, 1), "copied");
    EXPECT_STREQ(grid.GetCellText(2, 2), "copied");
    grid.SetCellText(2, 2, "kept");
    DragTo(OtherCentre(5, 1), 0, true);
    EXPECT_STREQ(other.GetCellText(5, 1), "");
    EXPECT_STREQ(grid.GetCellText(2, 2), "kept");
    EXPECT_EQ(grid.m_pointerState, 0);
}

TEST_F(GridDragTest, DragScrollEffectsAndRegistration)
{
    // Ctrl over the same grid gives a copy and no keys give a move. A call naming a different
    // window than the target's own grid gives no effect.
    EXPECT_EQ(other.m_oleDropTarget.OnDragScroll(&other, MK_CONTROL, POINT{5, 5}), DROPEFFECT_COPY);
    EXPECT_EQ(other.m_oleDropTarget.OnDragScroll(&other, 0, POINT{5, 5}), DROPEFFECT_MOVE);
    EXPECT_EQ(other.m_oleDropTarget.OnDragScroll(&grid, 0, POINT{5, 5}), DROPEFFECT_NONE);
    CDataGridOleDropTarget plain;
    // A target that is not a grid's fails to register on the plain host and stays unregistered.
    EXPECT_FALSE(plain.Register(&host));
    EXPECT_FALSE(plain.m_registered);
    // A second registration of the same target fails too.
    EXPECT_FALSE(other.m_oleDropTarget.Register(&other));
}

TEST_F(GridDragTest, DragFlagOffLeavesEditPending)
{
    // With drag and drop off, moving while the button is down must not start a drag, so the
    // release on the focus cell still opens the edit.
    grid.m_dragDropEnabled = FALSE;
    Click(2, 2);
    POINT p = CellCentre(2, 2);
    InjectMouseMove(p.x, p.y);
    InjectButton(VK_LBUTTON, true, p.x, p.y);
    InjectMouseMove(p.x + 10, p.y);
    InjectButton(VK_LBUTTON, false, p.x + 10, p.y);
    PumpUntilIdle();
    // The release still edited.
    EXPECT_NE(EditBox(), nullptr);
    Key(VK_ESCAPE);
}

class GridTipTest : public GridInputTest {
protected:
    // The width " text " takes in the grid's font.
    int ShownWidth(const std::string& text)
    {
        // One blank on each side, the padding the tip draws around the text, as the recording in
        // TipPaintsItsTextEveryTime shows.
        std::string shown = " " + text + " ";
        HDC dc = ::GetDC(grid.m_hWnd);
        HGDIOBJ old = SelectObject(dc, (HGDIOBJ)grid.SendMessage(WM_GETFONT));
        SIZE s{};
        GetTextExtentPoint32(dc, shown.c_str(), (int)shown.size(), &s);
        SelectObject(dc, old);
        ::ReleaseDC(grid.m_hWnd, dc);
        return s.cx;
    }
    // Returns the entry of the list that is the grid's tip window, or null if the tip is not among
    // the visible top-level windows.
    const VisibleWindow* Tip(std::vector<VisibleWindow>& list)
    {
        for (auto& w : list)
            if (w.hwnd == grid.m_tipWindow.m_hWnd) return &w;
        return nullptr;
    }
    void Hover(int row, int col)
    {
        POINT p = CellCentre(row, col);
        InjectMouseMove(p.x, p.y);
        PumpUntilIdle(Filter());
    }
    // The tip sees input first, as the application's message loop does.
    std::function<bool(MSG&)> Filter()
    {
        // Only messages for a title tip window are offered to its PreTranslateMessage; true means
        // the tip consumed the message and it is not dispatched.
        return [](MSG& m) {
            CWnd* w = CWnd::FromHandlePermanent(m.hwnd);
            return w && dynamic_cast<CDataGridTitleTip*>(w) && w->PreTranslateMessage(&m);
        };
    }
};

TEST_F(GridTipTest, ClippedTextShowsTipFittingTextNone)
{
    const std::string text = "clipped text";
    int w = ShownWidth(text);
    grid.SetCellText(2, 2, text.c_str());
    // The cell's rectangle may be narrower than its column: fit the rectangle.
    RECT cell;
    grid.GetCellRect(2, 2, &cell);
    // extra is the part of the column width that the cell rectangle does not cover. Adding it
    // makes the rectangle exactly as wide as the padded text.
    int extra = grid.GetColumnWidth(2) - (cell.right - cell.left);
    grid.SetColumnWidth(2, w + extra);
    Hover(2, 2);
    auto list = VisibleTopLevelWindows();
    EXPECT_EQ(Tip(list), nullptr);
    // Hovering another cell first makes the next hover over (2,2) a new entry that the tip checks
    // again.
    Hover(3, 3);
    // One pixel narrower than the padded text, so the text is clipped and the tip must show.
    grid.SetColumnWidth(2, w + extra - 1);
    Hover(2, 2);
    list = VisibleTopLevelWindows();
    const VisibleWindow* tip = Tip(list);
    ASSERT_NE(tip, nullptr);
    grid.GetCellRect(2, 2, &cell);
    POINT tl{cell.left, cell.top};
    ClientToScreen(grid.m_hWnd, &tl);
    // The tip sits on the cell's top-left corner, is as wide as the padded text and as high as the
    // cell, is topmost, and holds the capture.
    EXPECT_EQ(tip->rect.left, tl.x);
    EXPECT_EQ(tip->rect.top, tl.y);
    EXPECT_EQ(tip->rect.right - tip->rect.left, w);
    EXPECT_EQ(tip->rect.bottom - tip->rect.top, cell.bottom - cell.top);
    EXPECT_TRUE(tip->exStyle & WS_EX_TOPMOST);
    EXPECT_EQ(CurrentCapture(), grid.m_tipWindow.m_hWnd);
    // A key hides the tip and reaches the grid.
    Click(3, 3);
    Hover(2, 2);
    ASSERT_EQ(CurrentCapture(), grid.m_tipWindow.m_hWnd);
    // Down arrives while the tip has the capture. It must hide the tip and still move the focus
    // from (3,3) to (4,3).
    InjectKeyStroke(VK_DOWN);
    PumpUntilIdle(Filter());
    EXPECT_FALSE(::IsWindowVisible(grid.m_tipWindow.m_hWnd));
    EXPECT_EQ(grid.GetFocusCell(), CDataGridCellPos(4, 3));
}

// The tip shows the cell's whole text on its yellow background, and keeps
// showing it when it is painted again.
TEST_F(GridTipTest, TipPaintsItsTextEveryTime)
{
    const std::string text = "a much longer text than the cell";
    grid.SetCellText(2, 2, text.c_str());
    // A third of the padded width clips the text, so the tip shows on hover.
    grid.SetColumnWidth(2, ShownWidth(text) / 3);
    Hover(2, 2);
    HWND tip = grid.m_tipWindow.m_hWnd;
    ASSERT_TRUE(::IsWindowVisible(tip));
    auto inked = [&] {
        SIZE size{};
        EXPECT_TRUE(HeadlessGetSurfaceSize(tip, &size));
        int dark = 0, background = 0;
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x) {
                COLORREF c = 0;
                HeadlessGetPixel(tip, x, y, &c);
                // A pixel counts as background when it equals the system info background colour,
                // and as ink when its three channels add up to less than 200.
                if (c == GetSysColor(COLOR_INFOBK)) ++background;
                else if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 200) ++dark;
            }
        return std::pair{dark, background};
    };
    // The second pass runs after an invalidate and pump, so it checks a repaint, not only the
    // first paint.
    for (int paint = 0; paint < 2; ++paint) {
        SCOPED_TRACE(paint);
        auto [dark, background] = inked();
        EXPECT_GT(dark, 60);          // the letters, beyond the border
        EXPECT_GT(background, dark);  // on the tip's background
        ::InvalidateRect(tip, nullptr, TRUE);
        PumpUntilIdle(Filter());
    }
    HDC dc = CreateRecordingDC(FALSE);
    ::SendMessage(tip, WM_PRINTCLIENT, (WPARAM)dc, 0);
    // The recording DC logs drawn strings, and the text must appear with its blank on each side.
    EXPECT_NE(GetRecordingLog(dc).find("\" " + text + " \""), std::string::npos) << GetRecordingLog(dc);
    DeleteDC(dc);
}

TEST_F(GridTipTest, PressesThroughTheTip)
{
    const std::string text = "a clipped text";
    grid.SetCellText(2, 2, text.c_str());
    grid.SetColumnWidth(2, ShownWidth(text) / 2);
    // The click makes (2,2) the focus cell, so the later presses through the tip count as clicks
    // on the focus cell.
    Click(2, 2);
    Hover(2, 2);
    ASSERT_TRUE(::IsWindowVisible(grid.m_tipWindow.m_hWnd));
    // Two presses within the double-click time start editing.
    POINT p = CellCentre(2, 2);
    InjectClick(p.x, p.y);
    PumpUntilIdle(Filter());
    // Hovering again brings the tip back after the first press, so the second press also goes
    // through it.
    Hover(2, 2);
    ASSERT_TRUE(::IsWindowVisible(grid.m_tipWindow.m_hWnd));
    InjectClick(p.x, p.y);
    PumpUntilIdle(Filter());
    EXPECT_NE(EditBox(), nullptr);
    Key(VK_ESCAPE);
}

TEST_F(GridTipTest, PressOverScrollBarArrivesNonClient)
{
    grid.SetRowCount(60);
    PumpUntilIdle();
    // Press through a shown tip at a point over the vertical scroll bar.
    RECT win;
    GetWindowRect(grid.m_hWnd, &win);
    POINT bar{win.right - 3, win.top + 40};
    // The screen point is packed into lParam, x in the low word and y in the high word, and must
    // hit the vertical scroll bar.
    ASSERT_EQ(::SendMessage(grid.m_hWnd, WM_NCHITTEST, 0, (LPARAM)(DWORD)(((WORD)bar.x) | ((DWORD)(WORD)bar.y << 16))),
              HTVSCROLL);
    // The tip is given its owner grid and created directly, without hovering, so the press can be
    // built in its client coordinates.
    grid.m_tipWindow.m_ownerGrid = &grid;
    grid.m_tipWindow.Create(&grid);
    UINT seen = 0;
    WPARAM hit = 0;
    MSG m{grid.m_tipWindow.m_hWnd, WM_LBUTTONDOWN, 0, 0, 0, {0, 0}};
    POINT c = bar;
    ScreenToClient(grid.m_tipWindow.m_hWnd, &c);
    // The client point can be negative, so each coordinate goes through short and WORD to keep its
    // two's-complement low 16 bits when packed.
    m.lParam = (LPARAM)(DWORD)(((WORD)(short)c.x) | ((DWORD)(WORD)(short)c.y << 16));
    EXPECT_TRUE(grid.m_tipWindow.PreTranslateMessage(&m));
    // The filter catches the grid's button message without dispatching it and records its type and
    // hit code.
    PumpUntilIdle([&](MSG& msg) {
        if (msg.hwnd == grid.m_hWnd && (msg.message == WM_NCLBUTTONDOWN || msg.message == WM_LBUTTONDOWN)) {
            seen = msg.message;
            hit = msg.wParam;
            return true;   // dispatched, it would start tracking the bar
        }
        return false;
    });
    // The press must reach the grid as a non-client press with the scroll bar hit code, not as a
    // client press.
    EXPECT_EQ(seen, WM_NCLBUTTONDOWN);
    EXPECT_EQ(hit, (WPARAM)HTVSCROLL);
}

}  // namespace
}  // namespace gridtest
