// Calling built-in functions: argument slots with defaults, the nine calling
// forms, the enter and leave hooks, and the error-message check.
#include <new>
#include <vector>

#include "interpreter/expr_tree.h"
#include "values/output_stream.h"
#include "values/stop_probe.h"
#include "values/value_matrix.h"

namespace {

int DeclaredInputs(const FuncEntry* e)
{
    if (e->inputs == FUNC_ANY_INPUTS) return 0;
    return e->inputs < 0 ? -e->inputs : e->inputs;
}

std::vector<FuncHandler>& ReadOnlyArgumentHandlers()
{
    static std::vector<FuncHandler>* handlers = new std::vector<FuncHandler>;
    return *handlers;
}

std::vector<FuncHandler>& ReadOnlyLoneArgumentHandlers()
{
    static std::vector<FuncHandler>* handlers = new std::vector<FuncHandler>;
    return *handlers;
}

bool HasReadOnlyLoneArgument(FuncHandler handler)
{
    for (FuncHandler h : ReadOnlyLoneArgumentHandlers())
        if (h == handler) return true;
    return false;
}

// A variable's matrix passed as it is to a handler that only reads it. A copy
// would hold the same cells, handle cells too (a copy keeps them as they are),
// so the matrix is not scanned for them.
CValue* ArgumentInPlace(const FuncEntry* entry, const ExprNode* arg, int count)
{
    // Not a reference parameter: a later argument may move or free its element.
    if (!arg || arg->kind != EXPR_VARIABLE || arg->Variable()->place) return nullptr;
    CValue* v = arg->Variable()->value;
    if (!v || v->Type() != VT_MATRIX) return nullptr;
    if (!HasReadOnlyArguments(entry->handler) && !(count == 1 && HasReadOnlyLoneArgument(entry->handler)))
        return nullptr;
    return v;
}

}  // namespace

void DeclareReadOnlyArguments(FuncHandler handler) { ReadOnlyArgumentHandlers().push_back(handler); }
void DeclareReadOnlyLoneArgument(FuncHandler handler) { ReadOnlyLoneArgumentHandlers().push_back(handler); }

bool HasReadOnlyArguments(FuncHandler handler)
{
    for (FuncHandler h : ReadOnlyArgumentHandlers())
        if (h == handler) return true;
    return false;
}

StatusWord CallBuiltinFunction(const FuncEntry* entry, CValue** args, int count, CValue* out,
                               StatementContext* context)
{
    // However the call was reached (a call node, feval, a solver, a pointer),
    // the missing last inputs take the row's defaults: the handler never sees
    // an empty value where the row promises one.
    const int declared = DeclaredInputs(entry);
    std::vector<CValue> filled;
    std::vector<CValue*> filledArgs;
    if (count >= 0 && count < declared) {
        filled.resize(declared - count);
        filledArgs.resize(declared);
        for (int i = 0; i < count; ++i) filledArgs[i] = args[i];
        const int d = entry->defaults ? entry->defaultCount : 0;
        for (int i = count; i < declared; ++i) {
            const int k = d - declared + i;
            if (k >= 0 && k < d) filled[i - count] = entry->defaults[k];
            filledArgs[i] = &filled[i - count];
        }
        args = filledArgs.data();
        count = declared;
    }

    COutputStream* stream = GetOutputStream();
    stream->ForgetCurrent();  // takes the stream's lock for the moment it needs
    CStatementBlock* root = context ? context->Context() : nullptr;
    if (root) root->OnEnterBuiltin(entry);

    // Fixed forms read up to three arguments: pad a short array with empty values.
    CValue pad[3];
    CValue* fixed[3] = {&pad[0], &pad[1], &pad[2]};
    for (int i = 0; i < 3 && i < count; ++i)
        if (args[i]) fixed[i] = args[i];

    StatusWord st = 0;
    FuncHandler h = entry->handler;
    ForgetAllRealResult();
    if (h) try {
        switch (entry->form) {
        case CALL_A1_CTX: st = FuncHandlerAs<FuncHandlerA1Ctx>(h)(fixed[0], out, context); break;
        case CALL_A2_CTX: st = FuncHandlerAs<FuncHandlerA2Ctx>(h)(fixed[0], fixed[1], out, context); break;
        case CALL_A3_CTX:
            st = FuncHandlerAs<FuncHandlerA3Ctx>(h)(fixed[0], fixed[1], fixed[2], out, context);
            break;
        case CALL_A1: st = FuncHandlerAs<FuncHandlerA1>(h)(fixed[0], out); break;
        case CALL_A2: st = FuncHandlerAs<FuncHandlerA2>(h)(fixed[0], fixed[1], out); break;
        case CALL_A3: st = FuncHandlerAs<FuncHandlerA3>(h)(fixed[0], fixed[1], fixed[2], out); break;
        case CALL_OUT: st = FuncHandlerAs<FuncHandlerOut>(h)(out); break;
        case CALL_VECTOR_CTX: st = FuncHandlerAs<FuncHandlerVectorCtx>(h)(args, count, out, context); break;
        case CALL_VECTOR: st = FuncHandlerAs<FuncHandlerVector>(h)(args, count, out); break;
        default: break;  // unknown form: nothing is called
        }
    } catch (const std::bad_alloc&) {
        // A refusal the handler could not answer (the cells of a packed
        // argument): the call ends here, so that the leave hook still runs.
        NoteOutOfMemory();
        out->Clear();
        st = ERR_INTERNAL;
    }

    if (root) root->OnLeaveFunction();
    // A built-in that saw the program's stop may have cut its work short
    // without saying so: what it made is not kept.
    if (st == 0 && ThreadStopRequested()) st = ERR_STOPPED;
    if (st == 0) {
        stream->Lock();
        COutputMessage* msg = stream->CurrentMessage();
        if (msg && msg->m_color == &RedTextColor) st = ERR_INTERNAL;
        stream->Unlock();
    }
    return st;
}

StatusWord CallBuiltinNode(const FuncEntry* entry, ExprNode** args, int count, CValue& result,
                           StatementContext* context)
{
    // The defaults of missing inputs are filled by CallBuiltinFunction.
    std::vector<CValue> slots(count > 0 ? count : 1);
    std::vector<CValue*> ptrs(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) ptrs[i] = &slots[i];

    for (int i = 0; i < count; ++i) {
        if (CValue* v = ArgumentInPlace(entry, args[i], count)) {
            ptrs[i] = v;
            continue;
        }
        if (StatusWord st = EvaluateResolved(args[i], slots[i], context)) return st;
    }
    return CallBuiltinFunction(entry, ptrs.data(), count, &result, context);
}
