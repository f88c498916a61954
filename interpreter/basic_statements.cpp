// The basic statement group record, its factory, and the jump and
// housekeeping statements.
#include "interpreter/basic_statements.h"

#include <new>

#include "interpreter/expression_statements.h"
#include "interpreter/translator.h"

namespace {

// Table of the group's statements. Each entry pairs a keyword with its statement code, a help text
// and an insertion template. RegisterBasicStatements publishes it together with its entry count. A
// code that has no case in CreateBasicStatement makes the factory return null.
const CmdrStatementEntry kBasicStatements[] = {
    {"for", STMT_FOR,
     "for(var=nexp[:nend[:nstep=1]])\r\n  statement\r\n  ...\r\nend\r\nMain loop statement.",
     "for(I=nstart:nend)\r\nend"},
    {"while", STMT_WHILE,
     "while(expression)\r\n  statement\r\n  ...\r\nend\r\n"
     "The while executes statement repeatedly until absolute value of expression becomes 0\r\n",
     "while(COND)\r\nend"},
    {"if", STMT_IF,
     "if(express)\r\n  statements\r\nend\r\n\r\n"
     "if(express)\r\n  statements1\r\nelse\r\n  statements2\r\nend\r\n\r\n"
     "if(express1)\r\n  statements1\r\nelseif(express2)\r\n  statements2\r\nelse\r\n  statements3\r\nend\r\n\r\n"
     "Evaluates the express and, if the evaluation yields a logical true or nonzero result, executes one or "
     "more commands denoted here as statements.\r\n\r\n"
     "When nesting ifs, each if must be paired with a matching end.\r\n",
     "if(express)\r\n;\r\nend"},
    {"switch", STMT_SWITCH,
     "switch(sw_expr)\r\n  case c_expr1:\r\n    statement\r\n    ...\r\n  [break;]\r\n"
     "  case c_expr2: case c_expr3: case c_expr4:\r\n    statement\r\n    ...\r\n  [break;]\r\n...\r\n"
     "  case c_exprN:\r\n    statement\r\n    ...\r\n  [break;]\r\n  [default:\r\n    statement\r\n    ...\r\n"
     "  [break;]]\r\nend\r\n"
     "The switch and case keywords evaluate expression sw_expr and execute any statement associated with "
     "expression whose value matches the initial expression c_exprN.\r\n"
     "If there is no match with a expressions c_exprN, the statement associated with the default keyword is "
     "executed. If the default is not used, control passes to the statement following the switch block.\r\n",
     "switch(expr)\r\n  case c1:\r\n  break;\r\n  case c2:\r\n  break;\r\n  default:\r\nend\r\n"},
    {"break", STMT_BREAK,
     "Terminates the execution of a for or while loop and switches. Statements in the loop that appear after "
     "the break statement, are not executed",
     "break;"},
    {"return", STMT_RETURN,
     "Return to the invoking function\r\nReturn causes a normal return to the invoking function.", "return;"},
    {"continue", STMT_CONTINUE,
     "Pass control to the next iteration of for or while loop. continue passes control to the next iteration "
     "of the loop in which it appears, skipping any remaining statements in the body of the loop",
     "continue;"},
    {"goto", STMT_GOTO,
     "goto label;\r\n...\r\nlabel: statement\r\n...\r\n"
     "The goto keyword transfers control directly to the statement specified by the label name.",
     "goto label;"},
    {"global", STMT_GLOBAL,
     "global VAR\r\nglobal a,b,c;\r\nDefines a variables in global area. Variables defined in a global area "
     "are available in all functions and programs running on the Veldra instance.",
     "global VAR;"},
    {"clear", STMT_CLEAR, "clear [name1,name2,...,nameN]\r\nRemoves object(s) from program\r\n", "clear #;"},
    {"pause", STMT_PAUSE, "pause TIME\r\nSuspends the program execution for a specified interval (in second)",
     "pause 1"},
};

// The single group record. RegisterBasicStatements fills it and hands it out by address; at
// namespace scope it lives for the whole program.
CBasicStatementGroup BasicGroup;

}  // namespace

// ---- the group ----------------------------------------------------------------

