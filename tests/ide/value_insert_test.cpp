// The Insert commands' literals and Edit Properties: the texts they give,
// that a program reads them back, the literal found around the caret, and
// the replacement as one undo step.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ide/editors/binary_dlg.h"
#include "ide/dialogs/insert_values.h"
#include "ide/dialogs/literal_properties.h"
#include "ide/editors/matrix_dlg.h"
#include "ide/editors/struct_edit_dlg.h"
#include "ide/editors/value_line.h"
#include "ui_controls/edit/edit_ctrl.h"
#include "value_editor_test_util.h"
#include "values/app_settings.h"
#include "values/byte_buffer.h"
#include "values/value_text.h"

using namespace vetest;
namespace fs = std::filesystem;

namespace {

CValue Parse(const char* text)
{
    CValue v;
    std::istringstream in(text);
    ReadValue(in, v);
    return v;
}

// veldra --run on a program text; standard output.
std::string RunProgramText(const std::string& program)
{
    // VELDRA_OUT, when set, names the directory holding the interpreter. Otherwise the interpreter
    // is looked for in an out directory beside the running test binary, found through the
    // /proc/self/exe link.
    const char* out = std::getenv("VELDRA_OUT");
    fs::path exe = out ? fs::path(out) / "veldra" : fs::read_symlink("/proc/self/exe").parent_path() / "out" / "veldra";
    // The process id in the temporary name keeps test processes running at the same time from
    // writing to one file.
    fs::path file = fs::temp_directory_path() / ("veldra-insert-" + std::to_string(getpid()) + ".vdx");
    std::ofstream(file, std::ios::binary) << program;
    // 2>&1 folds error output into the captured text, so an interpreter error appears in the
    // returned string, where the tests look for "Error".
    std::string cmd = exe.string() + " --run " + file.string() + " 2>&1";
    std::string result;
    // If popen fails, the result stays empty; the temporary file is removed either way.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) result.append(buf, n);
        pclose(p);
    }
    fs::remove(file);
    // Source positions differ with the line count of the inserted text.
    std::istringstream lines(result);
    std::string line, kept;
    while (std::getline(lines, line))
        if (line.rfind("  at ", 0) != 0) kept += line + "\n";
    return kept;
}

// A bare top-level window that parents the edit control; the destructor destroys it only if
// creation produced a handle.
class EditHost : public CWnd {
public:
    EditHost() { CreateEx(0, nullptr, "Program", WS_OVERLAPPEDWINDOW, 10, 10, 500, 300, nullptr, nullptr); }
    ~EditHost() override
    {
        if (m_hWnd) DestroyWindow();
    }
};

using ValueInsert = AfxTest;

}  // namespace

TEST_F(ValueInsert, InsertMatrixGivesTheEditedMatrixThatAProgramReadsBack)
{
    // Each Add queues a handler, and the dialogs that open are given the handlers in order; every
    // handler ends its dialog by posting OK or Cancel.
    ScriptedEditors script;
    script.Add([](CDialog* d) {
        auto* dlg = dynamic_cast<CMatrixDlg*>(d);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(d->GetDlgItemText(IDC_VE_ROWS), "3");
        // The grid opens with 3 rows. Typing 2 and leaving the field shrinks it to two rows before
        // the cell edit.
        TypeAndLeave(d, IDC_VE_ROWS, "2");
        // ApplyCellEdit counts from 1: (1, 2) is the first row's second cell, which is where 7
        // sits in the expected [0, 7, 0; 0, 0, 0].
        dlg->m_grid.ApplyCellEdit(1, 2, "7");
        d->SetDlgItemText(IDC_VE_NAME, "a");
        PostCommand(d, IDOK);
    });
    std::string text;
    ASSERT_TRUE(InsertMatrixText(nullptr, text));
    CValue expected = Parse("[0, 7, 0; 0, 0, 0]");
    std::string body;
    // The expected text is built from ValueFormat with the editor format rather than spelled out,
    // so it follows that format.
    EXPECT_EQ(text, "a = " + ValueFormat(expected, body, &AppSettings::EditorFormat));
    // Running the inserted text and the hand-written literal must give the same output, and the
    // output must contain the edited 7.
    const std::string got = RunProgramText(text + ";\na;\n");
    EXPECT_EQ(got, RunProgramText("a = [0, 7, 0; 0, 0, 0];\na;\n"));
    EXPECT_NE(got.find('7'), std::string::npos);
    EXPECT_EQ(got.find("Error"), std::string::npos) << got;

    // Close inserts nothing.
    script.Add([](CDialog* d) { PostCommand(d, IDCANCEL); });
    // False is what tells the caller to insert nothing; the content of text after a cancel is not
    // checked.
    EXPECT_FALSE(InsertMatrixText(nullptr, text));
}

