// The settings sheet driven through its controls headless: range texts,
// the call limit that follows the stack size, refusals that change nothing,
// the remembered page, the settings file after OK, and the Modules tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "devices/function_modules.h"
#include "ide/dialogs/folder_dialog.h"
#include "ide/run/settings.h"
#include "ide/dialogs/settings_ids.h"
#include "ide/dialogs/settings_sheet.h"
#include "ide/run/watch_gate.h"
#include "interpreter/program_steps.h"
#include "interpreter/statement_module.h"
#include "platform/afx/settings_file.h"
#include "platform/afx_test_util.h"
#include "platform/controls/controls.h"
#include "platform/kernel/library.h"
#include "support/capture.h"
#include "values/identifier_ids.h"

namespace fs = std::filesystem;

namespace {

// Every setting the sheet writes, back to what it was after each test.
struct KeepSettings {
    // The snapshot is taken when the fixture's KeepSettings member is built, before the test body
    // runs; the last two flags are never read back by the destructor.
    bool flags[6] = {AppSettings::OutputAutoOpen, AppSettings::TimeLabel, AppSettings::UseAsConsole,
                     AppSettings::InsertAsExample, false, false};
    int ints[5] = {AppSettings::NumericPrecision, AppSettings::VariablesUpdatePeriod, AppSettings::MaxCallDepth,
                   AppSettings::StackSize, AppSettings::ThreadPriority};
    FontSetting fonts[5] = {AppSettings::VariablesFont, AppSettings::WatcherFont, AppSettings::OutputFont,
                            AppSettings::EditorFont, AppSettings::TooltipFont};
    ValueTextFormat editor = AppSettings::EditorFormat, display = CurrentDisplayTextFormat();
    LayerColor layers[AppSettings::LayerCount];
    std::string folders[2] = {AppSettings::FunctionsFolder, AppSettings::ModulesFolder};
    KeepSettings() { std::copy(std::begin(AppSettings::LayerColors), std::end(AppSettings::LayerColors), layers); }
    // Puts every snapshotted setting back so one test's OK or Apply cannot leak into the next test
    // through the global AppSettings.
    ~KeepSettings()
    {
        using namespace AppSettings;
        OutputAutoOpen = flags[0], TimeLabel = flags[1], UseAsConsole = flags[2], InsertAsExample = flags[3];
        NumericPrecision = ints[0], VariablesUpdatePeriod = ints[1], MaxCallDepth = ints[2], StackSize = ints[3];
        ThreadPriority = ints[4];
        VariablesFont = fonts[0], WatcherFont = fonts[1], OutputFont = fonts[2], EditorFont = fonts[3];
        TooltipFont = fonts[4];
        EditorFormat = editor;
        SetDisplayTextFormat(display);
        std::copy(std::begin(layers), std::end(layers), LayerColors);
        FunctionsFolder = folders[0], ModulesFolder = folders[1];
        // Not restored from the snapshot: watcher calls are always switched off after a test,
        // whatever they were before it.
        WatcherCallsEnabled().store(false);
    }
};

class SettingsSheet : public AfxTest {
protected:
    KeepSettings keep;

