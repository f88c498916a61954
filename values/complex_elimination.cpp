// LU, determinant, inverse and the linear solvers on complex matrices.
#include "values/elimination.h"
#include "values/numeric_matrix.h"
#include "values/range_scaling.h"

#include <cmath>
#include <limits>

// The policy of complex cells.
struct ComplexCellPolicy {
    using Cell = Complex;
    using Matrix = CComplexMatrix;
    using Mag = double;
    static Mag Magnitude(const Cell& a) { return ComplexAbsOf(a); }
    static bool Greater(Mag a, Mag b) { return a > b; }
    static bool Below(Mag a, double t) { return a < t; }
    static bool IsZero(const Cell& a) { return a.re == 0.0 && a.im == 0.0; }
    static bool IsReal(const Cell& a) { return a.im == 0.0; }
    static void Assign(Cell& out, const Cell& a) { out = a; }
    static void SetReal(Cell& out, double x) { out = Complex(x, 0.0); }
    static void Add(Cell& out, const Cell& a, const Cell& b) { ComplexSum(out, a, b); }
    static void Sub(Cell& out, const Cell& a, const Cell& b) { ComplexDifference(out, a, b); }
    static void Mul(Cell& out, const Cell& a, const Cell& b) { ComplexProduct(out, a, b); }
    static void Div(Cell& out, const Cell& a, const Cell& b) { ComplexQuotient(out, a, b); }
    static void Recip(Cell& out, const Cell& a) { ComplexDivide(out, 1.0, a); }
    static void Neg(Cell& out, const Cell& a) { ComplexNegate(a, out); }
    static void Conj(Cell& out, const Cell& a) { ComplexConj(out, a); }
    static void Sqrt(Cell& out, const Cell& a) { out = ComplexSqrt(a); }
    static void Zeros(Matrix& m, int rows, int cols) { m.Fill(rows, cols, Complex()); }
    static void Identity(Matrix& m, int rows, int cols)
    {
        m.Fill(rows, cols, Complex());
        m.MakeIdentity();
    }
    static bool InProductRange(const Cell& a) { return elimination::parts::InProductRange(a); }
    static int Exponent(const Cell& a) { return elimination::parts::Exponent(a); }
    static void ScaleByPowerOfTwo(Cell& a, int e) { elimination::parts::ScaleByPowerOfTwo(a, e); }
    static bool ScaleRotationPair(Cell& as, Cell& bs, const Cell& a, const Cell& b)
    {
        return elimination::parts::ScaleRotationPair(as, bs, a, b);
    }
};

namespace {

// The complex policy with its hot arithmetic written out where the loops can
// see it: the same formulas as Complex's operators (product, Smith quotient),
// so every result keeps its bits, without a call per cell.
struct InlineComplexPolicy : ComplexCellPolicy {
    static void Add(Cell& out, const Cell& a, const Cell& b) { out = Complex(a.re + b.re, a.im + b.im); }
    static void Sub(Cell& out, const Cell& a, const Cell& b) { out = Complex(a.re - b.re, a.im - b.im); }
    static void Mul(Cell& out, const Cell& a, const Cell& b)
    {
        const double a0 = a.re, b0 = a.im;
        out = Complex(a0 * b.re - b0 * b.im, a0 * b.im + b0 * b.re);
    }
    static void Div(Cell& out, const Cell& a, const Cell& b)
    {
        if (ComplexQuotientScaled(a, b)) {
            ComplexQuotient(out, a, b);
            return;
        }
        const double p = a.re, q = a.im, c = b.re, d = b.im;
        if (std::fabs(c) > std::fabs(d)) {
            const double r = d / c, den = (r * r + 1) * c;
            out = Complex((p + r * q) / den, (q - r * p) / den);
        } else if (d != 0) {
            const double r = c / d, den = (r * r + 1) * d;
            out = Complex((r * p + q) / den, (r * q - p) / den);
        } else if (c == 0) {
            const double v = (p == 0 && q == 0) ? std::numeric_limits<double>::quiet_NaN()
                                                : std::numeric_limits<double>::infinity();
            out = Complex(v, v);
        } else {
            const double v = std::numeric_limits<double>::quiet_NaN();
            out = Complex(v, v);
        }
    }
};

}  // namespace

// The inner row update on the rows themselves, written so that it vectorises:
// each cell still gets t = f * W(r, c), then W(i, c) - t, part by part.
namespace {
// Wider vectors where the processor has them; the arithmetic per part is the same.
// The clones' resolver runs while the library is relocated, before the thread
// sanitizer's run time is up: its builds take the one default version.
#if defined(__SANITIZE_THREAD__)
#define VELDRA_ROW_CLONES
#else
#define VELDRA_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#endif
VELDRA_ROW_CLONES void SubtractScaledComplexRow(
    Complex* __restrict wi, const Complex* __restrict wr, double fr, double fi, int from, int cols)
{
    for (int c = from; c < cols; c++) {
        const double br = wr[c].re, bi = wr[c].im;
        const double tr = fr * br - fi * bi, ti = fr * bi + fi * br;
        wi[c].re = wi[c].re - tr;
        wi[c].im = wi[c].im - ti;
    }
}
}  // namespace