CStatement* CreateBasicStatement(int code, CStatementBlock* owner)
{
    // Maps a statement code to a new statement bound to owner. Because new is nothrow, a failed
    // allocation also yields null, the same as an unknown code, so callers cannot tell the two
    // apart by the result.
    switch (code) {
    case STMT_FOR: return new (std::nothrow) CForStatement(owner);
    case STMT_WHILE: return new (std::nothrow) CWhileStatement(owner);
    case STMT_IF: return new (std::nothrow) CIfStatement(owner);
    case STMT_SWITCH: return new (std::nothrow) CSwitchStatement(owner);
    case STMT_BREAK: return new (std::nothrow) CBreakStatement(owner);
    case STMT_RETURN: return new (std::nothrow) CReturnStatement(owner);
    case STMT_CONTINUE: return new (std::nothrow) CContinueStatement(owner);
    case STMT_GOTO: return new (std::nothrow) CGotoStatement(owner);
    case STMT_GLOBAL: return new (std::nothrow) CGlobalStatement(owner);
    case STMT_CLEAR: return new (std::nothrow) CClearStatement(owner);
    case STMT_PAUSE: return new (std::nothrow) CPauseStatement(owner);
    default: return nullptr;
    }
}

// Virtual entry reached through the group record; it forwards to the free factory, so both paths
// build the same statements.
CStatement* CBasicStatementGroup::CreateStatement(int code, CStatementBlock* owner)
{
    return CreateBasicStatement(code, owner);
}

// Rewrites the same fields on every call and returns the same pointer. statementCount is the table
// length taken from its size, 11 for the entries above.
CmdrInfo* RegisterBasicStatements()
{
    BasicGroup.deviceManager = nullptr;
    BasicGroup.title = "Standart statements";
    BasicGroup.description = "Basic statements";
    BasicGroup.statements = kBasicStatements;
    BasicGroup.statementCount = (int)(sizeof(kBasicStatements) / sizeof(kBasicStatements[0]));
    return &BasicGroup;
}

// Prepares a nested body to run inside owner. It shares owner's scope, so variables the body adds
// go into owner's table. It copies the source name, text base and line table, so places are
// reported against the same text. Its owner is set to owner's context root, so host callbacks and
// a pending goto reach the top block. A null owner leaves nested untouched.
void InitNestedBlock(CStatementBlock& nested, CStatementBlock* owner)
{
    if (!owner) return;
    nested.ShareScope(owner);
    // ShareScope has already dropped FLAG_OWNS_SCOPE, so the destructor will not delete the shared
    // scope; zeroing also drops FLAG_TRANSLATED.
    nested.flags = 0;
    nested.sourceName = owner->sourceName;
    nested.textBase = owner->textBase;
    nested.sourceLines = owner->sourceLines;
    nested.owner = owner->Context();
}

// ---- break, return, continue ----------------------------------------------------

StatusWord CJumpStatement::Translate(std::istream& in) { return ReadNonBlank(in) == ';' ? 0 : ERR_SYNTAX; }

// ---- goto -------------------------------------------------------------------------

StatusWord CGotoStatement::Translate(std::istream& in)
{
    std::string name;
    // A missing ';' or an empty label, as in "goto ;", is a syntax error.
    if (ReadUntil(in, ";", name) != ';' || name.empty()) return ERR_SYNTAX;
    label = InternLabel(name);
    return 0;
}

StatusWord CGotoStatement::Execute(CValue*)
{
    // The jump is not made here. The label id is left on the context block and STATUS_GOTO is
    // returned, so whatever handles that status must read pendingGotoLabel.
    owner->Context()->pendingGotoLabel = label;
    return STATUS_GOTO;
}

// ---- global -------------------------------------------------------------------

StatusWord CGlobalStatement::Translate(std::istream& in)
{
    // Reads comma-separated names up to ';' and adds each to GlobalVariables at translation time.
    // FindOrAdd keeps a name that is already global. Empty names, as in "global a,,b;", are
    // skipped.
    for (;;) {
        std::string name;
        int stop = ReadUntil(in, ",;", name);
        // A failed read ends the list; in.good() is then false, so the result is ERR_SYNTAX.
        if (in.fail()) break;
        if (!name.empty() && !GlobalVariables.FindOrAdd(name)) return ERR_INTERNAL;
        if (stop == ';') break;
    }
    // Done at translation time: the translator stores no statement.
    return in.good() ? STATUS_RETURN : ERR_SYNTAX;
}