TEST_F(ValueInsert, InsertStructureAndBinaryStringTexts)
{
    ScriptedEditors script;
    // Two dialogs open in turn. The structure editor, where OnAdd adds one field, is followed by a
    // dialog for that field's value, given 4; the expected text shows the new field is named
    // RECORD1.
    script.Add([](CDialog* d) {
        auto* dlg = dynamic_cast<CStructEditDlg*>(d);
        ASSERT_TRUE(dlg);
        dlg->OnAdd();
        d->SetDlgItemText(IDC_VE_NAME, "s");
        PostCommand(d, IDOK);
    });
    script.Add([](CDialog* d) {
        TypeAndLeave(d, IDC_VE_VALUE, "4");
        PostCommand(d, IDOK);
    });
    std::string text;
    ASSERT_TRUE(InsertStructureText(nullptr, text));
    EXPECT_EQ(text, "s = {RECORD1=4}");

    // An empty name inserts only the literal.
    script.Add([](CDialog* d) {
        auto* dlg = dynamic_cast<CBinaryDlg*>(d);
        ASSERT_TRUE(dlg);
        // The binary editor starts at 8 bytes per row. A size of 3 with no name gives three zero
        // bytes in two-digit form.
        EXPECT_EQ(dlg->RowLength(), 8);
        d->SetDlgItemText(IDC_VE_SIZE, "3");   // zero bytes
        PostCommand(d, IDOK);
    });
    ASSERT_TRUE(InsertBinaryText(nullptr, text));
    EXPECT_EQ(text, "<00 00 00>");
}

TEST_F(ValueInsert, BinaryLiteralRoundTripsOverWidthsAndRowLengths)
{
    std::vector<unsigned char> bytes;
    // i * 37 + 5 wraps at 256 in the cast, giving 48 varied bytes. Each of the nine width and
    // row-length pairs must survive formatting and parsing.
    for (int i = 0; i < 48; ++i) bytes.push_back((unsigned char)(i * 37 + 5));
    for (int width : {2, 4, 8})
        for (int rowLength : {1, 3, 8}) {
            SCOPED_TRACE(std::to_string(width) + " digits, " + std::to_string(rowLength) + " per row");
            const std::string named = BinaryLiteralText("b", bytes, rowLength, width);
            ASSERT_EQ(named.rfind("b = <", 0), 0u);
            const std::string literal = BinaryLiteralText("", bytes, rowLength, width);
            EXPECT_EQ(named, "b = " + literal);
            ASSERT_EQ(literal.front(), '<');
            ASSERT_EQ(literal.back(), '>');
            CByteBuffer back;
            int gotWidth = 0;
            // The brackets are stripped before parsing. ParseHexBytes reports the digit width
            // through gotWidth and returns the row length, the two layout choices a literal must
            // carry back.
            const int gotRow = ParseHexBytes(back, literal.substr(1, literal.size() - 2).c_str(), gotWidth);
            EXPECT_EQ(gotWidth, width);
            EXPECT_EQ(gotRow, rowLength);
            EXPECT_EQ(std::vector<unsigned char>(back.Data(), back.Data() + back.Size()), bytes);
        }
}

