// The finished dialogs and windows reached from the running IDE: Tools
// Settings, Insert Matrix, Edit Properties, the functions window and the
// cursor pane.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>

#include "ide/dialogs/function_dlg.h"
#include "ide/bars/functions_bar.h"
#include "ide/dialogs/insert_dialogs.h"
#include "ide/editors/binary_dlg.h"
#include "ide/editors/matrix_dlg.h"
#include "ide/dialogs/new_function_dlg.h"
#include "ide/editors/struct_edit_dlg.h"
#include "ide/editors/value_edit_dlg.h"
#include "ide/dialogs/settings_ids.h"
#include "ide/dialogs/settings_sheet.h"
#include "ide/bars/variables_bar.h"
#include "ide/shell/veldra_doc.h"
#include "ide/shell/veldra_view.h"
#include "ide_start_util.h"
#include "program_host.h"
#include "value_editor_test_util.h"
#include "values/value_text.h"

namespace {

using namespace ide_test;

// veldra --run on a program text: standard output, "\n" line ends.
std::string RunBatchText(const fs::path& file, const std::string& program)
{
    // The veldra executable comes from the VELDRA_OUT folder when that variable is set, and
    // otherwise from an "out" folder next to this test's own executable, which /proc/self/exe
    // locates.
    const char* out = std::getenv("VELDRA_OUT");
    fs::path exe = out ? fs::path(out) / "veldra" : fs::read_symlink("/proc/self/exe").parent_path() / "out" / "veldra";
    // The program is written to disk first because the child process reads it by path.
    WriteText(file, program);
    std::string result;
    // Standard error goes to /dev/null, so only standard output is collected. If popen fails, the
    // result stays empty, and callers see "" rather than an error.
    if (FILE* p = popen((exe.string() + " --run " + file.string() + " 2>/dev/null").c_str(), "r")) {
        char buf[512];
        // Reads in 512-byte chunks until fread returns 0 at end of stream, so output of any length
        // is kept whole.
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) result.append(buf, n);
        pclose(p);
    }
    return result;
}