    // Sends WM_COMMAND the way the control itself would: the control id in the low word, the
    // notification code in the high word, and the control's handle as lParam.
    static void Command(CWnd& page, int id, int code)
    {
        page.SendMessage(WM_COMMAND, (WPARAM)MAKELONG(id, code), (LPARAM)::GetDlgItem(page.m_hWnd, id));
    }
    // CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELCHANGE the
    // page reacts to is sent by hand.
    static void Choose(CWnd& page, int id, int index)
    {
        ::SendMessage(::GetDlgItem(page.m_hWnd, id), CB_SETCURSEL, (WPARAM)index, 0);
        Command(page, id, CBN_SELCHANGE);
    }
    // Typing replaces the text and notifies the page.
    static void Type(CWnd& page, int id, const std::string& text) { page.SetDlgItemText(id, text); }
};

// Index 3 is the Program page. The call limit is 300 calls per megabyte of stack, so 1 Mb gives
// 300 and 2.5 Mb gives 750.
TEST_F(SettingsSheet, StackSizeSetsTheCallLimitAndItsSpinStepsByHalfMegabytes)
{
    CSetsSheet sheet("Settings");
    ASSERT_TRUE(sheet.Create());
    ASSERT_TRUE(sheet.SetActivePage(3));
    CSetsProgram& page = sheet.m_program;
    EXPECT_EQ(page.GetDlgItemText(IDC_SETS_CALL_LIMIT), "Min: 1, Max: 300");   // the default 1 Mb
    HWND apply = ::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW);
    // Apply starts disabled and is enabled only once a field changes.
    EXPECT_FALSE(::IsWindowEnabled(apply));
    Type(page, IDC_SETS_EDIT4, "1000");
    EXPECT_TRUE(::IsWindowEnabled(apply));   // a change offers Apply
    Type(page, IDC_SETS_EDIT5, "2.5");
    EXPECT_EQ(page.GetDlgItemText(IDC_SETS_CALL_LIMIT), "Min: 1, Max: 750");
    // Shrinking the stack clamps a call count that is now too large: 1000 drops to the new
    // maximum, 750.
    EXPECT_EQ(page.GetDlgItemText(IDC_SETS_EDIT4), "750");

    struct Step {
        const char* from;
        int delta;
        const char* to;
    };
    // The spin's arrow keys, a click each.
    HWND spin = ::GetDlgItem(page.m_hWnd, IDC_SETS_SPIN2);
    // The stack spin moves in half-megabyte steps within 1..16: 2.5 up gives 3, 1 down stays at 1,
    // 16 up stays at 16, and 4 down three times gives 2.5.
    for (const Step& s : {Step{"2.5", 1, "3"}, Step{"1", -1, "1"}, Step{"16", 1, "16"}, Step{"4", -3, "2.5"}}) {
        Type(page, IDC_SETS_EDIT5, s.from);
        for (int i = 0; i < std::abs(s.delta); ++i) ::SendMessage(spin, WM_KEYDOWN, s.delta > 0 ? VK_UP : VK_DOWN, 0);
        EXPECT_EQ(page.GetDlgItemText(IDC_SETS_EDIT5), s.to) << s.from << " " << s.delta;
    }
    // The call-count spin stops at the limit.
    Type(page, IDC_SETS_EDIT5, "2.5");
    Type(page, IDC_SETS_EDIT4, "749");
    // Three presses up from 749 stop at 750, the limit for 2.5 Mb.
    for (int i = 0; i < 3; ++i) ::SendMessage(::GetDlgItem(page.m_hWnd, IDC_SETS_SPIN1), WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(page.GetDlgItemText(IDC_SETS_EDIT4), "750");
    // The framework's range text for a call count above the limit.
    Type(page, IDC_SETS_EDIT5, "2.5");
    Type(page, IDC_SETS_EDIT4, "751");
    // OK with 751 is refused by the framework's range check. Its message shows the current limit,
    // and MaxCallDepth keeps its old value.
    sheet.PressButton(PSBTN_OK);
    PumpUntilIdle();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Enter a whole number from 1 to 750."}));
    EXPECT_EQ(AppSettings::MaxCallDepth, keep.ints[2]);
    Type(page, IDC_SETS_EDIT4, "700");
    ::SendMessage(::GetDlgItem(page.m_hWnd, IDC_SETS_WATCHER), BM_SETCHECK, BST_CHECKED, 0);
    Choose(page, IDC_SETS_PRIORITY, 0);
    sheet.PressButton(PSBTN_OK);
    PumpUntilIdle();
    // A successful OK destroys the modeless sheet, so its handle is null afterwards.
    EXPECT_EQ(sheet.m_hWnd, nullptr);
    EXPECT_EQ(AppSettings::MaxCallDepth, 700);
    // The stack is stored in bytes: 2.5 × 1048576 = 2621440.
    EXPECT_EQ(AppSettings::StackSize, 2621440);
    // Priority choice index 0 is expected to be stored as -15.
    EXPECT_EQ(AppSettings::ThreadPriority, -15);
    EXPECT_TRUE(WatcherCallsEnabled().load());
}

// The call limit's label shows its whole text on one line, as the static
// draws it (word-wrapped at its width, clipped at its height), for every
// stack size up to the largest limit's four digits.
TEST_F(SettingsSheet, TheCallLimitShowsEveryDigitOfTheMaximum)
{
    CSetsSheet sheet("Settings");
    ASSERT_TRUE(sheet.Create());
    ASSERT_TRUE(sheet.SetActivePage(3));
    CSetsProgram& page = sheet.m_program;
    HWND label = ::GetDlgItem(page.m_hWnd, IDC_SETS_CALL_LIMIT);
    ASSERT_NE(label, nullptr);
    RECT box{};
    ::GetClientRect(label, &box);
    // DT_CALCRECT with DT_WORDBREAK keeps the given width and returns the height the text needs.
    // Text that wraps comes back taller than one line and then fails the height check.
    auto drawn = [&](const std::string& text) {
        HDC dc = ::GetDC(label);
        HFONT font = (HFONT)::SendMessage(label, WM_GETFONT, 0, 0);
        // WM_GETFONT returns null for a static that uses the system font, so the stock GUI font
        // stands in for it.
        HGDIOBJ old = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT));
        // The bottom starts at 0 so that DrawText fills in the height it needs at the label's
        // width.
        RECT r{0, 0, box.right, 0};
        DrawText(dc, text.c_str(), (int)text.size(), &r, DT_CALCRECT | DT_WORDBREAK);
        SelectObject(dc, old);
        ::ReleaseDC(label, dc);
        return r;
    };
    const struct {
        const char* stack;
        const char* text;
    } cases[] = {{"1", "Min: 1, Max: 300"}, {"3", "Min: 1, Max: 900"}, {"3.5", "Min: 1, Max: 1050"},
                 {"4", "Min: 1, Max: 1200"}, {"16", "Min: 1, Max: 4800"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stack);
        Type(page, IDC_SETS_EDIT5, c.stack);
        const std::string text = page.GetDlgItemText(IDC_SETS_CALL_LIMIT);
        EXPECT_EQ(text, c.text);
        const RECT r = drawn(text);
        EXPECT_LE(r.right, box.right) << "wider than the label";
        EXPECT_LE(r.bottom, box.bottom) << "wrapped past the label's height: " << r.bottom << " > " << box.bottom;
    }
}

