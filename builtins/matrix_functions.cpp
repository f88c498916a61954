// Determinant, inverse, norms and matrix functions. Matrices whose cells are all
// numbers go through the complex numeric matrix; others, where an algorithm
// exists for them, through the value-cell twins.
#include "builtins/matrix_functions.h"

#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "builtins/lapack_work.h"
#include "values/complex.h"
#include "values/complex_linalg.h"
#include "values/lapack_drivers.h"
#include "values/matrix_conversions.h"
#include "values/numeric_matrix.h"
#include "values/numeric_path.h"
#include "values/output_stream.h"
#include "values/stop_probe.h"
#include "values/power_families.h"
#include "values/range_scaling.h"

namespace {

// The numeric copy of a Matrix argument; false when a cell is not a number.
bool NumericCopy(const CValue& x, CComplexMatrix& a) { return ValueToComplexMatrix(x.Matrix(), a) != 0; }

void SetMatrixResult(CValue* out, const CComplexMatrix& m)
{
    out->Clear();
    ComplexMatrixToValue(m, out->MakeMatrix(0, 0));
}

// A copy of the argument that the heap or the program's stop refused: it is
// left empty and the refusal noted, which fails the statement ("Not enough
// memory", or the stop); nothing else is to be said of it.
bool CopyRefused(const CValueMatrix& copy, const CValueMatrix& source) { return copy.IsEmpty() && !source.IsEmpty(); }
StatusWord RefusedStatus() { return ThreadStopRequested() ? ERR_STOPPED : ERR_INTERNAL; }

// A square, non-empty shape; the determinant and the algorithms report the rest.
bool IsSquareShape(const CValueMatrix& m) { return !m.IsEmpty() && m.Rows() == m.Cols(); }

// p of norm and cond: a number, or "fro" for none. False for anything else.
bool NormOrder(const CValue& p, double& value, bool& given)
{
    if (p.Type() == VT_REAL) {
        value = p.Real();
        given = true;
        return true;
    }
    if (p.Type() == VT_COMPLEX && p.ComplexRef().im == 0.0) {
        value = p.ComplexRef().re;
        given = true;
        return true;
    }
    if (p.Type() == VT_STRING && !p.IsBinary()) {
        std::string text;
        p.GetText(text);
        if (text == "fro") {
            given = false;
            return true;
        }
    }
    return false;
}

void SetOutputs(CValue* out, CValueMatrix* parts, int k)
{
    CValueMatrix& outs = lapack_work::MakeOutputs(out, k);
    for (int i = 0; i < k; i++) outs.Cell(0, i).GetMatrix().Swap(parts[i]);
}

void SetOutputs(CValue* out, const CComplexMatrix* parts, int k)
{
    CValueMatrix& outs = lapack_work::MakeOutputs(out, k);
    for (int i = 0; i < k; i++) ComplexMatrixToValue(parts[i], outs.Cell(0, i).GetMatrix());
}

}  // namespace

StatusWord BuiltinDet(CValue* x, CValue* out)
{
    if (x->Type() != VT_MATRIX) {
        ReportError() << "Invalid argument of det function (" << x->TypeName() << ")";
        return ERR_INTERNAL;
    }
    bool square = IsSquareShape(x->Matrix());
    CComplexMatrix a;
    NumberVector r;
    if (square && lapack_work::ToRealArray(x->Matrix(), r)) {
        // Real numbers: LAPACK's real LU on the copy.
        out->SetComplex(Complex(RealDeterminant(r, x->Matrix().Rows()), 0.0));
    } else if (NumericCopy(*x, a)) {
        Complex det;
        a.Det(det);
        out->SetComplex(det);
    } else {
        CValueMatrix m(x->Matrix());
        if (CopyRefused(m, x->Matrix())) return RefusedStatus();
        CValue det;
        if (int rc = m.Determinant(det)) return rc == ERR_STOPPED || ThreadStopRequested() ? ERR_STOPPED : rc;
        *out = det;
    }
    if (ThreadStopRequested()) return ERR_STOPPED;  // the elimination was left unfinished
    return square ? 0 : ERR_INTERNAL;
}

