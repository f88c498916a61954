// Own decompositions, norms and matrix functions of CComplexMatrix.
#include <cfloat>
#include <cmath>
#include <numbers>

#include "values/complex_linalg.h"
#include "values/complex_policy.h"
#include "values/lapack_drivers.h"
#include "values/linalg_kernels.h"
#include "values/numeric_matrix.h"
#include "values/output_stream.h"
#include "values/range_scaling.h"
#include "values/value.h"

namespace {

using CDense = DenseMatrix<Complex>;

// The real parts of ComplexPolicy's arithmetic on cells without imaginary
// parts, on doubles: while every cell stays finite each step gives the real
// part the complex one gives (the modulus, the quotient and the square root
// are taken from the complex ones), so only the signs of zeros may differ.
struct RealPartsPolicy {
    using Scalar = double;

    static double Zero() { return 0.0; }
    static double One() { return 1.0; }
    static double FromReal(double d) { return d; }
    static double Re(double a) { return a; }
    static double Im(double) { return 0.0; }

    static double Add(double a, double b) { return a + b; }
    static double Sub(double a, double b) { return a - b; }
    static double Mul(double a, double b) { return a * b; }
    static double Div(double a, double b)
    {
        Complex r;
        ComplexQuotient(r, Complex(a, 0.0), Complex(b, 0.0));
        return r.re;
    }
    static double Neg(double a) { return -a; }
    static double ScaleReal(double d, double a) { return d * a; }
    static double DivReal(double a, double d) { return Div(a, d); }
    static double Abs(double a) { return ComplexAbsOf(Complex(a, 0.0)); }
    static bool IsZero(double a) { return a == 0.0; }
    static bool Same(double a, double b) { return a == b; }
};

}  // namespace

// The own decompositions square and multiply cells: a matrix beyond the
// range bounds runs scaled by a power of two, and only the singular values
// and eigenvalues (homogeneous of degree one) are scaled back; the vectors
// do not depend on the scale.
int CComplexMatrix::Svd(CComplexMatrix& U, CComplexMatrix& W, CComplexMatrix& V) const
{
    const int k = RangeExponent(*this);
    if (k == 0) return SvdOf<ComplexPolicy>(*this, U, W, V);
    CComplexMatrix B(*this);
    ScaleMatrix(B, -k);
    int rc = SvdOf<ComplexPolicy>(B, U, W, V);
    ScaleMatrix(W, k);
    return rc;
}

int CComplexMatrix::EigValues(CComplexMatrix& W)
{
    const int k = IsSquareShape(*this) ? RangeExponent(*this) : 0;
    ScaleMatrix(*this, -k);
    int rc = EigValuesOf<ComplexPolicy>(*this, W);
    ScaleMatrix(W, k);
    return rc;
}

int CComplexMatrix::EigDecompose(CComplexMatrix& V, CComplexMatrix& D)
{
    const int k = IsSquareShape(*this) ? RangeExponent(*this) : 0;
    ScaleMatrix(*this, -k);
    int rc = EigDecomposeOf<ComplexPolicy>(*this, V, D);
    ScaleMatrix(D, k);
    return rc;
}

// ---- norms ----

double CComplexMatrix::MaxColumnSum() const
{
    double best = 0.0;
    for (int j = 0; j < Cols(); j++) {
        double sum = 0.0;
        for (int i = 0; i < Rows(); i++) sum += ComplexAbsOf(Cell(i, j));
        if (j == 0 || sum > best) best = sum;
    }
    return best;
}

double CComplexMatrix::MaxRowSum() const
{
    double best = 0.0;
    for (int i = 0; i < Rows(); i++) {
        double sum = 0.0;
        for (int j = 0; j < Cols(); j++) sum += ComplexAbsOf(Cell(i, j));
        if (i == 0 || sum > best) best = sum;
    }
    return best;
}

double CComplexMatrix::FrobeniusNorm() const
{
    // The real parts of the diagonal of A^H A, column by column, with every
    // part scaled by the largest one so that the squares neither overflow
    // nor underflow.
    double scale = 0.0;
    for (int j = 0; j < Cols(); j++)
        for (int i = 0; i < Rows(); i++) {
            const Complex& z = Cell(i, j);
            scale = std::fmax(scale, std::fmax(std::fabs(z.re), std::fabs(z.im)));
        }
    if (!(scale > 0) || std::isinf(scale)) scale = 1.0;  // zeros, or INF/NaN as they come
    double total = 0.0;
    for (int j = 0; j < Cols(); j++) {
        double diag = 0.0;
        for (int i = 0; i < Rows(); i++) {
            const Complex& z = Cell(i, j);
            const double re = z.re / scale, im = z.im / scale;
            diag += re * re + im * im;
        }
        total += diag;
    }
    return scale * std::sqrt(total);
}