TEST_F(ValueInsert, AutomaticColumnsFitTheItemsOfTheChosenWidth)
{
    CValue v = Parse("<0102030405060708090a0b0c0d0e0f10>");
    ScriptedEditors script;
    script.Add([](CDialog* d) {
        auto* dlg = dynamic_cast<CBinaryDlg*>(d);
        ASSERT_TRUE(dlg);
        // With automatic columns on, choosing 4-byte items (8 hex digits) recomputes the row
        // length. Fewer wider items fit, so it must drop but stay at least 1, and the rows field
        // must show the new count.
        dlg->SetAutoColumns(true);
        const int bytesWide = dlg->RowLength();
        dlg->ChooseItemSize(2);   // "4"
        EXPECT_EQ(dlg->Digits(), 8);
        const int wordsWide = dlg->RowLength();
        EXPECT_GE(wordsWide, 1);
        EXPECT_LT(wordsWide, bytesWide);
        EXPECT_EQ(d->GetDlgItemText(IDC_VE_ROWS), std::to_string(wordsWide));
        PostCommand(d, IDCANCEL);
    });
    std::string name = "b";
    EditValueModal(name, v, true, false);
    // AllRan confirms the handler ran, so the checks inside it cannot pass just because no dialog
    // opened.
    EXPECT_TRUE(script.AllRan());
}

TEST_F(ValueInsert, LiteralAtTheCaret)
{
    // kind is the opening bracket found, or 0 for none. start and close are the offsets of the
    // literal's first character (its name when it is assigned) and of its closing bracket.
    struct Case {
        const char* text;
        int caret;
        char kind;
        const char* name;
        const char* range;
    } cases[] = {
        {"a = [1, 2; 3, 4];", 6, '[', "a", "a = [1, 2; 3, 4]"},
        {"x=[1,[2]]+1", 4, '[', "x", "x=[1,[2]]"},
        {"f([1, 2])", 4, '[', "", "[1, 2]"},
        {"b = <01 02>", 6, '<', "b", "b = <01 02>"},
        {"s = {a=1}", 6, '{', "s", "s = {a=1}"},
        {"a = [1, 2]", 2, 0, "", ""},    // outside any bracket
        {"a = [1, 2}", 6, 0, "", ""},    // kinds differ
        {"a = [1, 2", 6, 0, "", ""},     // no closing bracket
    };
    // In "x=[1,[2]]+1" the caret at 4 is inside the outer bracket, and the range runs to the outer
    // ], so nested brackets are balanced. In "f([1, 2])" the bracket follows "(" rather than "name
    // =", so name is empty and the range is the bare literal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LiteralRange r = FindLiteralAt(c.text, c.caret);
        EXPECT_EQ(r.kind, c.kind);
        // With no literal found, name and offsets are not checked.
        if (!c.kind) continue;
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(std::string(c.text).substr((size_t)r.start, (size_t)(r.close + 1 - r.start)), c.range);
    }
}