StatusWord BuiltinInv(CValue* x, CValue* out)
{
    switch (x->Type()) {
    case VT_REAL: {
        double v = 1.0 / x->Real();
        out->SetReal(v);
        return 0;
    }
    case VT_COMPLEX: {
        Complex r;
        ComplexDivide(r, 1.0, x->ComplexRef());
        out->SetComplex(r);
        return 0;
    }
    case VT_MATRIX: break;
    default:
        ReportError() << "Invalid argument of inv function (" << x->TypeName() << ")";
        return ERR_INTERNAL;
    }
    const CValueMatrix& X = x->Matrix();
    NumberVector r;
    if (IsSquareShape(X) && lapack_work::ToRealArray(X, r)) {
        // Real numbers: the real routines, and the inverse kept packed.
        if (ThreadStopRequested()) return ERR_STOPPED;
        const int n = X.Rows();
        int rc = LapackInverseReal(r, n, nullptr);
        if (rc == 0) {
            out->Clear();
            RealPartsToValueMatrix(r.data(), n, n, out->MakeMatrix(0, 0));
        }
        return rc;
    }
    CComplexMatrix a;
    if (NumericCopy(*x, a)) {
        int rc = LapackInverse(a);  // the copy itself is inverted
        if (rc == 0) SetMatrixResult(out, a);
        return rc;
    }
    CValueMatrix m(x->Matrix());
    if (CopyRefused(m, x->Matrix())) return RefusedStatus();
    int rc = m.Invert();
    if (rc == ERR_STOPPED) return rc;
    out->Clear();
    out->MakeMatrix(0, 0).Swap(m);
    return rc;
}

namespace {

StatusWord NormOrCond(CValue* x, CValue* p, CValue* out, bool cond)
{
    if (x->Type() != VT_MATRIX) return ERR_ARGUMENT_TYPE;
    double order = 0.0;
    bool given = false;
    if (!NormOrder(*p, order, given)) return ERR_ARGUMENT_TYPE;
    CComplexMatrix a;
    if (!NumericCopy(*x, a)) return ERR_ARGUMENT_TYPE;
    const double* po = given ? &order : nullptr;
    double r = cond ? a.Cond(po) : a.Norm(po);
    out->SetComplex(Complex(r, 0.0));
    return 0;
}

}  // namespace

StatusWord BuiltinNorm(CValue* x, CValue* p, CValue* out) { return NormOrCond(x, p, out, false); }
StatusWord BuiltinCond(CValue* x, CValue* p, CValue* out) { return NormOrCond(x, p, out, true); }

StatusWord BuiltinRank(CValue* x, CValue* tol, CValue* out)
{
    if (x->Type() != VT_MATRIX) return ERR_ARGUMENT_TYPE;
    CComplexMatrix a;
    if (!NumericCopy(*x, a)) return ERR_ARGUMENT_TYPE;
    // The singular values of such a matrix are not defined: no count of them is.
    if (!AllFinite(a)) {
        ReportError() << "Svd: Matrix holds INF or NAN";
        return ERR_INTERNAL;
    }
    double t = 0.0;
    bool given = false;
    if (tol->Type() == VT_REAL) {
        t = tol->Real();
        given = true;
    } else if (tol->Type() == VT_COMPLEX && tol->ComplexRef().im == 0.0) {
        t = tol->ComplexRef().re;
        given = true;
    }
    int r = a.Rank(given ? &t : nullptr);
    out->SetReal((double)r);
    return 0;
}

StatusWord BuiltinOrth(CValue* x, CValue* out)
{
    if (x->Type() != VT_MATRIX) return ERR_ARGUMENT_TYPE;
    CComplexMatrix a, r;
    if (!NumericCopy(*x, a)) return ERR_ARGUMENT_TYPE;
    int rc = a.Orth(r);
    if (rc == 0) SetMatrixResult(out, r);
    return rc;
}

