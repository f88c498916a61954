// Storage, shape builders, arithmetic and column-major copies of the numeric matrices.
#include "values/numeric_matrix.h"

#include <new>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "values/lapack.h"
#include "values/output_stream.h"
#include "values/stop_probe.h"

namespace {

// Gives n cells, each set to v. A count below 1 gives null without allocating, so an empty row is
// a null pointer that std::free accepts.
template <class T>
T* AllocRow(int n, const T& v)
{
    if (n < 1) return nullptr;
    T* p = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(n)));
    for (int i = 0; i < n; i++) p[i] = v;
    return p;
}

// Keeps the first min(oldN, newN) cells through realloc and sets only cells oldN to newN - 1 to v.
// For example, 3 cells grown to 5 get v in cells 3 and 4. A new count below 1 frees the row and
// gives null.
template <class T>
T* ReallocRow(T* row, int oldN, int newN, const T& v)
{
    if (newN < 1) {
        std::free(row);
        return nullptr;
    }
    // A negative old count is taken as no kept cells, so the whole new row gets v.
    if (oldN < 0) oldN = 0;
    T* p = static_cast<T*>(std::realloc(row, sizeof(T) * static_cast<size_t>(newN)));
    for (int i = oldN; i < newN; i++) p[i] = v;
    return p;
}

// The storage rules shared by both matrix kinds.
template <class T>
struct Store {
    // Frees each of the nRows rows and then the pointer array, and leaves a 0 x 0 state with null
    // rows. A second call therefore does nothing, which the destructors and move assignments rely
    // on.
    static void Free(T**& rows, int32_t& nCols, int32_t& nRows)
    {
        if (rows) {
            for (int i = 0; i < nRows; i++) std::free(rows[i]);
            std::free(rows);
        }
        rows = nullptr;
        nCols = nRows = 0;
    }

    // Overwrites rows without freeing it, so the caller must own nothing there: constructors start
    // from null members, and Reshape calls Free first.
    static void Make(T**& rows, int32_t& nCols, int32_t& nRows, int r, int c, const T& v)
    {
        rows = nullptr;
        nCols = nRows = 0;
        if (r < 1 || c < 1) return;
        rows = static_cast<T**>(std::malloc(sizeof(T*) * static_cast<size_t>(r)));
        for (int i = 0; i < r; i++) rows[i] = AllocRow(c, v);
        nCols = c;
        nRows = r;
    }

    // Deep copy, row by row, with memcpy of c cells each. The constructors pass the source's row
    // count as r and its column count as c.
    static void Copy(T**& rows, int32_t& nCols, int32_t& nRows, T* const* src, int r, int c)
    {
        rows = nullptr;
        nCols = nRows = 0;
        if (r < 1 || c < 1) return;
        rows = static_cast<T**>(std::malloc(sizeof(T*) * static_cast<size_t>(r)));
        for (int i = 0; i < r; i++) {
            rows[i] = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(c)));
            std::memcpy(static_cast<void*>(rows[i]), src[i], sizeof(T) * static_cast<size_t>(c));
        }
        nCols = c;
        nRows = r;
    }

    // Shrinking frees surplus rows first; growing appends rows after the kept ones.
    // With fillAll every cell becomes v, else only the new cells.
    static void Reshape(T**& rows, int32_t& nCols, int32_t& nRows, int r, int c, const T& v, bool fillAll)
    {
        // A count below 1 on either side leaves the matrix empty, whatever it held.
        if (r < 1 || c < 1) {
            Free(rows, nCols, nRows);
            return;
        }
        // A column count of 0 marks an empty matrix (IsEmpty), which has no rows to keep, so it is
        // built fresh.
        if (nCols == 0) {
            Free(rows, nCols, nRows);
            Make(rows, nCols, nRows, r, c, v);
            return;
        }
        // Rows past r must be freed before the pointer array shrinks, since realloc would drop
        // their pointers. For example, going from 5 rows to 3 frees rows 3 and 4 and keeps 3.
        for (int i = r; i < nRows; i++) std::free(rows[i]);
        int kept = nRows < r ? nRows : r;
        rows = static_cast<T**>(std::realloc(rows, sizeof(T*) * static_cast<size_t>(r)));
        for (int i = 0; i < kept; i++) {
            // Only the new cells, from nCols up, get v here. Shrinking a row keeps its first c
            // cells.
            if (c != nCols) rows[i] = ReallocRow(rows[i], nCols, c, v);
            if (fillAll)
                for (int j = 0; j < c; j++) rows[i][j] = v;
        }
        // Appended rows are wholly v. For example, 2 x 3 resized to 4 x 5 with v = 0 sets cells 3
        // and 4 of rows 0 and 1, and all of rows 2 and 3.
        for (int i = kept; i < r; i++) rows[i] = AllocRow(c, v);
        nCols = c;
        nRows = r;
    }
};

