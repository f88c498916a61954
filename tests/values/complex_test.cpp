/*
 * Tests the complex arithmetic and elementary functions of values/complex.h against
 * std::complex<double>, hand-worked exact values and IEEE edge cases. Most functions write into an
 * out parameter, so two helpers turn results into checkable values: Near measures relative error
 * against a std::complex reference, and Quot wraps the out-parameter quotient as a returning call.
 * Cases cluster at zeros, infinities, NaNs, subnormals and moduli near the overflow limit, where a
 * naive formula would overflow, underflow or produce NaN. Tolerances of 1e-15 and 4e-16 are a
 * couple of units of double epsilon (about 2.2e-16).
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>

#include "values/complex.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
// Compared with EXPECT_EQ against log(-1) and atan results, so those must round to exactly this
// double.
const double kPi = 3.141592653589793;

using Std = std::complex<double>;

// Relative closeness of two complex numbers, scaled by the larger modulus.
// floor: below this modulus the error is measured absolutely.
::testing::AssertionResult Near(const Complex& got, Std want, double rel = 1e-13, double floor = 1e-300)
{
    // A zero or tiny expected value is replaced by floor, so err becomes the absolute error
    // divided by floor; with the default 1e-300 this demands an essentially exact result, while
    // floor = 1.0 turns the check into an absolute one at the given rel wherever |want| < 1.
    double scale = std::max(std::abs(want), floor);
    double err = std::abs(Std(got.re, got.im) - want) / scale;
    if (err <= rel) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.re << ", " << got.im << ") want (" << want.real()
                                         << ", " << want.imag() << ") rel err " << err;
}

// ComplexQuotient writes into its first argument; wrapping it lets quotients appear inline in
// tables and comparisons.
Complex Quot(Complex a, Complex b)
{
    Complex r;
    ComplexQuotient(r, a, b);
    return r;
}

}  // namespace

TEST(ComplexArithmetic, DivisionCases)
{
    // A non-zero dividend over 0 + 0i gives +inf in both parts whatever its signs, and 0/0 gives
    // NaN in both parts.
    Complex r = Quot({1, 2}, {0, 0});
    EXPECT_EQ(r.re, kInf);
    EXPECT_EQ(r.im, kInf);
    r = Quot({-1, -2}, {0, 0});  // the sign of the dividend does not matter
    EXPECT_EQ(r.re, kInf);
    EXPECT_EQ(r.im, kInf);
    r = Quot({0, 0}, {0, 0});
    EXPECT_TRUE(std::isnan(r.re) && std::isnan(r.im));

    // Worked example for the third row: (3 + 4i)/(1 + 2i) = (3 + 4i)(1 - 2i)/5 = (11 - 2i)/5 = 2.2
    // - 0.4i. In the 1e300 row the denominator c^2 + d^2 would overflow if formed directly, and
    // the expected exact 1 shows the quotient still comes out right.
    struct Case {
        Complex a, b, want;
    } cases[] = {
        {{1, 1}, {2, 2}, {0.5, 0}},  // tie: |c| <= |d| branch
        {{1, 0}, {0, 1}, {0, -1}},
        {{3, 4}, {1, 2}, {2.2, -0.4}},
        {{1e300, 1e300}, {1e300, 1e300}, {1, 0}},  // no overflow in the scaling
        {{1e-300, 2e-300}, {1e-300, 0}, {1, 2}},
    };
    for (const Case& c : cases) EXPECT_TRUE(Near(Quot(c.a, c.b), Std(c.want.re, c.want.im), 1e-15));

    // ComplexDivide takes a real dividend: 1/0 is +inf, 0/0 is NaN in both parts, 1/(2i) = -0.5i
    // (EXPECT_EQ does not tell -0.0 from 0.0 in the real part), and 2/(3 + 4i) = (6 - 8i)/25.
    Complex d;
    ComplexDivide(d, 1.0, {0, 0});
    EXPECT_EQ(d.re, kInf);
    ComplexDivide(d, 0.0, {0, 0});
    EXPECT_TRUE(std::isnan(d.re) && std::isnan(d.im));
    ComplexDivide(d, 1.0, {0, 2});
    EXPECT_EQ(d.re, 0.0);
    EXPECT_EQ(d.im, -0.5);
    ComplexDivide(d, 2.0, {3, 4});
    EXPECT_TRUE(Near(d, 2.0 / Std(3, 4), 1e-15));

    // The out parameter may be an input.
    Complex a(3, 4);
    // Squaring 3 + 4i in place gives 9 - 16 + 24i = -7 + 24i only if both input parts are read
    // before either output part is written; a/a in place must then still give 1.
    ComplexProduct(a, a, a);
    EXPECT_EQ(a.re, -7);
    EXPECT_EQ(a.im, 24);
    ComplexQuotient(a, a, a);
    EXPECT_TRUE(Near(a, Std(1, 0), 1e-15));
}

TEST(ComplexArithmetic, ModulusAndScaledAbs)
{
    EXPECT_EQ(Complex(3, 4).Modulus(), 5.0);
    EXPECT_EQ(Complex(5, 0).Modulus(), 5.0);
    EXPECT_EQ(Complex(0, -5).Modulus(), 5.0);
    // 1e308 * sqrt(2) is about 1.414e308, below DBL_MAX (about 1.797e308), so the modulus is
    // finite even though 1e308 squared overflows.
    double m = Complex(1e308, 1e308).Modulus();
    EXPECT_TRUE(std::isfinite(m));
    EXPECT_NEAR(m / 1e308, std::sqrt(2.0), 1e-15);

    // ComplexAbs returns a value together with a binary exponent in s, and the modulus is ldexp(a,
    // s); for 3 + 4i that is exactly 5, and for 1e300(1 + i) it recovers 1e300 sqrt(2) without
    // overflow.
    int s = 0;
    double a = ComplexAbs({3, 4}, s);
    EXPECT_EQ(std::ldexp(a, s), 5.0);
    a = ComplexAbs({1e300, 1e300}, s);
    EXPECT_NEAR(std::ldexp(a, s) / 1e300, std::sqrt(2.0), 1e-15);
    // An infinite part wins over a NaN part (result inf, exponent 0), while NaN with a finite part
    // stays NaN and 0 + 0i gives 0.
    EXPECT_EQ(ComplexAbs({kInf, std::nan("")}, s), kInf);
    EXPECT_EQ(s, 0);
    EXPECT_TRUE(std::isnan(ComplexAbs({std::nan(""), 1}, s)));
    EXPECT_EQ(ComplexAbs({0, 0}, s), 0.0);
    // DBL_MAX and DBL_MIN on an axis must come back unchanged, so no squaring or rescaling may
    // lose them.
    EXPECT_EQ(ComplexAbsOf({DBL_MAX, 0}), DBL_MAX);
    EXPECT_EQ(ComplexAbsOf({0, DBL_MIN}), DBL_MIN);

    // Both branches of the careful formula against hypot.
    for (double ratio : {1.0, 0.999, 0.7, 0.5, 0.4999, 0.1, 1e-5, 1e-9})
        for (double big : {1e-310, 1e-200, 0.3, 1.0, 7.5, 1e200, 1e307}) {
            // b = big*ratio runs the pair down into the subnormals (1e-310 times 1e-9 is about
            // 1e-319), with ratios next to 0.5 and 1; 4e-16 is just under two units of epsilon
            // against hypot.
            double b = big * ratio;
            EXPECT_NEAR(ComplexAbsOf({big, -b}) / std::hypot(big, b), 1.0, 4e-16) << big << " " << ratio;
        }
}

TEST(ComplexArithmetic, Powers)
{
    Complex r;
    // Worked: -8 = 8 e^(i pi), so the principal cube root is 2 e^(i pi/3) = 1 + i sqrt(3).
    ComplexPowReal(r, {-8, 0}, 1.0 / 3.0);  // non-whole exponent of a negative base: polar
    EXPECT_TRUE(Near(r, Std(1, std::sqrt(3.0))));
    // A whole exponent must give exact results: (-8)^2 = 64 with imaginary part exactly 0, and
    // (2i)^3 = 8 i^3 = -8i.
    ComplexPowReal(r, {-8, 0}, 2);
    EXPECT_EQ(r.re, 64);
    EXPECT_EQ(r.im, 0);
    ComplexPowReal(r, {0, 2}, 3);
    EXPECT_TRUE(Near(r, Std(0, -8)));

    // RealPowComplex raises a real base to a complex power: (-4)^0.5 is the principal root 2i, 2^3
    // is exactly 8, and 2^i is compared with std::pow.
    RealPowComplex(r, -4, {0.5, 0});
    EXPECT_TRUE(Near(r, Std(0, 2)));
    RealPowComplex(r, 2, {3, 0});
    EXPECT_EQ(r.re, 8);
    RealPowComplex(r, 2, {0, 1});
    EXPECT_TRUE(Near(r, std::pow(Std(2, 0), Std(0, 1))));

    ComplexPowComplex(r, {1, 1}, {0.5, -2});
    EXPECT_TRUE(Near(r, std::pow(Std(1, 1), Std(0.5, -2))));
    // 9^0.5 must be exactly 3 + 0i, not merely close.
    ComplexPowComplex(r, {9, 0}, {0.5, 0});
    EXPECT_EQ(r.re, 3);
    EXPECT_EQ(r.im, 0);

    // PowAssign raises z in place by a complex exponent and returns 0 here; (-8)^2 is exact and
    // i^2 is -1 within the default relative 1e-13.
    Complex z(-8, 0);
    EXPECT_EQ(z.PowAssign({2, 0}), 0);
    EXPECT_EQ(z.re, 64);
    EXPECT_EQ(z.im, 0);
    z = Complex(0, 1);
    z.PowAssign({2, 0});
    EXPECT_TRUE(Near(z, Std(-1, 0)));
}

TEST(ComplexFunctions, LogTanAtanEdges)
{
    Complex r;
    // log(0) is -inf + 0i, log(-1) with a +0 imaginary part is exactly i pi, an infinite part
    // gives an infinite real part, and a NaN part makes both parts NaN.
    ComplexLog(r, {0, 0});
    EXPECT_EQ(r.re, -kInf);
    EXPECT_EQ(r.im, 0);
    ComplexLog(r, {-1, 0});
    EXPECT_EQ(r.re, 0);
    EXPECT_EQ(r.im, kPi);
    ComplexLog(r, {kInf, 1});
    EXPECT_EQ(r.re, kInf);
    ComplexLog(r, {std::nan(""), 1});
    EXPECT_TRUE(std::isnan(r.re) && std::isnan(r.im));
    // The modulus of 1e300(1 + i) has a square that overflows, so the logarithm must not form it.
    ComplexLog(r, {1e300, 1e300});
    EXPECT_TRUE(Near(r, std::log(Std(1e300, 1e300))));

    // For large |Im z| the imaginary part of tan saturates to exactly the sign of Im z, as at 30
    // and -40; a real argument matches std::tan.
    ComplexTan(r, {0, 30});
    EXPECT_EQ(r.im, 1.0);
    ComplexTan(r, {0.3, -40});
    EXPECT_EQ(r.im, -1.0);
    ComplexTan(r, {0.5, 0});
    EXPECT_NEAR(r.re, std::tan(0.5), 1e-15);

    // At z = i atan has a pole and the test expects a NaN real part; above it on the axis (2i) the
    // real part is exactly pi/2, and below it (0.5i) atan(iy) = i atanh(y) with real part 0.
    ComplexAtan(r, {0, 1});
    EXPECT_TRUE(std::isnan(r.re));
    ComplexAtan(r, {0, 2});
    EXPECT_EQ(r.re, kPi / 2);
    ComplexAtan(r, {0, 0.5});
    EXPECT_EQ(r.re, 0);
    EXPECT_NEAR(r.im, std::atanh(0.5), 1e-15);
    // Worked: with y = 1, Im atan = (1/4) ln((x^2 + 4)/x^2), about (1/2)(ln 2 - ln x), which for x
    // = 1e-200 is about 230.6.
    ComplexAtan(r, {1e-200, 1});  // |y| = 1, tiny x: the log form
    EXPECT_NEAR(r.im, 0.5 * (std::log(2.0) - std::log(1e-200)), 1e-13);
    ComplexAtan(r, {1e200, 1e200});  // r^2 overflows
    EXPECT_EQ(r.re, kPi / 2);
}

TEST(ComplexFunctions, RealAuxiliaries)
{
    // Log1p(-1) is -inf and arguments below -1 give NaN; the loop covers tiny, negative and large
    // x at the same two-ulp tolerance as the modulus tests.
    EXPECT_EQ(Log1p(-1), -kInf);
    EXPECT_TRUE(std::isnan(Log1p(-2)));
    for (double x : {1e-300, -1e-17, 1e-10, -0.3, 0.25, 0.5, 0.9, 3.0, 1e10})
        EXPECT_NEAR(Log1p(x) / std::log1p(x), 1.0, 4e-16) << x;
    // The reference 2 atanh(u) equals ln((1 + u)/(1 - u)), checked for tiny |u| up to 0.2.
    for (double u : {1e-300, 1e-8, -0.003, 0.003032, 0.004, -0.1, 0.2})
        EXPECT_NEAR(LogRatioSeries(u) / (2 * std::atanh(u)), 1.0, 4e-16) << u;
    // 2 atanh(u) = 2u + 2u^3/3 + ..., and for u = 1e-9 the cubic term, about 6.7e-28, is far below
    // half an ulp of 2e-9, so the result must be exactly 2u.
    EXPECT_EQ(LogRatioSeries(1e-9), 2e-9);
}

// The elementary functions against the standard library at points off the
// branch cuts, covering the regions of the arc sine algorithm.
TEST(ComplexFunctions, AgreeWithStandardLibrary)
{
    // Points sit near |z| = 1 and z = 1, at tiny and huge parts and at parts of very different
    // size, each run through the nine inverse and logarithmic functions below.
    const Complex points[] = {
        {0.5, 0.25},  {-0.5, 0.25}, {2, -3},     {-3, -2},   {0.9, 1e-3},  {1.1, -1e-4}, {1e-5, 1e-5},
        {1, 1e-20},   {1e-20, 2},   {-1e200, 3}, {5, 1e200}, {1e-310, 0.7}, {0.3, -0.999}, {1.5, 0.6},
        {4, 1e-8},    {-0.2, 30},   {1e7, -1e7}, {0.999, 0.05},
    };
    for (const Complex& z : points) {
        Std s(z.re, z.im);
        Complex r;
        ComplexAsin(r, z);
        EXPECT_TRUE(Near(r, std::asin(s), 1e-14)) << "asin " << z.re << " " << z.im;
        ComplexAcos(r, z);
        EXPECT_TRUE(Near(r, std::acos(s), 1e-14)) << "acos " << z.re << " " << z.im;
        ComplexAtan(r, z);
        EXPECT_TRUE(Near(r, std::atan(s), 1e-14)) << "atan " << z.re << " " << z.im;
        // The logarithm adds log(m) and the scale's ln 2: absolute error near |z| = 1.
        ComplexLog(r, z);
        EXPECT_TRUE(Near(r, std::log(s), 1e-15, 1.0)) << "log " << z.re << " " << z.im;
        EXPECT_TRUE(Near(ComplexSqrt(z), std::sqrt(s), 1e-15)) << "sqrt " << z.re << " " << z.im;
        EXPECT_TRUE(Near(ComplexAsinh(z), std::asinh(s), 1e-14)) << "asinh " << z.re << " " << z.im;
        EXPECT_TRUE(Near(ComplexAcosh(z), std::acosh(s), 1e-14)) << "acosh " << z.re << " " << z.im;
        EXPECT_TRUE(Near(ComplexAtanh(z), std::atanh(s), 1e-14)) << "atanh " << z.re << " " << z.im;
        EXPECT_TRUE(Near(ComplexLog10(z), std::log10(s), 1e-15, 1.0)) << "log10 " << z.re << " " << z.im;
    }
    // The forward functions get moderate arguments only, since exp, sinh and cosh of large parts
    // overflow; coth is checked against 1/tanh.
    const Complex small[] = {{0.5, 0.25}, {-2, 3}, {1e-8, -4}, {10, -0.1}, {-0.3, 15}};
    for (const Complex& z : small) {
        Std s(z.re, z.im);
        Complex r;
        ComplexTan(r, z);
        EXPECT_TRUE(Near(r, std::tan(s))) << "tan " << z.re << " " << z.im;
        EXPECT_TRUE(Near(ComplexExp(z), std::exp(s)));
        EXPECT_TRUE(Near(ComplexSin(z), std::sin(s)));
        EXPECT_TRUE(Near(ComplexCos(z), std::cos(s)));
        EXPECT_TRUE(Near(ComplexSinh(z), std::sinh(s)));
        EXPECT_TRUE(Near(ComplexCosh(z), std::cosh(s)));
        EXPECT_TRUE(Near(ComplexTanh(z), std::tanh(s))) << "tanh " << z.re << " " << z.im;
        EXPECT_TRUE(Near(ComplexCoth(z), 1.0 / std::tanh(s))) << "coth " << z.re << " " << z.im;
    }
}

// On the real axis beyond +-1 (imaginary part +0) the arc cosine is
// pi/2 - arc sine, as the standard library's is.
TEST(ComplexFunctions, ArcSineAndArcCosineAddUpToHalfPi)
{
    // For |x| > 1 with +0 imaginary part both functions lie on their cuts; the real parts must add
    // to pi/2 within 1e-15 and the imaginary parts must cancel exactly.
    for (double x : {1.5, 2.0, 1e10, 1e300, -1.5, -2.0, -1e300, 0.5, -0.5, 1.0}) {
        Complex s, c;
        ComplexAsin(s, {x, 0});
        ComplexAcos(c, {x, 0});
        EXPECT_NEAR(s.re + c.re, M_PI / 2, 1e-15) << x;
        EXPECT_EQ(s.im + c.im, 0.0) << x;
        EXPECT_TRUE(Near(c, std::acos(Std(x, 0.0)), 1e-15)) << x;
    }
}

// An exact zero part of the argument keeps its result part an exact zero
// where the other factor overflows.
TEST(ComplexFunctions, ZeroTimesOverflowIsZero)
{
    // exp(x)(cos y + i sin y) taken literally would give inf * 0 = NaN; the expected zeros take
    // their sign from the zero factor and the overflowing one, e.g. cos(0 + 1000i) = cos 0 cosh
    // 1000 - i sin 0 sinh 1000 gives a -0 imaginary part, and a -0.0 real part flips it to +0.
    const struct {
        const char* name;
        Complex r, want;
    } cases[] = {
        {"exp", ComplexExp({1000, 0}), {kInf, 0}},
        {"sinh", ComplexSinh({1000, 0}), {kInf, 0}},
        {"sinh-", ComplexSinh({-1000, 0}), {-kInf, 0}},
        {"cosh", ComplexCosh({-1000, 0}), {kInf, -0.0}},
        {"sin", ComplexSin({0, 1000}), {0, kInf}},
        {"cos", ComplexCos({0, 1000}), {kInf, -0.0}},
        {"cos-", ComplexCos({-0.0, 1000}), {kInf, 0.0}},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ treats 0.0 and -0.0 as equal, so the signbit checks are what pin the sign of
        // each zero.
        EXPECT_EQ(c.r.re, c.want.re) << c.name;
        EXPECT_EQ(c.r.im, c.want.im) << c.name;
        EXPECT_EQ(std::signbit(c.r.im), std::signbit(c.want.im)) << c.name;
        EXPECT_EQ(std::signbit(c.r.re), std::signbit(c.want.re)) << c.name;
    }
}

TEST(ComplexFunctions, SquareRootAndAcoshEdges)
{
    // The root follows the sign of the imaginary part on the cut: -4 + 0i gives 2i and -4 -
    // 1e-300i gives -2i with a real part near zero.
    Complex r = ComplexSqrt({-4, 0});
    EXPECT_EQ(r.re, 0);
    EXPECT_EQ(r.im, 2);
    r = ComplexSqrt({-4, -1e-300});
    EXPECT_NEAR(r.re, 0, 1e-299);
    EXPECT_EQ(r.im, -2);
    r = ComplexSqrt({0, 0});
    EXPECT_EQ(r.re, 0);
    EXPECT_EQ(r.im, 0);
    // A subnormal real argument must keep full relative accuracy in its root.
    r = ComplexSqrt({1e-310, 0});
    EXPECT_NEAR(r.re / std::sqrt(1e-310), 1, 1e-15);

    // acosh(2) = ln(2 + sqrt(3)); for -2 only a non-negative real part is required.
    r = ComplexAcosh({2, 0});
    EXPECT_NEAR(r.re, 1.3169578969248166, 1e-15);
    EXPECT_EQ(r.im, 0);
    r = ComplexAcosh({-2, 0});
    EXPECT_GE(r.re, 0);

    // Both parts round half away from zero; IsComplexFinite fails on an infinite part and
    // IsComplexNaN holds for a NaN in either part.
    r = ComplexRound({2.5, -2.5});
    EXPECT_EQ(r.re, 3);
    EXPECT_EQ(r.im, -3);
    EXPECT_TRUE(IsComplexFinite({1, -1}));
    EXPECT_FALSE(IsComplexFinite({kInf, 0}));
    EXPECT_TRUE(IsComplexNaN({0, std::nan("")}));
    EXPECT_FALSE(IsComplexNaN({kInf, 0}));
}

TEST(ComplexFunctions, SingularValueHelpers)
{
    // ComplexAbsSum returns |re| + |im| as a real value: |-3| + |4| = 7.
    Complex r = ComplexAbsSum({-3, 4});
    EXPECT_EQ(r.re, 7);
    EXPECT_EQ(r.im, 0);
    // The result has the modulus of the first argument and the sign of the second: -5 for -0.5 and
    // +5 for 0.
    EXPECT_EQ(ComplexSignOf({3, 4}, -0.5).re, -5);
    EXPECT_EQ(ComplexSignOf({3, 4}, 0).re, 5);
    // ComplexPythag is sqrt(a^2 + b^2) of complex a and b, not a modulus; two zeros must give 0
    // and 1e300 pairs must stay finite.
    r = ComplexPythag({0, 0}, {0, 0});
    EXPECT_EQ(r.re, 0);
    EXPECT_TRUE(Near(ComplexPythag({3, 0}, {4, 0}), Std(5, 0), 1e-15));
    EXPECT_TRUE(Near(ComplexPythag({1e300, 0}, {1e300, 0}), Std(std::sqrt(2.0) * 1e300, 0), 1e-15));
    // The larger modulus times sqrt(q^2 + 1), q the smaller over the larger.
    Std a(1, 2), b(-3, 0.5);
    EXPECT_TRUE(Near(ComplexPythag({1, 2}, {-3, 0.5}), std::abs(b) * std::sqrt(1.0 + (a / b) * (a / b)), 1e-14));
}

// The ends of the range, against exact values (40 digits, rounded to the
// nearest double): subnormal parts, quotients whose Smith denominator or
// numerator leaves the range, coth near 0 and square roots of infinities.
TEST(ComplexFunctions, EndsOfTheRange)
{
    // log and q are reused across entries; each comma expression calls the function and then
    // copies the out variable, and a braced list evaluates its entries in order, so each copy
    // holds its own call's result.
    const double nan = std::nan("");
    Complex log, q;
    const struct {
        const char* what;
        Complex got, want;
        double rel;  // 0: bit for bit
    } cases[] = {
        // |5e-324 (1 + i)| = 6.99e-324 rounds to the least subnormal
        {"abs", {ComplexAbsOf({5e-324, 5e-324}), 0}, {5e-324, 0}, 0},
        {"abs 3-4-5", {ComplexAbsOf({3e-320, 4e-320}), 0}, {5e-320, 0}, 0},
        // log and atan2 (and the square root's modulus) to the last bit are the math library's
        {"log", (ComplexLog(log, {5e-324, 5e-324}), log), {-744.0934983311013, 0.7853981633974483}, 4e-16},
        {"log 3-4-5", (ComplexLog(log, {3e-320, 4e-320}), log), {-735.2178029785398, 0.9272952180016122}, 4e-16},
        {"log10", ComplexLog10({5e-324, 5e-324}), {-323.15570034528383, 0.3410940884604603}, 4e-16},
        {"sqrt", ComplexSqrt({5e-324, 5e-324}), {2.4421097261308304e-162, 1.0115549693666347e-162}, 4e-16},
        {"sqrt left", ComplexSqrt({-2e-315, 7e-316}), {7.712392930229106e-159, 4.538150511622848e-158}, 4e-16},
        {"sqrt 1e-310", ComplexSqrt({1e-310, 1e-312}), {1.0000124996093939e-155, 4.999937502726549e-158}, 4e-16},
        // exact 4.99999999999999987e299 (1 - i)
        {"coth", ComplexCoth({1e-300, 1e-300}), {4.9999999999999995e+299, -4.9999999999999995e+299}, 4.5e-16},
        {"coth mixed", ComplexCoth({-2e-200, 1e-160}), {-2e+120, -1e+160}, 4.5e-16},
        {"coth beyond", ComplexCoth({5e-324, -5e-324}), {kInf, kInf}, 0},
        // exact 4.9999999999999999451e-309 (1 - i): Smith's (r r + 1) d overflowed to 0
        {"1/z", (ComplexDivide(q, 1.0, {1e308, 1e308}), q), {5e-309, -5e-309}, 0},
        {"z/z", Quot({1, 0}, {1e308, 1e308}), {5e-309, -5e-309}, 0},
        {"top/z", Quot({1e308, 1e308}, {1, 1}), {1e308, 0}, 0},
        {"1/tiny", Quot({1, 0}, {5e-306, 5e-306}), {1e+305, -1e+305}, 0},
        {"sub/sub", Quot({1e-315, 0}, {1e-310, 0}), {9.99999998481687e-06, 0}, 0},
        {"sub/z", Quot({3e-320, -1e-321}, {1e-300, 2e-300}), {5.600728161256371e-21, -1.2199468927112059e-20}, 4e-16},
        // far out near an axis the angle is not pi/2 to the last bit (it was, 1e-9 off)
        {"asin far", (ComplexAsin(q, {1e300, 1e291}), q), {1.5707963257948967, 691.4686750787737}, 4e-16},
        {"acos far", (ComplexAcos(q, {1e300, 1e291}), q), {9.999999999999999e-10, -691.4686750787737}, 4e-16},
        {"acos far up", (ComplexAcos(q, {1e300, -1e308}), q), {1.5707963167948966, 709.889355822726}, 4e-16},
        {"sqrt -INF", ComplexSqrt({-kInf, 0}), {0, kInf}, 0},
        {"sqrt -INF-2i", ComplexSqrt({-kInf, -2}), {0, -kInf}, 0},
        {"sqrt INF+NANi", ComplexSqrt({kInf, nan}), {kInf, nan}, 0},
        {"sqrt NAN+INFi", ComplexSqrt({nan, kInf}), {kInf, kInf}, 0},
        {"sqrt NAN", ComplexSqrt({nan, 0}), {nan, nan}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto [got, want] : {std::pair{c.got.re, c.want.re}, std::pair{c.got.im, c.want.im}}) {
            // A ratio got/want means nothing for NaN, infinite or zero targets, so those, and
            // entries with rel 0, compare exactly, NaN matching NaN.
            if (std::isnan(want) || c.rel == 0 || !std::isfinite(want) || want == 0)
                EXPECT_TRUE(std::isnan(want) ? std::isnan(got) : got == want) << got << " want " << want;
            else
                EXPECT_NEAR(got / want, 1.0, c.rel) << got << " want " << want;
        }
    }
    // The modulus and what rests on it agree with the standard library's
    // careful forms at subnormal parts too.
    for (Complex z : {Complex(5e-324, 5e-324), Complex(1e-320, -3e-321), Complex(-2e-315, 7e-316),
                      Complex(7e-310, 1e-323), Complex(-1e-309, -1e-309)}) {
        const Std s(z.re, z.im);
        // At subnormal parts the modulus must equal std::hypot bit for bit, not merely within
        // tolerance.
        EXPECT_EQ(ComplexAbsOf(z), std::hypot(z.re, z.im)) << z.re << " " << z.im;
        EXPECT_TRUE(Near(ComplexSqrt(z), std::sqrt(s), 4e-16)) << z.re << " " << z.im;
        ComplexLog(log, z);
        EXPECT_TRUE(Near(log, std::log(s), 4e-16)) << z.re << " " << z.im;
    }
}