// Drops every carriage return, so "a\r\nb\r\n" becomes "a\nb\n". This lets the output window's
// text be compared with the "\n" line ends of a batch run.
std::string WithoutCr(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// Builds a value from the same text notation programs use. Expected editor text can then be formed
// with ValueFormat instead of a hand-written formatted string.
CValue Parse(const char* text)
{
    CValue v;
    std::istringstream in(text);
    ReadValue(in, v);
    return v;
}

// Runs a script from inside the next modal loop: the message is posted
// before the command and dispatched once the dialog is up and active.
class Scripter : public CWnd {
public:
    // A hidden 1x1 popup exists only so that posted messages have a window to reach. It is never
    // shown.
    Scripter() { CreateEx(0, nullptr, "scripter", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr); }
    ~Scripter() override
    {
        // Destroys the window only when CreateEx produced one.
        if (m_hWnd) DestroyWindow();
    }
    void RunInNextModal(std::function<void(HWND)> f)
    {
        // The script is stored and WM_APP is posted before the caller sends the command. The
        // command's modal loop then dispatches WM_APP while the dialog is up.
        script = std::move(f);
        PostMessage(WM_APP, 0, 0);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APP) {
            // The script is moved out before it runs, so it runs at most once and a stray later
            // WM_APP finds nothing to do.
            auto f = std::move(script);
            // The active window at this point is the dialog that the modal loop shows, so the
            // script receives that dialog's handle.
            if (f) f(::GetActiveWindow());
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::function<void(HWND)> script;
};

// Adds to IdeTest the helpers these wiring tests share: opening a document, reaching its editor,
// reading the cursor pane, waiting for a break and pressing "..." on a variable.
class IdeWiring : public IdeTest {
protected:
    // Writes the text under the test's own root and opens it through the application. The
    // dynamic_cast yields null if the open fails or the document is of another type.
    CVeldraDoc* Open(const std::string& name, const std::string& text)
    {
        const fs::path p = root / name;
        WriteText(p, text);
        auto* doc = dynamic_cast<CVeldraDoc*>(app->OpenDocumentFile(p.c_str()));
        // Pumps so that the new frame, view and bars have handled their creation messages before
        // the test inspects them.
        PumpUntilIdle();
        return doc;
    }
    static KyrEditCtrl* Editor(CVeldraDoc* doc)
    {
        // A null document or view gives a null editor instead of a crash, so callers can ASSERT on
        // the result.
        CVeldraView* v = doc ? doc->GetProgramView() : nullptr;
        return v ? v->GetEditCtrl() : nullptr;
    }
    // Pane 1 of the status bar holds the caret's "Ln, Col" text.
    std::string CursorPane() { return Frame()->m_wndStatusBar.GetPaneText(1); }
    // Here `line` is 1-based, while a marker's line is 0-based, hence the +1. The check succeeds
    // only when the document is at a break, is waiting, and the current-line marker is on that
    // line.
    bool BreaksOn(CVeldraDoc* doc, int line)
    {
        CVeldraEditCtrl* edit = doc->GetProgramView()->GetVeldraEdit();
        return PumpUntil([&] {
            // Each round pumps through PreTranslateMessage, so keys already injected still pass
            // through the accelerators while the test waits.
            PumpUntilIdle([&](MSG& m) { return app->PreTranslateMessage(&m) != FALSE; });
            if (!doc->IsAtBreak() || !doc->waiting) return false;
            std::vector<KyrMarker*> list;
            edit->GetMarkersOfType(list, MARKER_CURRENT_LINE);
            return !list.empty() && list.front()->line + 1 == line;
        });
    }
    // "..." on a variable's row of the variables window.
    void OpenVariable(CVeldraDoc* doc, const std::string& name)
    {
        // If more than one row has the name, the last row wins. ASSERT_GE leaves this helper early
        // when no row matches, and the test goes on with a recorded failure.
        CVariablesDlg& vars = FindVariablesBar(doc)->m_dlg;
        int row = -1;
        for (int i = 0; i < (int)vars.m_rows.size(); ++i)
            if (vars.m_rows[(size_t)i].name == name) row = i;
        ASSERT_GE(row, 0) << name;
        vars.SelectRow(row);
        // Sends a BN_CLICKED notification with the button's own handle as lParam, the same form a
        // real click on "..." would deliver.
        vars.SendMessage(WM_COMMAND, MAKELONG(IDC_VR_OPEN, BN_CLICKED), (LPARAM)::GetDlgItem(vars.m_hWnd, IDC_VR_OPEN));
        PumpUntilIdle();
    }
    // The application's pump: its accelerators turn keys into commands.
    void Key(UINT vk, UINT modifier = 0)
    {
        // The modifier is held down around the key stroke, so Key('1', VK_MENU) arrives as Alt+1.
        if (modifier) InjectKey(modifier, true);
        InjectKeyStroke(vk);
        if (modifier) InjectKey(modifier, false);
        // Pumping through the application's PreTranslateMessage lets the accelerator table turn
        // F1, F5, F9, F10 and Alt+1 into commands.
        PumpUntilIdle([&](MSG& m) { return app->PreTranslateMessage(&m) != FALSE; });
    }
};

TEST_F(IdeWiring, CursorPaneShowsTheCaretOfAnOpenedDocument)
{
    ASSERT_TRUE(Start());
    // No program: the pane is blank, not the text that sizes it.
    app->OnIdle(0);
    // OnIdle refreshes the status bar. With no document open, the pane must be empty.
    EXPECT_EQ(CursorPane(), "");
    CVeldraDoc* a = Open("a.vdx", "x = 1;\ny = 2;\n");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(CursorPane(), "Ln 1, Col 1");
    KyrEditCtrl* ea = Editor(a);
    ea->SetFocus();
    for (UINT vk : {VK_DOWN, VK_RIGHT, VK_RIGHT}) Key(vk);   // line 2, column 3
    EXPECT_EQ(CursorPane(), "Ln 2, Col 3");
    // Another document shows its own caret; going back shows the first one's.
    CVeldraDoc* b = Open("b.vdx", "z = 3;\n");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(CursorPane(), "Ln 1, Col 1");
    // Activates a's MDI child frame directly, as clicking its window would.
    Frame()->MDIActivate(static_cast<CMDIChildWnd*>(a->GetProgramView()->GetParentFrame()));
    PumpUntilIdle();
    EXPECT_EQ(CursorPane(), "Ln 2, Col 3");
    // Both closed: blank again.
    a->OnCloseDocument();
    // Both documents are closed, so no view is left to report a caret.
    b->OnCloseDocument();
    PumpUntilIdle();
    // The pane is refreshed in idle processing, so OnIdle is called before the check.
    app->OnIdle(0);
    EXPECT_EQ(CursorPane(), "");
}

// F1 on a constant's name in the editor opens its row of the page the build
// writes, as on a function's name.
TEST_F(IdeWiring, F1OnAConstantsNameOpensItsRowOfTheBuiltHelpPage)
{
    // Uses the help page the build writes under VELDRA_OUT instead of the small page set up by
    // IdeTest.
    const std::string page = std::string(std::getenv("VELDRA_OUT")) + "/Hlp/Veldra.html";
    SetHelpFilePath(page);
    ASSERT_TRUE(Start());
    CVeldraDoc* doc = Open("c.vdx", "r = 2 * PI;\nf = fopen(\"x\", CREATE_ALWAYS);\nfseek(f, 0, FILE_END);\n");
    ASSERT_NE(doc, nullptr);
    KyrEditCtrl* edit = Editor(doc);
    edit->SetFocus();
    const struct {
        int line, column;
        const char* fragment;
    } cases[] = {{0, 9, "PI"}, {1, 17, "CREATE_ALWAYS"}, {2, 18, "FILE_END"}, {1, 6, "fopen"}};
    for (const auto& c : cases) {
        edit->SetCaretOffset(edit->GetLineOffset(c.line) + c.column, true, true);
        // Empties the log before each F1, so only the page opened by this key press is compared.
        AfxTakeOpenExternalLog();
        Key(VK_F1);
        EXPECT_EQ(AfxTakeOpenExternalLog(), (std::vector<std::string>{"file://" + page + "#" + c.fragment})) << c.fragment;
    }
    // No message box may appear for any of the names.
    EXPECT_TRUE(TakeMessageBoxLog().empty());
}

TEST_F(IdeWiring, SettingsOkAppliesTheEditorFontToAnOpenView)
{
    ASSERT_TRUE(Start());
    // IdeTest's TearDown restores OutputAutoOpen and ModulesFolder but not EditorFont, so this
    // test saves the font and puts it back itself.
    const FontSetting kept = AppSettings::EditorFont;
    CVeldraDoc* doc = Open("a.vdx", "x = 1;\n");
    ASSERT_NE(doc, nullptr);
    KyrEditCtrl* edit = Editor(doc);
    const HFONT before = (HFONT)edit->SendMessage(WM_GETFONT);
    // Sizes are in tenths of a point. The test picks whichever of 140 and 160 differs from the
    // current size, so a change can be observed.
    const int size = AppSettings::EditorFont.size == 140 ? 160 : 140;
    Scripter scripter;
    bool ran = false;
    scripter.RunInNextModal([&](HWND active) {
        auto* sheet = dynamic_cast<CSetsSheet*>(CWnd::FromHandlePermanent(active));
        ran = sheet != nullptr;
        if (!sheet) return;
        sheet->SetActivePage(1);
        // The box takes whole points, so 160 is typed as "16".
        sheet->m_editor.SetDlgItemText(IDC_SETS_EDITOR_SIZE, std::to_string(size / 10));
        // OK is posted, not sent, so the sheet handles it in its own modal loop after the script
        // has returned.
        sheet->PostMessage(WM_COMMAND, IDOK, 0);
    });
    // SendMessage does not return until the Settings sheet closes. The Scripter's WM_APP runs
    // inside that sheet's modal loop.
    Frame()->SendMessage(WM_COMMAND, ID_TOOLS_SETTINGS);
    PumpUntilIdle();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(AppSettings::EditorFont.size, size);
    const HFONT after = (HFONT)edit->SendMessage(WM_GETFONT);
    EXPECT_NE(after, before);
    LOGFONT lf{};
    ASSERT_NE(GetObject(after, sizeof lf, &lf), 0);
    // Converts tenths of a point to pixels at 96 per inch, rounded to nearest: 160 gives -(15360 +
    // 360) / 720 = -21. The negative sign asks for character height.
    EXPECT_EQ(lf.lfHeight, -(size * 96 + 360) / 720);
    AppSettings::EditorFont = kept;
}

TEST_F(IdeWiring, InsertMatrixPutsItsTextAtTheCaretAsOneUndoStep)
{
    ASSERT_TRUE(Start());
    CVeldraDoc* doc = Open("a.vdx", "x = 1;\n");
    ASSERT_NE(doc, nullptr);
    KyrEditCtrl* edit = Editor(doc);
    // With the undo history cleared, the insertion must be the only step that Undo can take back.
    edit->ClearUndo();
    // Offset 7 is just past "x = 1;\n", the start of the empty second line.
    ASSERT_TRUE(edit->SetCaretOffset(7, false, true));
    vetest::ScriptedEditors script;
    script.Add([](CDialog* d) {
        auto* dlg = dynamic_cast<CMatrixDlg*>(d);
        ASSERT_TRUE(dlg);
        vetest::TypeAndLeave(d, IDC_VE_ROWS, "1");
        vetest::TypeAndLeave(d, IDC_VE_COLUMNS, "2");
        dlg->m_grid.ApplyCellEdit(1, 2, "5");   // the grid counts its header row and column
        d->SetDlgItemText(IDC_VE_NAME, "m");
        vetest::PostCommand(d, IDOK);
    });
    Frame()->SendMessage(WM_COMMAND, ID_INSERT_MATRIX);
    PumpUntilIdle();
    EXPECT_TRUE(script.AllRan());
    // Only cell (1, 2) is given a value, so the first cell of the 1x2 matrix stays 0.
    const CValue expected = Parse("[0, 5]");
    std::string body;
    // The insertion is "m = " plus the value in the editor format, with nothing added after it.
    EXPECT_EQ(edit->Text(), "x = 1;\nm = " + ValueFormat(expected, body, &AppSettings::EditorFormat));
    ASSERT_TRUE(edit->Undo());
    EXPECT_EQ(edit->Text(), "x = 1;\n");
    // One Undo removes the whole insertion and leaves nothing more to undo.
    EXPECT_FALSE(edit->CanUndo());
}

TEST_F(IdeWiring, PropertiesReplacesTheLiteralUnderTheCaret)
{
    ASSERT_TRUE(Start());
    const std::string text = "a = [1, 2; 3, 4]\n";
    CVeldraDoc* doc = Open("a.vdx", text);
    ASSERT_NE(doc, nullptr);
    KyrEditCtrl* edit = Editor(doc);
    edit->ClearUndo();
    // Offset 6 is the comma after the 1, inside the matrix literal. Properties must find the
    // literal around the caret.
    ASSERT_TRUE(edit->SetCaretOffset(6, false, true));
    vetest::ScriptedEditors script;
    std::string openedName;
    script.Add([&](CDialog* d) {
        auto* dlg = dynamic_cast<CMatrixDlg*>(d);
        ASSERT_TRUE(dlg);
        // The dialog's name box shows the variable the literal is assigned to.
        openedName = d->GetDlgItemText(IDC_VE_NAME);
        // With the header row and column counted, grid cell (2, 1) is the second row, first
        // column, so 3 becomes 30.
        dlg->m_grid.ApplyCellEdit(2, 1, "30");
        vetest::PostCommand(d, IDOK);
    });
    Frame()->SendMessage(WM_COMMAND, ID_EDIT_PROPERTIES);
    PumpUntilIdle();
    EXPECT_TRUE(script.AllRan());
    EXPECT_EQ(openedName, "a");
    const CValue expected = Parse("[1, 2; 30, 4]");
    std::string body;
    // Only the literal is replaced. The "a = " before it and the line end after it stay as they
    // were.
    EXPECT_EQ(edit->Text(), "a = " + ValueFormat(expected, body, &AppSettings::EditorFormat) + "\n");
    ASSERT_TRUE(edit->Undo());
    EXPECT_EQ(edit->Text(), text);
}

TEST_F(IdeWiring, AltOneShowsTheFunctionsWindowAndGoToMovesTheCaret)
{
    ASSERT_TRUE(Start());
    CVeldraDoc* doc = Open("f.vdx", "x = 1;\n\nfunction y = twice(a)\n  y = 2 * a;\nend\n");
    ASSERT_NE(doc, nullptr);
    // The window comes with the document, docked at the left of its frame
    // (the variables window at the right); Tools Functions toggles it.
    CFunctionsBar* first = FindFunctionsBar(doc);
    ASSERT_NE(first, nullptr);
    CWnd* dock = CWnd::FromHandle(::GetParent(first->m_hWnd));
    ASSERT_NE(dock, nullptr);
    // The bar's parent is a dock bar, and that dock bar's control ID shows which side it is docked
    // on.
    EXPECT_EQ(dock->GetDlgCtrlID(), (int)AFX_IDW_DOCKBAR_LEFT);
    // Probe runs the command's update handler through the frame. A check of 1 means the window is
    // shown.
    EXPECT_EQ(Probe(Frame(), ID_TOOLS_FUNCTIONS).checked, 1);
    Frame()->SendMessage(WM_COMMAND, ID_TOOLS_FUNCTIONS);
    PumpUntilIdle();
    EXPECT_EQ(FindFunctionsBar(doc), nullptr);
    EXPECT_EQ(Probe(Frame(), ID_TOOLS_FUNCTIONS).checked, 0);

    KyrEditCtrl* edit = Editor(doc);
    edit->SetFocus();
    // Focus is in the editor, so Alt+1 goes through the application's accelerators and brings the
    // window back.
    Key('1', VK_MENU);
    CFunctionsBar* bar = FindFunctionsBar(doc);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsVisible());
    CFunctionsDlg& dlg = bar->m_dlg;
    dlg.SelectGroup("Local");
    int row = -1;
    for (int i = 0; i < (int)dlg.m_rows.size(); ++i)
        if (dlg.ItemText(i, 0) == "twice") row = i;
    ASSERT_GE(row, 0);
    dlg.SelectRow(row);
    dlg.SendMessage(WM_COMMAND, ID_FUNCTIONS_GOTO, 0);
    PumpUntilIdle();
    // CaretLine is 0-based, and "function y = twice(a)" is the document's third line, so the
    // expected value is 2.
    EXPECT_EQ(edit->CaretLine(), 2);
    // Add Function puts the prototype at the caret.
    const std::string prototype = dlg.ItemText(row, 1);
    ASSERT_FALSE(prototype.empty());
    const std::string before = edit->Text();
    const int at = edit->CaretOffset();
    dlg.SendMessage(WM_COMMAND, ID_FUNCTIONS_ADD, 0);
    PumpUntilIdle();
    EXPECT_EQ(edit->Text(), before.substr(0, (size_t)at) + prototype + before.substr((size_t)at));
    // Undo restores the text so that the translation below sees the original program.
    ASSERT_TRUE(edit->Undo());

    // A new translation keeps the rows pointing at the new functions.
    Frame()->SendMessage(WM_COMMAND, ID_PROGRAM_CALCULATE);
    ASSERT_TRUE(PumpUntil([&] { return doc->GetRunState() == RunState::Idle; }));
    dlg.SelectGroup("Local");
    // After the new translation, the Local group still lists exactly the one function the document
    // defines.
    ASSERT_EQ(dlg.m_rows.size(), 1u);
    EXPECT_EQ(dlg.ItemText(0, 0), "twice");
}

TEST_F(IdeWiring, DotsOnAnIdleDocumentOpenAReadOnlyModelessEditorThatCalculateCloses)
{
    ASSERT_TRUE(Start());
    CVeldraDoc* doc = Open("m.vdx", "m = [1, 2; 3, 4];\n");
    ASSERT_NE(doc, nullptr);
    // The program runs first so that the variables window has a row for m.
    Frame()->SendMessage(WM_COMMAND, ID_PROGRAM_CALCULATE);
    ASSERT_TRUE(PumpUntil([&] { return doc->GetRunState() == RunState::Idle; }));
    CVariablesBar* bar = FindVariablesBar(doc);
    ASSERT_NE(bar, nullptr);
    CVariablesDlg& d = bar->m_dlg;
    int row = -1;
    for (int i = 0; i < (int)d.m_rows.size(); ++i)
        if (d.m_rows[(size_t)i].name == "m") row = i;
    ASSERT_GE(row, 0);
    d.SelectRow(row);
    d.SendMessage(WM_COMMAND, MAKELONG(IDC_VR_OPEN, BN_CLICKED), (LPARAM)::GetDlgItem(d.m_hWnd, IDC_VR_OPEN));
    PumpUntilIdle();
    // The editor is registered in the document's editor lists, which is how modeless value editors
    // are tracked; a modal editor at a break leaves them empty.
    ASSERT_EQ(doc->editorLists.MatrixEditors().size(), 1u);
    CMatrixDlg* editor = doc->editorLists.MatrixEditors()[0];
    // The document is idle, not at a break, so its value is shown but cannot be edited.
    EXPECT_TRUE(editor->m_grid.IsReadOnly());
    // A run closes every value editor before the tables change.
    Frame()->SendMessage(WM_COMMAND, ID_PROGRAM_CALCULATE);
    // This is checked straight after SendMessage, before any pumping, so the editors must already
    // be closed by the Calculate command itself.
    EXPECT_EQ(doc->editorLists.Count(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return doc->GetRunState() == RunState::Idle; }));
}

