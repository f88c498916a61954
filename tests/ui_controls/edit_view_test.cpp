// The editor's view in a headless single-document application: files load
// and save byte for byte, the modified flag follows edits and saves, find
// and replace through the scripted dialog and F3, printing page counts.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <utility>
#include <fstream>
#include <sstream>

#include "platform/afx/afx.h"
#include "platform/afx/cmd_ui.h"
#include "tests/support/common_dialog_script.h"
#include "platform/afx/print_info.h"
#include "platform/afx/print_preview.h"
#include "platform/backend/headless.h"
#include "platform/backend/headless_input.h"
#include "tests/platform/afx_test_util.h"
#include "platform/afx/stand_in_dialogs.h"
#include "ui_controls/edit/edit_view.h"

namespace fs = std::filesystem;

// The framework's page loop, as print preview runs it.
void AfxRunPrintPages(CView* view, CDC* dc, CPrintInfo* info);

namespace {
// The string entry under this id holds the template's document strings, split by line feeds; the
// document template below is registered under the same id.
constexpr UINT IDR_EDITTEST = 140;

// The document keeps no text of its own: its storage is the edit control of its first view, so
// loading and saving go through that control.
class CEditTestDoc : public CDocument {
    DECLARE_DYNCREATE(CEditTestDoc)
public:
    // Yields null once no view is attached, as after the view is destroyed; the cast relies on the
    // template in InitInstance creating KyrEditView views.
    KyrEditView* View() const { return Views().empty() ? nullptr : static_cast<KyrEditView*>(Views().front()); }
    void Serialize(CArchive& ar) override
    {
        // With no view attached, nothing is read or written, so a file's bytes pass only through
        // the control's own Serialize.
        if (KyrEditView* v = View()) v->GetEditCtrl()->Serialize(ar);
    }
};
IMPLEMENT_DYNCREATE(CEditTestDoc, CDocument)

class CEditTestFrame : public CFrameWnd {
    // A plain frame; the dynamic-creation macros are all the document template needs to build it
    // from RUNTIME_CLASS.
    DECLARE_DYNCREATE(CEditTestFrame)
};
IMPLEMENT_DYNCREATE(CEditTestFrame, CFrameWnd)

const AfxStringEntry kStrings[] = {
    {IDR_EDITTEST, "EditTest\nText\nText\nText Files (*.txt)\n.txt"},
    {AFX_IDS_APP_TITLE, "EditViewTest"},
};

// The function-local static runs its initializer once, so every application built by every test in
// the process shares this one module state, with the strings added a single time.
CModuleState* EditTestModule()
{
    static CModuleState* m = [] {
        auto* s = new CModuleState("edit-view-test");
        s->m_resources.AddStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
        return s;
    }();
    return m;
}

class CEditTestApp : public CWinApp {
public:
    // The process id in the profile name keeps test processes that run at the same time from
    // sharing stored settings.
    CEditTestApp() : CWinApp(nullptr, EditTestModule()) { m_pszProfileName = "EditViewTest-" + std::to_string(getpid()); }
    BOOL InitInstance() override
    {
        // Registers the single-document template, then OnFileNew builds the document, frame and
        // view; if no main window came of it, the start is reported as failed.
        AddDocTemplate(new CSingleDocTemplate(IDR_EDITTEST, RUNTIME_CLASS(CEditTestDoc), RUNTIME_CLASS(CEditTestFrame),
                                              RUNTIME_CLASS(KyrEditView)));
        OnFileNew();
        if (!m_pMainWnd) return FALSE;
        // A fixed 600 by 400 frame gives the layout-dependent tests, such as preview button
        // wrapping and pixel probes, the same starting geometry.
        m_pMainWnd->MoveWindow(RECT{40, 40, 640, 440});
        m_pMainWnd->ShowWindow(SW_SHOW);
        return TRUE;
    }
};

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps every CR byte as it is on disk; a file that cannot be opened gives an
    // empty string.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // Writes the bytes exactly, with no line-ending translation, replacing any earlier content.
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

class EditViewTest : public AfxTest {
protected:
    std::unique_ptr<CEditTestApp> app;
    CWinThread* previous = nullptr;
    fs::path dir;

