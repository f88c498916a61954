// The IDE after each way a run can end: Stop, Stop Debug while running and
// at a break in a function, a thread abandoned after the stop question, a
// failed statement under the debugger, and a run that ends by itself while
// the next one waits at its input. The windows show what the program holds
// and the commands what can run.
#include <gtest/gtest.h>

#include <atomic>

#include "ide/bars/variables_bar.h"
#include "ide/bars/watcher_bar.h"
#include "ide/editors/value_line.h"
#include "ide/run/run_lock.h"
#include "ide/shell/veldra_doc.h"
#include "ide/shell/veldra_view.h"
#include "interpreter/statement_module.h"
#include "interpreter/translator.h"
#include "interpreter/user_function.h"
#include "interpreter/var_table.h"
#include "platform/afx/settings_file.h"
#include "platform/backend/headless_input.h"
#include "platform/kernel/long_waits.h"
#include "platform/user/message_box.h"
#include "tests/ide/ide_start_util.h"
#include "values/app_settings.h"

using namespace ide_test;

namespace {

// A statement deaf to the stop for a second: the stop question comes, and
// Yes leaves the thread to end by itself.
std::atomic<int> g_deafRunning{0};

class CDeafStatement : public CStatement {
public:
    explicit CDeafStatement(CStatementBlock* owner) : CStatement(owner) {}
    StatusWord Translate(std::istream& in) override
    {
        std::string rest;
        return ReadUntil(in, ";", rest) == ';' ? 0 : ERR_SYNTAX;
    }
    StatusWord Execute(CValue*) override
    {
        ++g_deafRunning;
        ::Sleep(1000);
        --g_deafRunning;
        return 0;
    }
};

const CmdrStatementEntry kDeafEntries[] = {{"deaf", 1, "deaf;\r\nIgnores a stop for 1 s.", "deaf;"}};

class CDeafGroup : public CmdrInfo {
public:
    CDeafGroup()
    {
        title = "Deaf";
        description = "Deaf statements";
        statements = kDeafEntries;
        statementCount = 1;
    }
    CStatement* CreateStatement(int, CStatementBlock* owner) override { return new CDeafStatement(owner); }
};

// The console device's frame ("... - Nerith") and its view, when open.
struct ConsoleWnds {
    HWND frame = nullptr, view = nullptr;
};
BOOL FindNerithFrame(HWND h, LPARAM l)
{
    char title[256] = {};
    GetWindowText(h, title, sizeof title);
    const std::string t = title;
    if (t.size() >= 6 && t.compare(t.size() - 6, 6, "Nerith") == 0) {
        reinterpret_cast<ConsoleWnds*>(l)->frame = h;
        return FALSE;
    }
    return TRUE;
}
ConsoleWnds FindNerith()
{
    ConsoleWnds c;
    EnumWindows(FindNerithFrame, (LPARAM)&c);
    if (c.frame) c.view = GetDlgItem(c.frame, AFX_IDW_PANE_FIRST);
    return c;
}
bool InputWaits()
{
    const ConsoleWnds c = FindNerith();
    return c.view && !(GetWindowLongPtr(c.view, GWL_STYLE) & ES_READONLY);
}

class RunEnd : public IdeTest {
protected:
    void TearDown() override
    {
        SetLongWaitScale(1);
        for (CVeldraDoc* d : docs)
            if (d->thread) d->StopRun();
        WaitFor([&] {
            for (CVeldraDoc* d : docs)
                if (d->AbandonedThreadRunning()) return false;
            return true;
        });
        IdeTest::TearDown();
    }