TEST_F(IdeWiring, AModelessMatrixEditorFollowsTheViewsRefreshMessage)
{
    ASSERT_TRUE(Start());
    CVeldraDoc* doc = Open("m.vdx", "m = [1, 2; 3, 4];\n");
    ASSERT_NE(doc, nullptr);
    Frame()->SendMessage(WM_COMMAND, ID_PROGRAM_CALCULATE);
    ASSERT_TRUE(PumpUntil([&] { return doc->GetRunState() == RunState::Idle; }));
    OpenVariable(doc, "m");
    ASSERT_EQ(doc->editorLists.MatrixEditors().size(), 1u);
    CMatrixDlg* editor = doc->editorLists.MatrixEditors()[0];
    // The editor starts with the 2-row matrix from the run.
    EXPECT_EQ(editor->GetDlgItemText(IDC_VE_ROWS), "2");
    // The value changes under the editor as a program's refresh would find it.
    CVariablesDlg& vars = FindVariablesBar(doc)->m_dlg;
    CVarSlot* slot = nullptr;
    for (const VariableRow& r : vars.m_rows)
        if (r.name == "m" && r.table) slot = r.table->Find("m");
    ASSERT_TRUE(slot && slot->value);
    *slot->value = Parse("[1, 2, 3; 4, 5, 6; 7, 8, 9]");
    // The refresh message is sent to the program view with wParam 2, as a running program's
    // refresh would be.
    doc->GetProgramView()->SendMessage(WM_USER + 400, 2, 0);
    PumpUntilIdle();
    ASSERT_EQ(doc->editorLists.MatrixEditors().size(), 1u);
    EXPECT_EQ(editor->GetDlgItemText(IDC_VE_ROWS), "3");
    EXPECT_EQ(editor->GetDlgItemText(IDC_VE_COLUMNS), "3");
    // Three data rows plus the header row give 4 grid rows.
    EXPECT_EQ(editor->m_grid.GetRowCount(), 4);
    // With the header counted, cell (3, 3) is the last cell of the 3x3 matrix, which holds 9.
    EXPECT_STREQ(editor->m_grid.GetCellText(3, 3), "9");
    EXPECT_TRUE(editor->m_grid.IsReadOnly());
}

