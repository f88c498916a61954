// The editor driven by injected keys, text and mouse on a real window:
// text, caret, selection, edit events and change notifications per row.
#include <functional>

#include "tests/ui_controls/edit_test_util.h"

namespace {
// One table case: starting text and caret, the input to apply, then the expected text, caret,
// selection, editor events and host change count.
struct Row {
    const char* name;
    std::string text;
    int caret;
    std::function<void(EditTest&)> act;
    std::string wantText;
    int wantCaret;
    // When a row sets these to -1, the test expects SelAnchor and SelEnd to both be -1, which is
    // the no-selection state that SetSel(-1, 0) produces.
    int wantAnchor, wantEnd;     // -2: not checked
    // The whole event list is compared, in order, against the events the editor records during
    // act.
    std::vector<unsigned> wantEvents;
    int wantChanges;             // -1: not checked
};

// n copies of s; an n of zero or less gives an empty string.
std::string Rep(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// The using-declarations make EditTest's members public. Row lambdas receive an EditTest& and cast
// it to EditKeysTest& to call them; the cast is valid because Table runs each row on this fixture.
class EditKeysTest : public EditTest {
public:
    using EditTest::Click;
    using EditTest::edit;
    using EditTest::Key;
    using EditTest::ScreenOf;
    using EditTest::Type;
    using EditTest::Pump;

    // Messages reach the tip through the editor's PreTranslateMessage.
    void PumpTip()
    {
        // Each pumped message is offered to the PreTranslateMessage of its window and then of each
        // parent that has a permanent CWnd. The first that returns true ends the walk, and the
        // filter returns true.
        PumpUntilIdle([](MSG& m) {
            for (HWND h = m.hwnd; h; h = GetParent(h))
                if (CWnd* w = CWnd::FromHandlePermanent(h); w && w->PreTranslateMessage(&m)) return true;
            return false;
        });
    }
    // The tip counts as shown only while its window is among the visible top-level windows.
    bool TipShown()
    {
        for (const VisibleWindow& v : VisibleTopLevelWindows())
            if (v.hwnd == edit->ToolTip().m_hWnd) return true;
        return false;
    }
    // One move onto the point, then rest past the tip's delay.
    void RestAt(POINT p)
    {
        InjectMouseMove(p.x, p.y);
        PumpTip();
        // Moving the editor's clock forward 600 ticks lets the second pump see the rest as long
        // enough, with no real waiting.
        g_editTicks += 600;
        PumpTip();
    }
    // One move onto the offset's character, then rest.
    POINT Rest(int offset, int dx = 1)
    {
        // ScreenOf gives the screen point dx pixels into the character at offset.
        POINT p = ScreenOf(offset, dx);
        RestAt(p);
        return p;
    }
};

// One line of 2047 characters, long enough that typing one more breaks the line.
const std::string kLong2047 = std::string(2047, 'x');

const std::vector<Row>& Rows()
{
    // The table is built once and shared by every run of Table.
    static const std::vector<Row> rows = {
        {"type at column 2047 breaks first", kLong2047, 2047, [](EditTest& t) { static_cast<EditKeysTest&>(t).Type("y"); },
         kLong2047 + "\ny", 2049, -1, -1, {}, 2},
        {"pasted text keeps only line feeds, tabs as spaces", "ab", 2,
         [](EditTest& t) { static_cast<EditKeysTest&>(t).edit->InsertText("x\r\n\ty", -1, KYR_INS_REDRAW, true); },
         "abx\n    y", 9, -1, -1, {}, 1},
        {"next word stops at plus", "abc+=d", 0, [](EditTest& t) { static_cast<EditKeysTest&>(t).Key(VK_RIGHT, false, true); },
         "abc+=d", 3, -1, -1, {}, 0},
        {"next word from plus stops at d", "abc+=d", 3,
         [](EditTest& t) { static_cast<EditKeysTest&>(t).Key(VK_RIGHT, false, true); }, "abc+=d", 5, -1, -1, {}, 0},
        {"next word over a semicolon run", ";;;x", 0, [](EditTest& t) { static_cast<EditKeysTest&>(t).Key(VK_RIGHT, false, true); },
         ";;;x", 3, -1, -1, {}, 0},
        {"home alternates", "    x", 5,
         [](EditTest& t) {
             // From column 5 in "    x", the first Home goes to the first non-blank (4) and the
             // second to column 0. The third returns to 4, which is the row's expected caret.
             auto& k = static_cast<EditKeysTest&>(t);
             k.Key(VK_HOME);
             EXPECT_EQ(k.edit->CaretOffset(), 4);
             k.Key(VK_HOME);
             EXPECT_EQ(k.edit->CaretOffset(), 0);
             k.Key(VK_HOME);
         },
         "    x", 4, -1, -1, {}, 0},
        {"delete at the end changes nothing", "ab", 2, [](EditTest& t) { static_cast<EditKeysTest&>(t).Key(VK_DELETE); }, "ab",
         2, -1, -1, {}, 0},
        {"shift end then shift home keeps the anchor", "abc def", 3,
         [](EditTest& t) {
             // Shift+End and then Shift+Home leave the anchor at 3 and put the caret at 0, so the
             // selection is 3 to 0, reversed.
             auto& k = static_cast<EditKeysTest&>(t);
             k.Key(VK_END, true);
             k.Key(VK_HOME, true);
         },
         "abc def", 0, 3, 0, {}, 0},
        {"click without moving leaves no selection", "abc def", 0,
         [](EditTest& t) { static_cast<EditKeysTest&>(t).Click(4); }, "abc def", 4, -1, -1, {}, 0},
        {"tab indents two selected lines", "ab\ncd\n", 0,
         [](EditTest& t) {
             auto& k = static_cast<EditKeysTest&>(t);
             // The selection 0..5 covers "ab\ncd". Both lines get four spaces, so the new text is
             // 14 long and stays selected whole; the host is notified twice.
             k.edit->SetSel(0, 5);
             k.Key(VK_TAB);
         },
         "    ab\n    cd\n", 14, 0, 14, {}, 2},
        {"shift tab unindents two lines", "    ab\n  cd\nx", 0,
         [](EditTest& t) {
             auto& k = static_cast<EditKeysTest&>(t);
             // In "    ab\n  cd\nx", offsets 1..9 touch the first two lines only. The first loses
             // four blanks and the second two, so "x" stays and the selection becomes 0..6.
             k.edit->SetSel(1, 9);
             k.Key(VK_TAB, true);
         },
         "ab\ncd\nx", 6, 0, 6, {}, 2},
        {"tab on a selection inside a line replaces it", "abcd", 0,
         [](EditTest& t) {
             auto& k = static_cast<EditKeysTest&>(t);
             // A selection inside one line is not indented as a block: "bc" is replaced by four
             // spaces, and the editor reports the block as refused.
             k.edit->SetSel(1, 3);
             k.Key(VK_TAB);
         },
         "a    d", 5, -1, -1, {KYR_EV_BLOCK_REFUSED}, 2},
        {"tab on a block with a line too long keeps it", std::string(2044, 'a') + "\nb", 0,
         [](EditTest& t) {
             auto& k = static_cast<EditKeysTest&>(t);
             // Indenting the 2044-character line would make it 2048 long. The whole block is left
             // as it was, and the selection 0..2046 is kept.
             k.edit->SetSel(0, 2046);
             k.Key(VK_TAB);
         },
         std::string(2044, 'a') + "\nb", 2046, 0, 2046, {KYR_EV_TAB_TOO_LONG}, 0},
        {"tab without selection inserts spaces", "ab", 1, [](EditTest& t) { static_cast<EditKeysTest&>(t).Key(VK_TAB); },
         "a    b", 5, -1, -1, {}, 1},
        {"shift tab steps back to the indent stop", "      x", 6,
         [](EditTest& t) { static_cast<EditKeysTest&>(t).Key(VK_TAB, true); }, "      x", 4, -1, -1, {}, 0},
        {"shift tab at column 0", "x", 0, [](EditTest& t) { static_cast<EditKeysTest&>(t).Key(VK_TAB, true); }, "x", 0, -1, -1,
         {KYR_EV_BACKTAB_COL0}, 0},
        {"tab refused near the limit", std::string(2045, 'a'), 0,
         [](EditTest& t) { static_cast<EditKeysTest&>(t).Key(VK_TAB); }, std::string(2045, 'a'), 0, -1, -1,
         {KYR_EV_TAB_TOO_LONG}, 0},
        {"enter with auto-indent", "  ab", 3, [](EditTest& t) { static_cast<EditKeysTest&>(t).Key(VK_RETURN); }, "  a\n  b", 6,
         -1, -1, {}, 1},
        {"overwrite replaces a character", "abc", 1,
         [](EditTest& t) {
             auto& k = static_cast<EditKeysTest&>(t);
             // Insert switches to overwrite. "X" replaces "b" and the two-byte e-acute replaces
             // "c", so the caret ends at byte 4.
             k.Key(VK_INSERT);
             k.Type("X\xC3\xA9");
         },
         "aX\xC3\xA9", 4, -1, -1, {}, 2},
        {"overwrite at a line end inserts", "ab\ncd", 2,
         [](EditTest& t) {
             auto& k = static_cast<EditKeysTest&>(t);
             // In overwrite mode at a line end, "Z" is inserted before the line feed instead of
             // replacing it.
             k.Key(VK_INSERT);
             k.Type("Z");
         },
         "abZ\ncd", 3, -1, -1, {}, 1},
        {"page down at the end", "a\nb", 3, [](EditTest& t) { static_cast<EditKeysTest&>(t).Key(VK_NEXT); }, "a\nb", 3, -1, -1,
         {KYR_EV_NO_PAGE_DOWN}, 0},
        {"page down on a short text goes to the end", "a\nb", 0,
         [](EditTest& t) { static_cast<EditKeysTest&>(t).Key(VK_NEXT); }, "a\nb", 3, -1, -1, {}, 0},
        {"read-only ignores typing and deletion", "abc", 1,
         [](EditTest& t) {
             auto& k = static_cast<EditKeysTest&>(t);
             // Of the five inputs on a read-only editor, only one event is expected, and text and
             // caret stay as they were.
             k.edit->SetReadOnly(true);
             k.Type("x");
             k.Key(VK_DELETE);
             k.Key(VK_BACK);
             k.Key(VK_RETURN);
             k.Key(VK_INSERT);
         },
         "abc", 1, -1, -1, {KYR_EV_READONLY_INSERT}, 0},
        {"right over e-acute, euro and a stray byte", "\xC3\xA9\xE2\x82\xAC\xE9z", 0,
         [](EditTest& t) {
             auto& k = static_cast<EditKeysTest&>(t);
             // Right steps over whole characters: 2 bytes for the e-acute, 3 for the euro, 1 for
             // the stray byte. So the offsets go 0, 2, 5, 6 while the column after two steps is 2.
             k.Key(VK_RIGHT);
             EXPECT_EQ(k.edit->CaretOffset(), 2);
             k.Key(VK_RIGHT);
             EXPECT_EQ(k.edit->CaretOffset(), 5);
             EXPECT_EQ(k.edit->CaretColumn(), 2);
             k.Key(VK_RIGHT);
         },
         "\xC3\xA9\xE2\x82\xAC\xE9z", 6, -1, -1, {}, 0},
        {"left over a stray byte, euro and e-acute", "\xC3\xA9\xE2\x82\xAC\xE9z", 6,
         [](EditTest& t) {
             auto& k = static_cast<EditKeysTest&>(t);
             // Left retraces the same byte steps back to 0. The fourth press, already at 0, only
             // reports the start.
             k.Key(VK_LEFT);
             EXPECT_EQ(k.edit->CaretOffset(), 5);
             k.Key(VK_LEFT);
             EXPECT_EQ(k.edit->CaretOffset(), 2);
             k.Key(VK_LEFT);
             k.Key(VK_LEFT);
         },
         "\xC3\xA9\xE2\x82\xAC\xE9z", 0, -1, -1, {KYR_EV_AT_START}, 0},
        {"backspace removes whole characters", "a\xC3\xA9\xE2\x82\xAC\xE9", 7,
         [](EditTest& t) {
             auto& k = static_cast<EditKeysTest&>(t);
             // Each Backspace removes one whole character from the end: the stray byte, then the
             // 3-byte euro, then the 2-byte e-acute. That makes three changes.
             k.Key(VK_BACK);
             EXPECT_EQ(k.edit->Text(), "a\xC3\xA9\xE2\x82\xAC");
             k.Key(VK_BACK);
             EXPECT_EQ(k.edit->Text(), "a\xC3\xA9");
             k.Key(VK_BACK);
         },
         "a", 1, -1, -1, {}, 3},
        {"delete removes a whole euro", "\xE2\x82\xAC!", 0, [](EditTest& t) { static_cast<EditKeysTest&>(t).Key(VK_DELETE); },
         "!", 0, -1, -1, {}, 1},
        {"typed e-acute inserts C3 A9 once", "ab", 1, [](EditTest& t) { static_cast<EditKeysTest&>(t).Type("\xC3\xA9"); },
         "a\xC3\xA9"
         "b",
         3, -1, -1, {}, 1},
        {"ctrl backspace inserts nothing", "ab", 2,
         [](EditTest& t) {
             auto& k = static_cast<EditKeysTest&>(t);
             // The stroke carries a character along with Ctrl+Backspace; the editor must insert
             // none of it.
             InjectKey(VK_CONTROL, true);
             InjectKeyStroke(VK_BACK, "\x7F");
             InjectKey(VK_CONTROL, false);
             k.Pump();
         },
         "ab", 2, -1, -1, {}, 0},
        {"delete joining two long lines is refused", Rep("a", 1500) + "\n" + Rep("b", 1000), 1500,
         [](EditTest& t) { static_cast<EditKeysTest&>(t).Key(VK_DELETE); }, Rep("a", 1500) + "\n" + Rep("b", 1000), 1500, -1, -1,
         {KYR_EV_JOIN_TOO_LONG}, 0},
        {"line down keeps the desired column", "abcdef\nab\nabcdef", 5,
         [](EditTest& t) {
             auto& k = static_cast<EditKeysTest&>(t);
             // Left then Right brings the caret back to column 5 and records it as the desired
             // column. Down onto "ab" stops at that line's end (offset 9), and the next Down
             // returns to column 5 on the third line: 10+5=15.
             k.Key(VK_LEFT);
             k.Key(VK_RIGHT);
             k.Key(VK_DOWN);
             EXPECT_EQ(k.edit->CaretOffset(), 9);
             k.Key(VK_DOWN);
         },
         "abcdef\nab\nabcdef", 15, -1, -1, {}, 0},
        {"line up on the first line", "ab", 1, [](EditTest& t) { static_cast<EditKeysTest&>(t).Key(VK_UP); }, "ab", 1, -1, -1,
         {KYR_EV_NO_LINE_UP}, 0},
        {"right at the end", "ab", 2, [](EditTest& t) { static_cast<EditKeysTest&>(t).Key(VK_RIGHT); }, "ab", 2, -1, -1,
         {KYR_EV_AT_END}, 0},
        {"double click selects a word", "foo bar_1 baz", 0,
         [](EditTest& t) {
             auto& k = static_cast<EditKeysTest&>(t);
             // Offset 5 is inside "bar_1"; the underscore and digit belong to the word, so 4..9 is
             // selected with the caret at its end.
             POINT p = k.ScreenOf(5);
             InjectClick(p.x, p.y);
             InjectClick(p.x, p.y);
             k.Pump();
         },
         "foo bar_1 baz", 9, 4, 9, {}, 0},
        {"double click on blanks selects the run", "a    b", 0,
         [](EditTest& t) {
             auto& k = static_cast<EditKeysTest&>(t);
             // Offset 2 lies in the blank run between "a" and "b", so the run 1..5 is selected.
             POINT p = k.ScreenOf(2);
             InjectClick(p.x, p.y);
             InjectClick(p.x, p.y);
             k.Pump();
         },
         "a    b", 5, 1, 5, {}, 0},
        {"drag selects", "hello world", 0,
         [](EditTest& t) {
             auto& k = static_cast<EditKeysTest&>(t);
             POINT a = k.ScreenOf(1), b = k.ScreenOf(7);
             // Press at offset 1 and release at offset 7: the anchor is the press point and the
             // caret is the release point.
             InjectButton(VK_LBUTTON, true, a.x, a.y);
             InjectMouseMove(b.x, b.y);
             InjectButton(VK_LBUTTON, false, b.x, b.y);
             k.Pump();
         },
         "hello world", 7, 1, 7, {}, 0},
    };
    return rows;
}
}   // namespace

TEST_F(EditKeysTest, Table)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        // Each row opens a new editor with its own text and closes it at the end, so rows do not
        // share text or selection.
        Open(row.text);
        ASSERT_EQ(edit->Text(), row.text);
        Caret(row.caret);
        Pump();
        // Events and change counts caused by opening the editor and placing the caret are cleared,
        // so only the row's own input is counted.
        edit->events.clear();
        host->changes = 0;
        row.act(*this);
        EXPECT_EQ(edit->Text(), row.wantText);
        EXPECT_EQ(edit->CaretOffset(), row.wantCaret);
        if (row.wantAnchor != -2) {
            EXPECT_EQ(edit->SelAnchor(), row.wantAnchor);
            EXPECT_EQ(edit->SelEnd(), row.wantEnd);
        }
        EXPECT_EQ(edit->events, row.wantEvents);
        if (row.wantChanges >= 0) EXPECT_EQ(host->changes, row.wantChanges);
        Close();
        // Overwrite mode is switched off after each row through a separate KyrEditCtrl object, so
        // the next row starts in insert mode.
        KyrEditCtrl().SetOverwriteMode(false);
    }
}

