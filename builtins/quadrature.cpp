// Handlers of quad, quad2, quad3 and quadm.
#include <ctime>
#include <vector>

#include "builtins/nonlinear_library.h"
#include "builtins/quadrature_cores.h"
#include "builtins/solver_frame.h"
#include "values/random15.h"
#include "values/value_matrix.h"

namespace {

// Checks shared by the four handlers: the function pointer, the optional
// parameter row, the arity. vars is the number of integration variables.
StatusWord CheckIntegrand(CValue** args, int count, int paramIndex, int vars, StatementContext* context,
                          const void** target, int* kind, std::vector<CValue*>& params)
{
    const CValue& fn = PlainValue(*args[0]);
    if (fn.Type() != VT_POINTER) {
        ReportError() << "First argument must be a pointer to a function";
        return ERR_INTERNAL;
    }
    // Cleared first, so only this call's parameters are ever passed on.
    params.clear();
    // The parameter row is optional; params holds pointers to its cells, not copies.
    if (count > paramIndex) {
        const CValue& p = PlainValue(*args[paramIndex]);
        // A parameter argument that is not one row refuses the call with no message.
        if (p.Type() != VT_MATRIX || p.Matrix().Rows() != 1) return ERR_INTERNAL;
        for (int i = 0; i < p.Matrix().Cols(); ++i) params.push_back(&p.Matrix().Cell(0, i));
    }
    if (vars < 0) return 0;  // quadm checks its limits first
    *target = fn.Pointer();
    *kind = context->ClassifyPointer(*target);
    // The function must take the integration variables plus the parameters: quad2 with two
    // parameters needs four arguments.
    if (context->CheckFunctionPointerArity(*kind, *target, vars + (int)params.size()) != 0) {
        ReportError() << "First argument is a pointer to a function. Invalid function prototype";
        return ERR_INTERNAL;
    }
    return 0;
}

// Reads n consecutive arguments from index first; quad reads args[1] and args[2].
StatusWord ReadLimits(CValue** args, int first, int n, Complex* limits)
{
    for (int i = 0; i < n; ++i)
        if (!ValueAsComplex(*args[first + i], &limits[i])) {
            ReportError() << "Invalid range of integral";
            return ERR_INTERNAL;
        }
    return 0;
}

// With the argument absent, the tolerance is 1e-5; a complex value with a nonzero imaginary part
// is refused, while a negative or zero real one passes.
StatusWord ReadTolerance(CValue** args, int count, int index, double* tol, const char* message)
{
    *tol = 1e-5;
    if (count <= index) return 0;
    Complex z;
    if (!ValueAsComplex(*args[index], &z) || z.im != 0.0) {
        ReportError() << message;
        return ERR_INTERNAL;
    }
    *tol = z.re;
    return 0;
}

// Result of the integrand: Real or Complex, anything else 68.
int TakeIntegrandValue(const CValue& result, Complex* out)
{
    return ValueAsComplex(result, out) ? 0 : ERR_RETURN_MISMATCH;
}

// The integrand of quad and quadm: the variables as Complex cells, then the parameters.
int CallIntegrandBox(const Complex* x, int n, Complex* gx, void* raw)
{
    // Writes the point into the frame's first n own cells before the call; the parameters follow
    // them.
    SolverCallFrame* frame = static_cast<SolverCallFrame*>(raw);
    for (int i = 0; i < n; ++i) frame->own[i].SetComplex(x[i]);
    CValue result;
    if (StatusWord s = frame->Call(&result)) return s;
    return TakeIntegrandValue(result, gx);
}

// The one-variable form that Simpson's rule calls.
int CallIntegrand(const Complex* x, Complex* gx, void* frame) { return CallIntegrandBox(x, 1, gx, frame); }

// r > 0 is the callback's status and is passed on; r < 0 means the rule did not settle and becomes
// an error under the handler's name.
StatusWord WriteIntegral(int r, const Complex& I, CValue* out, const char* name)
{
    if (r > 0) return r;
    if (r < 0) {
        ReportError() << name << ": Failed to provide a claimed tolerance.";
        return ERR_INTERNAL;
    }
    out->SetComplexNumber(I);
    return 0;
}

// The outer rule of quad2 and quad3: every outer point is an inner integral
// computed by the lower handler with the outer variable put before the parameters.
struct NestedFrame {
    // The handler one level down: BuiltinQuad for quad2, BuiltinQuad2 for quad3.
    StatusWord (*inner)(CValue**, int, CValue*, StatementContext*);
    std::vector<CValue*> args;  // the inner call's arguments; the last two are owned below
    // The outer tolerance, handed unchanged to every inner call.
    CValue tol;
    CValue row;  // [outer variable, p1, ..., pk]
    StatementContext* context;
};

int CallNested(const Complex* x, Complex* gx, void* raw)
{
    NestedFrame* nf = static_cast<NestedFrame*>(raw);
    // A stop request is honoured before each outer point, not only inside the inner integrals.
    if (nf->context->Context()->IsStopRequested()) return ERR_STOPPED;
    // Overwriting cell 0 lets the inner handler see the outer variable as its first parameter.
    nf->row.Matrix().Cell(0, 0).SetComplex(*x);
    CValue result;
    if (StatusWord s = nf->inner(nf->args.data(), (int)nf->args.size(), &result, nf->context)) return s;
    return TakeIntegrandValue(result, gx);
}

StatusWord RunNested(CValue** args, int count, CValue* out, StatementContext* context, int vars,
                     StatusWord (*inner)(CValue**, int, CValue*, StatementContext*), const char* name)
{
    // For quad2 the layout is the function, limits args[1..4], the tolerance args[5] and the
    // parameters args[6]; for quad3 it is limits 1..6, tolerance 7 and parameters 8.
    const int tolIndex = 2 * vars + 1, paramIndex = 2 * vars + 2;
    const void* target;
    int kind;
    std::vector<CValue*> params;
    // The arity is checked once here: the inner handler sees one variable fewer but one parameter
    // more, the same total.
    if (StatusWord s = CheckIntegrand(args, count, paramIndex, vars, context, &target, &kind, params)) return s;
    std::vector<Complex> limits(2 * vars);
    // All 2 * vars limits are read so that each is checked now, though only limits[0] and
    // limits[1] are used at this level.
    if (StatusWord s = ReadLimits(args, 1, 2 * vars, limits.data())) return s;
    double tol;
    if (StatusWord s = ReadTolerance(args, count, tolIndex, &tol, "Tolerance must be a scalar")) return s;

    NestedFrame nf{inner, {}, CValue(tol), CValue(), context};
    const int k = (int)params.size();
    CValueMatrix& row = nf.row.MakeMatrix(1, k + 1);
    if (row.Cols() != k + 1) return ERR_INTERNAL;
    // The parameters are copied into the row behind the outer variable's cell.
    for (int i = 0; i < k; ++i) row.Cell(0, i + 1) = PlainValue(*params[i]);
    nf.args.push_back(args[0]);
    // The inner limits, args[3] to args[2 * vars]; with the tolerance and the row behind them,
    // quad2's inner call has five arguments and its row sits at quad's parameter index 4.
    for (int i = 3; i <= 2 * vars; ++i) nf.args.push_back(args[i]);  // the inner limits
    nf.args.push_back(&nf.tol);
    nf.args.push_back(&nf.row);
    Complex I;
    // The outer rule is plain SimpsonCore, with no Gauss-Kronrod check; each inner quad call still
    // has its own.
    int r = SimpsonCore(CallNested, &nf, limits[0], limits[1], tol, &I);
    return WriteIntegral(r, I, out, name);
}

}  // namespace