StatusWord BuiltinLu(CValue* x, CValue* out)
{
    if (x->Type() != VT_MATRIX) return ERR_ARGUMENT_TYPE;
    if (CRealMatrix r, parts[3]; RealCellsOf(x->Matrix(), r)) {
        // Real numbers: the same elimination on doubles, the factors kept packed.
        const int rc = RealCellsLU(r, parts[0], parts[1], parts[2]);
        if (rc == ERR_STOPPED) return rc;
        CValueMatrix made[3];
        if (rc == 0 && RealRowsToValueMatrix(parts[0], made[0]) && RealRowsToValueMatrix(parts[1], made[1]) &&
            RealRowsToValueMatrix(parts[2], made[2])) {
            SetOutputs(out, made, 3);
            return 0;
        }
    }
    CComplexMatrix a;
    if (NumericCopy(*x, a)) {
        CComplexMatrix parts[3];
        int rc = a.LU(parts[0], parts[1], parts[2]);
        if (rc == ERR_STOPPED) return rc;
        SetOutputs(out, parts, 3);
        return rc;
    }
    CValueMatrix m(x->Matrix()), parts[3];
    if (CopyRefused(m, x->Matrix())) return RefusedStatus();
    int rc = m.LU(parts[0], parts[1], parts[2]);
    if (rc == ERR_STOPPED) return rc;
    SetOutputs(out, parts, 3);
    return rc;
}

StatusWord BuiltinSvdOld(CValue* x, CValue* out)
{
    if (x->Type() != VT_MATRIX) return ERR_ARGUMENT_TYPE;
    CComplexMatrix a;
    if (NumericCopy(*x, a)) {
        CComplexMatrix parts[3];
        int rc = a.Svd(parts[0], parts[1], parts[2]);
        SetOutputs(out, parts, 3);
        return rc;
    }
    CValueMatrix m(x->Matrix()), parts[3];
    if (CopyRefused(m, x->Matrix())) return RefusedStatus();
    int rc = m.Svd(parts[0], parts[1], parts[2]);
    SetOutputs(out, parts, 3);
    return rc;
}

StatusWord BuiltinEign(CValue* x, CValue* out)
{
    if (x->Type() != VT_MATRIX) return ERR_ARGUMENT_TYPE;
    CComplexMatrix a;
    if (!NumericCopy(*x, a)) {
        ReportError() << "Matrix elements must be a complex numbers";
        return ERR_INTERNAL;
    }
    CComplexMatrix parts[2];
    int rc = a.EigDecompose(parts[0], parts[1]);
    SetOutputs(out, parts, 2);
    return rc;
}

StatusWord BuiltinEignValues(CValue* x, CValue* out)
{
    if (x->Type() != VT_MATRIX) return ERR_ARGUMENT_TYPE;
    CComplexMatrix a;
    if (NumericCopy(*x, a)) {
        CComplexMatrix w;
        int rc = a.EigValues(w);
        SetMatrixResult(out, w);
        return rc;
    }
    CValueMatrix m(x->Matrix()), w;
    if (CopyRefused(m, x->Matrix())) return RefusedStatus();
    int rc = m.EigValues(w);
    out->Clear();
    out->MakeMatrix(0, 0).Swap(w);
    return rc;
}

StatusWord BuiltinExpm(CValue* x, CValue* out)
{
    if (x->Type() != VT_MATRIX) {
        ReportError() << "Invalid argument of expm function (" << x->TypeName() << ")";
        return ERR_ARGUMENT_TYPE;
    }
    CComplexMatrix a;
    if (NumericCopy(*x, a)) {
        CComplexMatrix e;
        int rc = a.Expm(e);
        if (rc == 0) SetMatrixResult(out, e);
        return rc;
    }
    CValueMatrix e;
    int rc = x->Matrix().Expm(e);
    if (rc == 0) {
        out->Clear();
        out->MakeMatrix(0, 0).Swap(e);
    }
    return rc;
}

StatusWord BuiltinSqrtm(CValue* x, CValue* out)
{
    if (x->Type() != VT_MATRIX) {
        ReportError() << "Invalid argument of sqrtm function (" << x->TypeName() << ")";
        return ERR_INTERNAL;
    }
    CComplexMatrix a;
    if (NumericCopy(*x, a)) {
        int rc = CComplexMatrix::Power(a, Complex(0.5, 0.0));
        if (rc == 0) SetMatrixResult(out, a);
        return rc;
    }
    CValueMatrix m(x->Matrix());
    if (CopyRefused(m, x->Matrix())) return RefusedStatus();
    int rc = MatrixSqrtOrPower(m, CValue(0.5));
    out->Clear();
    out->MakeMatrix(0, 0).Swap(m);
    return rc;
}