// A refused Apply must leave the sheet open on the page with the bad field and write no setting
// from any page.
TEST_F(SettingsSheet, FontSizeRefusalsKeepThePageAndChangeNothing)
{
    const ValueTextFormat editorBefore = AppSettings::EditorFormat;
    CSetsSheet sheet("Settings");
    ASSERT_TRUE(sheet.Create());
    ASSERT_TRUE(sheet.SetActivePage(0));
    CSetsGeneral& main = sheet.m_general;
    ::SendMessage(::GetDlgItem(main.m_hWnd, IDC_SETS_CHECK1), BM_SETCHECK, BST_UNCHECKED, 0);
    Type(main, IDC_SETS_EDIT1, "9");
    Type(main, IDC_SETS_SIZE1, "19");
    // Pages are created only when they are first shown, so the Editor page is visited to make its
    // fields take part in Apply.
    ASSERT_TRUE(sheet.SetActivePage(1));   // the Editor page is made too
    ASSERT_TRUE(sheet.SetActivePage(0));
    EXPECT_FALSE(sheet.Apply());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Font size must be ranged within [1,18]"}));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    HWND sizeBox = ::GetDlgItem(main.m_hWnd, IDC_SETS_SIZE1);
    // The size box is a combo box, so focus may land on its inner edit child instead of the box
    // itself.
    EXPECT_TRUE(GetFocus() == sizeBox || GetParent(GetFocus()) == sizeBox);   // the box or its edit
    EXPECT_TRUE(AppSettings::OutputAutoOpen);
    EXPECT_EQ(AppSettings::NumericPrecision, keep.ints[0]);
    EXPECT_EQ(AppSettings::EditorFormat.width, editorBefore.width);

    // The editor's own range, then the tool-tips'.
    Type(main, IDC_SETS_SIZE1, "18");
    CSetsEditor& editor = sheet.m_editor;
    Type(editor, IDC_SETS_EDITOR_SIZE, "29");
    EXPECT_FALSE(sheet.Apply());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Editor font size must be ranged within [1,28]"}));
    // The editor's range refusal switches the sheet to the Editor page, index 1.
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(AppSettings::EditorFont.size, keep.fonts[3].size);
    Type(editor, IDC_SETS_EDITOR_SIZE, "28");
    Type(editor, IDC_SETS_TIP_SIZE, "15");
    EXPECT_FALSE(sheet.Apply());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Tooltips font size must be ranged within [1,14]"}));
    Type(editor, IDC_SETS_TIP_SIZE, "14");

    // Main's own range check is the framework's.
    ASSERT_TRUE(sheet.SetActivePage(0));
    Type(main, IDC_SETS_EDIT1, "18");
    EXPECT_FALSE(sheet.Apply());
    // A precision of 18 fails the framework's own 0..17 range check before the sheet's font checks
    // run.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Enter a whole number from 0 to 17."}));
    Type(main, IDC_SETS_EDIT1, "9");
    // With every field in range, Apply writes all the pages at once.
    EXPECT_TRUE(sheet.Apply());
    EXPECT_FALSE(AppSettings::OutputAutoOpen);
    EXPECT_EQ(AppSettings::NumericPrecision, 9);
    // The general precision is also copied into the editor's number format.
    EXPECT_EQ(AppSettings::EditorFormat.precision, 9);
    EXPECT_EQ(AppSettings::EditorFormat.width, 18);
    // Font sizes are stored in tenths of a point: 18 becomes 180, 28 becomes 280 and 14 becomes
    // 140.
    EXPECT_EQ(AppSettings::VariablesFont.size, 180);
    EXPECT_EQ(AppSettings::EditorFont.size, 280);
    EXPECT_EQ(AppSettings::TooltipFont.size, 140);
    sheet.DestroyWindow();
}