using RealStore = Store<double>;
using ComplexStore = Store<Complex>;

// The fill used wherever a cell must become 0 (new cells, cleared cells, products) and the
// off-diagonal value of MakeIdentity.
const Complex kZero;
const Complex kOne(1.0, 0.0);

}  // namespace

// Public forms of the row helpers, with the same rule that a count below 1 gives null.
double* AllocFilledDoubles(int n, double v) { return AllocRow(n, v); }
double* ReallocFilledDoubles(double* row, int oldN, int newN, double v) { return ReallocRow(row, oldN, newN, v); }
Complex* AllocComplexRow(int n, const Complex& v) { return AllocRow(n, v); }
Complex* ReallocComplexRow(Complex* row, int oldN, int newN, const Complex& v)
{
    return ReallocRow(row, oldN, newN, v);
}
// std::free, so it matches rows from AllocComplexRow, not the new[] array PackColumnMajor returns.
void FreeComplexArray(Complex* p) { std::free(p); }

// ---- CRealMatrix ----

CRealMatrix::CRealMatrix(int rows, int cols) { RealStore::Make(m_pRows, m_nCols, m_nRows, rows, cols, 0.0); }
CRealMatrix::CRealMatrix(int rows, int cols, double fill)
{
    RealStore::Make(m_pRows, m_nCols, m_nRows, rows, cols, fill);
}
CRealMatrix::CRealMatrix(const CRealMatrix& src)
{
    // Rows are passed before columns, the order Copy takes.
    RealStore::Copy(m_pRows, m_nCols, m_nRows, src.m_pRows, src.m_nRows, src.m_nCols);
}
// The members start empty, so the swap leaves src as a 0 x 0 matrix.
CRealMatrix::CRealMatrix(CRealMatrix&& src) noexcept { Swap(src); }
// The copy is made before anything changes. The old storage leaves with t when t is destroyed at
// the end of the block.
CRealMatrix& CRealMatrix::operator=(const CRealMatrix& src)
{
    if (this != &src) {
        CRealMatrix t(src);
        Swap(t);
    }
    return *this;
}
// The own storage is freed first, so src ends empty instead of holding this matrix's old cells.
CRealMatrix& CRealMatrix::operator=(CRealMatrix&& src) noexcept
{
    if (this != &src) {
        Free();
        Swap(src);
    }
    return *this;
}
void CRealMatrix::Fill(int rows, int cols, double value)
{
    // fillAll is true: every cell, kept or new, becomes value.
    RealStore::Reshape(m_pRows, m_nCols, m_nRows, rows, cols, value, true);
}
void CRealMatrix::Resize(int rows, int cols)
{
    // An unchanged shape returns at once. Otherwise Reshape keeps the overlap and zeroes only the
    // new cells.
    if (rows == m_nRows && cols == m_nCols) return;
    RealStore::Reshape(m_pRows, m_nCols, m_nRows, rows, cols, 0.0, false);
}
void CRealMatrix::Free() { RealStore::Free(m_pRows, m_nCols, m_nRows); }
void CRealMatrix::Swap(CRealMatrix& o) noexcept
{
    std::swap(m_pRows, o.m_pRows);
    std::swap(m_nCols, o.m_nCols);
    std::swap(m_nRows, o.m_nRows);
}