    void SetUp() override
    {
        AfxTest::SetUp();
        // One folder per process id, so parallel runs do not delete each other's files.
        dir = fs::path(testing::TempDir()) / ("edit-view-" + std::to_string(getpid()));
        fs::create_directories(dir);
        app = std::make_unique<CEditTestApp>();
        // Makes the new application the framework's current thread object; the one it replaces is
        // put back in TearDown.
        previous = AfxSetThread(app.get());
        ASSERT_TRUE(app->InitInstance());
        // Lets pending creation and show messages run, so the window exists and is laid out before
        // the test body starts.
        PumpUntilIdle();
    }
    void TearDown() override
    {
        // The frame is destroyed and its messages pumped while the application is still current;
        // only after that are the old thread restored and the application freed.
        if (app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
        PumpUntilIdle();
        AfxSetThread(previous);
        app.reset();
        std::error_code ec;
        // Gives the owner full rights back in case a test left the folder read-only, so remove_all
        // can delete its files; errors go to ec and are ignored.
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
        AfxTest::TearDown();
    }
    CEditTestDoc* Doc()
    {
        return static_cast<CEditTestDoc*>(static_cast<CFrameWnd*>(app->m_pMainWnd)->GetActiveDocument());
    }
    KyrEditView* View() { return Doc()->View(); }
    KyrEditCtrl* Edit() { return View()->GetEditCtrl(); }
    CEditTestDoc* Open(const fs::path& path)
    {
        // The framework answers null when it refuses a file; the pump lets the view take in the
        // loaded text before the test looks at it.
        auto* d = static_cast<CEditTestDoc*>(app->OpenDocumentFile(path.c_str()));
        PumpUntilIdle();
        return d;
    }
    struct CProbeUI : CCmdUI {
        // Starts enabled: a command with no update handler never calls Enable, so it reads as
        // enabled.
        BOOL enabled = TRUE;
        void Enable(BOOL on) override { enabled = on; }
    };
    bool Enabled(UINT id)
    {
        CProbeUI ui;
        ui.m_nID = id;
        // Routes the update through the view's command handling; FALSE leaves a command nobody
        // handles enabled rather than greyed.
        ui.DoUpdate(View(), FALSE);
        return ui.enabled;
    }
};
}   // namespace

TEST_F(EditViewTest, FilesLoadAndSaveByteForByte)
{
    // in is written to disk and opened, out is what saving must write: a lone LF comes back as
    // CRLF, a tab as four spaces, a lone CR is dropped, NUL bytes stay, and a long line shown in
    // pieces is saved without the soft breaks.
    struct Row {
        std::string in, out;
    } rows[] = {
        {"a\r\nb", "a\r\nb"},
        {"a\nb\tc\rd", "a\r\nb    cd"},
        {"", ""},
        {std::string("a\0b\r\nc", 6), std::string("a\0b\r\nc", 6)},
        // Shown in two pieces, saved whole.
        {std::string(3000, 'x'), std::string(3000, 'x')},
        {"a\r\n" + std::string(5000, 'y') + "\r\nb", "a\r\n" + std::string(5000, 'y') + "\r\nb"},
    };
    int i = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(i);
        // The counter goes up inside the second name, so both files of a row carry the same number
        // and each row has files of its own.
        const fs::path in = dir / ("in" + std::to_string(i) + ".txt"), out = dir / ("out" + std::to_string(i++) + ".txt");
        WriteFile(in, r.in);
        CEditTestDoc* doc = Open(in);
        ASSERT_NE(doc, nullptr);
        // Loading is not an edit: neither the document nor the control may count as modified.
        EXPECT_FALSE(doc->IsModified());
        EXPECT_FALSE(Edit()->IsModified());
        // Saving under a new name; the bytes on disk must match out exactly, checked both by
        // content and by size.
        ASSERT_TRUE(doc->OnSaveDocument(out.c_str()));
        EXPECT_EQ(ReadFile(out), r.out);
        EXPECT_EQ(fs::file_size(out), r.out.size());
    }
}