double CComplexMatrix::Norm2() const
{
    CRealMatrix s;
    if (LapackSvdValues(*this, s) != 0 || s.IsEmpty()) return 0.0;
    return s.Cell(0, 0);
}

double CComplexMatrix::VectorNorm(double p) const
{
    const int n = Rows() * Cols();
    auto cell = [&](int k) -> const Complex& { return Rows() == 1 ? Cell(0, k) : Cell(k, 0); };
    if (std::isinf(p)) {
        double best = ComplexAbsOf(cell(0));
        for (int k = 1; k < n; k++) {
            double a = ComplexAbsOf(cell(k));
            if (std::isnan(a)) return a;  // a NaN cell makes the norm NaN, as in every other order
            if (p > 0 ? a > best : a < best) best = a;
        }
        return best;
    }
    // The moduli are scaled by the one that dominates, the largest for p > 0
    // and the smallest for p < 0: (sum |x/m|^p)^(1/p) m neither overflows nor
    // underflows where the norm itself does not.
    double scale = 1.0;
    if (p != 0) {
        double m = p > 0 ? 0.0 : INFINITY;
        for (int k = 0; k < n; k++) {
            const double a = ComplexAbsOf(cell(k));
            m = p > 0 ? std::fmax(m, a) : std::fmin(m, a);
        }
        if (m > 0 && !std::isinf(m)) scale = m;
    }
    double sum = 0.0;
    for (int k = 0; k < n; k++) sum += std::pow(ComplexAbsOf(cell(k)) / scale, p);
    return scale * std::pow(sum, 1.0 / p);
}

double CComplexMatrix::Norm(const double* p) const
{
    if (IsEmpty()) {
        ReportError() << "First argument of norm function is non-empty matrix";
        return 0.0;
    }
    if (Rows() == 1 || Cols() == 1) {
        if (!p) {
            ReportError() << "Second argument of norm function is invalid value";
            return 0.0;
        }
        return VectorNorm(*p);
    }
    // A NaN cell makes every order NaN: the largest column or row sum would
    // pass over it, since a NaN sum is never the larger.
    if ((p && *p != 2.0) && !AllFinite(*this))
        for (int i = 0; i < Rows(); i++)
            for (int j = 0; j < Cols(); j++)
                if (std::isnan(Cell(i, j).re) || std::isnan(Cell(i, j).im)) return NAN;
    if (!p) return FrobeniusNorm();
    if (*p == 1.0) return MaxColumnSum();
    if (*p == 2.0) return Norm2();
    if (!std::isfinite(*p) && std::fabs(*p) == *p) return MaxRowSum();
    ReportError() << "Second argument of norm function is invalid value";
    return 0.0;
}

double CComplexMatrix::Cond(const double* p) const
{
    if (IsEmpty()) return 0.0;
    const bool two = p && *p == 2.0;
    if (Rows() != Cols() && p && !two) {
        ReportError() << "Calculating of that cond function, argument must be square matrix";
        return 0.0;
    }
    if (two) {
        CRealMatrix s;
        if (LapackSvdValues(*this, s) != 0 || s.IsEmpty()) return 0.0;
        double largest = s.Cell(0, 0), smallest = s.Cell(0, 0);
        for (int i = 0; i < s.Rows(); i++) {
            double v = s.Cell(i, 0);
            if (v == 0.0) return HUGE_VAL;
            if (v > largest) largest = v;
            if (v < smallest) smallest = v;
        }
        return largest / smallest;
    }
    // The condition number does not change with the scale: a matrix beyond
    // the range bounds is measured at a power of two where its inverse
    // neither overflows nor loses its digits (1e-310 I has condition 1).
    CComplexMatrix a(*this);
    ScaleMatrix(a, -RangeExponent(a));
    CComplexMatrix inv(a);
    bool singular = false;
    if (LapackInverseOrSingular(inv, singular) != 0) return singular ? HUGE_VAL : 0.0;
    return a.Norm(p) * inv.Norm(p);
}

