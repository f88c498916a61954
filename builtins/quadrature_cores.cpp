#include "builtins/quadrature_cores.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "values/random15.h"

namespace {

Complex Add(Complex a, const Complex& b) { return a += b; }
Complex Sub(Complex a, const Complex& b) { return a -= b; }
Complex Mul(Complex a, const Complex& b) { return a *= b; }

// Whether x still lies before b on the path from a, judged on the real parts
// (on the imaginary parts for a path parallel to the imaginary axis).
bool BeforeEnd(const Complex& x, const Complex& a, const Complex& b)
{
    if (b.re > a.re) return x.re < b.re;
    if (b.re < a.re) return x.re > b.re;
    if (b.im > a.im) return x.im < b.im;
    if (b.im < a.im) return x.im > b.im;
    return false;
}

// The error estimate |I_prev - I| / 15 holds when halving the step divides
// the error by 16, as it does for smooth integrands. At an end-point
// singularity (sqrt(x), x log(x), log(x) at 0) the steps shrink by a smaller
// ratio q, the error left is about step / (q - 1), and the estimate of /15
// falls short by up to an order of magnitude: then it does not count as met.
// Steps at the rounding level of I, or a thousand times below tol, always do.
bool SlowerThanSimpson(double lastStep, double step, double tol, const Complex& I)
{
    if (lastStep < 0.0 || step <= 1e-3 * tol || step <= 32 * DBL_EPSILON * I.Modulus()) return false;
    const double q = lastStep / step;
    if (!(q < 16.0)) return false;
    return !(q > 1.0) || step / (q - 1.0) > tol;
}

// With the steps shrinking by a steady ratio q (two ratios within 10 %),
// the error left after the last allowed halving is about
// step / (q - 1) / q^(halvings left). When even that stays four times above
// tol the bound cannot be met, and the rule gives up now rather than after
// millions of evaluations.
bool CannotMeet(double lastRatio, double ratio, double step, double tol, int pass)
{
    if (!(ratio > 1.0 && ratio < 16.0 && lastRatio > 1.0) || std::fabs(ratio - lastRatio) > 0.1 * ratio) return false;
    const double q = std::fmax(ratio, lastRatio);
    return step / (q - 1.0) / std::pow(q, kQuadMaxHalvings - pass) > 4.0 * tol;
}

// Dyadic grids can see a fast oscillation as a slow one: cos(50 x) on 2, 4
// and 8 panels of [0, 1] looks like a constant, and the estimates agree on a
// wrong value. So an agreement is taken only when the integrand, sampled at
// a few points off the grid, matches the parabola through the panel pair
// around each point to a quarter of the integrand's size (or so closely that
// the integral could not notice). *agree tells; the status is the callback's.
int ProbesAgree(QuadFn g, void* frame, const Complex& a, const Complex& b, int pass, double tol, bool* agree)
{
    static const double kProbes[] = {0.2113248654051871, 0.5527864045000421, 0.8472135954999579};
    const Complex span = Sub(b, a);
    auto at = [&](double t) { return Complex(a.re + span.re * t, a.im + span.im * t); };
    const long pairs = 1L << pass;  // the grid's panel pairs
    const double width = 1.0 / (double)pairs;
    double worst = 0.0, size = 0.0;
    for (double t : kProbes) {
        const long j = std::min((long)(t * (double)pairs), pairs - 1);
        const double t0 = (double)j * width;
        const Complex x[4] = {at(t0), at(t0 + 0.5 * width), at(t0 + width), at(t)};
        Complex v[4];
        for (int i = 0; i < 4; ++i)
            if (int s = g(&x[i], &v[i], frame)) return s;
        const double u = (t - t0) / (0.5 * width);  // 0, 1, 2 at the nodes
        const double c1 = u, c2 = 0.5 * u * (u - 1.0);
        const Complex q(v[0].re + c1 * (v[1].re - v[0].re) + c2 * (v[2].re - 2.0 * v[1].re + v[0].re),
                        v[0].im + c1 * (v[1].im - v[0].im) + c2 * (v[2].im - 2.0 * v[1].im + v[0].im));
        worst = std::fmax(worst, Sub(v[3], q).Modulus());
        for (const Complex& z : v) size = std::fmax(size, z.Modulus());
    }
    *agree = worst <= 0.25 * size || worst * span.Modulus() <= tol;
    return 0;
}

// Gauss-Kronrod 7-15 on [-1, 1]: the Kronrod nodes (the odd ones are the
// Gauss nodes) from the outside in, the centre last, and their weights.
const double kKronrodNodes[8] = {0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
                                 0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
                                 0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
                                 0.207784955007898467600689403773244, 0.0};
const double kKronrodWeights[8] = {0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
                                   0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
                                   0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
                                   0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
const double kGaussWeights[4] = {0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
                                 0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

struct Panel {
    double t0, t1;  // on the path a + (b - a) t
    Complex value;
    double error;
};

// One panel's 15-point value and |K15 - G7| as its error.
int KronrodPanel(QuadFn g, void* frame, const Complex& a, const Complex& span, Panel* p)
{
    const double c = 0.5 * (p->t0 + p->t1), r = 0.5 * (p->t1 - p->t0);
    auto at = [&](double t) { return Complex(a.re + span.re * t, a.im + span.im * t); };
    Complex K, G;
    auto add = [](Complex& acc, double w, const Complex& v) {
        acc.re += w * v.re;
        acc.im += w * v.im;
    };
    for (int j = 0; j < 8; ++j) {
        const int sides = j == 7 ? 1 : 2;
        for (int side = 0; side < sides; ++side) {
            const Complex x = at(side == 0 ? c - r * kKronrodNodes[j] : c + r * kKronrodNodes[j]);
            Complex v;
            if (int st = g(&x, &v, frame)) return st;
            add(K, kKronrodWeights[j], v);
            if (j % 2 == 1) add(G, kGaussWeights[j / 2], v);
        }
    }
    p->value = Mul(Complex(K.re * r, K.im * r), span);
    p->error = Sub(K, G).Modulus() * r * span.Modulus();
    if (!std::isfinite(p->error)) p->error = INFINITY;
    return 0;
}

// The integral by adaptive Gauss-Kronrod panels: the panel of the largest
// error is halved until the errors sum to tol or below (or to the rounding
// level of the value). *met tells whether that was reached within the
// panel budget.
int KronrodCore(QuadFn g, void* frame, const Complex& a, const Complex& b, double tol, Complex* result, bool* met)
{
    const Complex span = Sub(b, a);
    std::vector<Panel> panels;
    for (int k = 0; k < 4; ++k) {
        Panel p{k / 4.0, (k + 1) / 4.0, Complex(), 0.0};
        if (int st = KronrodPanel(g, frame, a, span, &p)) return st;
        panels.push_back(p);
    }
    *met = false;
    for (;;) {
        Complex sum;
        double error = 0.0;
        size_t worst = 0;
        for (size_t i = 0; i < panels.size(); ++i) {
            sum = Add(sum, panels[i].value);
            error += panels[i].error;
            if (panels[i].error > panels[worst].error) worst = i;
        }
        *result = sum;
        if (!std::isfinite(sum.re) || !std::isfinite(sum.im)) return 0;
        if (error <= std::fmax(tol, 64 * DBL_EPSILON * sum.Modulus())) {
            *met = true;
            return 0;
        }
        const Panel w = panels[worst];
        const double mid = 0.5 * (w.t0 + w.t1);
        if (panels.size() >= 1000 || !(mid > w.t0 && mid < w.t1)) return 0;
        Panel left{w.t0, mid, Complex(), 0.0}, right{mid, w.t1, Complex(), 0.0};
        if (int st = KronrodPanel(g, frame, a, span, &left)) return st;
        if (int st = KronrodPanel(g, frame, a, span, &right)) return st;
        panels[worst] = left;
        panels.push_back(right);
    }
}

}  // namespace

int SimpsonCore(QuadFn g, void* frame, const Complex& a, const Complex& b, double tol, Complex* result)
{
    Complex ga, gb;
    if (int s = g(&a, &ga, frame)) return s;
    if (int s = g(&b, &gb, frame)) return s;
    Complex S = Add(ga, gb), D = Sub(b, a), prev;
    double lastStep = -1.0;   // |I_prev - I| of the pass before, once there is one
    double lastRatio = -1.0;  // the ratio of the two steps before, once there is one
    for (int pass = 0;; ++pass) {
        Complex h(D.re / 2.0, D.im / 2.0);
        D = h;
        Complex O, twoH(2.0 * h.re, 2.0 * h.im), x = Add(a, h);
        // The points no longer move: the estimate cannot improve.
        if (Add(x, twoH).re == x.re && Add(x, twoH).im == x.im && (h.re != 0.0 || h.im != 0.0))
            return -1;
        // A pass has 2^pass new points. The end of the path is judged on one
        // coordinate, which a step far below its last place may never move:
        // the count keeps such a path from being walked without end.
        const long points = 1L << pass;
        long done = 0;
        do {
            Complex gx;
            if (int s = g(&x, &gx, frame)) return s;
            O.re += 2.0 * gx.re;
            O.im += 2.0 * gx.im;
            x = Add(x, twoH);
        } while (++done < points && BeforeEnd(x, a, b));
        Complex Q(S.re + 2.0 * O.re, S.im + 2.0 * O.im);
        S = Add(S, O);
        Complex I = Mul(Q, h);
        I.re /= 3.0;
        I.im /= 3.0;
        *result = I;
        // Compared only from the second estimate on: a first estimate near
        // any fixed start value would otherwise stop the rule too early.
        if (pass > 0) {
            const double step = Sub(prev, I).Modulus();
            double e = step * 0.06666666666666667;
            if (e <= tol && !SlowerThanSimpson(lastStep, step, tol, I)) {
                bool agree = false;
                if (int s = ProbesAgree(g, frame, a, b, pass, tol, &agree)) return s;
                if (agree) return 0;
            }
            if (pass >= kQuadMaxHalvings) return -1;
            const double ratio = lastStep > 0.0 && step > 0.0 ? lastStep / step : -1.0;
            if (CannotMeet(lastRatio, ratio, step, tol, pass)) return -1;
            lastRatio = ratio;
            lastStep = step;
        }
        prev = I;
    }
}

int MonteCarloCore(QuadBoxFn g, void* frame, int n, const Complex* lo, const Complex* hi, double tol, Complex* x,
                   Complex* result)
{
    Complex V(1.0, 0.0);
    for (int k = 0; k < n; ++k) V = Mul(V, Sub(hi[k], lo[k]));
    auto batch = [&](int m, Complex* est) -> int {
        Complex sum;
        for (int p = 0; p < m; ++p) {
            for (int k = 0; k < n; ++k) {
                int r = Rand15();
                double t = r * 3.051850947599719e-5;
                Complex span = Sub(hi[k], lo[k]);
                x[k] = Complex(lo[k].re + span.re * t, lo[k].im + span.im * t);
            }
            Complex gx;
            if (int s = g(x, n, &gx, frame)) return s;
            sum = Add(sum, gx);
        }
        *est = Mul(Complex(V.re / m, V.im / m), sum);
        return 0;
    };
    Complex prev, I;
    // First estimate from 20 points, then fresh batches of 40, 80, ...
    if (int s = batch(20, &prev)) return s;
    for (int m = 40;; m *= 2) {
        if (int s = batch(m, &I)) return s;
        *result = I;
        if (Sub(I, prev).Modulus() < tol) return 0;
        if (m >= kQuadmMaxBatch) return -1;
        prev = I;
    }
}

int CheckedSimpsonCore(QuadFn g, void* frame, const Complex& a, const Complex& b, double tol, Complex* result)
{
    int r = SimpsonCore(g, frame, a, b, tol, result);
    if (r != 0 || !std::isfinite(result->re) || !std::isfinite(result->im)) return r;
    // The halving rule's estimate can agree with a wrong value where the
    // integrand jumps or oscillates between its points: a value within tol of
    // the adaptive panels' (held to half of it) stands, else theirs is taken.
    Complex K;
    bool met = false;
    if (int st = KronrodCore(g, frame, a, b, 0.5 * tol, &K, &met)) return st;
    if (met && Sub(K, *result).Modulus() > 0.5 * tol) *result = K;
    return 0;
}