TEST_F(EditViewTest, ModifiedFollowsEditsAndSaves)
{
    const fs::path path = dir / "m.txt";
    WriteFile(path, "abc\r\n");
    CEditTestDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->IsModified());
    // An insert through the control alone is enough to mark the document modified.
    ASSERT_TRUE(Edit()->InsertText("x", 0));
    EXPECT_TRUE(doc->IsModified());
    // A successful save clears both flags, the document's and the control's.
    ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(Edit()->IsModified());
    EXPECT_EQ(ReadFile(path), "xabc\r\n");

    // A save into a folder that cannot be written reports and keeps the old
    // file. Root writes anywhere: there a file-size limit makes the write fail.
    Edit()->InsertText("y", 0);
    // Without root, a folder of read and execute rights only is enough to make this save fail.
    if (geteuid() != 0) {
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(doc->OnSaveDocument(path.c_str()));
        fs::permissions(dir, fs::perms::owner_all);
    } else {
        // Root ignores folder rights, so a soft file-size limit of 2 bytes makes writing the 7
        // bytes of "yxabc\r\n" fail instead.
        struct rlimit old{}, small{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        small = old;
        small.rlim_cur = 2;
        // Past the limit the system raises SIGXFSZ, which ends the process by default; ignored,
        // the write just returns an error.
        auto previous = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        EXPECT_FALSE(doc->OnSaveDocument(path.c_str()));
        // The limit and the signal handler are restored at once, so the later file reads and
        // writes of the test run normally.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, previous);
    }
    // After the failed save the old file is intact, a message box was shown, and the document is
    // still modified.
    EXPECT_EQ(ReadFile(path), "xabc\r\n");
    EXPECT_FALSE(BoxTexts().empty());
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(EditViewTest, FindReplaceDialogAndF3)
{
    CWnd* main = app->m_pMainWnd;
    Edit()->SetText("a ba a");
    Edit()->SetCaretOffset(0, true, false);
    EXPECT_TRUE(Enabled(ID_EDIT_FIND));
    // Fresh text with no history and no selection: undo and cut are greyed.
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    EXPECT_FALSE(Enabled(ID_EDIT_CUT));

    // Replace All "a" -> "aa": every original match once.
    CommonDialogAnswer answer;
    // The scripted answer holds the find text and the replace text split by a line feed.
    answer.text = "a\naa";
    answer.number = FR_DOWN | FR_REPLACEALL;
    PushCommonDialogAnswer(answer);
    View()->SendMessage(WM_COMMAND, ID_EDIT_REPLACE);
    // "a ba a" has three matches and each is replaced once, giving "aa baa aa": the inserted
    // letters are not searched again.
    EXPECT_EQ(Edit()->Text(), "aa baa aa");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Finished searching for 'a'"});
    ASSERT_NE(View()->FindDialog(), nullptr);
    // Modeless: the main window stays usable while the dialog is open.
    EXPECT_FALSE(main->GetStyle() & WS_DISABLED);
    EXPECT_TRUE(IsWindowEnabled(main->m_hWnd));
    // While the dialog is open Find is greyed, and Undo is available because the replace made
    // history.
    EXPECT_FALSE(Enabled(ID_EDIT_FIND));
    EXPECT_TRUE(Enabled(ID_EDIT_UNDO));
    // Find while the dialog is open only focuses it.
    KyrFindReplaceDialog* open = View()->FindDialog();
    View()->SendMessage(WM_COMMAND, ID_EDIT_FIND);
    EXPECT_EQ(View()->FindDialog(), open);

    // "a" -> "A" without match case ends.
    open->Notify(FR_DOWN | FR_REPLACEALL, "a", "A");
    // Without the match-case flag "a" also finds the letters just inserted, so all six become "A".
    EXPECT_EQ(Edit()->Text(), "AA bAA AA");
    // Takes the finished-searching message off the log, so the check below sees only its own box.
    BoxTexts();

    // Find next, then F3 repeats; a miss reports.
    Edit()->SetCaretOffset(0, true, false);
    // In "AA bAA AA" the only "b" is at offset 3, searching down from the caret at 0.
    open->Notify(FR_DOWN | FR_FINDNEXT, "b", "");
    int a, b;
    Edit()->GetSel(&a, &b);
    EXPECT_EQ(a, 3);
    EXPECT_TRUE(Enabled(ID_EDIT_REPEAT));
    // Closing the dialog clears the view's pointer to it; the last search stays for F3.
    open->Notify(FR_DIALOGTERM, "b", "");
    EXPECT_EQ(View()->FindDialog(), nullptr);
    EXPECT_FALSE(main->GetStyle() & WS_DISABLED);
    Edit()->SetCaretOffset(0, true, false);
    // F3 repeats the kept search from the caret, so the selection starts at 3 again.
    View()->SendMessage(WM_COMMAND, ID_EDIT_REPEAT);
    Edit()->GetSel(&a, &b);
    EXPECT_EQ(a, 3);
    // The kept search is shared state read by the repeat command; a string the text lacks makes
    // the repeat report a miss.
    KyrLastSearch().what = "zz";
    View()->SendMessage(WM_COMMAND, ID_EDIT_REPEAT);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Cannot find the string 'zz'"});

    // Closing the view with the dialog open leaves no dialog behind.
    answer.text = "x\n";
    answer.number = FR_DOWN | FR_FINDNEXT;
    PushCommonDialogAnswer(answer);
    View()->SendMessage(WM_COMMAND, ID_EDIT_FIND);
    BoxTexts();
    // Destroying the view while its dialog is open must leave the main window enabled.
    View()->DestroyWindow();
    EXPECT_FALSE(main->GetStyle() & WS_DISABLED);
}

// A line longer than the editor's limit is shown in pieces; a word that
// straddles the break is still one word to find, replace and count.
TEST_F(EditViewTest, FindAndReplaceReachAcrossALongLinesBreak)
{
    // "NEEDLE" from column 2046: two letters before the break, four after.
    const std::string head = "s = \"" + std::string(2040, 'x') + " ";
    // The head is 5 + 2040 + 1 = 2046 bytes, so NEEDLE covers logical 2046 to 2051 and the
    // 2048-byte break falls after "NE"; the whole line is 2046 + 7 + 993 + 2 = 3048 bytes, which
    // makes one soft break.
    const std::string line = head + "NEEDLE " + std::string(993, 'y') + "\";";
    Edit()->SetText(line + "\nNEEDLE = 1;\n");
    ASSERT_EQ(Edit()->SoftBreaks().size(), 1u);
    ASSERT_EQ(Edit()->SoftBreaks()[0], 2048);
    auto selected = [&] { return Edit()->GetSelectedText(); };
    CommonDialogAnswer answer;
    // A drive that does nothing leaves the dialog open without answering; the test then works it
    // through Notify.
    answer.drive = [](HWND) {};
    PushCommonDialogAnswer(answer);
    View()->SendMessage(WM_COMMAND, ID_EDIT_FIND);
    KyrFindReplaceDialog* box = View()->FindDialog();
    ASSERT_NE(box, nullptr);
    struct Row {
        DWORD flags;
        // Logical offsets are turned into the editor's with EditorOffsetOfLogical, which counts
        // the soft break.
        int caret;      // logical
        int found;      // logical start, -1: none
    } rows[] = {
        {FR_DOWN, 0, 2046},
        {FR_DOWN | FR_WHOLEWORD | FR_MATCHCASE, 0, 2046},
        {FR_DOWN, 2047, (int)line.size() + 1},   // from inside it: the next one
        {0, (int)line.size() + 1, 2046},         // upwards
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.flags);
        Edit()->SetCaretOffset(Edit()->EditorOffsetOfLogical(r.caret), true, false);
        box->Notify(r.flags | FR_FINDNEXT, "NEEDLE", "");
        EXPECT_TRUE(BoxTexts().empty());
        EXPECT_EQ(selected(), "NEEDLE");
        int a = -1, b = -1;
        Edit()->GetSel(&a, &b);
        // The lower end of the selection is used since an upward find may leave it reversed;
        // mapped back to a logical offset it must equal found.
        EXPECT_EQ(Edit()->LogicalOffsetOf(std::min(a, b)), r.found);
    }
    // Replace the selected match, then all that are left.
    Edit()->SetCaretOffset(0, true, false);
    // Lower case finds the upper-case word without the match-case flag; FR_REPLACE then replaces
    // only the selected match.
    box->Notify(FR_DOWN | FR_FINDNEXT, "needle", "");
    box->Notify(FR_DOWN | FR_REPLACE, "needle", "pin");
    // head.size() + 7 skips "NEEDLE ", so the expected text keeps the space after "pin" and leaves
    // the second line untouched.
    EXPECT_EQ(Edit()->LogicalText(0, (int)Edit()->Text().size()), head + "pin " + line.substr(head.size() + 7) + "\nNEEDLE = 1;\n");
    // The text is reset so Replace All starts from both matches again.
    Edit()->SetText(line + "\nNEEDLE = 1;\n");
    Edit()->SetCaretOffset(0, true, false);
    box->Notify(FR_DOWN | FR_REPLACEALL, "NEEDLE", "pin");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Finished searching for 'NEEDLE'"});
    EXPECT_EQ(Edit()->LogicalText(0, (int)Edit()->Text().size()), head + "pin " + line.substr(head.size() + 7) + "\npin = 1;\n");
    box->Notify(FR_DIALOGTERM, "", "");
}