namespace {

// max(rows, cols) x max(s) x DBL_EPSILON
double SvdTolerance(const CComplexMatrix& a, const CRealMatrix& s)
{
    double largest = 0.0;
    for (int i = 0; i < s.Rows(); i++)
        for (int j = 0; j < s.Cols(); j++)
            if (s.Cell(i, j) > largest) largest = s.Cell(i, j);
    int dim = a.Rows() > a.Cols() ? a.Rows() : a.Cols();
    return dim * largest * DBL_EPSILON;
}

}  // namespace

int CComplexMatrix::Rank(const double* tol) const
{
    CRealMatrix s;
    if (LapackSvdValues(*this, s) != 0) return 0;
    double limit = tol ? *tol : SvdTolerance(*this, s);
    int rank = 0;
    for (int i = 0; i < s.Rows(); i++)
        if (s.Cell(i, 0) > limit) rank++;
    return rank;
}

int CComplexMatrix::Orth(CComplexMatrix& out) const
{
    CComplexMatrix U, V;
    CRealMatrix S;
    int rc = LapackSvd(*this, U, S, V);
    if (rc != 0) return rc;
    double limit = SvdTolerance(*this, S);
    int r = 0;
    for (int i = 0; i < S.Rows(); i++)
        if (S.Cell(i, i) > limit) r++;
    out.CopyBlock(U, 0, 0, U.Rows(), r);
    return 0;
}

// ---- matrix exponential and powers ----

int CComplexMatrix::Expm(CComplexMatrix& out) const
{
    if (!IsSquareShape(*this)) {
        ReportError() << "Argument of expm function must be a square matrix";
        return 10;
    }
    if (ThreadStopRequested()) return kKernelStopped;  // the copies below are long steps too
    if (!HasImaginaryPart(*this) && AllFinite(*this)) {
        // Real cells: the same steps on doubles. A result that left the finite
        // numbers is made again the complex way, where INF * 0 gives NaN parts.
        DenseMatrix<double> a(Rows(), Cols()), e;
        for (int i = 0; i < Rows(); i++)
            for (int j = 0; j < Cols(); j++) a(i, j) = Cell(i, j).re;
        if (int st = ExpmByBlocks<RealPartsPolicy>(a, e)) return st;
        bool finite = true;
        for (double x : e.data) finite = finite && std::isfinite(x);
        if (finite) {
            out.Fill(e.rows, e.cols, Complex());
            for (int i = 0; i < e.rows; i++)
                for (int j = 0; j < e.cols; j++) out.Cell(i, j) = Complex(e(i, j), 0.0);
            return 0;
        }
        if (ThreadStopRequested()) return kKernelStopped;
    }
    CDense e;
    if (int st = ExpmByBlocks<ComplexPolicy>(ToDense<ComplexPolicy>(*this), e)) return st;
    FromDense<ComplexPolicy>(e, out);
    return 0;
}

// R upper triangular with R^2 = T (T upper triangular), column by column:
// R(i,i) = sqrt T(i,i), R(i,j) = (T(i,j) - sum R(i,k) R(k,j)) / (R(i,i) + R(j,j)).
// Where two zero eigenvalues meet with a coupling between them there is no
// square root: that entry stays 0 and the result is false.
bool TriangularSqrt(const CComplexMatrix& T, CComplexMatrix& R)
{
    const int n = T.Rows();
    R = CComplexMatrix(n, n);
    bool exists = true;
    for (int j = 0; j < n; j++) {
        R.Cell(j, j) = ComplexSqrt(T.Cell(j, j));
        for (int i = j - 1; i >= 0; i--) {
            Complex s = T.Cell(i, j);
            for (int k = i + 1; k < j; k++) {
                Complex t = R.Cell(i, k);
                t *= R.Cell(k, j);
                s -= t;
            }
            Complex d = R.Cell(i, i);
            d += R.Cell(j, j);
            if (d.re == 0.0 && d.im == 0.0) {
                if (s.re != 0.0 || s.im != 0.0) exists = false;
                R.Cell(i, j) = Complex();
            } else {
                s /= d;
                R.Cell(i, j) = s;
            }
        }
    }
    return exists;
}