// Column sums of absolute values. Column 0 always sets best, and a later sum replaces it only when
// strictly larger. For example, sums 3, 5, 5 give 5 from column 1. An empty matrix skips the loop
// and gives 0.
double CRealMatrix::OneNorm() const
{
    double best = 0.0;
    for (int j = 0; j < m_nCols; j++) {
        double s = 0.0;
        for (int i = 0; i < m_nRows; i++) s += std::fabs(m_pRows[i][j]);
        if (j == 0 || s > best) best = s;
    }
    return best;
}

double& CRealMatrix::MaxElement() const
{
    // Each thread has its own fallback. It is set back to 0 on each empty call because a caller
    // may have written through the returned reference.
    static thread_local double zero;
    if (IsEmpty()) {
        ReportError() << "Argument of max function is non-empty matrix";
        zero = 0.0;
        return zero;
    }
    // Starts at cell (0, 0), and a cell replaces it only when strictly greater, so the first of
    // equal maxima is returned. The result is a reference into the matrix.
    double* best = &m_pRows[0][0];
    for (int i = 0; i < m_nRows; i++)
        for (int j = 0; j < m_nCols; j++)
            if (m_pRows[i][j] > *best) best = &m_pRows[i][j];
    return *best;
}

// ---- CComplexMatrix: storage ----

CComplexMatrix::CComplexMatrix(int rows, int cols)
{
    ComplexStore::Make(m_pRows, m_nCols, m_nRows, rows, cols, kZero);
}
CComplexMatrix::CComplexMatrix(int rows, int cols, const Complex& fill)
{
    ComplexStore::Make(m_pRows, m_nCols, m_nRows, rows, cols, fill);
}
CComplexMatrix::CComplexMatrix(const CComplexMatrix& src)
{
    ComplexStore::Copy(m_pRows, m_nCols, m_nRows, src.m_pRows, src.m_nRows, src.m_nCols);
}
CComplexMatrix::CComplexMatrix(CComplexMatrix&& src) noexcept { Swap(src); }
CComplexMatrix& CComplexMatrix::operator=(const CComplexMatrix& src)
{
    if (this != &src) {
        CComplexMatrix t(src);
        Swap(t);
    }
    return *this;
}
CComplexMatrix& CComplexMatrix::operator=(CComplexMatrix&& src) noexcept
{
    if (this != &src) {
        Free();
        Swap(src);
    }
    return *this;
}
void CComplexMatrix::Fill(int rows, int cols, const Complex& value)
{
    ComplexStore::Reshape(m_pRows, m_nCols, m_nRows, rows, cols, value, true);
}
void CComplexMatrix::Resize(int rows, int cols)
{
    if (rows == m_nRows && cols == m_nCols) return;
    ComplexStore::Reshape(m_pRows, m_nCols, m_nRows, rows, cols, kZero, false);
}
void CComplexMatrix::Free() { ComplexStore::Free(m_pRows, m_nCols, m_nRows); }
void CComplexMatrix::Swap(CComplexMatrix& o) noexcept
{
    std::swap(m_pRows, o.m_pRows);
    std::swap(m_nCols, o.m_nCols);
    std::swap(m_nRows, o.m_nRows);
}

Complex* CComplexMatrix::At(int i, int j)
{
    if (i < 0 || j < 0) return nullptr;
    // Grows only the side that (i, j) lies outside; for example, a 2 x 2 matrix asked for (3, 1)
    // becomes 4 x 2. Growing can realloc rows, so pointers taken earlier from At or Row may no
    // longer be valid.
    if (i >= m_nRows || j >= m_nCols) Resize(i >= m_nRows ? i + 1 : m_nRows, j >= m_nCols ? j + 1 : m_nCols);
    return &m_pRows[i][j];
}