    // Starts the IDE on program files; doc is the active one (the last).
    void Open(const std::vector<std::pair<std::string, std::string>>& files)
    {
        IdeCommandLine line;
        for (const auto& [name, text] : files) {
            WriteText(root / name, text);
            line.files.push_back((root / name).string());
        }
        ASSERT_TRUE(Start(line));
        for (const auto& file : files) {
            CVeldraDoc* d = nullptr;
            ForEachProgramDocument([&](CVeldraDoc* x) {
                if (fs::path(x->GetPathName()).filename() == file.first) d = x;
            });
            ASSERT_NE(d, nullptr) << file.first;
            docs.push_back(d);
        }
        Activate(docs.back());
    }
    void Open(const std::string& text) { Open({{"p.vdx", text}}); }
    void Activate(CVeldraDoc* d)
    {
        doc = d;
        view = doc->GetProgramView();
        edit = view->GetVeldraEdit();
        if (auto* child = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame())) Frame()->MDIActivate(child);
        view->SetFocus();
        Pump();
    }
    int CurrentLine()
    {
        std::vector<KyrMarker*> list;
        edit->GetMarkersOfType(list, MARKER_CURRENT_LINE);
        return list.empty() ? 0 : list.front()->line + 1;
    }
    bool BreaksOn(int line)
    {
        return WaitFor([&] { return doc->IsAtBreak() && doc->waiting && CurrentLine() == line; });
    }
    void CaretToLine(int line)
    {
        edit->SetCaretOffset(edit->GetLineOffset(line - 1), true, true);
        view->SetFocus();
    }
    bool WaitIdle() { return WaitFor([&] { return doc->GetRunState() == RunState::Idle; }, 30000); }
    bool Enabled(UINT id) { return Probe(Frame(), id).enabled == 1; }
    CVariablesDlg* Variables() { return &FindVariablesBar(doc)->m_dlg; }
    // The row's value text in the variables list, and the Value box.
    std::string Row(const std::string& name)
    {
        for (const VariableRow& r : Variables()->m_rows)
            if (r.name == name) return r.text;
        return "<none>";
    }
    std::string ValueBox()
    {
        char text[256] = {};
        ::GetWindowText(::GetDlgItem(Variables()->m_hWnd, IDC_VR_VALUE), text, sizeof text);
        return text;
    }
    // The text of the value a table holds now, as the window writes it.
    static std::string Held(const CVarTable* table, const char* name)
    {
        CVarSlot* s = table ? table->Find(name) : nullptr;
        std::string text = "<none>";
        if (s) FormatValueLine(text, CurrentValue(*s));
        return text;
    }
    int Count(const std::string& what)
    {
        const std::string out = Frame()->m_wndOutputBar.m_output.GetWindowText();
        int n = 0;
        for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
        return n;
    }

    std::vector<CVeldraDoc*> docs;
    CVeldraDoc* doc = nullptr;
    CVeldraView* view = nullptr;
    CVeldraEditCtrl* edit = nullptr;
};

// Stop, and Stop Debug while the program runs: the list and the Value box
// show the count the loop reached, not what they showed before the run.
TEST_F(RunEnd, StopAndStopDebugShowTheValuesTheProgramHolds)
{
    // No refresh of its own while the loop runs.
    const int period = AppSettings::VariablesUpdatePeriod;
    AppSettings::VariablesUpdatePeriod = 1 << 30;
    struct Restore {
        int period;
        ~Restore() { AppSettings::VariablesUpdatePeriod = period; }
    } restore{period};
    Open("k = 0;\nz = fopen(\"going.txt\", 1);\nfclose(z);\nwhile(1)\n    k += 1;\nend\n");
    // The first run starts from the translation's empty values.
    for (const bool debug : {true, false}) {
        SCOPED_TRACE(debug ? "Stop Debug" : "Stop");
        fs::remove(root / "going.txt");
        if (debug) {
            Key(VK_F5);
            ASSERT_TRUE(BreaksOn(1));
            Key(VK_F5);   // no breakpoint: on to the end
        } else {
            Key(VK_F5, VK_CONTROL);
        }
        // Past k = 0: in the loop.
        ASSERT_TRUE(WaitFor([&] { return fs::exists(root / "going.txt"); }));
        if (debug)
            Key(VK_F5, VK_SHIFT);
        else
            Frame()->SendMessage(WM_COMMAND, ID_PROGRAM_STOP);   // Stop has no key
        ASSERT_TRUE(WaitIdle());
        Pump();
        const std::string held = Held(doc->Vars(), "k");
        EXPECT_NE(held, "UNK");
        EXPECT_EQ(Row("k"), held);
        EXPECT_EQ(ValueBox(), held);
        std::string tip;
        ASSERT_TRUE(view->ShowValueTip("k", 1, &tip));
        EXPECT_EQ(tip, held);
        EXPECT_EQ(FindWatcherBar(doc), nullptr);
    }
}