StatusWord BuiltinQuad(CValue** args, int count, CValue* out, StatementContext* context)
{
    const void* target;
    int kind;
    std::vector<CValue*> params;
    if (StatusWord s = CheckIntegrand(args, count, 4, 1, context, &target, &kind, params)) return s;
    Complex limits[2];
    if (StatusWord s = ReadLimits(args, 1, 2, limits)) return s;
    double tol;
    if (StatusWord s = ReadTolerance(args, count, 3, &tol, "Tolerance must be a scalar")) return s;
    SolverCallFrame frame(target, kind, context, 1 + (int)params.size(), 1, params.data());
    Complex I;
    // The checked rule may replace the Simpson value with the adaptive panels' value.
    int r = CheckedSimpsonCore(CallIntegrand, &frame, limits[0], limits[1], tol, &I);
    return WriteIntegral(r, I, out, "quad");
}

StatusWord BuiltinQuad2(CValue** args, int count, CValue* out, StatementContext* context)
{
    return RunNested(args, count, out, context, 2, BuiltinQuad, "quad2");
}

StatusWord BuiltinQuad3(CValue** args, int count, CValue* out, StatementContext* context)
{
    return RunNested(args, count, out, context, 3, BuiltinQuad2, "quad3");
}

// args[1] and args[2] are rows holding the lower and upper limits, one column per variable.
StatusWord BuiltinQuadm(CValue** args, int count, CValue* out, StatementContext* context)
{
    const void* target = nullptr;
    int kind = 0;
    std::vector<CValue*> params;
    // vars = -1 makes CheckIntegrand check only the pointer and the parameter row; the arity waits
    // until the limits give n.
    if (StatusWord s = CheckIntegrand(args, count, 4, -1, context, &target, &kind, params)) return s;
    const CValue& lo = PlainValue(*args[1]);
    const CValue& hi = PlainValue(*args[2]);
    // Limits that are not single rows of equal length refuse the call with no message.
    if (lo.Type() != VT_MATRIX || hi.Type() != VT_MATRIX || lo.Matrix().Rows() != 1 || hi.Matrix().Rows() != 1 ||
        lo.Matrix().Cols() != hi.Matrix().Cols())
        return ERR_INTERNAL;
    const int n = lo.Matrix().Cols();
    // Read here because CheckIntegrand returned before setting target and kind.
    target = PlainValue(*args[0]).Pointer();
    kind = context->ClassifyPointer(target);
    if (context->CheckFunctionPointerArity(kind, target, n + (int)params.size()) != 0) {
        ReportError() << "First argument is a pointer to a function. Invalid function prototype";
        return ERR_INTERNAL;
    }
    // x is the sampling scratch that MonteCarloCore fills at each point.
    std::vector<Complex> lower(n), upper(n), x(n);
    for (int i = 0; i < n; ++i)
        if (!ValueAsComplex(lo.Matrix().Cell(0, i), &lower[i]) || !ValueAsComplex(hi.Matrix().Cell(0, i), &upper[i])) {
            ReportError() << "Invalid range of integral";
            return ERR_INTERNAL;
        }
    double tol;
    if (StatusWord s = ReadTolerance(args, count, 3, &tol, "Tolerance must be a real number")) return s;
    SolverCallFrame frame(target, kind, context, n + (int)params.size(), n, params.data());
    // Seeding from the clock gives each call fresh samples, so repeated calls can return slightly
    // different values.
    SeedRand15((unsigned)std::time(nullptr));
    Complex I;
    int r = MonteCarloCore(CallIntegrandBox, &frame, n, lower.data(), upper.data(), tol, x.data(), &I);
    if (r > 0) return r;
    // Unlike quad, quadm only warns when the tolerance is not met and still returns the last
    // batch's estimate.
    if (r < 0)
        ReportWarning() << "quadm: Solution will not converge during " << kQuadmMaxBatch
                        << " iterations. Result may be inaccurate";
    out->SetComplexNumber(I);
    return 0;
}
