/*
 * Runs expression and display statements and the block's expression services on top of the tree
 * evaluator. Statement text is parsed into a CCompiledExpr, and execution evaluates its root into
 * the caller's scratch value. Most evaluations are bracketed by NoteIndexRead on the root and
 * NoteIndexRead(nullptr), so top-level indexing may yield plain values. Results are resolved into
 * values, except where the value is dropped or a reference is wanted. MakeDisplayStatement moves a
 * parsed expression statement's tree and source span into a new display statement.
 */
#include "interpreter/expression_statements.h"

#include "interpreter/block.h"
#include "interpreter/expr_parser.h"
#include "values/app_settings.h"
#include "values/stack_guard.h"
#include "values/text_format.h"
#include "values/value_text.h"

StatusWord TranslateExpressionPart(std::istream& in, CStatementBlock* owner, CCompiledExpr& holder)
{
    return ParseStreamExpression(in, owner, &holder);
}

StatusWord EvalStatementArgument(const ExprNode* root, CValue& dest, CStatementBlock* context)
{
    if (!root) return 0;
    NoteIndexRead(root);
    StatusWord status = EvaluateNode(root, dest, context);
    NoteIndexRead(nullptr);
    // Only error statuses stop here; any other status is returned after resolution.
    if (IsErrorStatus(status)) return status;
    ResolveHandles(dest);
    if (dest.Type() == VT_EMPTY && root && root->kind == EXPR_VARIABLE) return ERR_UNDEFINED_VARIABLE;
    return status;
}

StatusWord CExpressionStatement::Translate(std::istream& in) { return TranslateExpressionPart(in, owner, expr); }

StatusWord CExpressionStatement::Execute(CValue* scratch)
{
    if (!expr.root) return 0;
    // The statement's value is dropped, so handles in it are not resolved
    // (an assignment would otherwise copy the whole target); only whether a
    // lone variable is defined can show.
    NoteIndexRead(expr.root);
    StatusWord status = EvaluateNode(expr.root, *scratch, owner);
    NoteIndexRead(nullptr);
    if (IsErrorStatus(status)) return status;
    if (expr.root->kind == EXPR_VARIABLE) {
        // A handle is looked through to its referent without copying it.
        const CValue* v = scratch->IsHandle() ? scratch->HandleTarget() : scratch;
        if (v->Type() == VT_EMPTY) return ERR_UNDEFINED_VARIABLE;
    }
    return status;
}

StatusWord CDisplayStatement::Translate(std::istream& in) { return TranslateExpressionPart(in, owner, *this); }

StatusWord CDisplayStatement::Execute(CValue* scratch)
{
    if (root) {
        StatusWord status = EvalStatementArgument(root, *scratch, owner);
        // On failure nothing is written.
        if (status) return status;
    }
    CMessageWriter w(MSG_PLAIN);
    w.Output()->AttachToCurrent(MakeSourcePosition(owner, textStart));
    WriteValue(w.Stream(), *scratch, CurrentDisplayTextFormat());
    // A value nested deeper than the stack: its text was cut where the
    // writer gave up, and the statement fails instead.
    if (NestingTooDeepNoted()) w.Drop();
    return 0;
}

CDisplayStatement* MakeDisplayStatement(CExpressionStatement* statement)
{
    CDisplayStatement* d = new CDisplayStatement(statement->owner);
    d->labelId = statement->labelId;
    d->textStart = statement->textStart;
    d->textEnd = statement->textEnd;
    d->spanStart = statement->spanStart;
    d->spanEnd = statement->spanEnd;
    // The tree moves to the display statement, leaving the expression statement's holder empty so
    // its destructor frees nothing.
    d->root = statement->expr.Release();
    return d;
}

// ---- the block's expression services -------------------------------------

// slot 12: ParseStreamExpression into a fresh holder, root handed out.
StatusWord CStatementBlock::ParseExpression(std::istream& in, ExprNode** root)
{
    CCompiledExpr holder;
    StatusWord status = ParseStreamExpression(in, this, &holder);
    // With a null root, the tree is freed together with the holder on return.
    if (root)
        *root = holder.Release();
    return status;
}

// slot 13
StatusWord CStatementBlock::Evaluate(ExprNode* tree, CValue* dest)
{
    if (!tree) return 0;
    NoteIndexRead(tree);
    StatusWord st = EvaluateNode(tree, *dest, this);
    NoteIndexRead(nullptr);
    // Handles are resolved only on status 0; on failure dest is left as evaluation left it.
    if (!st) ResolveHandles(*dest);
    return st;
}

// slot 14
StatusWord CStatementBlock::EvaluateReference(ExprNode* tree, CValue** out)
{
    if (!tree) return 0;
    // Cleared first, so every failing path below leaves *out null.
    if (out) *out = nullptr;
    CValue scratch;
    if (StatusWord st = EvaluateNode(tree, scratch, this)) return st;
    // Only a VT_HANDLE result counts as a reference; anything else gives ERR_NOT_LVALUE, and the
    // caller receives the handle's referent.
    if (scratch.Type() != VT_HANDLE) return ERR_NOT_LVALUE;
    if (out) *out = scratch.HandleTarget();
    return 0;
}

// slot 15
void CStatementBlock::FreeExpression(ExprNode* tree) { FreeExprNode(tree); }
