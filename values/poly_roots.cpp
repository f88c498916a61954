// Polynomial roots by the companion matrix and interpolation through points.
#include "values/poly_roots.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "values/complex_policy.h"
#include "values/lapack.h"
#include "values/lapack_drivers.h"
#include "values/output_stream.h"
#include "values/range_scaling.h"
#include "values/stop_probe.h"
#include "values/stoppable_call.h"

namespace {

using P = ComplexPolicy;

int FailedRoots()
{
    ReportError() << "Failed to find a roots of a polynomial";
    return -2;
}

// The exponent of z's larger part (z not 0).
int PartExponent(const Complex& z) { return std::ilogb(std::fmax(std::fabs(z.re), std::fabs(z.im))); }

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// The k for which the companion matrix of p(2^k y) has its largest cell in
// the range where LAPACK keeps its digits (values/range_scaling.h): 0 when
// p's own has (balancing does the rest better than any scaling of the
// variable), else the nearest k that brings it there. Its cells are
// c(i) / c(m) 2^((i - m) k); a c(i) / c(m) beyond the double range is no
// obstacle to roots within it.
int RootScaleExponent(const Complex* c, int m)
{
    // The cells' exponents are known here to a bit or two.
    const int64_t range = ExponentOf(kRangeHigh) - 3;
    const int64_t top = PartExponent(c[m]);
    int64_t low = INT64_MIN, high = INT64_MIN;  // k >= low: no cell above 2^range; k <= high: one above 2^-range
    for (int i = 0; i < m; i++) {
        if (P::IsZero(c[i])) continue;
        const int64_t e = PartExponent(c[i]) - top, d = m - i;
        low = std::max(low, CeilDiv(e - range, d));
        high = std::max(high, FloorDiv(e + range, d));
    }
    if (low == INT64_MIN) return 0;
    return (int)std::max(low, std::min<int64_t>(0, high));
}

// p(x) and the Newton step p(x) / p'(x) by Horner's rule. Beyond the unit
// circle the terms c(i) x^i can overflow where the roots themselves are in
// range: there value is q(1/x) = x^-m p(x), made from the same coefficients
// in reverse, and the step is x q / (m q - q'(1/x) / x).
void NewtonTerms(const Complex* c, int m, const Complex& x, bool reversed, Complex& value, Complex& step)
{
    Complex v, d;
    if (!reversed) {
        v = c[m];
        for (int i = m - 1; i >= 0; i--) {
            d = P::Add(P::Mul(d, x), v);
            v = P::Add(P::Mul(v, x), c[i]);
        }
        value = v;
        step = P::Div(v, d);
        return;
    }
    const Complex y = P::Div(P::One(), x);
    v = c[0];
    for (int i = 1; i <= m; i++) {
        d = P::Add(P::Mul(d, y), v);
        v = P::Add(P::Mul(v, y), c[i]);
    }
    value = v;
    step = P::Div(P::Mul(x, v), P::Sub(P::ScaleReal((double)m, v), P::Mul(y, d)));
}

bool IsFinite(const Complex& z) { return std::isfinite(z.re) && std::isfinite(z.im); }

// Newton steps on p from each eigenvalue: the eigenvalues are right relative
// to the matrix's norm, the steps make them right relative to each root. A
// step is taken only while it lowers |p| and keeps the root within half the
// distance to the nearest other eigenvalue, so that no root can move onto
// another's. false when the program stopped.
bool PolishRoots(const Complex* c, int m, std::vector<Complex>& roots)
{
    const std::vector<Complex> start(roots);
    for (size_t i = 0; i < start.size(); i++) {
        if (ThreadStopRequested()) return false;
        const Complex x0 = start[i];
        if (!IsFinite(x0)) continue;
        double gap = INFINITY;
        for (size_t j = 0; j < start.size(); j++)
            if (j != i) gap = std::fmin(gap, P::Abs(P::Sub(start[j], x0)));
        Complex x = x0;
        for (int steps = 0; steps < 8; steps++) {
            const bool reversed = P::Abs(x) > 1.0;
            Complex value, step, next, nextValue, unused;
            NewtonTerms(c, m, x, reversed, value, step);
            if (!IsFinite(step) || P::IsZero(step)) break;
            next = P::Sub(x, step);
            if (!(P::Abs(P::Sub(next, x0)) < 0.5 * gap)) break;
            NewtonTerms(c, m, next, reversed, nextValue, unused);
            // The reversed values are x^-m p(x): compare what p itself does.
            const double ratio = reversed ? std::pow(P::Abs(next) / P::Abs(x), m) : 1.0;
            if (!(P::Abs(nextValue) * ratio < P::Abs(value))) break;
            x = next;
        }
        roots[i] = x;
    }
    return true;
}

// The eigenvalues of the m x m companion matrix in column-major h (real
// cells in rh instead when real): balanced, then the Schur form's diagonal.
// A real matrix keeps to the real routines, so that real roots come out
// real and the others in exact conjugate pairs.
struct CompanionCall {
    bool real = false;
    std::vector<Complex> h, w, work;
    std::vector<double> rh, wr, wi, rwork, scale;
    int n = 0, ilo = 1, ihi = 0, info = 0;