TEST_F(SettingsSheet, ReopensOnTheLastPage)
{
    {
        CSetsSheet sheet("Settings");
        ASSERT_TRUE(sheet.Create());
        EXPECT_EQ(sheet.GetPageCount(), 4);
        const char* captions[] = {"Main", "Editor", "Modules", "Program"};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(sheet.GetPage(i)->m_strCaption, captions[i]);
        // Leaving on the Modules page and then cancelling should still record index 2 as the last
        // page.
        ASSERT_TRUE(sheet.SetActivePage(2));
        sheet.PressButton(PSBTN_CANCEL);
        PumpUntilIdle();
    }
    // LastPage is static, so it outlives the sheet that set it, and the next sheet opens on that
    // page.
    EXPECT_EQ(CSetsSheet::LastPage(), 2);
    CSetsSheet again("Settings");
    ASSERT_TRUE(again.Create());
    EXPECT_EQ(again.GetActiveIndex(), 2);
    again.SetActivePage(0);
    again.DestroyWindow();
    // DestroyWindow also records the page that is active at that moment, here 0.
    EXPECT_EQ(CSetsSheet::LastPage(), 0);
}

// Reads the file one line at a time. A file that cannot be opened yields an empty vector.
std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The sheet opened modally; the script drives it once it is up.
class CScriptedSheet : public CSetsSheet {
public:
    using CSetsSheet::CSetsSheet;
    // Runs inside OnInitDialog, after the base class has set up the pages, while DoModal's own
    // loop is about to take over.
    std::function<void(CScriptedSheet&)> script;
    BOOL OnInitDialog() override
    {
        CSetsSheet::OnInitDialog();
        if (script) script(*this);
        // Returning TRUE lets the dialog manager set the initial focus.
        return TRUE;
    }
};