// The editor format writes a structure and a matrix over several lines;
// Insert in the editor "..." opened puts in the whole statement, which a
// program reads back.
TEST_F(IdeWiring, InsertInAVariablesEditorPutsTheWholeValue)
{
    ASSERT_TRUE(Start());
    const std::string program = "p.name = \"point\"; p.x = 1;\nM = [1,2;3,4];\n";
    CVeldraDoc* doc = Open("v.vdx", program);
    ASSERT_NE(doc, nullptr);
    Frame()->SendMessage(WM_COMMAND, ID_PROGRAM_CALCULATE);
    ASSERT_TRUE(PumpUntil([&] { return doc->GetRunState() == RunState::Idle; }));
    KyrEditCtrl* edit = Editor(doc);
    // Here p is a structure and M is a matrix, so each opens a different kind of modeless editor.
    for (const char* name : {"p", "M"}) {
        SCOPED_TRACE(name);
        // The caret goes to the end each time, so every insertion lands after the original
        // program.
        ASSERT_TRUE(edit->SetCaretOffset((int)edit->Text().size(), false, true));
        OpenVariable(doc, name);
        ASSERT_EQ(doc->editorLists.Count(), 1u);
        // The editor opened is the matrix editor if there is one, and otherwise the structure
        // editor.
        CDialog* editor = doc->editorLists.MatrixEditors().empty()
                              ? static_cast<CDialog*>(doc->editorLists.RecordsEditors().at(0))
                              : doc->editorLists.MatrixEditors()[0];
        RECT r;
        ::GetWindowRect(::GetDlgItem(editor->m_hWnd, IDOK), &r);
        // A real mouse click at the centre of the IDOK button, which is the editor's Insert
        // button, goes through the full input path.
        InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PumpUntilIdle();
        EXPECT_EQ(doc->editorLists.Count(), 0u);   // Insert closes a modeless editor
        // A terminator is added after each insertion so that the next one starts on a statement of
        // its own.
        edit->InsertText(";\n");
    }
    const std::string text = edit->Text();
    // rfind(program, 0) equal to 0 means the text still begins with the untouched original
    // program.
    ASSERT_EQ(text.rfind(program, 0), 0u) << text;
    const std::string inserted = text.substr(program.size());
    // Runs only the inserted statements and prints p and M. The result is compared with a batch
    // run of the same values written out by hand.
    const std::string got = RunBatchText(root / "batch" / "v.vdx", inserted + "p;\nM;\n");
    // A parse failure in the inserted text would show up as an "Error" in the output.
    EXPECT_EQ(got.find("Error"), std::string::npos) << got << inserted;
    EXPECT_EQ(got, RunBatchText(root / "batch" / "w.vdx", "p = {name=\"point\", x=1};\nM = [1,2;3,4];\np;\nM;\n"))
        << inserted;
}