namespace {

bool IsRealMatrix(const CComplexMatrix& A)
{
    for (int i = 0; i < A.Rows(); i++)
        for (int j = 0; j < A.Cols(); j++)
            if (A.Cell(i, j).im != 0.0) return false;
    return true;
}

// Principal square root through the complex Schur form A = Q T Q^H. Unlike
// the eigenvector formula it holds for defective matrices ([1,1;0,1]).
int SchurSqrt(CComplexMatrix& A)
{
    const bool realInput = IsRealMatrix(A);
    CComplexMatrix Q, T, R;
    // A matrix beyond the range comes as T of A 2^-k: the root of that, times
    // 2^(k/2) with k made even, so that a root within the range stays finite.
    int k = 0;
    if (int rc = LapackSchurScaled(A, Q, T, k)) return rc;
    if (k % 2 != 0) {
        ScaleMatrix(T, 1);
        k--;
    }
    if (!TriangularSqrt(T, R)) ReportWarning() << "Matrix is singular and may not have a square root";
    A = SchurBackTransform(Q, R, realInput);
    ScaleMatrix(A, k / 2);
    return 0;
}

double OneNorm(const CComplexMatrix& M) { return M.MaxColumnSum(); }

// exp of a matrix by scaling and squaring of its Taylor series.
CComplexMatrix ScaledExp(const CComplexMatrix& M)
{
    const int n = M.Rows();
    const double norm = OneNorm(M);
    int s = norm > 0.5 ? (int)std::ceil(std::log2(norm / 0.5)) : 0;
    CComplexMatrix X = M.Scaled(Complex(std::ldexp(1.0, -s), 0.0)), E(n, n), term(n, n);
    E.MakeIdentity();
    term.MakeIdentity();
    for (int j = 1; j < 40; j++) {
        term.Multiply(X);
        term = term.Scaled(Complex(1.0 / j, 0.0));
        E += term;
        if (OneNorm(term) <= 1e-18 * OneNorm(E)) break;
    }
    for (int i = 0; i < s; i++) E.Multiply(CComplexMatrix(E));
    return E;
}

// A^p by the Schur form: repeated square roots of T until it is near the
// identity, the logarithm's series there, then exp(p log T). Used where the
// eigenvectors cannot carry the power (a defective matrix). False when an
// eigenvalue is 0 (no logarithm).
bool SchurPower(CComplexMatrix& A, const Complex& p)
{
    const int n = A.Rows();
    const bool realInput = IsRealMatrix(A);
    CComplexMatrix Q, T;
    if (LapackSchur(A, Q, T) != 0) return false;
    for (int i = 0; i < n; i++)
        if (T.Cell(i, i).re == 0.0 && T.Cell(i, i).im == 0.0) return false;
    CComplexMatrix R = T, I(n, n);
    I.MakeIdentity();
    int k = 0;
    for (; k < 64; k++) {
        CComplexMatrix D = R;
        D -= I;
        if (OneNorm(D) <= 0.25) break;
        CComplexMatrix next;
        TriangularSqrt(R, next);
        R.Swap(next);
    }
    // log(I + X) = X - X^2/2 + X^3/3 - ...
    CComplexMatrix X = R;
    X -= I;
    CComplexMatrix L = X, power = X;
    for (int j = 2; j < 80; j++) {
        power.Multiply(X);
        CComplexMatrix t = power.Scaled(Complex((j % 2 ? 1.0 : -1.0) / j, 0.0));
        L += t;
        if (OneNorm(t) <= 1e-18 * OneNorm(L)) break;
    }
    const double up = std::ldexp(1.0, k);
    CComplexMatrix F = ScaledExp(L.Scaled(Complex(p.re * up, p.im * up)));
    A = SchurBackTransform(Q, F, realInput && p.im == 0.0);
    return true;
}

// The smallest singular value below n eps times the largest (or no SVD).
bool NumericallySingular(const CComplexMatrix& M)
{
    CRealMatrix sv;
    if (LapackSvdValues(M, sv) != 0 || sv.IsEmpty()) return true;
    return !(sv.Cell(sv.Rows() - 1, 0) > M.Rows() * DBL_EPSILON * sv.Cell(0, 0));
}

// M = M / 2^e with e the exponent of its largest part, added to E.
void Normalize(CComplexMatrix& M, int64_t& E)
{
    const double big = LargestPart(M);
    if (!(big > 0.0) || !std::isfinite(big)) return;
    const int e = ExponentOf(big);
    ScaleMatrix(M, -e);
    E = SaturatedExponent(E + e);
}

// A^m (m whole, >= 1) as F 2^E, by binary powering with every product
// brought back to a largest part in [0.5, 1): no cell overflows on the way,
// so a power beyond the double range keeps the signs of its cells. Status of
// the products (a stop).
int ScaledWholePower(const CComplexMatrix& A, double m, CComplexMatrix& F, int64_t& E)
{
    const int n = A.Rows();
    CComplexMatrix base(A), result(n, n);
    int64_t baseExp = 0, resultExp = 0;
    Normalize(base, baseExp);
    result.MakeIdentity();
    for (double e = m; e >= 1.0; e = std::floor(e * 0.5)) {
        if (std::fmod(e, 2.0) == 1.0) {
            if (int rc = result.Multiply(base)) return rc;
            resultExp = SaturatedExponent(resultExp + baseExp);
            Normalize(result, resultExp);
        }
        if (e >= 2.0) {
            CComplexMatrix square(base);
            if (int rc = base.Multiply(square)) return rc;
            baseExp = SaturatedExponent(2 * baseExp);
            Normalize(base, baseExp);
        }
    }
    F.Swap(result);
    E = resultExp;
    return 0;
}

bool HasZeroCell(const CComplexMatrix& M)
{
    for (int i = 0; i < M.Rows(); i++)
        for (int j = 0; j < M.Cols(); j++)
            if (M.Cell(i, j).re == 0.0 && M.Cell(i, j).im == 0.0) return true;
    return false;
}

// C = A B where an exact zero factor adds nothing: an INF cell of a power
// stands for a finite number that overflowed, and zero times it is zero, not
// the NAN that would spread to the cells beside it. False at a stop.
bool ZeroKeepingProduct(const CComplexMatrix& A, const CComplexMatrix& B, CComplexMatrix& C)
{
    const int n = A.Rows(), m = B.Cols();
    CComplexMatrix out(n, m);
    for (int i = 0; i < n; i++) {
        if (ThreadStopRequested()) return false;
        Complex* row = out.Row(i);
        for (int k = 0; k < A.Cols(); k++) {
            const Complex a = A.Cell(i, k);
            if (a.re == 0.0 && a.im == 0.0) continue;
            const Complex* b = B.Row(k);
            for (int j = 0; j < m; j++) {
                if (b[j].re == 0.0 && b[j].im == 0.0) continue;
                Complex t = a;
                t *= b[j];
                row[j] += t;
            }
        }
    }
    C.Swap(out);
    return true;
}

// A^m (m whole, >= 1) by binary powering with ZeroKeepingProduct.
int ZeroKeepingPower(const CComplexMatrix& A, double m, CComplexMatrix& F)
{
    CComplexMatrix base(A), result(A.Rows(), A.Cols());
    result.MakeIdentity();
    for (double e = m; e >= 1.0; e = std::floor(e * 0.5)) {
        if (std::fmod(e, 2.0) == 1.0 && !ZeroKeepingProduct(result, base, result)) return kKernelStopped;
        if (e >= 2.0 && !ZeroKeepingProduct(base, base, base)) return kKernelStopped;
    }
    F.Swap(result);
    return 0;
}

// Whether a power made with its exponent kept apart may have lost cells: it
// holds a cell below the normal numbers (zero, or a few digits at most).
bool HasLostCells(const CComplexMatrix& F)
{
    for (int i = 0; i < F.Rows(); i++)
        for (int j = 0; j < F.Cols(); j++)
            if (std::fabs(F.Cell(i, j).re) < DBL_MIN && std::fabs(F.Cell(i, j).im) < DBL_MIN) return true;
    return false;
}

// F, a power made with its exponent kept apart, loses the cells far below
// its largest; a cell the plain products of X^m leave finite is right as it
// stands (with exact zeros kept: INF times 0 is a NAN of a cell that stays
// finite), so F keeps only the cells that overflowed there. Status of a stop.
int KeepPlainCells(const CComplexMatrix& X, double m, CComplexMatrix& F)
{
    if (!HasLostCells(F)) return 0;
    CComplexMatrix plain;
    if (HasZeroCell(X)) {
        if (int rc = ZeroKeepingPower(X, m, plain)) return rc;
    } else {
        CComplexMatrix base(X), result(X.Rows(), X.Cols());
        result.MakeIdentity();
        for (double e = m; e >= 1.0; e = std::floor(e * 0.5)) {
            if (std::fmod(e, 2.0) == 1.0)
                if (int rc = result.Multiply(base)) return rc;
            if (e >= 2.0) {
                const CComplexMatrix square(base);
                if (int rc = base.Multiply(square)) return rc;
            }
        }
        plain.Swap(result);
    }
    for (int i = 0; i < F.Rows(); i++)
        for (int j = 0; j < F.Cols(); j++) {
            const Complex& z = plain.Cell(i, j);
            if (std::isfinite(z.re) && std::isfinite(z.im)) F.Cell(i, j) = z;
        }
    return 0;
}

// M times 2^(k p), the power of two taken out of A before A^p.
void ScaleByPowerOf2(CComplexMatrix& M, int k, const Complex& p)
{
    if (p.im != 0.0) {
        const double theta = k * p.im * std::numbers::ln2;
        const Complex turn(std::cos(theta), std::sin(theta));
        for (int i = 0; i < M.Rows(); i++)
            for (int j = 0; j < M.Cols(); j++) M.Cell(i, j) *= turn;
    }
    const double x = k * p.re, whole = std::floor(x);
    const double frac = std::isfinite(x) ? x - whole : 0.0;
    const int e = (int)std::max(-2200.0, std::min(2200.0, whole));
    // 2^frac in [1, 2): halved before a step down, so that no cell overflows
    // on its way to a finite result.
    const double f = std::exp2(frac);
    for (int i = 0; i < M.Rows(); i++)
        for (int j = 0; j < M.Cols(); j++) {
            Complex& z = M.Cell(i, j);
            if (e < 0) {
                z.re = std::ldexp(z.re * (0.5 * f), e + 1);
                z.im = std::ldexp(z.im * (0.5 * f), e + 1);
            } else {
                z.re = std::ldexp(z.re * f, e);
                z.im = std::ldexp(z.im * f, e);
            }
        }
}

}  // namespace

