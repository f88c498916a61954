// The load filter equals what the control does to the same bytes, and the
// UTF-8 steps and insertion limits of the text model.
#include "tests/ui_controls/edit_test_util.h"

namespace {
// Keeps what the undo hooks receive, so a test can play the record backwards.
class CRecordingEditCtrl : public CTestEditCtrl {
public:
    struct Action {
        bool insert;
        int offset;
        std::string text, replaced;
        bool block;
        std::string after;   // for a block: the text once it was done
    };
    std::vector<Action> actions;
    void RecordUndo(const std::string& t, unsigned kind, int offset, bool, bool) override
    {
        actions.push_back(Action{(kind & KYR_UNDO_INSERT) != 0, offset, t, "", false, ""});
    }
    void RecordTyping(const std::string& typed, unsigned, int offset) override
    {
        std::string replaced;
        const std::string& t = Text();
        if (GetOverwriteMode() && offset < (int)t.size() && t[offset] != '\n')
            replaced = t.substr((size_t)offset, (size_t)EditCharLength(t, offset));
        actions.push_back(Action{true, offset, typed, replaced, false, ""});
    }
    void RecordBlockUndo(std::unique_ptr<KyrUndoBlock>, unsigned) override
    {
        actions.push_back(Action{true, 0, "", "", true, Text()});
    }
    void ClearUndo() override { actions.clear(); }
};

std::string Rep(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}
}   // namespace

TEST_F(EditTest, FilterEqualsSetText)
{
    const std::string e = "\xC3\xA9";
    struct Case {
        const char* name;
        std::string bytes;
        int keepTabs;
        std::string want;
    } cases[] = {
        {"crlf", "a\r\nb\r\n", 0, "a\nb\n"},
        {"lone cr", "s = 1;\rs;", 0, "s = 1;s;"},
        {"tabs expanded", "a\tb\t", 0, "a    b    "},
        {"tabs kept", "a\tb", 1, "a\tb"},
        {"5000 characters", std::string(5000, 'x'),
         0, std::string(2048, 'x') + "\n" + std::string(2048, 'x') + "\n" + std::string(904, 'x')},
        {"2048-character last line", "a\n" + std::string(2048, 'y'), 0, "a\n" + std::string(2047, 'y') + "\ny"},
        {"2048-character line before a line feed", std::string(2048, 'y') + "\nz", 0, std::string(2048, 'y') + "\nz"},
        {"3000 e-acute", Rep(e, 3000), 0, Rep(e, 2048) + "\n" + Rep(e, 952)},
        {"nul byte", std::string("a\0b", 3), 0, std::string("a\0b", 3)},
    };
    Open("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorTextOptions o;
        o.keepTabs = c.keepTabs;
        const std::string filtered = FilterEditorText(c.bytes, o);
        EXPECT_EQ(filtered, c.want);
        edit->keepTabs = c.keepTabs;
        edit->SetText(c.bytes);
        EXPECT_EQ(edit->Text(), filtered);
        EXPECT_EQ(edit->LineCount(), KyrEditCtrl::CountLines(filtered));
    }
}

TEST(EditText, CharacterSteps)
{
    const std::string s = "a\xC3\xA9\xE2\x82\xAC\xE9\xF0\x9F\x98\x80\xC3";   // a é € stray 😀 cut
    std::vector<int> starts;
    for (int i = 0; i < (int)s.size(); i += EditCharLength(s, i)) starts.push_back(i);
    EXPECT_EQ(starts, (std::vector<int>{0, 1, 3, 6, 7, 11}));
    std::vector<int> back;
    for (int i = (int)s.size(); i > 0;) back.push_back(i = EditPrevChar(s, i));
    EXPECT_EQ(back, (std::vector<int>{11, 7, 6, 3, 1, 0}));
    EXPECT_EQ(EditCodePoint(s, 1), 0xE9u);
    EXPECT_EQ(EditCodePoint(s, 6), 0x110000u + 0xE9);
    EXPECT_EQ(EditCountChars(s, 0, (int)s.size()), 6);
    // Overlong forms and surrogates are single bytes.
    EXPECT_EQ(EditCharLength("\xC0\xAF", 0), 1);
    EXPECT_EQ(EditCharLength("\xED\xA0\x80", 0), 1);
}