// A quote, a backslash before a letter of an escape, in a string alone, in a
// structure's field, in a matrix's cells and nested deeper: Insert in the
// editor "..." opened writes statements that make the same values again.
TEST_F(IdeWiring, InsertedStringsWithQuotesAndBackslashesReadBackAsTheSameValues)
{
    // Each case is one variable and the statements that build it. Inside a string, a doubled quote
    // stands for one quote character.
    ASSERT_TRUE(Start());
    struct Case {
        const char* name;
        const char* statements;
    } cases[] = {
        {"s", "s = \"say \"\"hi\"\"\";"},
        {"q", "q = \"\"\"\";"},   // one quote: a Char
        {"b", "b = \"C:\\\\new\\\\table\\\\\";"},
        {"p", "p.name = \"say \"\"hi\"\"\"; p.path = \"a\\\\nb\"; p.x = 1;"},
        {"M", "M = [\"a\"\"b\", \"c\"; \"d\\\\t\", \"\"\"\"];"},
        {"n", "n.m = [\"x\"\"y\", \"z\\\\\"]; n.in.q = \"\"\"q\"\"\"; n.in.r = \"back\\\\slash\";"},
        {"K", "K = [p, 2; n, \"\"\"\\\\n\"\"\"];"},
    };
    std::string program, shown;
    for (const Case& c : cases) {
        program += std::string(c.statements) + "\n";
        shown += std::string(c.name) + ";\n";
    }
    // The batch run of the original program prints every variable. That output is the reference
    // the inserted statements must reproduce.
    const std::string expected = RunBatchText(root / "batch" / "first.vdx", program + shown);
    // If the reference run itself fails, the comparison below would mean nothing, so the test
    // stops.
    ASSERT_EQ(expected.find("Error"), std::string::npos) << expected;
    CVeldraDoc* doc = Open("q.vdx", program);
    ASSERT_NE(doc, nullptr);
    Frame()->SendMessage(WM_COMMAND, ID_PROGRAM_CALCULATE);
    ASSERT_TRUE(PumpUntil([&] { return doc->GetRunState() == RunState::Idle; }));
    KyrEditCtrl* edit = Editor(doc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(edit->SetCaretOffset((int)edit->Text().size(), false, true));
        OpenVariable(doc, c.name);
        const CValueEditorLists& lists = doc->editorLists;
        ASSERT_EQ(lists.Count(), 1u);
        // Opens whichever editor kind the value needs, trying matrix first, then structure, then a
        // scalar editor.
        CDialog* editor = !lists.MatrixEditors().empty()    ? static_cast<CDialog*>(lists.MatrixEditors()[0])
                          : !lists.RecordsEditors().empty() ? static_cast<CDialog*>(lists.RecordsEditors()[0])
                                                            : static_cast<CDialog*>(lists.ScalarEditors().at(0));
        RECT r;
        ::GetWindowRect(::GetDlgItem(editor->m_hWnd, IDOK), &r);
        InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PumpUntilIdle();
        // Insert closes each modeless editor, so the lists are empty before the next variable is
        // opened.
        EXPECT_EQ(lists.Count(), 0u);
        edit->InsertText(";\n");
    }
    const std::string text = edit->Text();
    ASSERT_EQ(text.rfind(program, 0), 0u) << text;
    const std::string inserted = text.substr(program.size());
    // Only the inserted statements run here, so the output matches the reference only if they
    // rebuild every value exactly.
    const std::string got = RunBatchText(root / "batch" / "again.vdx", inserted + shown);
    EXPECT_EQ(got.find("Error"), std::string::npos) << got << inserted;
    EXPECT_EQ(got, expected) << inserted;
}

