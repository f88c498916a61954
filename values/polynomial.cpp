// Polynomial arithmetic on value coefficients.
#include "values/polynomial.h"

#include <utility>

#include "values/elementary.h"
#include "values/error_watch.h"
#include "values/operators.h"
#include "values/output_stream.h"
#include "values/stop_probe.h"
#include "values/value_matrix.h"

namespace {

// One real zero, built on first use, shared by the zero fills below and by the equality fallback
// in IsZeroCoefficient.
const CValue& RealZero()
{
    static const CValue zero(0.0);
    return zero;
}

// A number is a zero coefficient when both its parts are; a NaN never is.
bool IsZeroCoefficient(const CValue& c)
{
    // Real and complex cells compare their parts with 0.0 directly, so a NaN part (unequal to
    // everything) keeps the cell from being a zero.
    if (c.Type() == VT_REAL) return c.Real() == 0.0;
    if (c.Type() == VT_COMPLEX) return c.ComplexRef().re == 0.0 && c.ComplexRef().im == 0.0;
    // Any other kind of value is settled by ValueEquals against a real zero, so that kind's own
    // equality rules decide.
    return ValueEquals(c, RealZero());
}

// The status of a cell operation that gave nothing: it has reported, or
// the program stopped under it.
int FailedStep() { return ThreadStopRequested() ? kPolynomialStopped : kPolynomialFailed; }

// out = make(), false when it gave nothing.
template <class Make>
bool Made(CValue& out, Make&& make)
{
    // The result goes into a temporary and is swapped in only when it is not empty, so out keeps
    // its old value on failure, and make may read out itself, as the lambdas below do with a[k +
    // j] and c[j].
    CValue r = make();
    if (r.IsEmpty()) return false;
    out.Swap(r);
    return true;
}

}  // namespace

CPolynomial::CPolynomial(const CValue* cells, int n)
{
    // A count of zero or less leaves the polynomial empty; if the copy is refused, Adopt records a
    // count of 0.
    if (n > 0) Adopt(CopyValueRow(n, cells), n);
}

CPolynomial::CPolynomial(const CPolynomial& src) : CPolynomial(src.m_pCoeffs, src.m_nCount) {}

CPolynomial& CPolynomial::operator=(const CPolynomial& src)
{
    // Without the self check, Clear would free the source cells before they were copied.
    if (this != &src) {
        Clear();
        if (src.m_nCount > 0) Adopt(CopyValueRow(src.m_nCount, src.m_pCoeffs), src.m_nCount);
    }
    return *this;
}

CPolynomial::~CPolynomial() { Clear(); }

void CPolynomial::Adopt(CValue* block, int n)
{
    FreeValueRow(m_pCoeffs, m_nCount);
    m_pCoeffs = block;
    // A null block gives a count of 0, keeping the rule that a count of 0 means no block.
    m_nCount = block ? n : 0;
}

void CPolynomial::Clear() { Adopt(nullptr, 0); }

void CPolynomial::Fill(int n, const CValue& value)
{
    // With the same count, the cells are reassigned in place and nothing is reallocated.
    if (n == m_nCount) {
        for (int i = 0; i < n; ++i) m_pCoeffs[i] = value;
        return;
    }
    Adopt(n > 0 ? AllocValueRow(n, value) : nullptr, n);
}

void CPolynomial::Resize(int n)
{
    // With the same count, the cells keep their old values rather than being emptied.
    if (n != m_nCount) Adopt(n > 0 ? AllocEmptyValueRow(n) : nullptr, n);
}

bool CPolynomial::TrimLeadingZeros()
{
    if (m_nCount == 0) return false;
    // At least one cell always remains: [1, 0, 0] shrinks to [1], and [0, 0] shrinks to [0].
    int n = m_nCount;
    while (n >= 2 && IsZeroCoefficient(m_pCoeffs[n - 1])) --n;
    if (n == m_nCount) return false;
    m_pCoeffs = ReallocValueRow(m_pCoeffs, m_nCount, n, CValue());
    m_nCount = n;
    return true;
}