// The real box: typed text and Enter find in the editor while the box stays
// open; Escape closes it and the editor has the focus again.
TEST_F(EditViewTest, TheFindBoxIsModelessAndEscapeGivesTheEditorBack)
{
    // The thread's loop: keys go through the windows' PreTranslateMessage.
    auto pump = [&] { PumpUntilIdle([&](MSG& m) { return app->PreTranslateMessage(&m) != FALSE; }); };
    Edit()->SetText("one two one two");
    Edit()->SetCaretOffset(0, true, false);
    HWND box = nullptr;
    CommonDialogAnswer answer;
    // The drive only records the dialog's handle and leaves it open for real keys.
    answer.drive = [&](HWND h) { box = h; };
    PushCommonDialogAnswer(answer);
    View()->SendMessage(WM_COMMAND, ID_EDIT_FIND);
    pump();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(IsWindowVisible(box));
    // The box is active while the main window stays enabled, so it is modeless.
    EXPECT_EQ(GetActiveWindow(), box);
    EXPECT_TRUE(IsWindowEnabled(app->m_pMainWnd->m_hWnd));
    // It opens on the word at the caret, selected: typing replaces it.
    EXPECT_EQ(GetFocus(), GetDlgItem(box, IDC_FIND_WHAT));
    // The box opened on "one", the word at the caret, selected, so typed text replaces it with
    // "two".
    InjectText("two");
    // Enter finds from the caret at 0: the first "two", offsets 4 to 7.
    InjectKeyStroke(VK_RETURN);
    pump();
    int a = -1, b = -1;
    Edit()->GetSel(&a, &b);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 7);
    // A second Enter goes on from that match to the second "two" at 12.
    InjectKeyStroke(VK_RETURN);
    pump();
    Edit()->GetSel(&a, &b);
    EXPECT_EQ(a, 12) << "the second match, the box still open";
    EXPECT_TRUE(IsWindowVisible(box));
    // Escape closes the box, the view drops its pointer and the focus goes back to the editor.
    InjectKeyStroke(VK_ESCAPE);
    pump();
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(View()->FindDialog(), nullptr);
    EXPECT_EQ(GetFocus(), Edit()->m_hWnd);
    // Typing goes to the editor again: it replaces the match found.
    InjectText("x");
    pump();
    // The x typed replaces the selected match at 12 to 15.
    EXPECT_EQ(Edit()->Text(), "one two one x");
}

TEST_F(EditViewTest, PrintingCountsPages)
{
    // TRUE makes the recording context behave as a printer, with its own resolution.
    HDC printer = CreateRecordingDC(TRUE);
    CDC dc(printer);
    const int dpi = GetDeviceCaps(printer, LOGPIXELSY);
    HFONT screen = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Liberation Mono");
    Edit()->SendMessage(WM_SETFONT, (WPARAM)screen, 0);
    // The printer font scales the screen height by the ratio of printer to screen resolution: with
    // 600 and 96 dots per inch, -13 * 600 / 96 = -81 after integer division.
    Edit()->CreatePrintFont(dc);
    LOGFONT lf{};
    ASSERT_TRUE(GetObject(Edit()->PrinterFont(), sizeof lf, &lf));
    HDC screenDC = GetDC(nullptr);
    EXPECT_EQ(lf.lfHeight, -13 * dpi / GetDeviceCaps(screenDC, LOGPIXELSY));
    ReleaseDC(nullptr, screenDC);
    CPrintInfo info;
    info.m_rectDraw = RECT{0, 0, 4000, 6000};
    Edit()->SetText("x");
    info.m_nCurPage = 1;
    // Printing one page of a single line makes the control work out LinesPerPage for this drawing
    // rectangle.
    Edit()->PrintPage(dc, &info);
    const int perPage = Edit()->LinesPerPage();
    ASSERT_GT(perPage, 1);
    // Prints pages until the control clears m_bContinuePrinting and counts them; the cap of 999
    // stops a loop that would never end.
    auto pages = [&](const std::string& text, RECT draw) {
        Edit()->SetText(text);
        CPrintInfo job;
        job.m_rectDraw = draw;
        int n = 0;
        for (UINT page = 1; job.m_bContinuePrinting && page < 1000; ++page) {
            job.m_nCurPage = page;
            Edit()->PrintPage(dc, &job);
            ++n;
        }
        return n;
    };
    // n lines of "line", with or without a final line feed; the line feed must not add a page.
    auto lines = [](int n, bool finalFeed) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "line\n";
        if (!finalFeed && !s.empty()) s.pop_back();
        return s;
    };
    const int firstLine = Edit()->FirstLine();
    const int lineHeight = Edit()->LineHeight();
    const RECT textRect = Edit()->TextRect();
    // Exactly perPage lines fit one page in both forms; one more line needs a second page.
    EXPECT_EQ(pages(lines(perPage, false), info.m_rectDraw), 1);
    EXPECT_EQ(pages(lines(perPage, true), info.m_rectDraw), 1);
    EXPECT_EQ(pages(lines(perPage + 1, false), info.m_rectDraw), 2);
    EXPECT_EQ(pages(lines(perPage + 1, true), info.m_rectDraw), 2);
    // A page under five line heights prints one line a page and ends.
    EXPECT_EQ(pages(lines(3, false), RECT{0, 0, 4000, 10}), 3);
    // Screen state restored.
    EXPECT_EQ(Edit()->FirstLine(), firstLine);
    EXPECT_EQ(Edit()->LineHeight(), lineHeight);
    EXPECT_TRUE(EqualRect(&Edit()->TextRect(), &textRect));
    Edit()->DeletePrintFont();
    // Detached first, so the CDC wrapper does not also release the handle deleted on the next
    // line.
    dc.Detach();
    DeleteDC(printer);
    // The control is given no font before the font is deleted, so it holds no deleted handle.
    Edit()->SendMessage(WM_SETFONT, 0, 0);
    DeleteObject(screen);
}