    void Run()
    {
        // The companion matrix is in Hessenberg form already, and a scaling
        // keeps it so (job "S": no permutation).
        int query = -1, one = 1, lwork = 0;
        if (real) {
            double size = 0.0, z = 0.0;
            dgebal_("S", &n, rh.data(), &n, &ilo, &ihi, scale.data(), &info, 1);
            if (info == 0)
                dhseqr_("E", "N", &n, &ilo, &ihi, rh.data(), &n, wr.data(), wi.data(), &z, &one, &size, &query,
                        &info, 1, 1);
            if (info != 0) return;
            lwork = std::max(n, (int)size);
            rwork.assign((size_t)lwork + LapackPadding((size_t)lwork), 0.0);
            dhseqr_("E", "N", &n, &ilo, &ihi, rh.data(), &n, wr.data(), wi.data(), &z, &one, rwork.data(), &lwork,
                    &info, 1, 1);
            return;
        }
        Complex size, z;
        zgebal_("S", &n, h.data(), &n, &ilo, &ihi, scale.data(), &info, 1);
        if (info == 0)
            zhseqr_("E", "N", &n, &ilo, &ihi, h.data(), &n, w.data(), &z, &one, &size, &query, &info, 1, 1);
        if (info != 0) return;
        lwork = std::max(n, (int)size.re);
        work.assign((size_t)lwork + LapackPadding((size_t)lwork), Complex());
        zhseqr_("E", "N", &n, &ilo, &ihi, h.data(), &n, w.data(), &z, &one, work.data(), &lwork, &info, 1, 1);
    }
};

// The roots of c(0) + ... + c(m) x^m, c(0) and c(m) not 0, all finite.
int CompanionRoots(const Complex* coeffs, int m, std::vector<Complex>& roots)
{
    // The balancing evens out the cells of the companion matrix: unbalanced,
    // a cell of 1e20 beside the 1s of the subdiagonal made them negligible
    // and the roots wrong. The variable is scaled by 2^k (exactly) only where
    // the cells would leave the range.
    const int k = RootScaleExponent(coeffs, m);
    const int top = PartExponent(coeffs[m]);
    auto scaled = [&](int i) {
        const int e = LdexpExponent(SaturatedExponent((int64_t)(i - m) * k - top));
        return Complex(std::ldexp(coeffs[i].re, e), std::ldexp(coeffs[i].im, e));
    };
    auto call = std::make_shared<CompanionCall>();
    CompanionCall& c = *call;
    c.n = c.ihi = m;
    c.real = true;
    for (int i = 0; i <= m; i++) c.real = c.real && coeffs[i].im == 0.0;
    const size_t cells = (size_t)m * (size_t)m, pad = LapackPadding(cells, (size_t)m);
    const size_t column = (size_t)m + LapackPadding((size_t)m);
    const Complex lead = scaled(m);
    if (c.real) {
        c.rh.assign(cells + pad, 0.0);
        for (int j = 0; j < m; j++) c.rh[(size_t)j * m] = -(scaled(m - 1 - j).re / lead.re);
        for (int i = 1; i < m; i++) c.rh[(size_t)(i - 1) * m + i] = 1.0;
        c.wr.assign(column, 0.0);
        c.wi.assign(column, 0.0);
    } else {
        c.h.assign(cells + pad, Complex());
        for (int j = 0; j < m; j++) c.h[(size_t)j * m] = P::Neg(P::Div(scaled(m - 1 - j), lead));
        for (int i = 1; i < m; i++) c.h[(size_t)(i - 1) * m + i] = P::One();
        c.w.assign(column, Complex());
    }
    c.scale.assign(column, 0.0);
    if (RunStoppable(IterativeCost(10.0 * m * m * m), [call] { call->Run(); })) return kPolyRootsStopped;
    if (c.info != 0) {
        if (c.info < 0) TakeLapackArgumentError(nullptr, nullptr);
        return FailedRoots();
    }
    roots.resize((size_t)m);
    for (int i = 0; i < m; i++) {
        const Complex w = c.real ? Complex(c.wr[i], c.wi[i]) : c.w[i];
        roots[i] = Complex(std::ldexp(w.re, k), std::ldexp(w.im, k));
    }
    return PolishRoots(coeffs, m, roots) ? 0 : kPolyRootsStopped;
}

}  // namespace