TEST_F(IdeWiring, EditsAtABreakReachTheProgram)
{
    ASSERT_TRUE(Start());
    // Lines: m (matrix), s (structure), b (binary), then x = 0 as the place to stop, then prints
    // of the three values.
    CVeldraDoc* doc = Open("p.vdx", "m = [1, 2; 3, 4];\ns = {a=1, b=\"x\"};\nb = <0102>;\nx = 0;\nm;\ns;\nb;\n");
    ASSERT_NE(doc, nullptr);
    CVeldraEditCtrl* edit = doc->GetProgramView()->GetVeldraEdit();
    edit->SetFocus();
    // Line index 3 is "x = 0;". F9 sets a breakpoint there, before the values are printed.
    edit->SetCaretOffset(edit->GetLineOffset(3), true, true);
    Key(VK_F9);
    Key(VK_F5);
    ASSERT_TRUE(BreaksOn(doc, 1));
    Key(VK_F5);
    ASSERT_TRUE(BreaksOn(doc, 4));

    // Scripts run in the order the dialogs open: the matrix editor for m, the structure editor for
    // s, the nested editor for field a, then the binary editor for b.
    vetest::ScriptedEditors script;
    script.Add([](CDialog* d) {
        auto* dlg = dynamic_cast<CMatrixDlg*>(d);
        ASSERT_TRUE(dlg);
        dlg->m_grid.ApplyCellEdit(2, 1, "30");   // cell (2, 1)
        vetest::PostCommand(d, IDOK);
    });
    script.Add([](CDialog* d) {
        auto* dlg = dynamic_cast<CStructEditDlg*>(d);
        ASSERT_TRUE(dlg);
        // Row 0 is field a. Its editor opens modally from inside this one, so the third script
        // runs before this OK is handled.
        dlg->OpenRow(0);   // field a through its own editor
        vetest::PostCommand(d, IDOK);
    });
    script.Add([](CDialog* d) {
        EXPECT_EQ(d->GetDlgItemText(IDC_VE_NAME), "a");
        vetest::TypeAndLeave(d, IDC_VE_VALUE, "5");
        vetest::PostCommand(d, IDOK);
    });
    script.Add([](CDialog* d) {
        auto* dlg = dynamic_cast<CBinaryDlg*>(d);
        ASSERT_TRUE(dlg);
        // Sets the bytes to ff 02, which matches the <ff 02> literal in the batch program below.
        dlg->m_hex.SetBytes({0xff, 0x02});
        vetest::PostCommand(d, IDOK);
    });
    OpenVariable(doc, "m");
    OpenVariable(doc, "s");
    OpenVariable(doc, "b");
    EXPECT_TRUE(script.AllRan());
    EXPECT_EQ(doc->editorLists.Count(), 0u);   // modal at a break
    Key(VK_F5);
    ASSERT_TRUE(PumpUntil([&] { return doc->GetRunState() == RunState::Idle; }));
    // The reference run writes the same edits as plain statements, m[2, 1] = 30 and s.a = 5,
    // before the values are printed.
    const std::string want =
        RunBatchText(root / "batch" / "p.vdx",
                     "m = [1, 2; 3, 4];\ns = {a=1, b=\"x\"};\nb = <ff 02>;\nx = 0;\nm[2, 1] = 30;\ns.a = 5;\nm;\ns;\nb;\n");
    // Checks that the reference really contains the edited cell, so an empty or failed batch run
    // cannot pass.
    ASSERT_NE(want.find("30"), std::string::npos) << want;
    // After the first start's notice, exactly what the batch run prints.
    const std::string got = WithoutCr(Frame()->m_wndOutputBar.m_output.GetWindowText());
    // Only the tail is compared, because the output window also holds the notice printed when the
    // program first starts.
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(got.substr(got.size() - want.size()), want) << got;
}