int CPolynomial::Multiply(const CPolynomial& a, const CPolynomial& b)
{
    if (a.IsEmpty() || b.IsEmpty()) {
        Clear();
        return 0;
    }
    CPolynomial r;
    // The product needs one cell fewer than the two counts together: 3 cells by 2 cells gives 4,
    // degree 2 + 1 = 3.
    r.Fill(a.m_nCount + b.m_nCount - 1, RealZero());
    if (r.IsEmpty()) return 0;
    CCellStop stop;
    for (int i = a.m_nCount - 1; i >= 0; --i) {
        for (int j = b.m_nCount - 1; j >= 0; --j) {
            const CValue t = ValueProduct(a[i], b[j]);
            if (t.IsEmpty()) return FailedStep();
            if (int st = ValueAdd(r[i + j], t)) return st;
        }
        // The stop is looked at after each row of b.m_nCount products, but not after the last row,
        // so a finished product is kept.
        if (i > 0 && stop.After((uint64_t)b.m_nCount)) return kPolynomialStopped;
    }
    // The product is built in r so that a or b may be this polynomial; the swap hands the old
    // cells to r's destructor.
    std::swap(m_pCoeffs, r.m_pCoeffs);
    std::swap(m_nCount, r.m_nCount);
    return 0;
}

int CPolynomial::Divide(CValue* dividend, int n, const CPolynomial& divisor, CPolynomial& remainder,
                        double tolerance)
{
    CValue* a = dividend;
    // A null dividend counts as zero cells.
    if (!a) n = 0;
    // d is the divisor's degree, and it is -1 for an empty divisor.
    const int d = divisor.m_nCount - 1;
    CPolynomial quotient, rest;
    if (d < 0) {
        // No divisor at all: nothing divides, everything remains.
        rest.Adopt(a, n);
    } else if (n - 1 < d) {
        // When the dividend's degree is below the divisor's (n = 2, d = 3), the quotient is a
        // single zero and the remainder takes over the whole dividend block, so nothing is freed
        // here.
        quotient.Fill(1, RealZero());
        rest.Adopt(a, n);
    } else {
        // The quotient has (n - 1) - d + 1 cells: a 5-cell dividend over a degree-2 divisor gives
        // 3 cells.
        quotient.Resize(n - d);
        if (quotient.IsEmpty()) {
            // The call owns the dividend, so the block is freed on every path that does not hand
            // it to the remainder.
            FreeValueRow(a, n);
            return 0;
        }
        CCellStop stop;
        // a[k + j] -= q[k] divisor[j]; false when a step gave nothing.
        auto step = [&](int k) {
            // q[k] is the current top cell a[k + d] over the divisor's leading cell, and
            // subtracting q[k] times the divisor from a[k..k+d] cancels that top cell.
            if (!Made(quotient[k], [&] { return ValueQuotient(a[k + d], divisor[d]); })) return false;
            for (int j = d; j >= 0; --j) {
                const CValue t = ValueProduct(quotient[k], divisor[j]);
                if (t.IsEmpty() || !Made(a[k + j], [&] { return ValueDifference(a[k + j], t); })) return false;
            }
            return true;
        };
        // Steps run from the highest quotient power down. For [2, 3, 1] over [1, 1]: k = 1 gives
        // q1 = 1 and a = [2, 2, 0]; k = 0 gives q0 = 2 and a = [0, 0, 0], so the quotient is [2,
        // 1].
        for (int k = n - 1 - d; k >= 0; --k) {
            if (!step(k)) {
                FreeValueRow(a, n);
                return FailedStep();
            }
            // The stop is looked at after each step of d + 1 products, not after the last step.
            if (k > 0 && stop.After((uint64_t)d + 1)) {
                FreeValueRow(a, n);
                return kPolynomialStopped;
            }
        }
        // Cells from d upward were cancelled by the steps. The scan looks at cells d - 1 down to 1
        // and keeps up to the highest cell whose modulus exceeds tolerance. Cell 0 is always kept,
        // so for d < 2 the remainder is one cell.
        int length = 1;
        const CErrorWatch watch;  // the modulus and its test report and go on
        if (d >= 2)
            for (int i = d - 1; i >= 1; --i) {
                const bool kept = ValueGreaterReal(ValueAbs(a[i]), tolerance);
                if (watch.Reported()) {
                    FreeValueRow(a, n);
                    return FailedStep();
                }
                if (kept) {
                    length = i + 1;
                    break;
                }
            }
        // The kept cells are copied out before the whole dividend block is freed.
        rest = CPolynomial(a, length);
        FreeValueRow(a, n);
    }
    // Both results are built aside: the remainder may be this polynomial.
    std::swap(m_pCoeffs, quotient.m_pCoeffs);
    std::swap(m_nCount, quotient.m_nCount);
    std::swap(remainder.m_pCoeffs, rest.m_pCoeffs);
    std::swap(remainder.m_nCount, rest.m_nCount);
    return 0;
}