TEST_F(SettingsSheet, OkThenSaveDiffersFromTheDefaultsOnlyInTheChangedRows)
{
    // The process id in the folder name keeps test runs that happen at the same time from sharing
    // one settings file.
    const fs::path dir = fs::temp_directory_path() / ("veldra-sheet-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "Veldra.conf").string();
    CCaptureStream capture;
    CSettingsFile store(path);
    // Passing false loads every default, so the first save can be compared against the golden file
    // kept in the source tree.
    LoadSettings(store, false);   // the first start: every default
    SaveSettings(store);
    const std::vector<std::string> defaults = Lines(path);
    std::ifstream golden(std::string(std::getenv("VELDRA_SOURCE")) + "/tests/ide/data/settings_defaults.conf");
    std::vector<std::string> goldenLines;
    for (std::string line; std::getline(golden, line);) goldenLines.push_back(line);
    EXPECT_EQ(defaults, goldenLines);

    CScriptedSheet sheet("Settings");
    sheet.script = [&](CScriptedSheet& s) {
        s.SetActivePage(0);
        Type(s.m_general, IDC_SETS_EDIT1, "9");
        s.SetActivePage(1);
        Choose(s.m_editor, IDC_SETS_LAYER, 1);   // "Statement"
        Choose(s.m_editor, IDC_SETS_FOREGROUND, CColorCombo::kAutomaticIndex);
        Choose(s.m_editor, IDC_SETS_LAYER, 3);   // "Comment"
        Choose(s.m_editor, IDC_SETS_BACKGROUND, 16);   // "White"
        s.SetActivePage(3);
        // The 1000 typed here is clamped to 750 when the stack then becomes 2.5 Mb.
        Type(s.m_program, IDC_SETS_EDIT4, "1000");
        Type(s.m_program, IDC_SETS_EDIT5, "2.5");
        // The OK is posted, not sent, so that it is handled by the modal loop only after the
        // script returns from OnInitDialog.
        s.PostMessage(WM_COMMAND, IDOK, 0);
    };
    ASSERT_EQ(sheet.DoModal(), IDOK);
    EXPECT_TRUE(BoxTexts().empty());
    // The Automatic colour choice is stored as all bits set.
    EXPECT_EQ(AppSettings::LayerColors[1].foreground, 0xFFFFFFFFu);
    SaveSettings(store);
    const std::vector<std::string> after = Lines(path);
    // Saving writes the same rows in the same order, so rows can be compared one by one and only
    // the edited ones should differ.
    ASSERT_EQ(after.size(), defaults.size());
    std::vector<std::string> changed;
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != defaults[i]) changed.push_back(after[i]);
    // Row 103 is the precision 9, 401 is 0x2ee = 750 calls, and 402 is 0x280000 = 2621440 bytes.
    EXPECT_EQ(changed, (std::vector<std::string>{
                           "103=dword:00000009",
                           "202=hex:06,01,00,00,ff,ff,ff,7f,32,00,00,00,09,ff,00,00,12,00,00,00",
                           "205=hex:ff,ff,ff,ff,ff,ff,ff,ff,ff,ff,ff,ff,ff,ff,ff,ff,80,00,00,00,ff,ff,ff,ff,"
                           "80,80,80,00,ff,ff,ff,00",
                           "401=dword:000002ee",
                           "402=dword:00280000",
                       }));
    fs::remove_all(dir);
}

// A statement group with settings: Query(0) answers 0, Query(id) records the id.
class CSettingsGroup : public CmdrInfo {
public:
    // A group that only serves the Modules page: it creates no statements, and it logs each Query
    // it receives.
    CSettingsGroup()
    {
        title = "Test settings group";
        description = "A group for the Modules page";
    }
    CStatement* CreateStatement(int, CStatementBlock*) override { return nullptr; }
    int Query(int what) override
    {
        asked.push_back(what);
        // Zero answers 0; any other value answers 1.
        return what == 0 ? 0 : 1;
    }
    std::vector<int> asked;
};

// Searches only the direct children of parent and returns the first item whose text matches, or
// null if none does.
HTREEITEM FindItem(CTreeCtrl& tree, HTREEITEM parent, const std::string& text)
{
    for (HTREEITEM h = tree.GetChildItem(parent); h; h = tree.GetNextSiblingItem(h))
        if (tree.GetItemText(h) == text) return h;
    return nullptr;
}