// ---- CComplexMatrix: shape builders ----

void CComplexMatrix::MakeIdentity()
{
    // Keeps the current shape. For a non-square matrix only cells (i, i) with i < min(rows, cols)
    // become kOne.
    for (int i = 0; i < m_nRows; i++)
        for (int j = 0; j < m_nCols; j++) m_pRows[i][j] = i == j ? kOne : kZero;
}

void CComplexMatrix::MakeDiag(const Complex* v, int n, int k)
{
    // For k >= 0, v[i] goes to (i, i + k); otherwise it goes to (i + |k|, i). For example, n = 2
    // and k = -1 give a 3 x 3 matrix with v[0] at (1, 0) and v[1] at (2, 1). Fill first replaces
    // all old cells with zeros.
    int ak = k < 0 ? -k : k;
    int size = n + ak;
    Fill(size, size, kZero);
    for (int i = 0; i < n; i++) {
        if (k >= 0)
            m_pRows[i][i + k] = v[i];
        else
            m_pRows[i + ak][i] = v[i];
    }
}

void CComplexMatrix::Triu(int k)
{
    // The test runs in 64 bits so that j - k cannot overflow for extreme k. With k = 1, (0, 0) is
    // cleared since 0 > -1, and (0, 1) stays since 0 > 0 fails. So k = 0 keeps the diagonal and
    // above, and k = 1 keeps only what lies above it.
    for (int i = 0; i < m_nRows; i++)
        for (int j = 0; j < m_nCols; j++)
            if (static_cast<int64_t>(i) > static_cast<int64_t>(j) - k) m_pRows[i][j] = kZero;
}

void CComplexMatrix::CopyBlock(const CComplexMatrix& src, int row0, int col0, int rows, int cols)
{
    // Clip to the source so that a block reaching outside copies what exists.
    if (row0 < 0 || col0 < 0) rows = cols = 0;
    // Clips the block to the source: src 4 x 4 with row0 = 2 and rows = 5 copies 2 rows. A count
    // clipped below 1 makes t, and then this, 0 x 0.
    if (rows > src.m_nRows - row0) rows = src.m_nRows - row0;
    if (cols > src.m_nCols - col0) cols = src.m_nCols - col0;
    // The block is built apart from this and swapped in last, so src may be this matrix itself.
    CComplexMatrix t(rows, cols);
    for (int i = 0; i < t.m_nRows; i++)
        for (int j = 0; j < t.m_nCols; j++) t.m_pRows[i][j] = src.m_pRows[row0 + i][col0 + j];
    Swap(t);
}

void CComplexMatrix::ConjTranspose(CComplexMatrix& out) const
{
    // Cell (i, j) goes to (j, i) through ComplexConj, into a separate matrix, so out may be this
    // matrix.
    CComplexMatrix t(m_nCols, m_nRows);
    for (int i = 0; i < m_nRows; i++)
        for (int j = 0; j < m_nCols; j++) ComplexConj(t.m_pRows[j][i], m_pRows[i][j]);
    out.Swap(t);
}

int CComplexMatrix::Transpose()
{
    if (IsEmpty()) {
        ReportError() << "Argument of transpose function is non-empty matrix";
        return 10;
    }
    // A square matrix is done in place: each diagonal cell goes through ComplexConj, and each pair
    // across the diagonal is exchanged. A non-square one changes shape, so it goes through a new
    // matrix.
    if (m_nRows == m_nCols) {
        for (int i = 0; i < m_nRows; i++) {
            ComplexConj(m_pRows[i][i], m_pRows[i][i]);
            for (int j = i + 1; j < m_nCols; j++) {
                // Saves (i, j), which the next line overwrites.
                Complex a = m_pRows[i][j];
                ComplexConj(m_pRows[i][j], m_pRows[j][i]);
                ComplexConj(m_pRows[j][i], a);
            }
        }
        return 0;
    }
    CComplexMatrix t;
    ConjTranspose(t);
    Swap(t);
    return 0;
}