int CComplexMatrix::Power(CComplexMatrix& A, const Complex& p)
{
    const int n = A.Rows();
    if (A.IsEmpty() || n != A.Cols() || n == 1) {
        for (int i = 0; i < A.Rows(); i++)
            for (int j = 0; j < A.Cols(); j++) A.Cell(i, j).PowAssign(p);
        return 0;
    }
    // Only a real exponent with a whole value takes the product path.
    if (p.im == 0.0 && std::isfinite(p.re) && RoundToNearest(p.re) == p.re) {
        if (p.re == 0.0) {
            A.MakeIdentity();
            return 0;
        }
        double m = std::fabs(p.re);
        // A power that leaves the double range on the way (INF, INF - INF) is
        // made again with its exponent kept apart; so is the power to be
        // inverted when it falls below the normal range.
        const bool finite = AllFinite(A);
        CComplexMatrix original;
        if (finite) original = A;
        if (m <= 64.0) {
            CComplexMatrix base(A);
            for (double k = 1.0; k < m; k += 1.0) A.Multiply(base);
        } else {
            // Binary powering: at most ~1024 squarings for any double exponent.
            CComplexMatrix base(A), result(n, n);
            result.MakeIdentity();
            for (double e = m; e >= 1.0; e = std::floor(e * 0.5)) {
                if (std::fmod(e, 2.0) == 1.0) result.Multiply(base);
                if (e >= 2.0) base = base * base;
            }
            A.Swap(result);
        }
        // A^-m = (A^-1)^m, A^-1 taken of A scaled into range, where inverting
        // A^m would fail: the larger eigenvalues' share of A^m hides the rest.
        auto powerOfInverse = [&]() -> int {
            CComplexMatrix inverse(original), F;
            int64_t shift = 0, E = 0;
            Normalize(inverse, shift);
            if (int rc = LapackInverse(inverse)) return rc;
            if (int rc = ScaledWholePower(inverse, m, F, E)) return rc;
            // A^-m = F 2^(E - m shift).
            const double total = std::max(-1e15, std::min(1e15, (double)E - m * (double)shift));
            ScaleMatrix(F, LdexpExponent(SaturatedExponent((int64_t)total)));
            // The inverse itself, where it lies within the normal numbers.
            CComplexMatrix X(inverse);
            ScaleMatrix(X, LdexpExponent(-shift));
            bool exact = AllFinite(X);
            for (int i = 0; i < n && exact; i++)
                for (int j = 0; j < n && exact; j++) {
                    const Complex& z = X.Cell(i, j);
                    exact = (z.re == 0.0 || std::fabs(z.re) >= DBL_MIN) && (z.im == 0.0 || std::fabs(z.im) >= DBL_MIN);
                }
            if (exact)
                if (int rc = KeepPlainCells(X, m, F)) return rc;
            A.Swap(F);
            return 0;
        };
        if (finite && (!AllFinite(A) || (p.re < 0.0 && LargestPart(A) < DBL_MIN))) {
            CComplexMatrix F;
            int64_t E = 0;
            if (int rc = ScaledWholePower(original, m, F, E)) return rc;
            if (p.re < 0.0) {
                // A power that is exactly zero has no inverse: reported as it was.
                if (LargestPart(F) == 0.0) return LapackInverse(A);
                return powerOfInverse();
            }
            ScaleMatrix(F, LdexpExponent(E));
            if (int rc = KeepPlainCells(original, m, F)) return rc;
            A.Swap(F);
            return 0;
        }
        if (p.re < 0.0) {
            // Also where A itself is ill-conditioned but invertible: its
            // power may have lost the small eigenvalues below the least
            // double ([1e-200, 0; 0, 1] ^ 2 is singular).
            if (finite && m >= 2.0 && NumericallySingular(A)) return powerOfInverse();
            return LapackInverse(A);
        }
        return 0;
    }
    // Halves of whole powers go through the Schur square root, then the
    // product path: sqrtm and A^0.5 hold for defective matrices too.
    if (p.im == 0.0 && std::isfinite(p.re) && RoundToNearest(2 * p.re) == 2 * p.re && std::fabs(p.re) < 1e15) {
        if (int rc = SchurSqrt(A)) return rc;
        if (p.re == 0.5) return 0;
        return Power(A, Complex(2 * p.re, 0.0));
    }
    // Beyond the range: A^p = (A 2^-k)^p 2^(k p) (for a finite p).
    const int k = std::isfinite(p.re) && std::isfinite(p.im) ? RangeExponent(A) : 0;
    if (k != 0) {
        CComplexMatrix B(A);
        ScaleMatrix(B, -k);
        if (int rc = Power(B, p)) return rc;
        ScaleByPowerOf2(B, k, p);
        A.Swap(B);
        return 0;
    }
    CComplexMatrix work(A), V, D;
    if (work.EigDecompose(V, D) != 0) return 10;
    for (int i = 0; i < n; i++) {
        Complex r;
        ComplexPowComplex(r, D.Cell(0, i), p);
        D.Cell(0, i) = r;
    }
    // Eigenvectors that are (nearly) dependent cannot carry a power: a
    // defective matrix such as [1,1;0,1] goes through its Schur form, for a
    // complex exponent as for a real one.
    if (std::isfinite(p.re) && std::isfinite(p.im)) {
        CRealMatrix sv;
        const bool reliable = LapackSvdValues(V, sv) == 0 && !sv.IsEmpty() &&
                              sv.Cell(sv.Rows() - 1, 0) > 1e-10 * sv.Cell(0, 0);
        if (!reliable) {
            if (SchurPower(A, p)) return 0;
            // A zero eigenvalue without a full set of eigenvectors: the
            // power's derivative there decides, and may not be finite.
            ReportWarning() << "Matrix is singular and may not have that power";
        }
    }
    CComplexMatrix diag;
    diag.MakeDiag(D.Row(0), n, 0);
    int rc = diag.DivideRight(V);
    if (rc != 0) return rc;
    rc = V.Multiply(diag);
    if (rc != 0) return rc;
    A.Swap(V);
    return 0;
}