TEST_F(SettingsSheet, ModulesTreeSettingButtonAndCategorySelection)
{
    // The built-in groups are registered first, so the test group is added after them and ends up
    // last under Statements.
    ProgramSteps::RegisterStatementGroups();
    CSettingsGroup group;
    CStatementModuleList::AddGroup(&group);
    CSetsSheet sheet("Settings");
    ASSERT_TRUE(sheet.Create());
    ASSERT_TRUE(sheet.SetActivePage(2));
    CSetsModules& page = sheet.m_modules;
    CTreeCtrl tree;
    // The wrapper borrows the page's tree handle. It is cleared again before the wrapper goes out
    // of scope.
    tree.m_hWnd = ::GetDlgItem(page.m_hWnd, IDC_SETS_TREE);
    HTREEITEM statements = tree.GetRootItem();
    HTREEITEM devices = tree.GetNextSiblingItem(statements);
    ASSERT_TRUE(devices);
    EXPECT_EQ(tree.GetItemText(statements), "Statements Libraries");
    EXPECT_EQ(tree.GetItemText(devices), "Input/Output Libraries");
    EXPECT_EQ(tree.GetItemText(tree.GetNextSiblingItem(devices)), "Functions Libraries");
    // The first item added is selected: the first group's.
    EXPECT_EQ(tree.GetSelectedItem(), tree.GetChildItem(statements));
    // The first item added is the built-in group, and its title text is checked exactly as
    // spelled.
    EXPECT_EQ(page.GetDlgItemText(IDC_SETS_EDIT3), "Standart statements");

    HTREEITEM mine = FindItem(tree, statements, "Test settings group");
    ASSERT_TRUE(mine);
    tree.SelectItem(mine);
    EXPECT_EQ(page.GetDlgItemText(IDC_SETS_EDIT4), "A group for the Modules page");
    HWND setting = ::GetDlgItem(page.m_hWnd, IDC_SETS_SETTING);
    EXPECT_TRUE(::IsWindowEnabled(setting));
    page.SendMessage(WM_COMMAND, (WPARAM)MAKELONG(IDC_SETS_SETTING, BN_CLICKED), (LPARAM)setting);
    ASSERT_FALSE(group.asked.empty());
    // Every query except the last asks with 0. The last one carries a nonzero id.
    EXPECT_EQ(std::count(group.asked.begin(), group.asked.end(), 0), (long)group.asked.size() - 1);
    const int id = group.asked.back();
    EXPECT_NE(id, 0);
    // That id resolves to the Modules page window, so the group's settings are tied to the page
    // that asked.
    EXPECT_EQ(WindowOfIdentifierId((uint32_t)id), page.m_hWnd);

    // Input/output items never have settings; categories pass the selection on.
    tree.SelectItem(devices);
    HTREEITEM firstDevice = tree.GetChildItem(devices);
    ASSERT_TRUE(firstDevice);
    EXPECT_EQ(tree.GetSelectedItem(), firstDevice);
    EXPECT_FALSE(::IsWindowEnabled(setting));
    tree.SelectItem(devices);   // upwards from its first module
    // Moving up from a category's first module lands on the last module of the category above,
    // here the test group, since it was added last.
    EXPECT_EQ(tree.GetSelectedItem(), mine);   // the last module of the category above
    tree.m_hWnd = nullptr;
    sheet.DestroyWindow();
    // The group must be removed before it goes out of scope, because the list holds a pointer to
    // it.
    CStatementModuleList::RemoveGroup(&group);
}

// The folder typed into the browser once it is up; OK pressed.
std::string g_typedFolder;
// A thread timer, run from the browser's modal loop. It kills itself first so it fires only once,
// then types the folder and posts OK.
void TypeIntoBrowser(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    HWND browser = GetActiveWindow();
    ASSERT_TRUE(::GetDlgItem(browser, IDC_FOLDER_EDIT));
    SetWindowText(::GetDlgItem(browser, IDC_FOLDER_EDIT), g_typedFolder.c_str());
    PostMessage(browser, WM_COMMAND, IDOK, 0);
}