// Stop Debug at a break in f, with f's frame picked in the watcher: f's
// scope shows what a run that ends by itself leaves there.
TEST_F(RunEnd, StopDebugInAFunctionKeepsNoDeadFrame)
{
    Open("function r = f(a)\n    b = a + 1;\n    r = a * b;\nend\ny = f(5);\n");
    CaretToLine(3);
    Key(VK_F9);
    Key(VK_F5);
    ASSERT_TRUE(BreaksOn(5));
    Key(VK_F5);
    ASSERT_TRUE(BreaksOn(3));
    CWatcherBar* bar = FindWatcherBar(doc);
    ASSERT_NE(bar, nullptr);
    CWatcherDlg* w = &bar->m_dlg;
    HWND stack = ::GetDlgItem(w->m_hWnd, IDC_WT_STACK);
    ASSERT_EQ(::SendMessage(stack, CB_GETCOUNT, 0, 0), 2);
    ::SendMessage(stack, CB_SETCURSEL, 1, 0);
    w->SendMessage(WM_COMMAND, (WPARAM)(IDC_WT_STACK | (CBN_SELCHANGE << 16)), (LPARAM)stack);
    Pump();
    CVariablesDlg* d = Variables();
    ASSERT_TRUE(d->m_current && d->m_current->name == "Function - f");
    ASSERT_EQ(Row("a"), "5");
    ASSERT_EQ(Row("b"), "6");
    ASSERT_EQ(ValueBox(), "5");

    Key(VK_F5, VK_SHIFT);
    ASSERT_TRUE(WaitIdle());
    Pump();
    CUserFunction* f = nullptr;
    for (CStatementBlock* b : doc->Functions()->functions)
        if (b && b->GetKind() == 2) f = static_cast<CUserFunction*>(b);
    ASSERT_NE(f, nullptr);
    const std::string a = Held(f->Vars(), "a"), b = Held(f->Vars(), "b");
    EXPECT_NE(b, "6");
    EXPECT_EQ(Row("a"), a);
    EXPECT_EQ(Row("b"), b);
    EXPECT_EQ(ValueBox(), a);
    std::string tip;
    ASSERT_TRUE(view->ShowValueTip("b", edit->GetLineOffset(1) + 5, &tip));
    EXPECT_EQ(tip, b);

    // The same as a run that ends by itself.
    view->OnRemoveAllBreakpoints();
    Key(VK_F5, VK_CONTROL);
    ASSERT_TRUE(WaitIdle());
    Pump();
    ASSERT_TRUE(d->m_current && d->m_current->name == "Function - f");
    EXPECT_EQ(Row("a"), a);
    EXPECT_EQ(Row("b"), b);
}

// After Yes to the stop question the thread runs on: every command that
// cannot start a run is off, and all come back, with the values, once the
// thread has ended.
TEST_F(RunEnd, AnAbandonedThreadHoldsTheRunCommandsTogether)
{
    static CDeafGroup group;
    CStatementModuleList::AddGroup(&group);
    struct Unregister {
        ~Unregister() { CStatementModuleList::RemoveGroup(&group); }
    } unregister;
    Open("k = 1;\ndeaf;\n");
    SetLongWaitScale(200.0 / 15000.0);
    ASSERT_EQ(Row("k"), "UNK");
    Key(VK_F5, VK_CONTROL);
    ASSERT_TRUE(WaitFor([] { return g_deafRunning.load() == 1; }));
    PushMessageBoxAnswer(IDYES);
    Frame()->SendMessage(WM_COMMAND, ID_PROGRAM_STOP);
    Pump();
    ASSERT_EQ(BoxTexts().size(), 1u);
    ASSERT_TRUE(doc->IsAbandoned());
    const UINT runs[] = {ID_PROGRAM_CALCULATE, ID_DEBUG_START, ID_DEBUG_RUN_TO_CURSOR};
    if (doc->GetRunState() == RunState::Abandoned) {
        for (UINT id : runs) EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_EQ(Row("k"), "UNK");   // not read while the thread may write it
    }
    ASSERT_TRUE(WaitFor([&] { return Enabled(ID_PROGRAM_CALCULATE); }));
    EXPECT_EQ(g_deafRunning.load(), 0);
    for (UINT id : runs) EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_EQ(Row("k"), "1");
    EXPECT_EQ(ValueBox(), "1");
}

