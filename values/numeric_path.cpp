#include "values/numeric_path.h"

#include "values/elimination.h"
#include "values/matrix_conversions.h"
#include "values/number_blocks.h"
#include "values/numeric_matrix.h"
#include "values/real_cells.h"
#include "values/stop_probe.h"
#include "values/value_matrix.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Reads the cells the way the complex road does before it calls dgemm: Real
// cells, and Complex ones of imaginary part 0; false at anything else or at a
// number that is not finite.
bool GatherRealCells(const CValueMatrix& v, double* out)
{
    if (const Complex* z = v.PackedComplex()) {
        for (size_t i = 0, n = (size_t)v.Rows() * v.Cols(); i < n; ++i) {
            if (z[i].im != 0.0 || !std::isfinite(z[i].re)) return false;
            out[i] = z[i].re;
        }
        return true;
    }
    for (int i = 0; i < v.Rows(); ++i) {
        const CValue* row = v.Row(i);
        for (int j = 0; j < v.Cols(); ++j) {
            double x;
            if (row[j].Tag() == VT_REAL) {
                x = row[j].Real();
            } else if (row[j].Tag() == VT_COMPLEX && row[j].ComplexRef().im == 0.0) {
                x = row[j].ComplexRef().re;
            } else {
                return false;
            }
            if (!std::isfinite(x)) return false;
            *out++ = x;
        }
    }
    return true;
}

// The numbers of a matrix that the product reads as they are: packed reals,
// or the real parts of packed Complex cells whose imaginary parts are +0.
const double* PackedReals(const CValueMatrix& v)
{
    const double* p = v.PackedData();
    return p ? p : v.PackedRealParts();
}

// Real cells (or Complex ones of imaginary part 0) that are all finite, as the
// complex road finds them before it calls dgemm: gathered straight into the
// arrays the library takes, and the result written as the complex road writes
// it (Complex cells with +0 imaginary parts). False when the road is another.
bool RealCellProduct(const CValueMatrix& a, const CValueMatrix& b, CValueMatrix& result)
{
    const int m = a.Rows(), k = a.Cols(), n = b.Cols();
    if (k != b.Rows() || m == 0 || k == 0 || n == 0 || !RealProductUsesLibrary(m, k, n)) return false;
    const bool same = &a == &b;  // x * x: one gathering serves both sides
    const size_t mk = (size_t)m * k, kn = (size_t)k * n, mn = (size_t)m * n;
    // Packed operands go to the library as they are, after the gathering's finiteness test.
    const double* pa = PackedReals(a);
    const double* pb = same ? nullptr : PackedReals(b);
    auto finite = [](const double* p, size_t count) {
        // NaN and the infinities are the numbers whose exponent bits are all ones.
        constexpr uint64_t kExp = 0x7ff0000000000000ull;
        uint64_t odd = 0;
        for (size_t i = 0; i < count; ++i) odd |= (std::bit_cast<uint64_t>(p[i]) & kExp) == kExp;
        return odd == 0;
    };
    if ((pa && !finite(pa, mk)) || (pb && !finite(pb, kn))) return false;
    CValueMatrix r;
    if (r.ShapePackedRealParts(m, n)) {
        // The library writes the result's real parts where they stay.
        CNumberArray<double> A(pa ? 0 : mk), B(same || pb ? 0 : kn);
        if ((!pa && !A) || (!same && !pb && !B)) return false;
        if (!pa && !GatherRealCells(a, A.get())) return false;
        if (!same && !pb && !GatherRealCells(b, B.get())) return false;
        const double* ra = pa ? pa : A.get();
        const double* rb = same ? ra : pb ? pb : B.get();
        if (!RealArrayProduct(ra, rb, r.PackedRealParts(), m, k, n)) return false;
        result.Swap(r);
        return true;
    }
    // A large result in cells carves its payloads in one run, and the run's
    // memory first holds the work arrays: C in its upper half, an operand in
    // its lower half. Writing payload i in increasing order covers only C
    // elements up to i, all read already; so the product needs no fresh
    // memory beyond its result.
    CComplexRun run(mn);
    double* low = reinterpret_cast<double*>(run.First());
    const bool aLow = !pa && low && mk <= mn;
    const bool bLow = !pb && low && !aLow && !same && kn <= mn;
    // Every element is written before it is read: no zeroing pass.
    const size_t rest = (aLow || pa ? 0 : mk) + (same || bLow || pb ? 0 : kn) + (low ? 0 : mn);
    std::unique_ptr<double[]> buf(rest ? new (std::nothrow) double[rest] : nullptr);
    if (rest && !buf) return false;
    double* next = buf.get();
    auto take = [&next](size_t count) {
        double* p = next;
        next += count;
        return p;
    };
    double* A = pa ? nullptr : aLow ? low : take(mk);
    double* B = same || pb ? nullptr : bLow ? low : take(kn);
    double* C = low ? low + mn : take(mn);
    if (A && !GatherRealCells(a, A)) return false;
    if (B && !GatherRealCells(b, B)) return false;
    const double* ra = pa ? pa : A;
    const double* rb = same ? ra : pb ? pb : B;
    if (!RealArrayProduct(ra, rb, C, m, k, n)) return false;
    if (!ShapeWithUnsetCells(r, m, n)) return false;
    if (Complex* payload = run.First()) {
        run.Release();
        const double* c = C;
        for (int i = 0; i < m; ++i) {
            CValue* row = r.Row(i);
            for (int j = 0; j < n; ++j, ++payload) {
                const double x = *c++;  // read before its place is written
                *payload = Complex(x, 0.0);
                CComplexCells::Adopt(row[j], payload);
            }
        }
        result.Swap(r);
        return true;
    }
    CComplexCells cells;
    for (int i = 0; i < m; ++i) {
        CValue* row = r.Row(i);
        for (int j = 0; j < n; ++j) {
            const Complex z(C[(size_t)i * n + j], 0.0);
            cells.MakeUnset(row[j], z);
        }
    }
    result.Swap(r);
    return true;
}