TEST_F(SettingsSheet, BrowseStoresFoldersInsideTheProgramFolderRelative)
{
    CSetsSheet sheet("Settings");
    ASSERT_TRUE(sheet.Create());
    ASSERT_TRUE(sheet.SetActivePage(2));
    CSetsModules& page = sheet.m_modules;
    const std::string program = GetProgramFolder();
    struct Case {
        int button, edit;
        std::string chosen, stored;
    };
    // A folder under the program folder is stored relative, with a leading backslash; the program
    // folder itself becomes a lone backslash; a folder outside it is kept as typed.
    const Case cases[] = {
        {IDC_SETS_BROWSE1, IDC_SETS_EDIT1, program + "/CMakeFiles", "\\CMakeFiles"},
        {IDC_SETS_BROWSE2, IDC_SETS_EDIT2, program, "\\"},
        {IDC_SETS_BROWSE1, IDC_SETS_EDIT1, "/tmp", "/tmp"},
    };
    for (const Case& c : cases) {
        g_typedFolder = c.chosen;
        // The timer has no window and is set before the click, because the click blocks until the
        // browser closes.
        SetTimer(nullptr, 0, 1, TypeIntoBrowser);
        page.SendMessage(WM_COMMAND, (WPARAM)MAKELONG(c.button, BN_CLICKED), (LPARAM)::GetDlgItem(page.m_hWnd, c.button));
        EXPECT_EQ(page.GetDlgItemText(c.edit), c.stored) << c.chosen;
    }
    EXPECT_TRUE(BoxTexts().empty());
    // Apply then copies the edit texts into the folder settings unchanged.
    EXPECT_TRUE(sheet.Apply());
    EXPECT_EQ(AppSettings::FunctionsFolder, "/tmp");
    EXPECT_EQ(AppSettings::ModulesFolder, "\\");
    sheet.DestroyWindow();
}

TEST_F(SettingsSheet, FunctionLibrarySettingsGoToTheModuleWithTheSheetsWindow)
{
    // Beside the program folder build/out: build/test-out/settings-modules.
    const std::string folder = (fs::path(std::getenv("VELDRA_OUT")).parent_path() / "test-out" / "settings-modules").string();
    // The load is expected to find exactly one function module in that folder.
    ASSERT_EQ(CFuncModuleList::Load(folder.c_str()), 1);
    CSetsSheet sheet("Settings");
    ASSERT_TRUE(sheet.Create());
    ASSERT_TRUE(sheet.SetActivePage(2));
    CSetsModules& page = sheet.m_modules;
    CTreeCtrl tree;
    tree.m_hWnd = ::GetDlgItem(page.m_hWnd, IDC_SETS_TREE);
    // Functions is the third root, after Statements and Input/Output.
    HTREEITEM functions = tree.GetNextSiblingItem(tree.GetNextSiblingItem(tree.GetRootItem()));
    HTREEITEM lib = FindItem(tree, functions, "Settings lib");
    ASSERT_TRUE(lib);
    tree.SelectItem(lib);
    tree.m_hWnd = nullptr;
    EXPECT_EQ(page.GetDlgItemText(IDC_SETS_EDIT3), "Settings lib");
    EXPECT_EQ(page.GetDlgItemText(IDC_SETS_EDIT4), "Settings lib");
    EXPECT_EQ(page.GetDlgItemText(IDC_SETS_EDIT5), folder + "/settings_funcs.mfn");
    HWND setting = ::GetDlgItem(page.m_hWnd, IDC_SETS_SETTING);
    ASSERT_TRUE(::IsWindowEnabled(setting));
    page.SendMessage(WM_COMMAND, (WPARAM)MAKELONG(IDC_SETS_SETTING, BN_CLICKED), (LPARAM)setting);
    const FuncModule module = CFuncModuleList::Modules().back();
    // The library exports SettingsShownWith, which reports the window handle its settings were
    // shown with. The test expects the sheet's window, not the page's.
    auto shownWith = (HWND(*)())GetProcAddress((HMODULE)module.module, "SettingsShownWith");
    ASSERT_TRUE(shownWith);
    EXPECT_EQ(shownWith(), sheet.m_hWnd);
    sheet.DestroyWindow();
}

}  // namespace