namespace {

bool IsDiagonal(const CComplexMatrix& M)
{
    for (int i = 0; i < M.Rows(); i++)
        for (int j = 0; j < M.Cols(); j++)
            if (i != j && (M.Cell(i, j).re != 0.0 || M.Cell(i, j).im != 0.0)) return false;
    return true;
}

// 0 ^ M, the limit of exp(log(s) M) as s falls to 0. An eigenvalue of
// positive real part goes to 0, and a zero eigenvalue with all its
// eigenvectors stays 1: the limit is the projector onto the kernel of M
// along its range, zero where there is no kernel. An eigenvalue of real part
// 0 or below, other than 0, turns for ever or grows without bound, and a
// zero eigenvalue short of eigenvectors grows along them: no limit. Nor is
// there one to be had where M lies so near a defective matrix that its
// digits cannot tell the answer. These are refused as a singular matrix is.
int ZeroPowMatrix(CComplexMatrix& M)
{
    const int n = M.Rows();
    const bool realInput = IsRealMatrix(M);
    auto refuse = [] {
        ReportError() << "The matrix is singular";
        return 10;
    };
    // 0 ^ (c M) is 0 ^ M for c > 0: M scaled into range serves.
    CComplexMatrix A(M);
    ScaleMatrix(A, -RangeExponent(A));
    // The kernel's dimension from the singular values, which rounding moves
    // by eps |M| at most (an eigenvalue may move far more).
    CComplexMatrix U, V;
    CRealMatrix S;
    if (int rc = LapackSvd(A, U, S, V)) return rc;
    const double top = S.Cell(0, 0), tol = n * DBL_EPSILON * top;
    int r = n;
    while (r > 0 && !(S.Cell(r - 1, r - 1) > tol)) r--;
    const int g = n - r;
    // The other eigenvalues are those of M on its range, which the first r
    // left singular vectors span where the kernel lies apart from it.
    CComplexMatrix B;
    if (g == 0) {
        B = A;
    } else {
        CComplexMatrix Ur, UrH;
        Ur.CopyBlock(U, 0, 0, n, r);
        Ur.ConjTranspose(UrH);
        B = UrH * A * Ur;
    }
    CComplexMatrix P(n, n);
    if (g == n) {
        P.MakeIdentity();
        M.Swap(P);
        return 0;
    }
    if (g > 0) {
        // P = N (U0^H N)^-1 U0^H with N the kernel and U0 the left kernel:
        // U0^H N singular where the kernel meets the range (a Jordan block).
        CComplexMatrix N, U0, U0H, C, Uc, Vc;
        N.CopyBlock(V, 0, r, n, g);
        U0.CopyBlock(U, 0, r, n, g);
        U0.ConjTranspose(U0H);
        C = U0H * N;
        CRealMatrix Sc;
        if (int rc = LapackSvd(C, Uc, Sc, Vc)) return rc;
        const double least = Sc.Cell(g - 1, g - 1);
        // Rounding tilts the kernels by about eps |M| / sigma_r, and P, of
        // norm 1 / least, moves by that relative to least. Where fewer than
        // half its digits would hold, M is too near a defective matrix for
        // an answer.
        if (!(least > 0.0) || !(n * DBL_EPSILON * (top / S.Cell(r - 1, r - 1)) / least <= std::sqrt(DBL_EPSILON)))
            return refuse();
        CComplexMatrix left = N * Vc, right = U0 * Uc, rightH;
        for (int j = 0; j < g; j++)
            for (int i = 0; i < n; i++) {
                Complex& z = left.Cell(i, j);
                z = Complex(z.re / Sc.Cell(j, j), z.im / Sc.Cell(j, j));
            }
        right.ConjTranspose(rightH);
        P = left * rightH;
        if (realInput)
            for (int i = 0; i < n; i++)
                for (int j = 0; j < n; j++) P.Cell(i, j).im = 0.0;
    }
    CComplexMatrix Q, T;
    if (int rc = LapackSchur(B, Q, T)) return rc;
    for (int i = 0; i < T.Rows(); i++)
        if (!(T.Cell(i, i).re > tol)) return refuse();
    M.Swap(P);
    return 0;
}

}  // namespace