TEST_F(ValueInsert, PropertiesReplacesTheLiteralAsOneUndoStep)
{
    EditHost host;
    KyrEditCtrl edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 200}, &host, 100));
    const std::string program = "x = 1;\na = [1, 2; 3, 4];\ny = 2;\n";
    edit.SetText(program);
    // The first "2;" is inside the matrix, ahead of the one in "y = 2;", so the caret sits in the
    // literal.
    const int inside = (int)program.find("2;");
    edit.SetCaretOffset(inside, false, false);
    ScriptedEditors script;
    script.Add([](CDialog* d) {
        auto* dlg = dynamic_cast<CMatrixDlg*>(d);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(d->GetDlgItemText(IDC_VE_NAME), "a");
        // Cell (2, 1) changes from 3 to 30. The edit must hold the reformatted literal in place
        // and keep the text on both sides.
        dlg->m_grid.ApplyCellEdit(2, 1, "30");
        PostCommand(d, IDOK);
    });
    const int undoBefore = edit.UndoCount();
    ASSERT_TRUE(EditLiteralProperties(edit, &host));
    CValue expected = Parse("[1, 2; 30, 4]");
    std::string body;
    EXPECT_EQ(edit.Text(), "x = 1;\na = " + ValueFormat(expected, body, &AppSettings::EditorFormat) + ";\ny = 2;\n");
    // The count only has to rise. The single Undo that restores the whole original program is what
    // proves the replacement was one step.
    EXPECT_GT(edit.UndoCount(), undoBefore);
    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(edit.Text(), program);

    // Outside the brackets nothing opens.
    edit.SetCaretOffset(1, false, false);
    EXPECT_FALSE(EditLiteralProperties(edit, &host));
    // script.next still 1 means no dialog opened, because only the first handler was used.
    EXPECT_EQ(script.next, 1u);

    // Refused literals: the text stays, the message tells why.
    struct Bad {
        const char* text;
        const char* box;
    } bad[] = {{"a = [1, 2;]", "Invalid constant Matrix"},
               {"a = [1, 2\nb = c(3]", "Invalid constant Matrix"},   // "[1, 2" left open
               {"a = []", "Empty Matrix"},
               {"s = {a=}", "Invalid constant Structure"},
               {"b = <zzzzzzzzzz>", "Invalid constant Binary"}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        edit.SetText(b.text);
        // Offset 5 is just after the opening bracket in every text. Each is refused before a
        // dialog opens, and exactly one message box, with the given text, must appear.
        edit.SetCaretOffset(5, false, false);
        EXPECT_FALSE(EditLiteralProperties(edit, &host));
        EXPECT_EQ(edit.Text(), b.text);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{b.box});
    }
    EXPECT_EQ(script.next, 1u);

    // Inside "<...>" the binary editor opens with the literal's width and row length.
    edit.SetText("b = <0102 0304\n0506 0708>");
    edit.SetCaretOffset(6, false, false);
    script.Add([](CDialog* d) {
        auto* dlg = dynamic_cast<CBinaryDlg*>(d);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->Digits(), 4);
        EXPECT_EQ(dlg->RowLength(), 2);
        EXPECT_EQ(dlg->Bytes().size(), 8u);
        PostCommand(d, IDOK);
    });
    // Items of four digits, two per line, make eight bytes. OK with no change must write back the
    // same text, line break included, so the literal's layout is read and kept.
    ASSERT_TRUE(EditLiteralProperties(edit, &host));
    EXPECT_EQ(edit.Text(), "b = <0102 0304\n0506 0708>");
}

// Properties, and Insert unchanged, on literals whose strings hold quotes
// and backslashes: the program makes the same values as before.
TEST_F(ValueInsert, PropertiesKeepsTheQuotesAndEscapesOfALiteral)
{
    EditHost host;
    KyrEditCtrl edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 200}, &host, 100));
    // In the program's syntax a doubled quote stands for one quote, and a backslash starts an
    // escape. The matrix and the structure each hold both.
    const std::string program = "a = [\"say \"\"hi\"\"\", \"C:\\\\new\"; \"tab\\there\", \"\"\"\"];\n"
                                "s = {q=\"x\"\"y\", p=\"C:\\new\"};\n"
                                "a;\ns;\n";
    const std::string before = RunProgramText(program);
    ASSERT_EQ(before.find("Error"), std::string::npos) << before;
    ScriptedEditors script;
    // Each caret text lies inside one literal. The program is reset before each pass, and OK with
    // no edit rewrites the literal; the program's output must then match the output before.
    for (const char* inside : {"hi", "x\"\"y"}) {
        SCOPED_TRACE(inside);
        edit.SetText(program);
        edit.SetCaretOffset((int)program.find(inside), false, false);
        script.Add([](CDialog* d) { PostCommand(d, IDOK); });
        ASSERT_TRUE(EditLiteralProperties(edit, &host));
        EXPECT_EQ(RunProgramText(edit.Text()), before) << edit.Text();
    }
    EXPECT_TRUE(script.AllRan());
}