CComplexMatrix CComplexMatrix::RealPart() const
{
    // t starts at zeros and only the real parts are written, so every imaginary part stays as
    // constructed.
    CComplexMatrix t(m_nRows, m_nCols);
    for (int i = 0; i < t.m_nRows; i++)
        for (int j = 0; j < t.m_nCols; j++) t.m_pRows[i][j].re = m_pRows[i][j].re;
    return t;
}

CComplexMatrix CComplexMatrix::ImagPart() const
{
    // The imaginary parts land in the real parts of the result.
    CComplexMatrix t(m_nRows, m_nCols);
    for (int i = 0; i < t.m_nRows; i++)
        for (int j = 0; j < t.m_nCols; j++) t.m_pRows[i][j].re = m_pRows[i][j].im;
    return t;
}

CComplexMatrix CComplexMatrix::Scaled(const Complex& c) const
{
    CComplexMatrix t(*this);
    for (int i = 0; i < t.m_nRows; i++)
        for (int j = 0; j < t.m_nCols; j++) t.m_pRows[i][j] *= c;
    return t;
}

// ---- CComplexMatrix: arithmetic ----

int CComplexMatrix::operator+=(const CComplexMatrix& b)
{
    // A shape mismatch is reported and leaves this unchanged.
    if (m_nRows != b.m_nRows || m_nCols != b.m_nCols) {
        ReportError() << "Addition, matrices must be a same sizes";
        return 10;
    }
    for (int i = 0; i < m_nRows; i++)
        for (int j = 0; j < m_nCols; j++) m_pRows[i][j] += b.m_pRows[i][j];
    return 0;
}

int CComplexMatrix::operator-=(const CComplexMatrix& b)
{
    if (m_nRows != b.m_nRows || m_nCols != b.m_nCols) {
        ReportError() << "Subtraction, matrices must be a same sizes";
        return 10;
    }
    for (int i = 0; i < m_nRows; i++)
        for (int j = 0; j < m_nCols; j++) m_pRows[i][j] -= b.m_pRows[i][j];
    return 0;
}

CComplexMatrix operator-(const CComplexMatrix& a, const CComplexMatrix& b)
{
    CComplexMatrix t(a);
    // On a mismatch, -= has already reported, and the result is 0 x 0.
    if (t -= b) return CComplexMatrix();
    return t;
}