int CPolynomial::Evaluate(CValue& out, const CValue& x) const
{
    // An empty polynomial evaluates to real 0.
    if (IsEmpty()) {
        out.SetReal(0.0);
        return 0;
    }
    if (x.Type() == VT_MATRIX) {
        // A matrix argument is taken cell by cell.
        const CValueMatrix& m = x.Matrix();
        CValue r;
        CValueMatrix& o = r.MakeMatrix(m.Rows(), m.Cols());
        // Refused by the stop, or by the heap (which noted it): 10 fails the call.
        if (o.Rows() != m.Rows() || o.Cols() != m.Cols()) return ThreadStopRequested() ? kPolynomialStopped : 10;
        CCellStop stop;
        for (int i = 0; i < m.Rows(); ++i)
            for (int j = 0; j < m.Cols(); ++j) {
                // Each cell goes through Evaluate again, so nested matrix cells are handled at
                // their own depth.
                if (int st = Evaluate(o.Cell(i, j), m.Cell(i, j))) return st;
                if (stop.After((uint64_t)m_nCount)) return kPolynomialStopped;
            }
        // The result is built in r and only then swapped into out, so out may be x itself.
        out.Swap(r);
        return 0;
    }
    // Horner's rule: no power of x is formed, so a large x overflows only
    // where the value itself does.
    CValue acc(m_pCoeffs[m_nCount - 1]);
    CCellStop stop;
    // For [1, 2, 3] at x = 2: acc = 3, then 3*2 + 2 = 8, then 8*2 + 1 = 17.
    for (int i = m_nCount - 2; i >= 0; --i) {
        if (int st = ValueMul(acc, x)) return st;
        if (int st = ValueAdd(acc, m_pCoeffs[i])) return st;
        if (i > 0 && stop.After(1)) return kPolynomialStopped;
    }
    out.Swap(acc);
    return 0;
}

int CPolynomial::Derivative(const CPolynomial& a)
{
    CPolynomial r;
    // A constant or empty polynomial gives the empty polynomial, which Evaluate treats as 0.
    if (a.m_nCount > 1) {
        r.Resize(a.m_nCount - 1);
        // Cell i - 1 is i times a[i]: [5, 3, 4] becomes [3, 8].
        for (int i = 1; i <= r.m_nCount; ++i)
            if (!Made(r[i - 1], [&] { return ValueProduct(a[i], CValue((double)i)); })) return FailedStep();
    }
    std::swap(m_pCoeffs, r.m_pCoeffs);
    std::swap(m_nCount, r.m_nCount);
    return 0;
}

int CPolynomial::Integral(const CPolynomial& a, const CValue& constant)
{
    CPolynomial r;
    // One more cell is needed: cell 0 takes the constant and cell i is a[i - 1] / i, so [3, 8]
    // with constant 5 gives [5, 3, 4]. An empty a gives [constant].
    r.Resize(a.m_nCount + 1);
    if (!r.IsEmpty()) {
        r[0] = constant;
        for (int i = 1; i < r.m_nCount; ++i)
            if (!Made(r[i], [&] { return ValueQuotient(a[i - 1], CValue((double)i)); })) return FailedStep();
    }
    std::swap(m_pCoeffs, r.m_pCoeffs);
    std::swap(m_nCount, r.m_nCount);
    return 0;
}

