/*
 * Implements the statement block, which owns its statements and, unless it shares another block's,
 * its own scope of variables and functions. Destruction, Clear and Rollback undo what translation
 * added. A plain block's host callbacks do nothing, leaving the program object or IDE to override
 * them. Helpers turn text offsets into lines and columns from a LineStarts table and replace
 * handles in values with copies. CEvalBlock gives the call-stack view a scratch block carrying the
 * owner's variable names.
 */
#include "interpreter/block.h"

#include <algorithm>
#include <new>

#include "values/app_settings.h"
#include "values/value_matrix.h"

// A new block always owns its scope; FLAG_OWNS_SCOPE is set by default until ShareScope drops it.
CStatementBlock::CStatementBlock() { scope = new CBlockScope(); }

CStatementBlock::~CStatementBlock()
{
    for (CStatement* st : statements) delete st;
    statements.clear();
    // A shared scope belongs to the block it came from, so only an owning block deletes it.
    if (flags & FLAG_OWNS_SCOPE) delete scope;
    scope = nullptr;
}

void CStatementBlock::Clear()
{
    for (CStatement* st : statements) delete st;
    statements.clear();
    flags &= ~FLAG_TRANSLATED;
    // A block that shares a scope leaves the variables and functions alone, since they belong to
    // the owner.
    if ((flags & FLAG_OWNS_SCOPE) && scope) {
        scope->vars.Clear();
        scope->functions.Clear();
    }
}

void CStatementBlock::Rollback(const CRollbackMark& mark)
{
    // Deletes from the end, newest first, and stops early at empty: a mark of 2 statements on a
    // block of 5 leaves 3.
    for (int n = mark.statements; n > 0 && !statements.empty(); --n) {
        delete statements.back();
        statements.pop_back();
    }
    if (scope) {
        scope->vars.RemoveLast(mark.variables);
        scope->functions.RemoveLast(mark.functions);
    }
}

void CStatementBlock::ShareScope(CStatementBlock* from)
{
    // Sharing a scope the block already uses is a no-op, so that scope is never deleted out from
    // under itself.
    if (!from || from->scope == scope) return;
    if (flags & FLAG_OWNS_SCOPE) delete scope;
    scope = from->scope;
    flags &= ~FLAG_OWNS_SCOPE;
}

// ---- host callbacks: a plain block has no host ---------------------------

int CStatementBlock::GetKind() { return 1; }
int CStatementBlock::OnEnterBuiltin(const FuncEntry*) { return 0; }
int CStatementBlock::OnEnterUserFunction(CStatementBlock*, CSavedValue*, int) { return 0; }
int CStatementBlock::OnLeaveFunction() { return 0; }
int CStatementBlock::IsStopRequested() { return 0; }
bool CStatementBlock::IsDebugging() { return false; }
int CStatementBlock::DebugHook(CStatement*, int) { return 1; }
int CStatementBlock::AfterStatement(CStatement*, StatusWord*) { return 0; }
int CStatementBlock::WaitPause(int) { return 0; }

// ---- services owned here --------------------------------------------------

StatusWord CStatementBlock::Run() { return ExecuteStatements(this); }

// A null name is added as an empty name; a block without a scope adds nothing and returns null.
CVarSlot* CStatementBlock::AddVariable(const char* name, bool owned)
{
    if (!scope) return nullptr;
    return scope->vars.Add(name ? name : "", owned);
}

CVarSlot* CStatementBlock::FindVariable(const char* name)
{
    std::string_view n = name ? name : "";
    if (scope)
        if (CVarSlot* s = scope->vars.Find(n)) return s;
    return GlobalVariables.Find(n);
}

// ---- places in the source ------------------------------------------------

CSourcePosition* MakeSourcePosition(const CStatementBlock* block, int offset)
{
    // With no block, the place has an empty source name and a base of 0.
    if (!block) return new CSourcePosition(std::string(), 0, offset);
    auto* place = new CSourcePosition(block->sourceName, block->textBase, offset);
    if (block->sourceLines) PlaceInLines(*place, *block->sourceLines);
    return place;
}

void PlaceInLines(CSourcePosition& place, const std::vector<int>& lineStarts)
{
    if (lineStarts.empty()) return;
    const int offset = std::max(0, place.offset);
    const auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
    place.line = (int)(it - lineStarts.begin());
    place.column = offset - *(it - 1);
}

std::vector<int> LineStarts(const std::string& text)
{
    // The leading 0 gives the first line its entry, and each '\n' starts a line after it: "ab\ncd"
    // gives {0,3}.
    std::vector<int> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back((int)i + 1);
    return starts;
}

// ---- handle resolution ----------------------------------------------------

void ResolveHandles(CValue& v)
{
    if (v.IsHandle()) {
        // A value of nested cells may be far larger than its shape tells.
        if (!CopyFits(v)) {
            NoteOutOfMemory();
            v.Clear();
            return;
        }
        // The referent is copied into a temporary first, because assigning to v replaces the
        // handle that points at it.
        CValue copy(*v.HandleTarget());
        v = static_cast<CValue&&>(copy);
    } else if (v.Type() == VT_MATRIX) {
        ResolveMatrixHandles(v.Matrix());
    } else if (v.Type() == VT_STRING && v.Cells()) {
        ResolveHandleRun(v.Cells());
    }
}

// ---- call-stack view ------------------------------------------------------

CEvalBlock::CEvalBlock(CStatementBlock* ownerBlock) : owner(ownerBlock)
{
    // scratch may be null after a failed allocation, so Refresh checks it. Only names are copied
    // here; values arrive in Refresh.
    scratch = new (std::nothrow) CStatementBlock();
    if (scratch && owner && owner->Vars() && scratch->Vars()) scratch->Vars()->CopyNames(*owner->Vars());
}

CEvalBlock::~CEvalBlock() { delete scratch; }

void CEvalBlock::Refresh()
{
    if (!scratch || !scratch->Vars()) return;
    // Saved values take precedence over the owner's live values.
    if (savedValues)
        scratch->Vars()->LoadValues(savedValues, savedCount);
    else if (owner && owner->Vars())
        scratch->Vars()->CopyValuesFrom(*owner->Vars());
}