namespace {
// Products at least this large (m n k) go to BLAS when every cell is finite;
// the result differs from the loop below by rounding only. Smaller ones and
// products with infinities or NaN keep the loop's exact IEEE behaviour.
constexpr int64_t kBlasProductWork = 32 * 32 * 32;

// Long products run in bands of rows so that Stop is seen between bands: a
// band does about 1e9 multiply-adds, but has at least 256 rows (each band
// packs the whole right operand again).
int ProductBandRows(int m, int k, int n)
{
    // For example, k = n = 1000 gives 1e6 per row, so a band is 1000 rows and m = 5000 runs in 5
    // bands. k = n = 10000 would allow only 10 rows, so the 256-row floor holds. The band never
    // exceeds m, and m = 0 gives 1.
    const int64_t perRow = std::max<int64_t>(1, (int64_t)k * n);
    const int64_t rows = std::max<int64_t>(256, 1000000000 / perRow);
    return (int)std::min<int64_t>(rows, std::max(m, 1));
}

// C = A B (row-major, A m x k) band by band; false when a stop cut it short.
template <class T, class Gemm>
bool BandedProduct(Gemm gemm, const T* A, const T* B, T* C, int m, int k, int n, const T& one, const T& zero)
{
    const char N = 'N';
    const int band = ProductBandRows(m, k, n);
    for (int i = 0; i < m; i += band) {
        // The first band always runs. Later bands each begin with a stop check.
        if (i > 0 && ThreadStopRequested()) return false;
        const int rows = std::min(band, m - i);
        // B goes first: the column-major view of the row-major C band (n x rows) is B (n x k)
        // times A's band (k x rows). All leading dimensions are row lengths. The trailing 1s are
        // the lengths of the two character arguments.
        gemm(&N, &N, &n, &rows, &k, &one, B, &n, A + (size_t)i * k, &k, &zero, C + (size_t)i * n, &n, 1, 1);
    }
    return true;
}

// Row-major copy of the cells (cplx) or of their real parts (real) into one
// block; false when some cell is not finite, or for real, not real-valued.
bool GatherFinite(const CComplexMatrix& m, Complex* cplx, double* real)
{
    // k follows the row-major index across all rows. On a false return the buffer may be partly
    // written; the callers then free it.
    size_t k = 0;
    for (int i = 0; i < m.m_nRows; i++) {
        const Complex* row = m.m_pRows[i];
        for (int j = 0; j < m.m_nCols; j++, k++) {
            const Complex z = row[j];
            if (!std::isfinite(z.re) || !std::isfinite(z.im)) return false;
            if (real) {
                if (z.im != 0.0) return false;
                real[k] = z.re;
            } else {
                cplx[k] = z;
            }
        }
    }
    return true;
}

bool HasImaginary(const CComplexMatrix& m)
{
    // A negative zero compares equal to 0.0, so it counts as no imaginary part.
    for (int i = 0; i < m.m_nRows; i++)
        for (int j = 0; j < m.m_nCols; j++)
            if (m.m_pRows[i][j].im != 0.0) return true;
    return false;
}

// t = a * b through dgemm/zgemm; false (t untouched) when the cells do not allow it.
// Row-major C = A B is column-major C' = B' A'. *stopped tells a stop.
bool BlasProduct(const CComplexMatrix& a, const CComplexMatrix& b, CComplexMatrix& t, bool& stopped)
{
    const int m = a.m_nRows, k = a.m_nCols, n = b.m_nCols;
    // The threshold is 32768 multiply-adds: a 32 x 32 by 32 x 32 product just reaches it.
    if ((int64_t)m * n * k < kBlasProductWork) return false;
    // A, B and C sit back to back in one buffer.
    const size_t sa = (size_t)m * k, sb = (size_t)k * n, sc = (size_t)m * n;
    // With no imaginary parts the product runs on doubles through dgemm, on half the data.
    if (!HasImaginary(a) && !HasImaginary(b)) {
        // Every imaginary part is zero: the loop's imaginary sums are exactly +0.
        double* buf = static_cast<double*>(std::malloc(sizeof(double) * (sa + sb + sc)));
        // A failed allocation returns false with stopped unset, so the caller falls back to the
        // loop.
        if (!buf) return false;
        double *A = buf, *B = buf + sa, *C = buf + sa + sb;
        if (!GatherFinite(a, nullptr, A) || !GatherFinite(b, nullptr, B)) {
            std::free(buf);
            return false;
        }
        const double one = 1.0, zero = 0.0;
        // A stop sets stopped, so the caller does not redo the product by the loop.
        if (!BandedProduct(dgemm_, A, B, C, m, k, n, one, zero)) {
            std::free(buf);
            stopped = true;
            return false;
        }
        CComplexMatrix r(m, n);
        for (int i = 0; i < m; i++)
            for (int j = 0; j < n; j++) r.m_pRows[i][j] = Complex(C[(size_t)i * n + j], 0.0);
        std::free(buf);
        t.Swap(r);
        return true;
    }
    Complex* buf = static_cast<Complex*>(std::malloc(sizeof(Complex) * (sa + sb + sc)));
    if (!buf) return false;
    Complex *A = buf, *B = buf + sa, *C = buf + sa + sb;
    if (!GatherFinite(a, A, nullptr) || !GatherFinite(b, B, nullptr)) {
        std::free(buf);
        return false;
    }
    const Complex one(1.0, 0.0), zero(0.0, 0.0);
    if (!BandedProduct(zgemm_, A, B, C, m, k, n, one, zero)) {
        std::free(buf);
        stopped = true;
        return false;
    }
    CComplexMatrix r(m, n);
    // Rows of the row-major C are copied straight into the result rows.
    for (int i = 0; i < m; i++) std::memcpy(r.m_pRows[i], C + (size_t)i * n, sizeof(Complex) * n);
    std::free(buf);
    t.Swap(r);
    return true;
}

// False (out untouched) when a stop cut the product short.
bool Product(const CComplexMatrix& a, const CComplexMatrix& b, CComplexMatrix& out)
{
    CComplexMatrix t;
    bool stopped = false;
    // The result is built in t and swapped in last, because Multiply passes this matrix as both an
    // operand and out.
    if (BlasProduct(a, b, t, stopped)) {
        out.Swap(t);
        return true;
    }
    // After a stop there is no loop fallback, and out keeps its old cells.
    if (stopped) return false;
    t = CComplexMatrix(a.m_nRows, b.m_nCols);
    // Real operands make a real product: their complex one would turn an
    // infinite cell's INF * 0 into a NaN imaginary part.
    const bool real = !HasImaginary(a) && !HasImaginary(b);
    for (int i = 0; i < a.m_nRows; i++) {
        // Checks for a stop once every 64 rows, after rows 63, 127 and so on.
        if ((i & 63) == 63 && ThreadStopRequested()) return false;
        if (real) {
            for (int j = 0; j < b.m_nCols; j++) {
                double s = 0.0;
                for (int k = 0; k < a.m_nCols; k++) s += a.m_pRows[i][k].re * b.m_pRows[k][j].re;
                t.m_pRows[i][j] = Complex(s, 0.0);
            }
            continue;
        }
        for (int j = 0; j < b.m_nCols; j++) {
            double sr = 0.0, si = 0.0;
            for (int k = 0; k < a.m_nCols; k++) {
                Complex p;
                ComplexProduct(p, a.m_pRows[i][k], b.m_pRows[k][j]);
                sr += p.re;
                si += p.im;
            }
            t.m_pRows[i][j] = Complex(sr, si);
        }
    }
    out.Swap(t);
    return true;
}

void ReportProductShape() { ReportError() << "Multiplication, matrix dimensions must be an agree"; }

constexpr int kProductStopped = 25;  // the stop status: the program was stopped
}  // namespace