// A statement that fails under the debugger breaks for a retry; its error
// is written once however the run goes on.
TEST_F(RunEnd, AFailedStatementUnderTheDebuggerWritesItsErrorOnce)
{
    // Each statement fails, breaks, and fails again at each F5: what the
    // first attempt wrote is not written again, whoever wrote it. With a
    // changed value the retry fails otherwise: that is written, once.
    struct Case {
        const char* file;
        const char* text;
        int first;             // the first statement's line
        int line;              // where the failed statement breaks
        const char* error;
        const char* changed;   // the value given to x after the first failure, or null
        const char* other;     // the error that value gives
    };
    const Case cases[] = {
        {"loop.vdx", "x = 1; y = qq + 1; z = 2;\n", 1, 1, "Variable is not defined above", nullptr, nullptr},
        {"builtin.vdx", "x = \"a\";\ny = inv(x);\nz = 2;\n", 1, 2, "Invalid argument of inv function (Char)",
         nullptr, nullptr},
        {"user.vdx", "function r = f(k)\n    r = sqrt(k);\nend\ny = f(\"a\");\n", 4, 2,
         "Invalid argument of sqrt function (Char)", nullptr, nullptr},
        {"changed.vdx", "x = \"a\";\ny = round(x);\nz = 2;\n", 1, 2, "Invalid argument of round function (Char)",
         "ab", "Invalid argument of round function (String)"},
    };
    std::vector<std::pair<std::string, std::string>> files;
    for (const Case& c : cases) files.emplace_back(c.file, c.text);
    Open(files);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.file);
        Activate(docs[k]);
        const int before = Count(c.error), otherBefore = c.other ? Count(c.other) : 0;
        TakeMessageBoxLog();
        Key(VK_F5);
        ASSERT_TRUE(BreaksOn(c.first));
        Key(VK_F5);
        ASSERT_TRUE(WaitFor([&] { return !TakeMessageBoxLog().empty(); }));
        ASSERT_TRUE(BreaksOn(c.line));
        EXPECT_EQ(Count(c.error) - before, 1);
        if (c.changed) {
            CVarSlot* x = doc->Vars()->Find("x");
            ASSERT_TRUE(x && x->value);
            *CurrentValue(*x) = CValue(std::string(c.changed));
        }
        for (int retry = 0; retry < 2; ++retry) {
            Key(VK_F5);
            ASSERT_TRUE(WaitFor([&] { return !TakeMessageBoxLog().empty(); }));
            ASSERT_TRUE(BreaksOn(c.line));
            EXPECT_EQ(Count(c.error) - before, 1) << "retry " << retry;
            if (c.other) EXPECT_EQ(Count(c.other) - otherBefore, 1) << "retry " << retry;
        }
        Key(VK_F5, VK_SHIFT);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Count(c.error) - before, 1);
    }
}

// A run that ends by itself while the next one, queued behind it, waits at
// its input: the input still waits for the user.
TEST_F(RunEnd, AQueuedRunsInputOutlivesTheEndOfTheRunBefore)
{
    CSettingsFile& store = CSettingsFile::Open(ConfigFile().string());
    store.WriteInt("Settings", "Ver", 4);
    store.WriteString("Settings", "301", std::string(std::getenv("VELDRA_OUT")) + "/bin");
    Open({{"a.vdx", "print \"first\";\npause(1);\n"}, {"b.vdx", "input \"Name? \", $N;\nprint N;\n"}});
    CVeldraDoc* a = docs[0];
    CVeldraDoc* b = docs[1];
    // The console may take the keys: the commands go as from the toolbar.
    auto calculate = [&](CVeldraDoc* d) {
        Activate(d);
        d->GetProgramView()->GetParentFrame()->SendMessage(WM_COMMAND, ID_PROGRAM_CALCULATE);
        Pump();
    };
    calculate(a);
    ASSERT_TRUE(WaitFor([&] { return RunLockHolder() == a; }));
    calculate(b);
    ASSERT_TRUE(WaitFor([&] { return RunLockHolder() == b || RunLockWaiters() == 1; }));
    ASSERT_TRUE(WaitFor(InputWaits));
    ASSERT_TRUE(WaitFor([&] { return a->GetRunState() == RunState::Idle; }));
    // The end of a's run has been taken: the console still waits.
    EXPECT_FALSE(WaitFor([] { return !InputWaits(); }, 1500));
    ASSERT_TRUE(InputWaits());
    const ConsoleWnds c = FindNerith();
    ::SetForegroundWindow(c.frame);
    InjectText("Bob");
    InjectKeyStroke(VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return b->GetRunState() == RunState::Idle; }));
    EXPECT_EQ(Count("Failed to read parameter"), 0);
    EXPECT_EQ(Held(b->Vars(), "N"), "\"Bob\"");
    ::PostMessage(c.frame, WM_CLOSE, 0, 0);
    WaitFor([&] { return !::IsWindow(c.frame); }, 5000);
}

}  // namespace