int ScalarPowMatrix(const Complex& s, CComplexMatrix& M)
{
    const bool square = !M.IsEmpty() && M.Rows() == M.Cols();
    // A diagonal exponent is the powers of its cells: exact, and the limit
    // where a cell is INF or the base is 0 (2 ^ [INF] is INF, 0 ^ I is 0).
    if (!square || IsDiagonal(M)) {
        for (int i = 0; i < M.Rows(); i++)
            for (int j = 0; j < M.Cols(); j++) {
                if (square && i != j) continue;
                const Complex d = M.Cell(i, j);
                if (!square) {
                    Complex c = s;
                    c.PowAssign(d);
                    M.Cell(i, j) = c;
                } else if (d.im == 0.0) {
                    ComplexPowReal(M.Cell(i, j), s, d.re);  // as the scalar s ^ d
                } else if (s.im == 0.0) {
                    RealPowComplex(M.Cell(i, j), s.re, d);
                } else {
                    ComplexPowComplex(M.Cell(i, j), s, d);
                }
            }
        return 0;
    }
    if (s.re == 0.0 && s.im == 0.0 && AllFinite(M)) return ZeroPowMatrix(M);
    Complex logS;
    ComplexLog(logS, s);
    // A real logarithm scales the real parts alone: INF times the zero
    // imaginary part would make NAN parts where there are none.
    CComplexMatrix scaled(M);
    const bool real = logS.im == 0.0 && !HasImaginaryPart(M);
    for (int i = 0; i < scaled.Rows(); i++)
        for (int j = 0; j < scaled.Cols(); j++) {
            if (real)
                scaled.Cell(i, j).re *= logS.re;
            else
                scaled.Cell(i, j) *= logS;
        }
    return scaled.Expm(M);
}