template <>
void elimination::SubtractScaledRow<InlineComplexPolicy>(CComplexMatrix& w, int i, int r, const Complex& f, int from)
{
    SubtractScaledComplexRow(w.Row(i), w.Row(r), f.re, f.im, from, w.Cols());
}

using P = InlineComplexPolicy;

// The real parts of the complex road on doubles: for finite cells with zero
// imaginary parts every step of LU and of the inverse gives the real part the
// complex arithmetic gives (the pivot's modulus is |re|, the product of two
// such cells is re re, the reciprocal and the quotient are taken from the
// complex ones), at a quarter of the work; only the signs of zeros may differ.
// A step that leaves the finite numbers ends the road: the caller sees a
// non-finite cell and runs the complex one, where INF * 0 makes its NaN parts.
struct RealCellPolicy {
    using Cell = double;
    using Matrix = CRealMatrix;
    using Mag = double;
    static Mag Magnitude(Cell a) { return std::fabs(a); }
    static bool Greater(Mag a, Mag b) { return a > b; }
    static bool Below(Mag a, double t) { return a < t; }
    static bool IsZero(Cell a) { return a == 0.0; }
    static void Assign(Cell& out, Cell a) { out = a; }
    static void SetReal(Cell& out, double x) { out = x; }
    static void Sub(Cell& out, Cell a, Cell b) { out = a - b; }
    static void Mul(Cell& out, Cell a, Cell b) { out = a * b; }
    static void Div(Cell& out, Cell a, Cell b)
    {
        if (ComplexQuotientScaled(Complex(a, 0.0), Complex(b, 0.0))) {
            Complex q;
            ComplexQuotient(q, Complex(a, 0.0), Complex(b, 0.0));
            out = q.re;
            return;
        }
        out = a / b;
    }
    static void Recip(Cell& out, Cell a)
    {
        Complex r;
        ComplexDivide(r, 1.0, Complex(a, 0.0));
        out = r.re;
    }
    static void Neg(Cell& out, Cell a) { out = -a; }
    static bool IsReal(Cell) { return true; }
    static void Add(Cell& out, Cell a, Cell b) { out = a + b; }
    static void Conj(Cell& out, Cell a) { out = a; }
    static void Sqrt(Cell& out, Cell a) { out = ComplexSqrt(Complex(a, 0.0)).re; }
    static bool ScaleRotationPair(Cell& as, Cell& bs, Cell a, Cell b)
    {
        Complex za, zb;
        if (!elimination::parts::ScaleRotationPair(za, zb, Complex(a, 0.0), Complex(b, 0.0))) return false;
        as = za.re;
        bs = zb.re;
        return true;
    }
    static void Zeros(Matrix& m, int rows, int cols) { m.Fill(rows, cols, 0.0); }
    static void Identity(Matrix& m, int rows, int cols)
    {
        m.Fill(rows, cols, 0.0);
        for (int i = 0; i < rows && i < cols; i++) m.Cell(i, i) = 1.0;
    }
    static bool InProductRange(Cell a) { return elimination::parts::InProductRange(Complex(a, 0.0)); }
};

namespace {

VELDRA_ROW_CLONES void SubtractScaledRealRow(double* __restrict wi, const double* __restrict wr, double f, int from,
                                             int cols)
{
    for (int c = from; c < cols; c++) wi[c] = wi[c] - f * wr[c];
}

// A matrix of finite real cells as doubles; false for any other.
bool RealCopy(const CComplexMatrix& m, CRealMatrix& out)
{
    if (m.IsEmpty()) return false;
    for (int i = 0; i < m.Rows(); i++) {
        const Complex* row = m.Row(i);
        for (int j = 0; j < m.Cols(); j++)
            if (row[j].im != 0.0 || !std::isfinite(row[j].re)) return false;
    }
    out.Fill(m.Rows(), m.Cols(), 0.0);
    for (int i = 0; i < m.Rows(); i++) {
        const Complex* row = m.Row(i);
        double* to = out.Row(i);
        for (int j = 0; j < m.Cols(); j++) to[j] = row[j].re;
    }
    return true;
}

bool AllFiniteCells(const CRealMatrix& m)
{
    for (int i = 0; i < m.Rows(); i++) {
        const double* row = m.Row(i);
        for (int j = 0; j < m.Cols(); j++)
            if (!std::isfinite(row[j])) return false;
    }
    return true;
}

// out made of the doubles of m, with +0 imaginary parts.
void ComplexCopy(const CRealMatrix& m, CComplexMatrix& out)
{
    out.Fill(m.Rows(), m.Cols(), Complex());
    for (int i = 0; i < m.Rows(); i++) {
        const double* row = m.Row(i);
        Complex* to = out.Row(i);
        for (int j = 0; j < m.Cols(); j++) to[j] = Complex(row[j], 0.0);
    }
}

}  // namespace