// ---- clear ------------------------------------------------------------------------

StatusWord CClearStatement::Translate(std::istream& in)
{
    // "clear;" empties globals and locals, "clear *;" only globals, "clear #;" only locals;
    // anything else starts a name list.
    int c = ReadNonBlank(in);
    if (c == ';') {
        mode = CLEAR_ALL;
        return 0;
    }
    if (c == '*' || c == '#') {
        mode = c == '*' ? CLEAR_GLOBAL : CLEAR_LOCAL;
        return ReadNonBlank(in) == ';' ? 0 : ERR_SYNTAX;
    }
    // The character read belongs to the first name, so it goes back into the stream before the
    // list is read.
    PutBackChar(in, c);
    std::vector<std::string> read;
    int stop;
    do {
        std::string name;
        stop = ReadUntil(in, ",;", name);
        if (!name.empty()) read.push_back(name);
    } while (stop == ',' && in.good());
    // Mode and names are stored only when the stream is still good and at least one name was read.
    if (in.good() && !read.empty()) {
        mode = CLEAR_NAMES;
        names = std::move(read);
    }
    return stop == ';' ? 0 : ERR_SYNTAX;
}

StatusWord CClearStatement::Execute(CValue*)
{
    // The local table is null when the block has no scope; only globals are searched then.
    CVarTable* local = owner->Vars();
    switch (mode) {
    case CLEAR_NAMES:
        for (const std::string& name : names) {
            // The local table is searched first, so a local name hides a global one of the same
            // name.
            CVarSlot* slot = local ? local->Find(name) : nullptr;
            if (!slot) slot = GlobalVariables.Find(name);
            if (!slot) {
                // The first missing name stops the loop; names before it have already been
                // cleared.
                ReportError() << "Variable '" << name << "' is not found";
                return ERR_INVALID_VARIABLE | STATUS_REPORTED;
            }
            // A slot with no current value is skipped.
            if (CValue* v = CurrentValue(*slot)) v->Clear();
        }
        return 0;
    case CLEAR_GLOBAL: GlobalVariables.ClearValues(); return 0;
    case CLEAR_LOCAL:
        if (local) local->ClearValues();
        return 0;
    case CLEAR_ALL:
        GlobalVariables.ClearValues();
        if (local) local->ClearValues();
        return 0;
    default: return 0;
    }
}

// ---- pause ------------------------------------------------------------------------

StatusWord CPauseStatement::Translate(std::istream& in) { return TranslateExpressionPart(in, owner, *this); }

StatusWord CPauseStatement::Execute(CValue* scratch)
{
    StatusWord status = 0;
    // root holds the parsed argument; when it is null, scratch is read as it stands.
    if (root) {
        status = EvalStatementArgument(root, *scratch, owner);
        // An empty argument is not treated as an error.
        if (status == ERR_EMPTY_STATEMENT) status = 0;
    }
    double t;
    // The time must be real, or complex with a zero imaginary part; any other type gives
    // ERR_RANGED_INTEGER.
    if (scratch->Type() == VT_REAL)
        t = scratch->Real();
    else if (scratch->Type() == VT_COMPLEX && scratch->ComplexRef().im == 0)
        t = scratch->ComplexRef().re;
    else
        return ERR_RANGED_INTEGER;
    int ms;
    // Seconds must lie in [0, 500000) and are turned into milliseconds, so pause 1.5 waits 1500
    // ms. A NaN fails both comparisons and is rejected.
    if (!(t >= 0 && t < 500000) || !DoubleToInt(t * 1000, ms)) return ERR_RANGED_INTEGER;
    // The wait goes to the context block's host; the base WaitPause returns at once. Its result is
    // ignored, and the evaluation status is returned.
    owner->Context()->WaitPause(ms);
    return status;
}