TEST_F(IdeWiring, AValueFixedAtAnErrorBreakLetsTheStatementRetry)
{
    ASSERT_TRUE(Start());
    // z is 1x3, so z * ones(2, 2) fails on the second line and the run stops there with an error
    // break.
    CVeldraDoc* doc = Open("z.vdx", "z = [1, 2, 3];\ny = z * ones(2, 2);\n");
    ASSERT_NE(doc, nullptr);
    doc->GetProgramView()->SetFocus();
    // Clears earlier message boxes so that only the error's box is counted.
    TakeMessageBoxLog();
    Key(VK_F5);
    ASSERT_TRUE(BreaksOn(doc, 1));
    Key(VK_F5);
    ASSERT_TRUE(BreaksOn(doc, 2));
    // The error is reported once, in a message box with exactly this text.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Veldra error is occured"}));
    vetest::ScriptedEditors script;
    script.Add([](CDialog* d) {
        ASSERT_TRUE(dynamic_cast<CMatrixDlg*>(d));
        // Two columns make z 1x2, which matches the 2 rows of ones(2, 2), so the statement can
        // succeed when retried.
        vetest::TypeAndLeave(d, IDC_VE_COLUMNS, "2");
        vetest::PostCommand(d, IDOK);
    });
    OpenVariable(doc, "z");
    EXPECT_TRUE(script.AllRan());
    // F10 steps, which runs the failed statement again with the edited z.
    Key(VK_F10);
    ASSERT_TRUE(PumpUntil([&] {
        PumpUntilIdle([&](MSG& m) { return app->PreTranslateMessage(&m) != FALSE; });
        return doc->GetRunState() == RunState::Idle;
    }));
    EXPECT_TRUE(BoxTexts().empty());
    const std::string out = Frame()->m_wndOutputBar.m_output.GetWindowText();
    // Only the error that made the break; the retried statement succeeded.
    const size_t first = out.find("Error");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("Error", first + 1), std::string::npos) << out;
}