template <>
void elimination::SubtractScaledRow<RealCellPolicy>(CRealMatrix& w, int i, int r, const double& f, int from)
{
    SubtractScaledRealRow(w.Row(i), w.Row(r), f, from, w.Cols());
}

template <>
void elimination::SubtractScaledBuffer<RealCellPolicy>(CRealMatrix& a, int i, int k, const double* rowBuf,
                                                       const double& col)
{
    // Column k is left out: its cell is saved and put back around the row.
    double* row = a.Row(i);
    const double keep = row[k];
    SubtractScaledRealRow(row, rowBuf, col, 0, a.Cols());
    row[k] = keep;
}

// A matrix beyond the range bounds is factored at a power of two, as the own
// decompositions are: L and P do not depend on the scale, U is scaled back.
int RealCellsLU(const CRealMatrix& a, CRealMatrix& L, CRealMatrix& U, CRealMatrix& P)
{
    if (a.IsEmpty()) return 1;
    double big = 0.0;
    for (int i = 0; i < a.Rows(); i++) big = std::fmax(big, LargestPart(a.Row(i), (size_t)a.Cols()));
    const int k = RangeExponent(big);
    int rc;
    if (k != 0) {
        CRealMatrix w(a);
        for (int i = 0; i < w.Rows(); i++)
            for (int j = 0; j < w.Cols(); j++) w.Cell(i, j) = std::ldexp(w.Cell(i, j), -k);
        rc = elimination::LU<RealCellPolicy>(w, L, U, P);
    } else {
        rc = elimination::LU<RealCellPolicy>(a, L, U, P);
    }
    if (rc != 0) return rc == elimination::kStopped ? rc : 1;
    if (!AllFiniteCells(L) || !AllFiniteCells(U)) return 1;
    for (int i = 0; k != 0 && i < U.Rows(); i++)
        for (int j = 0; j < U.Cols(); j++) U.Cell(i, j) = std::ldexp(U.Cell(i, j), k);
    return 0;
}

int RealCellsInvert(CRealMatrix& a, bool& nearSingular)
{
    nearSingular = false;
    if (a.Rows() != a.Cols()) return 1;
    const int rc = elimination::Invert<RealCellPolicy>(a, &nearSingular);
    if (rc != 0) return rc == elimination::kStopped ? rc : 1;
    return AllFiniteCells(a) ? 0 : 1;
}

int CComplexMatrix::LU(CComplexMatrix& L, CComplexMatrix& U, CComplexMatrix& perm) const
{
    if (CRealMatrix a, l, u, p; RealCopy(*this, a)) {
        const int rc = RealCellsLU(a, l, u, p);
        if (rc == elimination::kStopped) return rc;
        if (rc == 0) {
            ComplexCopy(l, L);
            ComplexCopy(u, U);
            ComplexCopy(p, perm);
            return 0;
        }
    }
    const int k = RangeExponent(*this);
    if (k == 0) return elimination::LU<P>(*this, L, U, perm);
    CComplexMatrix a(*this);
    ScaleMatrix(a, -k);
    const int rc = elimination::LU<P>(a, L, U, perm);
    ScaleMatrix(U, k);
    return rc;
}

Complex& CComplexMatrix::Det(Complex& det)
{
    elimination::Determinant<P>(*this, det);
    return det;
}

Complex CComplexMatrix::DetValue() const
{
    CComplexMatrix w(*this);
    Complex det;
    elimination::Determinant<P>(w, det);
    return det;
}

int CComplexMatrix::PivotRow(int k) { return elimination::PivotRow<P>(*this, k); }

int CComplexMatrix::Invert()
{
    if (CRealMatrix a; Rows() == Cols() && RealCopy(*this, a)) {
        bool nearSingular = false;
        const int rc = RealCellsInvert(a, nearSingular);
        if (rc == elimination::kStopped) return rc;
        if (rc == 0) {
            if (nearSingular) elimination::ReportNearSingularInverse();
            ComplexCopy(a, *this);
            return 0;
        }
    }
    return elimination::Invert<P>(*this);
}

int CComplexMatrix::SolveX(const CComplexMatrix& b, CComplexMatrix& x) const
{
    CRealMatrix ra, rb, rx, triangle;
    if (Rows() == Cols() && b.Rows() == Rows() && b.Cols() == 1 && RealCopy(*this, ra) && RealCopy(b, rb)) {
        const int rc = elimination::SolveByRotations<RealCellPolicy>(ra, rb, rx, &triangle);
        if (rc == elimination::kStopped) return rc;
        // A triangle beyond the finite numbers has NaN imaginary parts on the complex road.
        if (AllFiniteCells(triangle)) {
            if (rc != 0) {
                elimination::ReportSingularSystem();
                return rc;
            }
            if (AllFiniteCells(rx)) {
                ComplexCopy(rx, x);
                return 0;
            }
        }
    }
    return elimination::SolveByRotations<P>(*this, b, x);
}

int CComplexMatrix::Solve(const CComplexMatrix& b, CComplexMatrix& x) const
{
    return elimination::SolveByElimination<P>(*this, b, x);
}