int PdfPages(const std::string& pdf)
{
    // pdfinfo's output holds a "Pages:" line; atoi skips the spaces after it, so "Pages:   3"
    // gives 3, and -1 means the tool did not run or printed no such line.
    FILE* p = popen(("pdfinfo '" + pdf + "' 2>/dev/null").c_str(), "r");
    if (!p) return -1;
    std::string out;
    char line[256];
    while (fgets(line, sizeof line, p)) out += line;
    pclose(p);
    const size_t at = out.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 6);
}

TEST_F(EditViewTest, PrintCommandWritesAPdf)
{
    const std::string pdf = (dir / "print.pdf").string();
    auto print = [&]() {
        CommonDialogAnswer answer;
        // The scripted print dialog picks the PDF printer and writes to the given path.
        answer.text = AFX_PRINTER_PDF;
        answer.paths = {pdf};
        PushCommonDialogAnswer(answer);
        View()->SendMessage(WM_COMMAND, ID_FILE_PRINT);
        TakeCommonDialogLog();
    };
    Edit()->SetText("one line");
    print();
    // The job just printed set LinesPerPage for the PDF page.
    const int perPage = Edit()->LinesPerPage();
    ASSERT_GT(perPage, 5);
    EXPECT_EQ(PdfPages(pdf), 1);
    std::string text;
    // 2 * perPage + 1 lines fill two pages and put one line on a third.
    for (int i = 0; i < 2 * perPage + 1; ++i) text += "line " + std::to_string(i) + "\n";
    Edit()->SetText(text);
    // The old file is removed so the count below comes from the new job.
    fs::remove(pdf);
    print();
    EXPECT_EQ(PdfPages(pdf), 3);
    // Printing leaves the view at its first line as before.
    EXPECT_EQ(Edit()->FirstLine(), 0);
}