namespace {

constexpr double kLogmTolerance = 2.220446049250313e-13;  // 1000 eps

// ||expm(L) - A||1 / ||A||1.
double LogResidual(const CComplexMatrix& L, const CComplexMatrix& A)
{
    CComplexMatrix e;
    if (L.Expm(e) != 0) return NAN;
    return (e - A).MaxColumnSum() / A.MaxColumnSum();
}

// a b, where an exact zero part makes its products 0 even beside INF: the
// -INF of a zero eigenvalue must not reach cells that nothing couples to it.
Complex ZeroKeepingProduct(const Complex& a, const Complex& b)
{
    auto mul = [](double x, double y) { return x == 0.0 || y == 0.0 ? 0.0 : x * y; };
    return Complex(mul(a.re, b.re) - mul(a.im, b.im), mul(a.re, b.im) + mul(a.im, b.re));
}

// Nodes and weights of the m-point Gauss-Legendre rule on [0, 1].
void GaussLegendre01(int m, double* x, double* w)
{
    for (int i = 0; i < m; i++) {
        double t = std::cos(std::numbers::pi * (i + 0.75) / (m + 0.5)), dp = 0.0;
        for (int it = 0; it < 100; it++) {
            double p0 = 1.0, p1 = t;
            for (int k = 2; k <= m; k++) {
                const double p2 = ((2.0 * k - 1.0) * t * p1 - (k - 1.0) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = m * (t * p1 - p0) / (t * t - 1.0);
            const double dt = p1 / dp;
            t -= dt;
            if (std::fabs(dt) <= 1e-17) break;
        }
        x[i] = 0.5 * (1.0 - t);
        w[i] = 1.0 / ((1.0 - t * t) * dp * dp);
    }
}

// log T of the upper triangular T by inverse scaling and squaring: square
// roots until ||T^(1/2^s) - I||1 <= 0.25, where the [10/10] Pade approximant
// of log(I + X), a sum of w_j X (I + x_j X)^-1 over Gauss-Legendre nodes,
// is exact to rounding; then 2^s times that. It does not divide by
// differences of eigenvalues, so repeated ones (Jordan blocks) are no
// obstacle. False when the roots do not get there (an eigenvalue on the
// closed negative axis or overflowing cells).
bool TriangularLog(const CComplexMatrix& T0, CComplexMatrix& L)
{
    const int n = T0.Rows();
    CComplexMatrix T(T0);
    int s = 0;
    for (;; s++) {
        double norm = 0.0;
        for (int j = 0; j < n; j++) {
            double col = 0.0;
            for (int i = 0; i <= j; i++) {
                Complex c = T.Cell(i, j);
                if (i == j) c.re -= 1.0;
                col += c.Modulus();
            }
            norm = std::fmax(norm, col);
        }
        if (!std::isfinite(norm) || s > 200) return false;
        if (norm <= 0.25) break;
        if (ThreadStopRequested()) return false;
        CComplexMatrix R;
        if (!TriangularSqrt(T, R)) return false;
        T.Swap(R);
    }
    constexpr int m = 10;
    double nodes[m], weights[m];
    GaussLegendre01(m, nodes, weights);
    for (int i = 0; i < n; i++) T.Cell(i, i).re -= 1.0;  // now X
    L = CComplexMatrix(n, n);
    std::vector<Complex> y(n);
    for (int q = 0; q < m; q++) {
        const double x = nodes[q];
        // Column j of (I + x X)^-1 X by back substitution.
        for (int j = 0; j < n; j++)
            for (int i = j; i >= 0; i--) {
                Complex r = T.Cell(i, j);
                for (int k = i + 1; k <= j; k++) {
                    Complex p = T.Cell(i, k);
                    p *= y[k];
                    r -= Complex(x * p.re, x * p.im);
                }
                const Complex& d = T.Cell(i, i);
                r /= Complex(1.0 + x * d.re, x * d.im);
                y[i] = r;
                L.Cell(i, j) += Complex(weights[q] * r.re, weights[q] * r.im);
            }
    }
    const double up = std::ldexp(1.0, s);
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) L.Cell(i, j) = Complex(up * L.Cell(i, j).re, up * L.Cell(i, j).im);
    // The diagonal is the logarithm of each eigenvalue itself.
    for (int i = 0; i < n; i++) ComplexLog(L.Cell(i, i), T0.Cell(i, i));
    return true;
}

// Q F Q^H with products that keep exact zeros.
CComplexMatrix ZeroKeepingBackTransform(const CComplexMatrix& Q, const CComplexMatrix& F)
{
    const int n = F.Rows();
    CComplexMatrix QF(n, n), out(n, n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            for (int k = 0; k < n; k++) QF.Cell(i, j) += ZeroKeepingProduct(Q.Cell(i, k), F.Cell(k, j));
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            for (int k = 0; k < n; k++) {
                const Complex& q = Q.Cell(j, k);
                out.Cell(i, j) += ZeroKeepingProduct(QF.Cell(i, k), Complex(q.re, -q.im));
            }
    return out;
}

// The logarithm of a matrix with an eigenvalue exactly 0 in its Schur form T:
// -INF for that eigenvalue, the recurrence elsewhere with products that keep
// exact zeros, so that log([0, 0; 0, 1]) = [-INF, 0; 0, 0]. A zero eigenvalue
// with a Jordan block larger than 1 has no logarithm: false.
bool SingularLog(const CComplexMatrix& A, const CComplexMatrix& Q, const CComplexMatrix& T0, bool realInput,
                 CComplexMatrix& L)
{
    const int n = T0.Rows();
    int zeros = 0;
    for (int i = 0; i < n; i++)
        if (T0.Cell(i, i).re == 0.0 && T0.Cell(i, i).im == 0.0) zeros++;
    if (zeros > 1 && A.Rank(nullptr) > n - zeros) return false;
    // Couplings at the rounding level of T are none (a symmetric matrix
    // has a diagonal Schur form): times INF they would give INF - INF.
    CComplexMatrix T(T0);
    const double small = 4.0 * n * DBL_EPSILON * T.MaxColumnSum();
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            if (T.Cell(i, j).Modulus() <= small) T.Cell(i, j) = Complex();
    CComplexMatrix F(n, n);
    for (int i = 0; i < n; i++) ComplexLog(F.Cell(i, i), T.Cell(i, i));
    for (int p = 1; p < n; p++)
        for (int i = 0; i + p < n; i++) {
            const int j = i + p;
            Complex df = F.Cell(j, j);
            df -= F.Cell(i, i);
            Complex sum = ZeroKeepingProduct(T.Cell(i, j), df);
            for (int k = i + 1; k < j; k++) {
                sum += ZeroKeepingProduct(T.Cell(i, k), F.Cell(k, j));
                sum -= ZeroKeepingProduct(F.Cell(i, k), T.Cell(k, j));
            }
            Complex d = T.Cell(j, j);
            d -= T.Cell(i, i);
            if (sum.re == 0.0 && sum.im == 0.0)
                F.Cell(i, j) = Complex();
            else if (d.re != 0.0 || d.im != 0.0)
                F.Cell(i, j) = sum /= d;
            else
                F.Cell(i, j) = Complex(NAN, 0.0);
        }
    L = ZeroKeepingBackTransform(Q, F);
    if (realInput) {
        // Imaginary parts at the rounding level of the finite cells go.
        double big = 0.0, imag = 0.0;
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                const Complex& c = L.Cell(i, j);
                if (std::isfinite(c.re)) big = std::fmax(big, std::fabs(c.re));
                if (std::isfinite(c.im)) imag = std::fmax(imag, std::fabs(c.im));
            }
        bool negative = false;
        for (int i = 0; i < n; i++) negative = negative || (T.Cell(i, i).re < 0.0 && T.Cell(i, i).im == 0.0);
        if (!negative && imag <= 10 * n * DBL_EPSILON * std::fmax(big, 1.0))
            for (int i = 0; i < n; i++)
                for (int j = 0; j < n; j++) L.Cell(i, j).im = 0.0;
    }
    return true;
}

bool IsRealMatrix(const CComplexMatrix& A)
{
    for (int i = 0; i < A.Rows(); i++)
        for (int j = 0; j < A.Cols(); j++)
            if (A.Cell(i, j).im != 0.0) return false;
    return true;
}

}  // namespace

StatusWord BuiltinLogm(CValue* x, CValue* out)
{
    if (!lapack_work::IsSquareMatrix(*x)) {
        ReportError() << "Argument must be square matrix";
        return ERR_ARGUMENT_TYPE;
    }
    CComplexMatrix A;
    if (!NumericCopy(*x, A)) return ERR_MATRIX_ARGUMENT;
    const int n = A.Rows();
    // Beyond the range the logarithm is taken of A 2^-k, whose residuals the
    // steps below measure, and log(2^k I) = k log(2) I is added at the end.
    const int k = RangeExponent(A);
    ScaleMatrix(A, -k);
    CComplexMatrix L;
    double e = 0.0;
    int rc = SchurMatrixFunction(A, L, ComplexLog, &e);
    if (rc != 0) return rc;
    double serr = e;
    if (!AllFinite(L) && AllFinite(A)) {
        CComplexMatrix Q, T;
        if ((rc = LapackSchur(A, Q, T)) != 0) return rc;
        bool singular = false;
        for (int i = 0; i < n; i++) singular = singular || (T.Cell(i, i).re == 0.0 && T.Cell(i, i).im == 0.0);
        if (singular) {
            if (!SingularLog(A, Q, T, IsRealMatrix(A), L)) {
                ReportError() << "logm: Matrix is singular and has no logarithm";
                return ERR_INTERNAL;
            }
            if (k != 0)
                for (int i = 0; i < n; i++) L.Cell(i, i).re += k * std::numbers::ln2;
            SetMatrixResult(out, L);
            return 0;
        }
    }
    if (!(e < kLogmTolerance)) {
        serr = LogResidual(L, A);
        // Close or repeated eigenvalues defeat the recurrence: the logarithm
        // of the Schur form by square roots and a Pade approximant instead.
        if (!(std::isfinite(serr) && serr < kLogmTolerance)) {
            CComplexMatrix Q, T, F;
            if ((rc = LapackSchur(A, Q, T)) != 0) return rc;
            if (TriangularLog(T, F)) {
                CComplexMatrix LS = SchurBackTransform(Q, F, IsRealMatrix(A));
                const double lerr = LogResidual(LS, A);
                if (std::isfinite(lerr) && !(lerr >= serr)) {
                    L = LS;
                    serr = lerr;
                }
                // expm(L) itself carries errors of about eps ||L|| relative
                // (the Jordan block of 0.001 has a logarithm of norm 3e11):
                // the residual is measured against that.
                if (std::isfinite(lerr) && lerr < kLogmTolerance * std::fmax(1.0, LS.MaxColumnSum())) {
                    L = LS;
                    serr = 0.0;
                }
            }
        }
        if (!(std::isfinite(serr) && serr < kLogmTolerance)) {
            const CComplexMatrix kept = L;
            const double keptErr = serr;
            // Again on a similar matrix: the Schur form of Q A Q^H may separate
            // eigenvalues that were too close for the recurrence.
            CComplexMatrix M(n, n), rows(n, n), cols(n, n);
            M.MakeIdentity();
            for (int i = 0; i < n; i++)
                for (int j = 0; j < n; j++) {
                    rows.Cell(i, j) = Complex(i + 1, 0.0);
                    cols.Cell(i, j) = Complex(j + 1, 0.0);
                }
            M += cols;
            M += rows;
            CComplexMatrix Q, QH;
            rc = M.Orth(Q);
            if (rc != 0) return rc;
            Q.ConjTranspose(QH);
            CComplexMatrix B = Q * A;
            B.Multiply(QH);
            CComplexMatrix LB;
            rc = SchurMatrixFunction(B, LB, ComplexLog, nullptr);
            if (rc != 0) return rc;
            L = QH * LB;
            L.Multiply(Q);
            if (L.ImagPart().MaxColumnSum() <= L.MaxColumnSum() * 2.220446049250313e-10) L = L.RealPart();
            // One Newton step: L = L - (expm(L) - A) expm(L)^-1.
            CComplexMatrix E;
            if (L.Expm(E) == 0) {
                CComplexMatrix step = E - A;
                if (step.DivideRight(E) == 0) L -= step;
            }
            serr = LogResidual(L, A);
            if (std::isfinite(keptErr) && !(serr < keptErr)) {
                L = kept;
                serr = keptErr;
            }
        }
    }
    if (std::isfinite(serr) && !(serr < kLogmTolerance)) ReportWarning() << "logm: Appears inaccurate serr=" << serr;
    if (k != 0)
        for (int i = 0; i < n; i++) L.Cell(i, i).re += k * std::numbers::ln2;
    SetMatrixResult(out, L);
    return 0;
}