// The same threshold BlasProduct uses, so a caller can tell in advance which path a real product
// takes.
bool RealProductUsesLibrary(int m, int k, int n) { return (int64_t)m * n * k >= kBlasProductWork; }

bool RealArrayProduct(const double* A, const double* B, double* C, int m, int k, int n)
{
    // Too small a product returns false before C is written.
    if (!RealProductUsesLibrary(m, k, n)) return false;
    const double one = 1.0, zero = 0.0;
    return BandedProduct(dgemm_, A, B, C, m, k, n, one, zero);
}

int CComplexMatrix::Multiply(const CComplexMatrix& b)
{
    if (m_nCols != b.m_nRows) {
        ReportProductShape();
        return 10;
    }
    // A stop leaves this unchanged and gives status 25.
    return Product(*this, b, *this) ? 0 : kProductStopped;
}

CComplexMatrix operator*(const CComplexMatrix& a, const CComplexMatrix& b)
{
    CComplexMatrix t;
    if (a.m_nCols != b.m_nRows) {
        ReportProductShape();
        return t;
    }
    // A stop leaves t empty, so the caller receives 0 x 0 with nothing reported.
    Product(a, b, t);
    return t;
}

int CComplexMatrix::DivideRight(const CComplexMatrix& b)
{
    // Only a row or column divided by one of the same shape goes cell by cell. For example, a 1 x
    // 3 by a 1 x 3 does, while a 1 x 3 by a 3 x 3 goes through the inverse, and Multiply then
    // checks the shapes.
    bool vector = m_nRows == 1 || m_nCols == 1;
    if (vector && m_nRows == b.m_nRows && m_nCols == b.m_nCols) {
        for (int i = 0; i < m_nRows; i++)
            for (int j = 0; j < m_nCols; j++) m_pRows[i][j] /= b.m_pRows[i][j];
        return 0;
    }
    CComplexMatrix w(b);
    if (int st = w.Invert()) return st;  // this stays unchanged (the inversion looks at the stop)
    // The stop is looked at again between the inversion and the product.
    if (ThreadStopRequested()) return kProductStopped;
    return Multiply(w);
}