std::string CommandOutput(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// A 200-line program printed from a view scrolled into its middle: the PDF's
// pages hold every line once, in order, each page going on where the last
// one stopped.
TEST_F(EditViewTest, LongTextPrintsEveryLineOnceInOrder)
{
    // The checks below read the PDF's text, so the test is skipped without the tool.
    if (system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is missing (poppler-utils)";
    const std::string pdf = (dir / "long.pdf").string();
    auto label = [](int i) {
        char s[32];
        // Zero-padded so the first four characters tell each line apart: label(7) is "v007 = 7;".
        snprintf(s, sizeof s, "v%03d = %d;", i, i);
        return std::string(s);
    };
    std::string text;
    for (int i = 1; i <= 200; ++i) text += label(i) + "\n";
    Edit()->SetText(text);
    // Printing from a view scrolled into the middle must still begin at the first line and leave
    // the scroll as it was.
    ASSERT_TRUE(Edit()->ScrollBar(SB_VERT, 12, 57));
    const int firstLine = Edit()->FirstLine();
    CommonDialogAnswer answer;
    answer.text = AFX_PRINTER_PDF;
    answer.paths = {pdf};
    PushCommonDialogAnswer(answer);
    View()->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    TakeCommonDialogLog();
    EXPECT_EQ(Edit()->FirstLine(), firstLine);
    const int pages = PdfPages(pdf);
    ASSERT_GE(pages, 3);
    const std::string all = CommandOutput("pdftotext -layout '" + pdf + "' -");
    size_t at = 0;
    for (int i = 1; i <= 200; ++i) {
        const std::string want = label(i);
        // Each label must come after the previous one and appear only once in the whole text.
        const size_t found = all.find(want, at);
        ASSERT_NE(found, std::string::npos) << want << " missing or out of order";
        EXPECT_EQ(all.find(want, found + 1), std::string::npos) << want << " printed twice";
        at = found + want.size();
    }
    // Each page starts where the one before ended.
    for (int p = 2; p <= pages; ++p) {
        const std::string page =
            CommandOutput("pdftotext -layout -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" + pdf + "' -");
        // The first 'v' on a page is its first label; with 60 lines a page, page 2 must start with
        // "v061".
        const size_t v = page.find('v');
        ASSERT_NE(v, std::string::npos) << "page " << p;
        EXPECT_EQ(page.substr(v, 4), label((p - 1) * Edit()->LinesPerPage() + 1).substr(0, 4)) << "page " << p;
    }
}

// The preview's pages of the same text, as pictures: each page shows its own
// lines, so no two pages look alike.
TEST_F(EditViewTest, PreviewPagesOfALongTextDiffer)
{
    std::string text;
    for (int i = 1; i <= 200; ++i) text += "w" + std::to_string(i) + " = " + std::to_string(i * 7) + ";\n";
    Edit()->SetText(text);
    ASSERT_TRUE(Edit()->ScrollBar(SB_VERT, 12, 40));
    CPrintInfo info;
    info.m_bPreview = TRUE;
    // Fills in the paper size and orientation the preview context is made for.
    ASSERT_TRUE(View()->OnPreparePrinting(&info));
    PRINTSETUP setup{info.m_paperWidth, info.m_paperLength, info.m_orientation, nullptr, nullptr};
    // The preview context keeps each printed page as an enhanced metafile, read back below.
    HDC hdc = CreatePreviewDC(&setup);
    ASSERT_NE(hdc, nullptr);
    CDC dc;
    dc.Attach(hdc, false);
    // Marks the context as printing, so the view draws with its printing path.
    dc.m_bPrinting = TRUE;
    DOCINFO di{(int)sizeof(DOCINFO), "Preview", nullptr};
    StartDoc(hdc, &di);
    // Runs the same page loop the preview runs, so the pages are the ones the user would see.
    AfxRunPrintPages(View(), &dc, &info);
    EndDoc(hdc);
    dc.Detach();
    const int pages = GetPreviewPageCount(hdc);
    ASSERT_GE(pages, 3);
    // Each page played as the preview window plays it, at a small size.
    std::vector<std::vector<uint32_t>> pictures;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    const int w = 600, h = 848;
    HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bm);
    for (int i = 0; i < pages; ++i) {
        HENHMETAFILE page = GetPreviewPage(hdc, i);
        RECT all{0, 0, w, h};
        // Each page is played onto a white background, so nothing of the page before remains.
        FillRect(mem, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
        ASSERT_TRUE(PlayEnhMetaFile(mem, page, &all));
        DeleteEnhMetaFile(page);
        std::vector<uint32_t> px((size_t)w * h);
        // Reads 4 bytes a pixel, matching the uint32_t buffer of w * h pixels.
        GetBitmapBits(bm, (LONG)(px.size() * 4), px.data());
        pictures.push_back(std::move(px));
    }
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    DeleteDC(hdc);
    // Page 0 is not one flat colour, so text was drawn; then every pair of pages must differ.
    EXPECT_NE(std::count(pictures[0].begin(), pictures[0].end(), pictures[0][0]), (long)pictures[0].size());
    for (int i = 0; i < pages; ++i)
        for (int j = i + 1; j < pages; ++j) EXPECT_NE(pictures[(size_t)i], pictures[(size_t)j]) << i << " and " << j;
}

// A file of 2^31 bytes is refused with a message before it is read (a sparse
// file: reading it would take 2 GiB); the open document stays as it was.
TEST_F(EditViewTest, FileOf2GiBIsRefusedUnread)
{
    // keep is opened first so there is a document that must survive the refused open.
    const fs::path keep = dir / "keep.txt", big = dir / "big.txt";
    WriteFile(keep, "abc");
    ASSERT_NE(Open(keep), nullptr);
    {
        std::ofstream f(big, std::ios::binary);
    }
    // Extends the empty file to 2^31 = 2147483648 bytes without writing them, so its size is known
    // without reading it.
    ASSERT_EQ(truncate(big.c_str(), (off_t)1 << 31), 0);
    EXPECT_EQ(Open(big), nullptr);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The file is too large to edit."});
    // After the refusal the earlier document and view remain, unmodified.
    ASSERT_NE(Doc(), nullptr);
    ASSERT_NE(View(), nullptr);
    EXPECT_FALSE(Doc()->IsModified());

    // One byte less opens (read from the archive, not from the disk here).
    CArchive ar(CArchive::load, "x\r\ny");
    Edit()->Serialize(ar);
    EXPECT_EQ(Edit()->Text(), "x\ny");
}

// The preview goes through the same pages as printing and leaves the
// editor's screen state as it was; closing the frame while it shows ends
// only the preview.
// The preview's bar, as the user finds it: the buttons turn, show two
// pages, zoom and close; Print closes the preview and prints.
std::function<void()> g_previewStep;
// Fires once: the timer is killed at once and the step is taken out before it runs, so a step can
// install the next step and arm a new timer. The preview command returns only when the preview
// closes, so its steps run from this timer inside its loop.
void PreviewTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (auto step = std::exchange(g_previewStep, nullptr)) step();
}

HWND PreviewWindow(HWND frame)
{
    // Finds the frame's child titled "Print Preview"; null when no preview is open.
    for (HWND h = GetWindow(frame, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        char text[32] = {};
        GetWindowText(h, text, sizeof text);
        if (std::string(text) == "Print Preview") return h;
    }
    return nullptr;
}

std::string ButtonText(HWND preview, UINT id)
{
    char text[32] = {};
    GetWindowText(GetDlgItem(preview, (int)id), text, sizeof text);
    return text;
}

TEST_F(EditViewTest, ThePreviewBarTurnsPagesZoomsClosesAndPrints)
{
    Edit()->SetText("one line");
    // One line fits one preview page.
    ASSERT_EQ(AfxPreviewPageCount(View()), 1);
    const int perPage = Edit()->LinesPerPage();
    ASSERT_GT(perPage, 5);
    std::string text;
    for (int i = 0; i < 2 * perPage + 1; ++i) text += "line " + std::to_string(i) + "\n";
    Edit()->SetText(text);
    HWND main = app->m_pMainWnd->m_hWnd;
    std::vector<std::string> seen;
    auto enabled = [](HWND preview, UINT id) { return IsWindowEnabled(GetDlgItem(preview, (int)id)) != FALSE; };
    g_previewStep = [&] {
        HWND p = PreviewWindow(main);
        ASSERT_NE(p, nullptr);
        // Records each button's label in the starting state, page 1 of 3, with " (grey)" added to
        // disabled ones.
        for (UINT id : {ID_PREVIEW_PRINT, ID_PREVIEW_NEXT, ID_PREVIEW_PREV, ID_PREVIEW_NUMPAGE, ID_PREVIEW_ZOOMIN,
                        ID_PREVIEW_ZOOMOUT, ID_PREVIEW_CLOSE})
            seen.push_back(ButtonText(p, id) + (enabled(p, id) ? "" : " (grey)"));
        // Two clicks on Next reach the third and last page.
        SendMessage(GetDlgItem(p, (int)ID_PREVIEW_NEXT), BM_CLICK, 0, 0);
        SendMessage(GetDlgItem(p, (int)ID_PREVIEW_NEXT), BM_CLICK, 0, 0);
        EXPECT_FALSE(enabled(p, ID_PREVIEW_NEXT)) << "the last of three pages";
        EXPECT_TRUE(enabled(p, ID_PREVIEW_PREV));
        // Switching to two pages turns the button's label to "&One Page".
        SendMessage(GetDlgItem(p, (int)ID_PREVIEW_NUMPAGE), BM_CLICK, 0, 0);
        EXPECT_EQ(ButtonText(p, ID_PREVIEW_NUMPAGE), "&One Page");
        // Zoomed in, Zoom Out is enabled and the page-count button is greyed.
        SendMessage(GetDlgItem(p, (int)ID_PREVIEW_ZOOMIN), BM_CLICK, 0, 0);
        EXPECT_TRUE(enabled(p, ID_PREVIEW_ZOOMOUT));
        EXPECT_FALSE(enabled(p, ID_PREVIEW_NUMPAGE)) << "one page while magnified";
        // Close by a real click on its button.
        RECT r;
        GetWindowRect(GetDlgItem(p, (int)ID_PREVIEW_CLOSE), &r);
        // A click injected at the centre of Close, going through hit testing like the user's.
        InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    // Armed before the command, so the step runs inside the preview's loop.
    SetTimer(nullptr, 0, 1, PreviewTimer);
    View()->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(seen, (std::vector<std::string>{"&Print...", "&Next Page", "Pr&ev Page (grey)", "&Two Page", "Zoom &In",
                                              "Zoom &Out (grey)", "&Close"}));
    EXPECT_EQ(PreviewWindow(main), nullptr);

    // Print: the preview goes, then the view's print dialog and job.
    const fs::path pdf = fs::temp_directory_path() / ("veldra-preview-" + std::to_string(getpid()) + ".pdf");
    fs::remove(pdf);
    CommonDialogAnswer to;
    to.paths = {pdf.string()};
    PushCommonDialogAnswer(to);
    g_previewStep = [&] {
        HWND p = PreviewWindow(main);
        ASSERT_NE(p, nullptr);
        // Typing "p" is the mnemonic of "&Print...": the preview closes and the view's print
        // dialog takes the scripted path.
        InjectText("p");   // the button's mnemonic
    };
    SetTimer(nullptr, 0, 1, PreviewTimer);
    View()->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(PreviewWindow(main), nullptr);
    EXPECT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0);
    fs::remove(pdf);
}

// The preview covers the frame's client area as the user sees it: what lies
// under it is hidden, so a repaint there cannot draw over it; it follows the
// frame's size; closing it brings the view back with the focus.
TEST_F(EditViewTest, ThePreviewCoversTheFrameAndFollowsItsSize)
{
    Edit()->SetText("one line");
    HWND main = app->m_pMainWnd->m_hWnd;
    HWND view = View()->m_hWnd;
    ::SetFocus(view);
    // The focus before the preview, which closing it must give back.
    const HWND focus = GetFocus();
    ASSERT_TRUE(IsWindowVisible(view));
    auto pixelAt = [&](HWND child, POINT p) -> uint32_t {
        std::vector<uint32_t> pixels;
        SIZE size{};
        // Reads the frame's surface in the headless backend; a point of a child is turned into
        // screen coordinates, then into an offset within the frame's window, and 0 comes back when
        // the copy fails or the point lies outside.
        if (!HeadlessCopySurface(main, &pixels, &size)) return 0;
        ClientToScreen(child, &p);
        RECT w;
        GetWindowRect(main, &w);
        const long x = p.x - w.left, y = p.y - w.top;
        if (x < 0 || y < 0 || x >= size.cx || y >= size.cy) return 0;
        return pixels[(size_t)(y * size.cx + x)] & 0xFFFFFFu;
    };
    const COLORREF work = GetSysColor(COLOR_APPWORKSPACE);
    // The colour is repacked as red << 16 | green << 8 | blue to compare with surface pixels: red
    // 128, green 64, blue 32 give 0x804020.
    const uint32_t grey = (uint32_t)GetRValue(work) << 16 | (uint32_t)GetGValue(work) << 8 | GetBValue(work);
    // A point of the page area: left, just below the lowest button.
    auto belowButtons = [](HWND preview) {
        // Takes the lowest bottom edge of the preview's children in preview client coordinates and
        // picks a point 3 units in and 4 units under it.
        LONG bottom = 0;
        for (HWND b = GetWindow(preview, GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT)) {
            RECT r;
            GetWindowRect(b, &r);
            POINT p{r.left, r.bottom};
            ScreenToClient(preview, &p);
            bottom = std::max(bottom, p.y);
        }
        return POINT{3, bottom + 4};
    };
    // Set inside the timer steps and checked once the preview command has returned.
    bool covered = false, followed = false, wrapped = false;
    g_previewStep = [&] {
        HWND p = PreviewWindow(main);
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(IsWindowVisible(view));
        // The editor repaints (a caret, a selection): nothing of it shows.
        InvalidateRect(view, nullptr, TRUE);
        UpdateWindow(view);
        UpdateWindow(p);
        covered = pixelAt(p, belowButtons(p)) == grey;
        RECT r;
        GetWindowRect(main, &r);
        // Widens the frame by 120 and makes it 80 taller; the next step checks that the preview
        // followed.
        MoveWindow(main, r.left, r.top, r.right - r.left + 120, r.bottom - r.top + 80, TRUE);
        g_previewStep = [&] {
            HWND p2 = PreviewWindow(main);
            ASSERT_NE(p2, nullptr);
            RECT frame, preview;
            GetClientRect(main, &frame);
            GetClientRect(p2, &preview);
            followed = frame.right == preview.right && frame.bottom == preview.bottom;
            // A narrow frame: the buttons wrap, none reaches past the edge,
            // and the page area begins below the last row.
            RECT w;
            GetWindowRect(main, &w);
            // The frame's border is window width minus client width, so this gives a client area
            // 442 wide: a 600-wide window with a 584-wide client becomes 458 wide.
            MoveWindow(main, w.left, w.top, 442 + (w.right - w.left) - frame.right, w.bottom - w.top, TRUE);
            g_previewStep = [&] {
                HWND p3 = PreviewWindow(main);
                ASSERT_NE(p3, nullptr);
                RECT area, bottom{};
                GetWindowRect(p3, &area);
                for (UINT id : {ID_PREVIEW_PRINT, ID_PREVIEW_NEXT, ID_PREVIEW_PREV, ID_PREVIEW_NUMPAGE, ID_PREVIEW_ZOOMIN,
                                ID_PREVIEW_ZOOMOUT, ID_PREVIEW_CLOSE}) {
                    RECT b;
                    GetWindowRect(GetDlgItem(p3, (int)id), &b);
                    EXPECT_GE(b.left, area.left) << id;
                    EXPECT_LE(b.right, area.right) << id;
                    if (b.bottom > bottom.bottom) bottom = b;
                }
                // A bottom row whose top lies more than 20 units below the preview's top means the
                // buttons took a second row.
                EXPECT_GT(bottom.top, area.top + 20) << "the buttons do not wrap";
                wrapped = pixelAt(p3, belowButtons(p3)) == grey;
                SendMessage(GetDlgItem(p3, (int)ID_PREVIEW_CLOSE), BM_CLICK, 0, 0);
            };
            SetTimer(nullptr, 0, 1, PreviewTimer);
        };
        SetTimer(nullptr, 0, 1, PreviewTimer);
    };
    SetTimer(nullptr, 0, 1, PreviewTimer);
    View()->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    EXPECT_TRUE(covered) << "the page area shows what lies under the preview";
    EXPECT_TRUE(followed) << "the preview keeps its first size";
    EXPECT_TRUE(wrapped) << "no page area below the wrapped buttons";
    EXPECT_EQ(PreviewWindow(main), nullptr);
    EXPECT_TRUE(IsWindowVisible(view));
    EXPECT_EQ(GetFocus(), focus);
}

TEST_F(EditViewTest, PrintPreviewPagesAndRestores)
{
    Edit()->SetText("one line");
    EXPECT_EQ(AfxPreviewPageCount(View()), 1);
    const int perPage = Edit()->LinesPerPage();
    ASSERT_GT(perPage, 5);
    std::string text;
    for (int i = 0; i < 2 * perPage + 1; ++i) text += "line " + std::to_string(i) + "\n";
    Edit()->SetText(text);
    // Scrolled, so the check below sees that preview leaves the scroll state unchanged.
    ASSERT_TRUE(Edit()->ScrollBar(SB_VERT, 12, 3));
    const int firstLine = Edit()->FirstLine(), lineHeight = Edit()->LineHeight();
    const RECT textRect = Edit()->TextRect();
    // The 2 * perPage + 1 lines make three preview pages.
    EXPECT_EQ(AfxPreviewPageCount(View()), 3);
    EXPECT_EQ(Edit()->FirstLine(), firstLine);
    EXPECT_EQ(Edit()->LineHeight(), lineHeight);
    EXPECT_TRUE(EqualRect(&Edit()->TextRect(), &textRect));
    // The preview released the printer font it made.
    EXPECT_EQ(Edit()->PrinterFont(), nullptr);

    HWND main = app->m_pMainWnd->m_hWnd;
    // The close request is queued before the preview starts and is handled inside the preview's
    // loop; it must end only the preview, not the frame.
    PostMessage(main, WM_CLOSE, 0, 0);
    View()->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    ASSERT_TRUE(IsWindow(main));
    EXPECT_EQ(Edit()->Text(), text);
    EXPECT_EQ(Edit()->FirstLine(), firstLine);
    Edit()->SetFocus();
    // Home takes the caret to the start of the line, so the typed x precedes "line".
    InjectKeyStroke(VK_HOME, "");
    InjectText("x");
    PumpUntilIdle();
    EXPECT_EQ(Edit()->Text().substr(0, 5), "xline");
}