int PolyRoots(const Complex* coeffs, int count, std::vector<Complex>& roots)
{
    // Zero leading coefficients would put infinities into the companion matrix.
    while (count > 0 && coeffs[count - 1].re == 0.0 && coeffs[count - 1].im == 0.0) count--;
    if (count < 2) {
        roots.clear();
        ReportError() << "Failed to find a roots of a polynomial";
        return -1;
    }
    // Exactly zero low coefficients are exact roots at 0: the iteration would
    // only smear such a multiple root into a small circle around it.
    int zeros = 0;
    while (zeros < count - 1 && coeffs[zeros].re == 0.0 && coeffs[zeros].im == 0.0) zeros++;
    if (zeros > 0) {
        std::vector<Complex> rest;
        if (count - zeros >= 2) {
            if (int st = PolyRoots(coeffs + zeros, count - zeros, rest)) {
                roots.assign(count - 1, Complex());
                return st;
            }
        }
        rest.resize(count - 1, Complex());
        roots.swap(rest);
        return 0;
    }
    const int m = count - 1;
    roots.assign(m, Complex());
    // The eigenvalue routines are not defined on INF or NAN.
    if (!AllFinite(coeffs, (size_t)count)) return FailedRoots();
    const int st = CompanionRoots(coeffs, m, roots);
    if (st != 0) roots.assign(m, Complex());
    return st;
}

int PolyInterpolate(std::vector<Complex>& out, const Complex* x, const Complex* y, int n)
{
    if (n < 2) return -1;
    using P = ComplexPolicy;
    std::vector<Complex> s(n);
    out.assign(n, Complex());
    s[n - 1] = P::Neg(x[0]);
    for (int i = 1; i < n; i++) {
        for (int j = n - 1 - i; j <= n - 2; j++) s[j] = P::Sub(s[j], P::Mul(x[i], s[j + 1]));
        s[n - 1] = P::Sub(s[n - 1], x[i]);
    }
    for (int j = 0; j < n; j++) {
        Complex phi((double)n, 0.0);
        for (int k = n - 1; k >= 1; k--) phi = P::Add(P::ScaleReal((double)k, s[k]), P::Mul(x[j], phi));
        Complex ff = P::Div(y[j], phi);
        Complex b(1.0, 0.0);
        for (int k = n - 1; k >= 0; k--) {
            out[k] = P::Add(out[k], P::Mul(b, ff));
            b = P::Add(s[k], P::Mul(x[j], b));
        }
    }
    return 0;
}