TEST_F(EditKeysTest, DragBelowTheTextAutoScrolls)
{
    std::string text;
    for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\n";
    // A 300x120 editor over 60 lines, small enough that the text has to scroll.
    Open(text, false, 300, 120);
    POINT a = ScreenOf(0);
    RECT client;
    edit->GetClientRect(&client);
    // The pointer goes 20 pixels below the client area while the button is held.
    POINT below = ScreenClient(100, client.bottom + 20);
    InjectButton(VK_LBUTTON, true, a.x, a.y);
    InjectMouseMove(below.x, below.y);
    Pump();
    const int first = edit->FirstLine();
    EXPECT_GT(first, 0);
    for (int i = 0; i < 3; ++i) {
        // Each 150-tick step of the editor's clock lets its timer scroll further down.
        g_editTicks += 150;
        Pump();
    }
    EXPECT_GT(edit->FirstLine(), first);
    InjectButton(VK_LBUTTON, false, below.x, below.y);
    Pump();
    // The selection stays anchored at the press point and runs to the caret.
    EXPECT_EQ(edit->SelAnchor(), 0);
    EXPECT_EQ(edit->SelEnd(), edit->CaretOffset());
    EXPECT_GT(edit->CaretOffset(), 0);
}

TEST_F(EditKeysTest, WheelScrollsLines)
{
    std::string text;
    for (int i = 0; i < 60; ++i) text += "l" + std::to_string(i) + "\n";
    Open(text, false, 300, 120);
    ASSERT_TRUE(edit->ScrollBar(SB_VERT, 12, 10));
    POINT p = ScreenClient(100, 30);
    InjectWheel(p.x, p.y, 120);
    Pump();
    EXPECT_EQ(edit->FirstLine(), 8);
    InjectWheel(p.x, p.y, -240);
    Pump();
    EXPECT_EQ(edit->FirstLine(), 11);
}