TEST_F(EditTest, InsertionLimits)
{
    Open("");
    // Generated text at the end of a line starts on a line of its own.
    edit->SetText("abc");
    ASSERT_TRUE(edit->InsertText("de", 3, KYR_INS_REDRAW, false));
    EXPECT_EQ(edit->Text(), "abc\nde");
    EXPECT_EQ(edit->events, (std::vector<unsigned>{KYR_EV_PREFIXED_BREAK}));
    // The offset, not the caret, decides: the caret is at a line start here.
    edit->SetText(std::string(2040, 'a') + "b\nc");
    edit->SetCaretOffset(0, false, false);
    edit->events.clear();
    ASSERT_TRUE(edit->InsertText(std::string(20, 'z'), 10, KYR_INS_REDRAW, false));
    EXPECT_EQ(edit->events, (std::vector<unsigned>{KYR_EV_PREFIXED_BREAK}));
    // Pasted text (no prefix) that makes its first line too long is broken there.
    edit->SetText(std::string(2040, 'a') + "\nc");
    ASSERT_TRUE(edit->InsertText(std::string(20, 'z') + "\nq", 2040, KYR_INS_REDRAW, true));
    const std::string& t = edit->Text();
    size_t start = 0;
    for (size_t lf; (lf = t.find('\n', start)) != std::string::npos; start = lf + 1) EXPECT_LT(lf - start, 2048u);
    EXPECT_EQ(t.substr(0, 2048), std::string(2040, 'a') + std::string(7, 'z') + "\n");
}

TEST_F(EditTest, RandomEditingStaysConsistent)
{
    edit = std::make_unique<CRecordingEditCtrl>();
    Open("", false, 300, 150, false);
    auto& rec = static_cast<CRecordingEditCtrl&>(*edit);
    edit->AddRegion("%", "", RGB(128, 128, 128), (COLORREF)-1, 0, 0);
    edit->AddRegion("/*", "*/", RGB(0, 128, 0), (COLORREF)-1, 1, 0);
    edit->AddKeyword("end", RGB(0, 0, 255), (COLORREF)-1, 0);
    uint32_t seed = 12345;
    auto rnd = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const char* pieces[] = {"a", " ", "\n", "\xC3\xA9", "\xE2\x82\xAC", "\xE9", "end", "%", "/*", "*/", "\t", "\"", "\r\n"};
    HDC dc = CreateRecordingDC(FALSE);
    for (int step = 0; step < 1500; ++step) {
        const int len = (int)edit->Text().size();
        switch (rnd(6)) {
        case 0:
        case 1: edit->InsertChar(rnd(3) ? 'a' + rnd(26) : 0xE9 + rnd(0x2000), true); break;
        case 2: {
            std::string s;
            const int n = rnd(3) ? (int)rnd(8) : 2100 + (int)rnd(300);
            for (int i = 0; i < n; ++i) s += pieces[rnd(sizeof pieces / sizeof *pieces)];
            edit->InsertText(s, (int)rnd((uint32_t)len + 1), KYR_INS_REDRAW, rnd(2));
            break;
        }
        case 3: edit->DeleteText((int)rnd((uint32_t)len + 1), (int)rnd((uint32_t)len + 1)); break;
        case 4: {
            const UINT keys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_BACK, VK_DELETE, VK_RETURN, VK_TAB, VK_NEXT, VK_PRIOR};
            edit->SendMessage(WM_KEYDOWN, keys[rnd(12)], 0);
            break;
        }
        case 5:
            if (rnd(4) == 0) {
                edit->ScrollBar(SB_VERT, 12, (int)rnd(40));
                break;
            }
            if (rnd(8) == 0) {
                edit->SetOverwriteMode(!edit->GetOverwriteMode());
                break;
            }
            edit->SetSel((int)rnd((uint32_t)len + 1), (int)rnd((uint32_t)len + 1));
            break;
        }
        const std::string& t = edit->Text();
        ASSERT_EQ(edit->LineCount(), KyrEditCtrl::CountLines(t));
        ASSERT_LE(edit->CaretOffset(), (int)t.size());
        // The caret never sits inside a character.
        int i = 0;
        while (i < edit->CaretOffset()) i += EditCharLength(t, i);
        ASSERT_EQ(i, edit->CaretOffset());
        ASSERT_TRUE(edit->CheckDelimiterIndex());
        // The first-line cache agrees with a count from the start.
        const int firstOffset = edit->GetLineOffset(edit->FirstLine());
        ASSERT_EQ(firstOffset, edit->GetLineStartOf(firstOffset));
        ASSERT_EQ(edit->GetLineOfOffset(firstOffset), edit->FirstLine());
        ClearRecordingLog(dc);
        CDC cdc(dc);
        edit->Paint(cdc);
        cdc.Detach();
    }
    DeleteDC(dc);
    edit->SetOverwriteMode(false);
    // Played backwards, the recorded actions give back the text as it was
    // after the last block indent (or the empty start).
    std::string t = edit->Text();
    std::string want;
    for (auto it = rec.actions.rbegin(); it != rec.actions.rend(); ++it) {
        if (it->block) {
            want = it->after;
            break;
        }
        if (it->insert) {
            ASSERT_EQ(t.compare((size_t)it->offset, it->text.size(), it->text), 0);
            t.replace((size_t)it->offset, it->text.size(), it->replaced);
        } else {
            t.insert((size_t)it->offset, it->text);
        }
    }
    EXPECT_EQ(t, want);
}