int CPolynomial::FromRoots(const CValue* roots, int n)
{
    CPolynomial c;
    if (n <= 0) {
        // No roots gives the constant polynomial 1.
        c.Fill(1, CValue(1.0));
    } else {
        c.Resize(n + 1);
        if (c.IsEmpty()) {
            Clear();
            return 0;
        }
        // The build starts from x - r0, that is [-r0, 1].
        if (!Made(c[0], [&] { return ValueNegated(roots[0]); })) return FailedStep();
        c[1].SetReal(1.0);
        CCellStop stop;
        for (int k = 2; k <= n; ++k) {
            c[k].SetReal(1.0);
            const CValue& t = roots[k - 1];
            // Each root t multiplies the polynomial by (x - t). The loop runs top-down so that c[j
            // - 1] is still the old value. For roots 1 and 2: [-1, 1] becomes [2, -3, 1].
            for (int j = k - 1; j >= 1; --j) {
                const CValue p = ValueProduct(t, c[j]);
                if (p.IsEmpty() || !Made(c[j], [&] { return ValueDifference(c[j - 1], p); })) return FailedStep();
            }
            const CValue minus = ValueNegated(t);
            if (minus.IsEmpty() || !Made(c[0], [&] { return ValueProduct(minus, c[0]); })) return FailedStep();
            // The stop is weighted by the k products of this round and skipped after the last
            // root.
            if (k < n && stop.After((uint64_t)k)) return kPolynomialStopped;
        }
    }
    std::swap(m_pCoeffs, c.m_pCoeffs);
    std::swap(m_nCount, c.m_nCount);
    return 0;
}

int CPolynomial::Add(const CPolynomial& other)
{
    const CPolynomial b(other);  // other may be this polynomial
    // When the other polynomial is longer, this one becomes a copy of it and the old cells are
    // added in; the old cells are freed when old leaves scope.
    if (b.m_nCount > m_nCount) {
        CPolynomial old;
        std::swap(old.m_pCoeffs, m_pCoeffs);
        std::swap(old.m_nCount, m_nCount);
        *this = b;
        // The bound m_nCount matters when the copy was refused and the count is 0.
        for (int i = 0; i < old.m_nCount && i < m_nCount; ++i)
            if (int st = ValueAdd(m_pCoeffs[i], old[i])) return st;
    } else {
        for (int i = 0; i < b.m_nCount; ++i)
            if (int st = ValueAdd(m_pCoeffs[i], b[i])) return st;
    }
    // Cells that cancel are trimmed: [1, 0, 1] + [0, 0, -1] gives [1, 0, 0], which becomes [1].
    TrimLeadingZeros();
    return 0;
}

int CPolynomial::Subtract(const CPolynomial& other)
{
    // The copy lets the other polynomial be this one, as in p - p.
    const CPolynomial b(other);
    if (b.m_nCount <= m_nCount) {
        for (int i = 0; i < b.m_nCount; ++i)
            if (int st = ValueSub(m_pCoeffs[i], b[i])) return st;
    } else if (m_nCount > 0) {
        CPolynomial r;
        r.Resize(b.m_nCount);
        if (r.IsEmpty()) return 0;
        // Cells past this polynomial's count are -b[i]. The result is built aside and swapped in
        // only when every cell was made.
        for (int i = 0; i < b.m_nCount; ++i)
            if (!Made(r[i], [&] { return i < m_nCount ? ValueDifference(m_pCoeffs[i], b[i]) : ValueNegated(b[i]); }))
                return FailedStep();
        std::swap(m_pCoeffs, r.m_pCoeffs);
        std::swap(m_nCount, r.m_nCount);
    }
    TrimLeadingZeros();
    return 0;
}