// The finite real numbers of v (Real cells, or Complex ones of imaginary
// part 0) as the rows of out; false for anything else.
bool RealRows(const CValueMatrix& v, CRealMatrix& out)
{
    const int m = v.Rows(), n = v.Cols();
    if (m == 0 || n == 0) return false;
    out.Fill(m, n, 0.0);
    if (const double* p = PackedReals(v)) {
        for (int i = 0; i < m; ++i) {
            double* to = out.Row(i);
            for (int j = 0; j < n; ++j) {
                const double x = p[(size_t)i * n + j];
                if (!std::isfinite(x)) return false;
                to[j] = x;
            }
        }
        return true;
    }
    if (const Complex* z = v.PackedComplex()) {
        for (int i = 0; i < m; ++i) {
            double* to = out.Row(i);
            for (int j = 0; j < n; ++j) {
                const Complex& c = z[(size_t)i * n + j];
                if (c.im != 0.0 || !std::isfinite(c.re)) return false;
                to[j] = c.re;
            }
        }
        return true;
    }
    for (int i = 0; i < m; ++i) {
        const CValue* row = v.Row(i);
        double* to = out.Row(i);
        for (int j = 0; j < n; ++j) {
            double x;
            if (row[j].Tag() == VT_REAL)
                x = row[j].Real();
            else if (row[j].Tag() == VT_COMPLEX && row[j].ComplexRef().im == 0.0)
                x = row[j].ComplexRef().re;
            else
                return false;
            if (!std::isfinite(x)) return false;
            to[j] = x;
        }
    }
    return true;
}

// Row-major m x n doubles as Complex cells with +0 imaginary parts, packed
// where the matrix can be.
bool RowMajorToValueMatrix(const double* c, int m, int n, CValueMatrix& out)
{
    CValueMatrix r;
    if (r.ShapePackedRealParts(m, n)) {
        std::memcpy(r.PackedRealParts(), c, (size_t)m * n * sizeof(double));
    } else {
        if (!r.Resize(m, n)) return false;
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j) r.Cell(i, j).SetComplex(Complex(c[(size_t)i * n + j], 0.0));
    }
    out.Swap(r);
    return true;
}

// The inverse of a real b, as CComplexMatrix::Invert makes it, in w's rows;
// its warning is written here. 0, 25 at a stop, 1 when the complex road must run.
int RealInverse(const CValueMatrix& b, CRealMatrix& w)
{
    if (b.Rows() != b.Cols() || !RealRows(b, w)) return 1;
    bool nearSingular = false;
    const int st = RealCellsInvert(w, nearSingular);
    if (st == 0 && nearSingular) elimination::ReportNearSingularInverse();
    return st;
}