TEST_F(EditKeysTest, TextMessagesAndSetSel)
{
    Open("find me");
    EXPECT_TRUE(edit->IsKindOf(RUNTIME_CLASS(KyrEditCtrl)));
    EXPECT_TRUE(edit->IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_EQ(GetWindowTextLength(edit->m_hWnd), 7);
    // A 5-byte buffer holds 4 characters and the terminator, so the copy stops at "find" and
    // returns 4.
    char buf[5];
    EXPECT_EQ(edit->SendMessage(WM_GETTEXT, sizeof buf, (LPARAM)buf), 4);
    EXPECT_STREQ(buf, "find");
    edit->SendMessage(WM_SETTEXT, 0, (LPARAM) "a\r\nb");
    // WM_SETTEXT drops the carriage return and keeps the line feed.
    EXPECT_EQ(edit->Text(), "a\nb");
    // A match that ends the text is selected whole.
    edit->SetSel(2, 3);
    EXPECT_EQ(edit->SelAnchor(), 2);
    EXPECT_EQ(edit->SelEnd(), 3);
    edit->SetSel(0, 99);
    EXPECT_EQ(edit->SelEnd(), 2);
    edit->SetSel(-1, 0);
    EXPECT_EQ(edit->SelAnchor(), -1);
    EXPECT_EQ(edit->OffsetWithoutCR(3), 2);   // "a\r\nb": b
    EXPECT_EQ(edit->GetWordAt(2), "b");
    edit->SetText("x = caf\xC3\xA9 + 1");
    EXPECT_EQ(edit->GetWordAt(6), "caf\xC3\xA9");
    // Offset 2 is the "=" between blanks, which is not part of any word, so no word is returned.
    EXPECT_EQ(edit->GetWordAt(2), "");
}

// The tip window shows the hook's text for the word at rest under the
// mouse, inside the editor's window; moving to another word, a key and
// switching the tip off hide it.
TEST_F(EditKeysTest, HoverTipComesFromTheHook)
{
    Open("alpha beta gamma");
    edit->hoverTips = 1;
    // The test hook gives a tip only for the word named here, and the tip text is "tip:" followed
    // by that word.
    edit->tipFor = "beta";
    HWND tip = edit->ToolTip().m_hWnd;
    ASSERT_NE(tip, nullptr);
    auto shown = [&] { return TipShown(); };
    auto rest = [&](int offset) { return Rest(offset); };
    // The owner's tip font and width (the tip window keeps them).
    edit->ToolTip().SendMessage(WM_SETFONT, (WPARAM)font, 0);
    EXPECT_EQ((HFONT)edit->ToolTip().SendMessage(WM_GETFONT), font);
    edit->ToolTip().SetMaxTipWidth(300);
    POINT p = rest(7);
    ASSERT_TRUE(shown());
    EXPECT_EQ(edit->TipText(), "tip:beta");
    EXPECT_FALSE(edit->TipHidden());
    // Resting on offset 7, inside "beta", reports the word's start, offset 6.
    EXPECT_EQ(edit->tipOffset, 6);
    RECT tr, er;
    GetWindowRect(tip, &tr);
    edit->GetWindowRect(&er);
    // The tip's top-left corner sits exactly at the resting point.
    EXPECT_EQ(tr.left, p.x);
    EXPECT_EQ(tr.top, p.y);
    EXPECT_GT(tr.left, er.left);
    EXPECT_LT(tr.right, er.right);
    EXPECT_LT(tr.bottom, er.bottom);
    // Near the right edge the tip stays inside the window.
    edit->tipFor = "gamma";
    rest(14);
    ASSERT_TRUE(shown());
    EXPECT_EQ(edit->TipText(), "tip:gamma");
    GetWindowRect(tip, &tr);
    EXPECT_LE(tr.right, er.right - 1);
    // A word without a tip hides it and shows none.
    rest(1);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(edit->TipHidden());
    // A key hides it.
    rest(13);
    ASSERT_TRUE(shown());
    Key(VK_RIGHT);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(edit->TipHidden());
    // Switched off: nothing shows.
    edit->ActivateToolTip(false);
    // While switched off, even the words that have tips show nothing.
    rest(14);
    rest(13);
    EXPECT_FALSE(shown());
    edit->ActivateToolTip(true);
    rest(14);
    EXPECT_TRUE(shown());
    // The auto-pop time depends on the text: 40 ASCII characters give 32000, and the 3-character,
    // 5-byte word gives 3000.
    EXPECT_EQ(KyrEditCtrl::TipAutoPop(std::string(40, 'x')), 32000);
    EXPECT_EQ(KyrEditCtrl::TipAutoPop("\xC3\xA9t\xC3\xA9"), 3000);
}

// The tip is the one of the word whose letters are under the pointer:
// both halves of a one-letter name ask for it, a character that is no word
// (the "(" before a name, a blank) asks for none, nor does the line's end.
TEST_F(EditKeysTest, HoverTipIsTheWordUnderThePointer)
{
    Open("t = f(t);\nab");
    edit->hoverTips = 1;
    edit->tipFor = "t";
    POINT a, b;
    ASSERT_TRUE(edit->PointFromOffset(0, &a) && edit->PointFromOffset(1, &b));
    // The width of one character cell, taken from the first two offsets, places the pointer in
    // either half of a character.
    const int cell = b.x - a.x;
    ASSERT_GT(cell, 4);
    struct Case {
        int offset;
        bool rightHalf;
        int wantOffset;   // the word's offset; -1: no tip
    } cases[] = {
        {0, false, 0}, {0, true, 0},   // "t"
        {1, false, -1},                // the blank after it
        {5, false, -1}, {5, true, -1}, // "("
        {6, false, 6}, {6, true, 6},   // "t" inside the call
        {8, true, -1},                 // ";"
        {9, true, -1},                 // past the line's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << (c.rightHalf ? " right half" : " left half"));
        // Away from any word first: the tip hides.
        Rest(11, 2 * cell);
        // tipOffset is reset so that a value left by the previous case cannot satisfy this one.
        edit->tipOffset = -1;
        // A right-half rest is 2 pixels short of the next cell; a left-half rest is 1 pixel into
        // the cell.
        Rest(c.offset, c.rightHalf ? cell - 2 : 1);
        EXPECT_EQ(TipShown(), c.wantOffset >= 0);
        if (c.wantOffset >= 0) {
            EXPECT_EQ(edit->TipText(), "tip:t");
            EXPECT_EQ(edit->tipOffset, c.wantOffset);
        }
    }
}

// A tip wider than the editor, whose window stands at the screen's right
// edge, is moved left onto the screen.
TEST_F(EditKeysTest, HoverTipWiderThanTheEditorLiesOnTheScreen)
{
    const std::string word = "a_rather_long_name_for_a_narrow_editor";
    Open(word, false, 120, 60);
    edit->hoverTips = 1;
    edit->tipFor = word;
    // The tip may grow as wide as the screen, so the long word makes it wider than the 120-pixel
    // editor.
    edit->ToolTip().SetMaxTipWidth(GetSystemMetrics(SM_CXSCREEN));
    RECT work;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    // The host's right part, beside the editor, lies off the screen.
    ::SetWindowPos(host->m_hWnd, nullptr, work.right - 150, work.bottom - 110, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    RECT er;
    edit->GetWindowRect(&er);
    ASSERT_LT(er.left, work.right);
    Rest(2);
    ASSERT_TRUE(TipShown());
    RECT tr;
    GetWindowRect(edit->ToolTip().m_hWnd, &tr);
    // The tip must be wider than the editor; otherwise the placement checks below would prove
    // nothing.
    EXPECT_GT(tr.right - tr.left, er.right - er.left) << "the tip is no wider than the editor";
    EXPECT_GE(tr.left, work.left);
    EXPECT_LE(tr.right, work.right);
    EXPECT_GE(tr.top, work.top);
    EXPECT_LE(tr.bottom, work.bottom);
}

// The I-beam over text; the arrow over the selection and the margin; a
// read-only control shows the I-beam only near a character.
TEST_F(EditKeysTest, MouseCursor)
{
    Open("hello world\n\nshort");
    auto cursorAt = [&](POINT p) {
        InjectMouseMove(p.x, p.y);
        Pump();
        return CurrentCursorName();
    };
    EXPECT_EQ(cursorAt(ScreenOf(2)), "IDC:32513");
    EXPECT_EQ(cursorAt(ScreenClient(5, 5)), "IDC:32512");
    // With offsets 0..5 selected, the pointer over offset 2 is over the selection.
    edit->SetSel(0, 5);
    EXPECT_EQ(cursorAt(ScreenOf(2)), "IDC:32512");
    edit->SetSel(-1, 0);
    // The selection is cleared first, so only read-only mode decides the cursor here.
    edit->SetReadOnly(true);
    EXPECT_EQ(cursorAt(ScreenOf(2)), "IDC:32513");
    POINT far = ScreenOf(13);   // far right of the empty line
    far.x += 200;
    EXPECT_EQ(cursorAt(far), "IDC:32512");
}

// A capture taken away mid-drag ends the selection and its auto-scroll.
TEST_F(EditKeysTest, LostCaptureEndsTheDrag)
{
    std::string text;
    for (int i = 0; i < 60; ++i) text += "row " + std::to_string(i) + "\n";
    Open(text, false, 300, 120);
    POINT a = ScreenOf(0);
    InjectButton(VK_LBUTTON, true, a.x, a.y);
    POINT below = ScreenClient(100, 200);
    InjectMouseMove(below.x, below.y);
    Pump();
    // The drag must already have scrolled before the capture is taken away.
    ASSERT_GT(edit->FirstLine(), 0);
    ReleaseCapture();
    Pump();
    const int first = edit->FirstLine();
    // 1000 ticks would cover several scroll steps if the drag still ran; the first line must stay
    // where it was.
    g_editTicks += 1000;
    Pump();
    EXPECT_EQ(edit->FirstLine(), first);
    // The release arrives after the capture is gone and must not restart the drag.
    InjectButton(VK_LBUTTON, false, below.x, below.y);
    Pump();
}

namespace {
// The smallest view that can be created: CView's OnDraw is pure virtual, so an empty one is
// supplied.
class CPlainView : public CView {
public:
    void OnDraw(CDC*) override {}
};
}   // namespace

// Focus going to a parent view (which hands it straight back) leaves the
// caret alone; focus going to any other parent takes the caret away.
TEST_F(EditKeysTest, FocusToParentViewKeepsCaret)
{
    Open("abc def");
    Caret(4);
    CaretState cs{};
    ASSERT_TRUE(CaretOfThread(GetCurrentThreadId(), &cs));
    EXPECT_EQ(cs.hwnd, edit->m_hWnd);
    ::SetFocus(host->m_hWnd);
    Pump();
    // With focus on the host, this thread no longer has a caret.
    EXPECT_FALSE(CaretOfThread(GetCurrentThreadId(), &cs));

    auto* viewObject = new CPlainView;   // a view deletes itself when its window goes
    CPlainView& view = *viewObject;
    ASSERT_TRUE(view.Create(nullptr, "view", WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 150}, host.get(), 200));
    // The editor is a stack object inside the view. It is destroyed before the view, whose window
    // destruction deletes the view object.
    CTestEditCtrl inView;
    ASSERT_TRUE(inView.Create(WS_VISIBLE, RECT{0, 0, 300, 150}, &view, 100));
    inView.SetText("xyz");
    inView.SetFocus();
    Pump();
    ASSERT_TRUE(CaretOfThread(GetCurrentThreadId(), &cs));
    EXPECT_EQ(cs.hwnd, inView.m_hWnd);
    ::SetFocus(view.m_hWnd);
    Pump();
    ASSERT_TRUE(CaretOfThread(GetCurrentThreadId(), &cs));
    EXPECT_EQ(cs.hwnd, inView.m_hWnd);
    inView.DestroyWindow();
    view.DestroyWindow();
}

// A window made elsewhere and subclassed gets the editor's setup: its text,
// metrics, the tip window and working keys.
TEST_F(EditKeysTest, SubclassedWindowIsSetUp)
{
    Open("");
    // The window class is registered once per process; later runs of the test reuse it.
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        // The class has only default window handling, so all editing must come from the
        // subclassing below.
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "PlainEditHost";
        RegisterClass(&wc);
        registered = true;
    }
    HWND plain = CreateWindowEx(0, "PlainEditHost", "x = 1", WS_CHILD | WS_VISIBLE, 0, 0, 300, 150, host->m_hWnd,
                                (HMENU)(intptr_t)101, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    CTestEditCtrl sub;
    // The window already has text before subclassing, and the editor picks that text up.
    ASSERT_TRUE(sub.SubclassWindow(plain));
    EXPECT_EQ(sub.Text(), "x = 1");
    EXPECT_NE(sub.ToolTip().m_hWnd, nullptr);
    EXPECT_GT(sub.LineHeight(), 1);
    sub.SetFocus();
    Pump();
    InjectKeyStroke(VK_END);
    Type("2");
    EXPECT_EQ(sub.Text(), "x = 12");
    // The window text follows the typed text, so it matches the editor's own text.
    EXPECT_EQ(sub.GetWindowText(), "x = 12");
    sub.DestroyWindow();
    Pump();
    // Destroying the subclassed window also destroys the editor's tip window.
    EXPECT_EQ(sub.ToolTip().m_hWnd, nullptr);
}

// Dragging past the right edge scrolls columns on every timer tick and the
// selection follows; past the left edge it scrolls back.
TEST_F(EditKeysTest, DragBesideTheTextScrollsColumns)
{
    // One 300-character line, far wider than the 300-pixel editor, plus a short line below it.
    Open(std::string(300, 'x') + "\nshort\n", false, 300, 120);
    POINT a = ScreenOf(0);
    RECT client;
    edit->GetClientRect(&client);
    // The point is 30 pixels right of the client area at the first line's height; a.y minus the
    // client origin's screen y gives that line's client y.
    POINT right = ScreenClient(client.right + 30, a.y - ScreenClient(0, 0).y);
    InjectButton(VK_LBUTTON, true, a.x, a.y);
    InjectMouseMove(right.x, right.y);
    Pump();
    int column = edit->FirstColumn(), end = edit->SelEnd();
    EXPECT_GT(end, 0);
    for (int i = 0; i < 4; ++i) {
        g_editTicks += 150;
        Pump();
        // Each 150-tick step must scroll the columns and move the selection end further right.
        EXPECT_GT(edit->FirstColumn(), column) << i;
        EXPECT_GT(edit->SelEnd(), end) << i;
        column = edit->FirstColumn();
        end = edit->SelEnd();
    }
    EXPECT_EQ(edit->SelAnchor(), 0);
    EXPECT_EQ(edit->CaretOffset(), end);
    POINT left = ScreenClient(client.left - 30, a.y - ScreenClient(0, 0).y);
    InjectMouseMove(left.x, left.y);
    Pump();
    column = edit->FirstColumn();
    // The backward loop stops once the first column reaches 0, since no more scrolling is
    // possible.
    for (int i = 0; i < 3 && column > 0; ++i) {
        g_editTicks += 150;
        Pump();
        EXPECT_LT(edit->FirstColumn(), column) << i;
        column = edit->FirstColumn();
    }
    InjectButton(VK_LBUTTON, false, left.x, left.y);
    Pump();
    // After the release, the selection still starts at 0 and ends at the caret.
    EXPECT_EQ(edit->SelAnchor(), 0);
    EXPECT_EQ(edit->SelEnd(), edit->CaretOffset());
}