int CComplexMatrix::ScalarOver(const Complex& s, const CComplexMatrix& m)
{
    // A square operand larger than 1 x 1 gives s times its inverse, with the scaling skipped when
    // s is exactly 1. Anything else, including 1 x 1 and non-square, is divided cell by cell. An
    // empty m leaves this empty.
    if (m.m_nRows == m.m_nCols && m.m_nRows > 1) {
        CComplexMatrix w(m);
        if (int st = w.Invert()) return st;
        if (!(s.re == 1.0 && s.im == 0.0))
            for (int i = 0; i < w.m_nRows; i++)
                for (int j = 0; j < w.m_nCols; j++) w.m_pRows[i][j] *= s;
        Swap(w);
        return 0;
    }
    CComplexMatrix t(m.m_nRows, m.m_nCols);
    for (int i = 0; i < t.m_nRows; i++)
        for (int j = 0; j < t.m_nCols; j++) ComplexQuotient(t.m_pRows[i][j], s, m.m_pRows[i][j]);
    Swap(t);
    return 0;
}

// ---- Column-major copies ----

int PackColumnMajor(const CComplexMatrix& m, Complex** array)
{
    *array = nullptr;
    if (m.IsEmpty()) return 0;
    const size_t rows = static_cast<size_t>(m.m_nRows), cols = static_cast<size_t>(m.m_nCols);
    Complex* a = new (std::nothrow) Complex[rows * cols];
    if (!a) return 0;  // no memory: the caller sees a null array
    bool real = true;
    // Cell (i, j) goes to j * rows + i; for example, in a 2 x 3 matrix cell (1, 2) lands at index
    // 5.
    for (size_t j = 0; j < cols; j++)
        for (size_t i = 0; i < rows; i++) {
            const Complex& z = m.m_pRows[i][j];
            a[j * rows + i] = z;
            if (z.im != 0) real = false;
        }
    *array = a;
    return real ? 1 : 2;
}

int UnpackRealColumnMajor(const double* data, int m, int n, CRealMatrix& out)
{
    // A count below 1 empties out and returns 0. Otherwise every cell is overwritten, and the
    // count m * n is returned.
    out.Resize(m, n);
    if (out.IsEmpty()) return 0;
    for (size_t j = 0; j < static_cast<size_t>(n); j++)
        for (size_t i = 0; i < static_cast<size_t>(m); i++) out.m_pRows[i][j] = data[j * m + i];
    return m * n;
}

int UnpackColumnMajor(const Complex* data, int m, int n, CComplexMatrix& out)
{
    out.Resize(m, n);
    if (out.IsEmpty()) return 0;
    for (size_t j = 0; j < static_cast<size_t>(n); j++)
        for (size_t i = 0; i < static_cast<size_t>(m); i++) out.m_pRows[i][j] = data[j * m + i];
    return m * n;
}

void UnpackTransposed(const Complex* data, int m, int n, CComplexMatrix& out)
{
    // Reads data[i * n + j], so an n x m column-major array becomes its m x n transpose.
    out.Resize(m, n);
    if (out.IsEmpty()) return;
    for (size_t i = 0; i < static_cast<size_t>(m); i++)
        for (size_t j = 0; j < static_cast<size_t>(n); j++) out.m_pRows[i][j] = data[i * n + j];
}