// result = a / b for real a and b where the complex road would invert b and
// multiply: the same numbers on doubles. 0, 25 at a stop, 1 for the complex road.
int RealDivideRight(const CValueMatrix& a, const CValueMatrix& b, CValueMatrix& result)
{
    const int m = a.Rows(), k = a.Cols(), n = b.Cols();
    const bool vector = m == 1 || k == 1;
    if ((vector && m == b.Rows() && k == n) || k != b.Rows() || b.Rows() != n || m == 0 || k == 0) return 1;
    CRealMatrix x, w;
    if (!RealRows(a, x)) return 1;
    if (const int st = RealInverse(b, w)) return st;
    std::unique_ptr<double[]> buf(new (std::nothrow) double[(size_t)m * k + (size_t)k * n + (size_t)m * n]);
    if (!buf) return 1;
    double *A = buf.get(), *B = A + (size_t)m * k, *C = B + (size_t)k * n;
    for (int i = 0; i < m; ++i) std::memcpy(A + (size_t)i * k, x.Row(i), (size_t)k * sizeof(double));
    for (int i = 0; i < k; ++i) std::memcpy(B + (size_t)i * n, w.Row(i), (size_t)n * sizeof(double));
    if (!RealArrayProduct(A, B, C, m, k, n)) {
        if (ThreadStopRequested()) return 25;
        // Too small for the library: the complex road's own loop on real parts.
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j) {
                double s = 0.0;
                for (int q = 0; q < k; ++q) s += A[(size_t)i * k + q] * B[(size_t)q * n + j];
                C[(size_t)i * n + j] = s;
            }
    }
    return RowMajorToValueMatrix(C, m, n, result) ? 0 : 1;
}

}  // namespace

bool RealCellsOf(const CValueMatrix& v, CRealMatrix& out) { return RealRows(v, out); }

bool RealRowsToValueMatrix(const CRealMatrix& r, CValueMatrix& out)
{
    const int m = r.Rows(), n = r.Cols();
    std::unique_ptr<double[]> c(new (std::nothrow) double[(size_t)m * n]);
    if (!c) return false;
    for (int i = 0; i < m; ++i) std::memcpy(c.get() + (size_t)i * n, r.Row(i), (size_t)n * sizeof(double));
    return RowMajorToValueMatrix(c.get(), m, n, out);
}

bool RealCellMatrixProduct(const CValueMatrix& a, const CValueMatrix& b, CValueMatrix& result)
{
    return RealCellProduct(a, b, result);
}

int NumericMatrixProduct(const CValueMatrix& a, const CValueMatrix& b, CValueMatrix& result)
{
    if (RealCellProduct(a, b, result)) return 0;
    // A stop between the bands of a long product: not done again the slow way.
    if (ThreadStopRequested()) return 25;
    CComplexMatrix x, y;
    ValueToComplexMatrix(a, x);
    ValueToComplexMatrix(b, y);
    if (x.Cols() != y.Rows() && x.Cols() == y.Cols() && x.Rows() == y.Rows()) {
        for (int i = 0; i < x.Rows(); ++i)
            for (int j = 0; j < x.Cols(); ++j) x.Cell(i, j) *= y.Cell(i, j);
    } else if (int st = x.Multiply(y)) {
        return st;
    }
    ComplexMatrixToValue(x, result);
    return 0;
}

int NumericScalarOverMatrix(const Complex& s, const CValueMatrix& b, CValueMatrix& result)
{
    if (s.im == 0.0 && std::isfinite(s.re) && b.Rows() == b.Cols() && b.Rows() > 1) {
        CRealMatrix w;
        const int st = RealInverse(b, w);
        if (st == 25) return st;
        if (st == 0) {
            // Each cell times s as the complex road's product gives its real part.
            if (s.re != 1.0)
                for (int i = 0; i < w.Rows(); ++i)
                    for (int j = 0; j < w.Cols(); ++j) w.Cell(i, j) *= s.re;
            if (RealRowsToValueMatrix(w, result)) return 0;
        }
    }
    CComplexMatrix y, x;
    ValueToComplexMatrix(b, y);
    if (int st = x.ScalarOver(s, y)) return st;
    ComplexMatrixToValue(x, result);
    return 0;
}

int NumericMatrixDivideRight(const CValueMatrix& a, const CValueMatrix& b, CValueMatrix& result)
{
    if (const int st = RealDivideRight(a, b, result); st != 1) return st;
    // Each copy of a large matrix is a long step: the stop is seen between them.
    CComplexMatrix x, y;
    ValueToComplexMatrix(a, x);
    if (ThreadStopRequested()) return 25;
    ValueToComplexMatrix(b, y);
    if (ThreadStopRequested()) return 25;
    if (int st = x.DivideRight(y)) return st;
    ComplexMatrixToValue(x, result);
    return 0;
}