// A line longer than the limit is shown in pieces; the line feeds the editor
// put in are soft breaks, which the text read as written (LogicalText: what
// runs, saves and copies) leaves out. A line of exactly the limit before a
// line feed is whole and has none.
TEST_F(EditTest, LongLinesAreShownInPiecesAndKeptWhole)
{
    const std::string bytes = "a = 1;\r\n% " + std::string(4998, 'c') + "x = 5;\r\n" + std::string(2048, 'y') + "\n\t" +
                              Rep("\xC3\xA9", 3000) + "\n" + std::string(2048, 'z');
    Open("");
    edit->SetText(bytes);
    EditorTextOptions o;
    EXPECT_EQ(edit->Text(), FilterEditorText(bytes, o));
    const std::string whole = ProgramFileText(bytes, o);
    EXPECT_EQ(edit->LogicalText(0, edit->Length()), whole);
    const std::vector<int>& soft = edit->SoftBreaks();
    ASSERT_EQ(soft.size(), 4u);   // 5006 characters: two; 3004: one; the last line of 2048: one
    for (int b : soft) EXPECT_EQ(edit->Text()[(size_t)b], '\n') << b;
    EXPECT_EQ(soft[0], 7 + 2048);
    EXPECT_EQ(soft[1], 7 + 2048 + 1 + 2048);
    // Offsets of the whole text find their characters in the pieces.
    for (int logical : {0, 7 + 2047, 7 + 2048, 7 + 4096, (int)whole.size() - 1, (int)whole.size()}) {
        const int at = edit->EditorOffsetOfLogical(logical);
        if (logical < (int)whole.size()) EXPECT_EQ(edit->Text()[(size_t)at], whole[(size_t)logical]) << logical;
        else EXPECT_EQ(at, edit->Length());
    }
    // A selection across pieces is copied as it was written.
    edit->SetSel(5, soft[1] + 3, false);
    EXPECT_EQ(edit->GetSelectedText(), whole.substr(5, (size_t)(soft[1] + 3 - 5 - 2)));
}

// Places are the file's: a long line's pieces are one line whose columns run
// on, and its markers stand on its first piece.
TEST_F(EditTest, PlacesCountTheFilesLinesNotThePieces)
{
    Open("");
    edit->SetText("a = 1;\n" + std::string(5000, 'c') + "\nb = 2;");
    const std::vector<int> soft = edit->SoftBreaks();
    ASSERT_EQ(soft.size(), 2u);
    struct Row {
        int offset, line, column;
    } rows[] = {
        {3, 0, 3},
        {7, 1, 0},
        {soft[0], 1, 2048},               // the end of the first piece
        {soft[0] + 1, 1, 2048},           // the start of the second
        {soft[1] + 10, 1, 4105},
        {soft[1] + 1 + 904 + 1, 2, 0},    // the line after it
        {edit->Length(), 2, 6},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.offset);
        int line = -1, column = -1;
        edit->FilePosition(r.offset, &line, &column);
        EXPECT_EQ(line, r.line);
        EXPECT_EQ(column, r.column);
        const int piece = edit->GetLineOfOffset(r.offset);
        EXPECT_EQ(edit->FirstPieceOfLine(piece), piece == 2 || piece == 3 ? 1 : piece);
        EXPECT_EQ(edit->LogicalOffsetOf(r.offset), r.offset - (int)(std::lower_bound(soft.begin(), soft.end(), r.offset) - soft.begin()));
    }
}