TEST_F(IdeWiring, EachInsertCommandReachesItsDialog)
{
    ASSERT_TRUE(Start());
    CVeldraDoc* doc = Open("a.vdx", "x = 1;\n");
    ASSERT_NE(doc, nullptr);
    KyrEditCtrl* edit = Editor(doc);
    using Is = bool (*)(CWnd*);
    const struct {
        UINT id;
        Is is;
    } rows[] = {
        {ID_INSERT_STATEMENT, [](CWnd* w) { return dynamic_cast<CStatementDlg*>(w) != nullptr; }},
        {ID_INSERT_FUNCTION, [](CWnd* w) { return dynamic_cast<CFunctionDlg*>(w) != nullptr; }},
        {ID_INSERT_OPERATION, [](CWnd* w) { return dynamic_cast<COperationDlg*>(w) != nullptr; }},
        {ID_INSERT_NEW_FUNCTION, [](CWnd* w) { return dynamic_cast<CNewFunctionDlg*>(w) != nullptr; }},
        {ID_INSERT_STRUCTURE, [](CWnd* w) { return dynamic_cast<CStructEditDlg*>(w) != nullptr; }},
        {ID_INSERT_BINARY, [](CWnd* w) { return dynamic_cast<CBinaryDlg*>(w) != nullptr; }},
    };
    Scripter scripter;
    for (const auto& r : rows) {
        bool reached = false;
        // The Scripter is armed again on each pass because each script runs only once.
        scripter.RunInNextModal([&](HWND active) {
            CWnd* w = CWnd::FromHandlePermanent(active);
            reached = w && r.is(w);
            // Cancel is posted to whatever window is active, so even a wrong dialog closes and the
            // loop goes on.
            if (w) w->PostMessage(WM_COMMAND, IDCANCEL, 0);
        });
        Frame()->SendMessage(WM_COMMAND, r.id);
        PumpUntilIdle();
        EXPECT_TRUE(reached) << r.id;
        EXPECT_EQ(edit->Text(), "x = 1;\n") << r.id;   // cancelled: nothing inserted
    }
    // OK in the new-function dialog inserts its skeleton at the caret.
    ASSERT_TRUE(edit->SetCaretOffset(0, false, true));
    scripter.RunInNextModal([&](HWND active) {
        CWnd* w = CWnd::FromHandlePermanent(active);
        ASSERT_TRUE(w);
        w->SetDlgItemText(IDC_NEWFN_NAME, "f");
        w->PostMessage(WM_COMMAND, IDOK, 0);
    });
    Frame()->SendMessage(WM_COMMAND, ID_INSERT_NEW_FUNCTION);
    PumpUntilIdle();
    std::string skeleton;
    // The expected skeleton comes from the same builder, called with an empty input list, output
    // list and description, and the current InsertAsExample setting.
    ASSERT_EQ(BuildNewFunctionText("f", "", "", "", AppSettings::InsertAsExample, skeleton), NEWFN_OK);
    EXPECT_EQ(edit->Text(), skeleton + "x = 1;\n");
}

}  // namespace
