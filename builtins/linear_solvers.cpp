// solve and solvex: thin handlers over the value core's solvers.
#include <cmath>
#include <vector>

#include "builtins/lapack_work.h"
#include "builtins/matrix_builtins.h"
#include "values/lapack_drivers.h"
#include "values/matrix_conversions.h"
#include "values/numeric_matrix.h"
#include "values/numeric_path.h"
#include "values/output_stream.h"
#include "values/stop_probe.h"
#include "values/value_matrix.h"

namespace {

// solve's answer is held to the test the inverse makes of its matrix, by the
// same LU and condition estimate: a matrix singular there is an error, as an
// exactly zero pivot of the elimination is (the elimination's own rounding can
// miss it and answer with a finite non-solution), and an ill-conditioned one
// gets the inverse's warning. Cells that are not numbers, or not finite, and
// shapes the solver refuses are left to the solver.
StatusWord CheckSolvable(const CValueMatrix& m, const CValueMatrix& v)
{
    const int n = m.Rows();
    if (n == 0 || m.Cols() != n || v.Rows() != n || v.Cols() == 0) return 0;
    SystemCondition cond;
    NumberVector r;
    std::vector<Complex> c;
    int rc = 0;
    if (lapack_work::ToRealArray(m, r)) {
        for (double x : r)
            if (!std::isfinite(x)) return 0;
        rc = LapackSystemCondition(r, n, cond);
    } else if (lapack_work::ToComplexArray(m, c)) {
        for (const Complex& z : c)
            if (!std::isfinite(z.re) || !std::isfinite(z.im)) return 0;
        rc = LapackSystemCondition(c, n, cond);
    } else {
        return 0;
    }
    if (rc != 0) return ERR_STOPPED;
    if (cond.singular) {
        ReportError() << "The matrix is singular";
        return ERR_INTERNAL;
    }
    if (cond.nearlySingular) ReportWarning() << "Matrix is close to singular or badly scaled. rcond=" << cond.rcond;
    return 0;
}

StatusWord SolveSystem(CValue* m, CValue* v, CValue* out, bool rotations)
{
    if (m->Type() != VT_MATRIX || v->Type() != VT_MATRIX) {
        ReportError() << "Solving a system of linear equations for a non-matrix arguments";
        return ERR_INTERNAL;
    }
    CValue result;
    double rcond = 0.0, anorm = 0.0;
    if (!rotations && SolveRealCells(m->Matrix(), v->Matrix(), result.MakeMatrix(0, 0), &rcond, &anorm)) {
        // The estimate on the elimination's own factors clears a matrix far
        // from the inverse's threshold; one near it is held to the test itself.
        if (!(rcond >= 100.0 * NearlySingularLevel(anorm, m->Matrix().Rows())))
            if (StatusWord st = CheckSolvable(m->Matrix(), v->Matrix())) return st;
        out->Swap(result);
        return 0;
    }
    // A stop between the panels: not done again the slow way.
    if (ThreadStopRequested()) return ERR_STOPPED;
    if (!rotations) {
        if (StatusWord st = CheckSolvable(m->Matrix(), v->Matrix())) return st;
    }
    CComplexMatrix a, b;
    if (ValueToComplexMatrix(m->Matrix(), a) && ValueToComplexMatrix(v->Matrix(), b)) {
        CComplexMatrix x;
        if (int st = rotations ? a.SolveX(b, x) : a.Solve(b, x)) return st;
        ComplexMatrixToValue(x, result.MakeMatrix(0, 0));
    } else {
        // Cells that are not numbers: the solver over value cells.
        if (int st = m->Matrix().Solve(v->Matrix(), result.MakeMatrix(0, 0))) return st;
    }
    out->Swap(result);
    return 0;
}

}  // namespace

StatusWord BuiltinSolve(CValue* m, CValue* v, CValue* out) { return SolveSystem(m, v, out, false); }
StatusWord BuiltinSolvex(CValue* m, CValue* v, CValue* out) { return SolveSystem(m, v, out, true); }