// Typing and inserting past the limit make soft breaks; Enter makes a line
// of its own. Undo and redo put back what they took, soft breaks as such.
TEST_F(EditTest, SoftBreaksFollowTypingInsertionsUndoAndRedo)
{
    Open("");
    edit->SetText(std::string(2046, 'a'));
    edit->SetCaretOffset(2046, true, false);
    edit->InsertChar('b', true);
    edit->InsertChar('c', true);
    EXPECT_EQ(edit->LineCount(), 1);
    EXPECT_EQ(edit->SoftBreaks().size(), 1u);
    EXPECT_EQ(edit->LogicalText(0, edit->Length()), std::string(2046, 'a') + "bc");
    edit->InsertLineBreak(-1, true);
    EXPECT_EQ(edit->SoftBreaks().size(), 1u);
    EXPECT_EQ(edit->LogicalText(0, edit->Length()), std::string(2046, 'a') + "bc\n");
    // Typing inside a full line breaks it again, softly.
    edit->SetCaretOffset(10, true, false);
    edit->InsertChar('d', true);
    EXPECT_EQ(edit->SoftBreaks().size(), 2u);
    EXPECT_EQ(edit->LogicalText(0, edit->Length()), std::string(10, 'a') + "d" + std::string(2036, 'a') + "bc\n");

    // Random edits, then all undone and all redone: each state comes back
    // with its soft breaks.
    edit->SetText("x\n" + std::string(3000, 'q') + "\ny");
    struct State {
        std::string text;
        std::vector<int> soft;
        bool operator==(const State&) const = default;
    };
    auto now = [&] { return State{edit->Text(), edit->SoftBreaks()}; };
    std::vector<State> states{now()};
    uint32_t seed = 4242;
    auto rnd = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    // Few enough that the history (300 actions) keeps them all.
    for (int step = 0; step < 60; ++step) {
        const int len = edit->Length();
        switch (rnd(4)) {
        case 0: {
            std::string s((size_t)(rnd(2) ? 1 + rnd(5) : 1500 + rnd(3000)), (char)('a' + rnd(26)));
            if (rnd(3) == 0) s += "\n";
            edit->InsertText(s, (int)rnd((uint32_t)len + 1), KYR_INS_REDRAW, rnd(2));
            break;
        }
        case 1: edit->DeleteText((int)rnd((uint32_t)len + 1), (int)rnd((uint32_t)len + 1)); break;
        case 2:
            edit->SetCaretOffset((int)rnd((uint32_t)len + 1), true, false);
            edit->InsertChar('k', true);
            break;
        case 3: edit->Undo(false); break;
        }
        const State s = now();
        for (size_t k = 0; k < s.soft.size(); ++k) {
            ASSERT_EQ(s.text[(size_t)s.soft[k]], '\n') << step;
            if (k) {
                ASSERT_LT(s.soft[k - 1], s.soft[k]) << step;
            }
        }
        states.push_back(s);
    }
    // An edit last: nothing is left to redo beyond it.
    edit->InsertText(std::string(2100, 'e'), 1, KYR_INS_REDRAW, true);
    states.push_back(now());
    const State last = now();
    while (edit->Undo(false)) {
        const State s = now();
        ASSERT_NE(std::find(states.begin(), states.end(), s), states.end()) << "an undone state never seen";
    }
    while (edit->Redo(false)) {}
    EXPECT_TRUE(now() == last);
}

// The editor's text read as written: the soft breaks are left out, and the
// positions told and taken are the editor's offsets.
TEST(EditText, EditorTextReadsAsWrittenAtTheEditorsOffsets)
{
    const std::string text = "ab\ncd\nef\ng";
    const std::vector<int> soft{2, 8};   // "ab|cd" and "ef|g" are one line each
    CEditorTextBuf buf(text, soft);
    std::istream in(&buf);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "abcd");
    EXPECT_EQ((int)in.tellg(), 6);
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "efg");
    in.clear();
    // The offset of each character, and back.
    in.seekg(0);
    std::vector<int> offsets;
    for (int c; offsets.push_back((int)in.tellg()), (c = in.get()) != EOF;) {}
    EXPECT_EQ(offsets, (std::vector<int>{0, 1, 3, 4, 5, 6, 7, 9, 10}));
    in.clear();
    in.seekg(3);
    EXPECT_EQ(in.get(), 'c');
    in.seekg(2);   // on a soft break: the character after it
    EXPECT_EQ(in.get(), 'c');
    in.seekg(-1, std::ios::end);
    EXPECT_EQ(in.get(), 'g');
    EXPECT_EQ(buf.Size(), text.size() - soft.size());
}
