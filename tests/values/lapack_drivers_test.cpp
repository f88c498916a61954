/*
 * Tests the linear-algebra drivers: SVD, inverse, real determinant, Schur factorisation, matrix
 * functions through Schur, catching LAPACK argument errors, random matrices, and polynomial roots
 * and interpolation. Results are checked against factorisation identities or known answers rather
 * than fixed digits. Status codes are checked too: 0 for success, 69 for shape errors, 10 for a
 * singular inverse and negative values for root failures. Printed messages are caught with
 * CCaptureStream. The LAPACK argument-error record and the Rand15 sequence are process-wide state,
 * so the tests clear or seed them before use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "values/linalg_support.h"
#include "support/capture.h"
#include "values/lapack.h"
#include "values/lapack_drivers.h"
#include "values/numeric_matrix.h"
#include "values/poly_roots.h"
#include "values/random15.h"
#include "values/value_matrix.h"

namespace {

// Widens a real matrix to complex with zero imaginary parts, so S can be multiplied with U and V.
CComplexMatrix FromReal(const CRealMatrix& r)
{
    CComplexMatrix m(r.Rows(), r.Cols());
    for (int i = 0; i < r.Rows(); i++)
        for (int j = 0; j < r.Cols(); j++) m.Cell(i, j) = Complex(r.Cell(i, j), 0);
    return m;
}

}  // namespace

// Thin SVD: with k = min(rows, cols), U is rows x k, S is k x k and V is cols x k, for both a tall
// real input and a wide complex input.
TEST(LapackSvd, ShapesAndFactorisation)
{
    const CComplexMatrix inputs[] = {
        RealMat(3, 2, {1, 2, 3, 4, 5, 6}),
        Mat(2, 3, {{1, 1}, {0, 2}, {3, 0}, {0, 0}, {1, -1}, {2, 2}}),
    };
    for (const auto& A : inputs) {
        CComplexMatrix U, V;
        CRealMatrix S;
        ASSERT_EQ(LapackSvd(A, U, S, V), 0);
        int k = std::min(A.Rows(), A.Cols());
        EXPECT_EQ(U.Rows(), A.Rows());
        EXPECT_EQ(U.Cols(), k);
        EXPECT_EQ(S.Rows(), k);
        EXPECT_EQ(S.Cols(), k);
        EXPECT_EQ(V.Rows(), A.Cols());
        EXPECT_EQ(V.Cols(), k);
        // U S V^H must rebuild A to within 1e-13 of A's Frobenius norm.
        EXPECT_LT(DiffNorm(U * FromReal(S) * ConjT(V), A), 1e-13 * Frob(A));
        // The columns of V must be orthonormal.
        EXPECT_LT(DiffNorm(ConjT(V) * V, Identity(k)), 1e-13);
    }
    CRealMatrix s;
    // An empty matrix gives status 69.
    EXPECT_EQ(LapackSvdValues(CComplexMatrix(), s), 69);
    // The singular values of diag(3, 4) come back as a 2 x 1 column in descending order: 4, then
    // 3.
    ASSERT_EQ(LapackSvdValues(RealMat(2, 2, {3, 0, 0, 4}), s), 0);
    ASSERT_EQ(s.Rows(), 2);
    EXPECT_EQ(s.Cols(), 1);
    EXPECT_NEAR(s.Cell(0, 0), 4, 1e-15);
    EXPECT_NEAR(s.Cell(1, 0), 3, 1e-15);
}

TEST(LapackInverse, SingularMatrixWarnsThenFails)
{
    CCaptureStream cap;
    CComplexMatrix A = RealMat(2, 2, {1, 2, 2, 4});
    // The one-argument form works in place. The singular matrix [1 2; 2 4] gives status 10, a
    // warning and then an error, and A is left unchanged.
    EXPECT_EQ(LapackInverse(A), 10);
    ASSERT_EQ(cap.messages.size(), 2u);
    EXPECT_EQ(cap.messages[0], "Warning: Matrix is close to singular or badly scaled. rcond=0");
    EXPECT_EQ(cap.messages[1], "Error: The matrix is singular");
    EXPECT_EQ(DiffNorm(A, RealMat(2, 2, {1, 2, 2, 4})), 0.0);
}

TEST(LapackInverse, ShapeErrorAndGoodInverse)
{
    CCaptureStream cap;
    CComplexMatrix wide = RealMat(2, 3, {1, 2, 3, 4, 5, 6});
    // A 2 x 3 matrix gives status 69 and one message.
    EXPECT_EQ(LapackInverse(wide), 69);
    ASSERT_EQ(cap.messages.size(), 1u);
    EXPECT_EQ(cap.messages[0], "Error: Argument must be a square matrix");
    // Reset clears the captured messages, so the empty check at the end covers only the good
    // inverse.
    cap.Reset();

    const CComplexMatrix A = Mat(3, 3, {{2, 1}, {0, 0}, {1, 0}, {1, 0}, {3, -1}, {0, 2}, {0, 0}, {1, 0}, {4, 0}});
    CComplexMatrix inv;
    // The two-argument form writes the inverse to inv, and A * inv must be within 1e-14 of the
    // identity.
    ASSERT_EQ(LapackInverse(A, inv), 0);
    EXPECT_LT(DiffNorm(A * inv, Identity(3)), 1e-14);
    EXPECT_TRUE(cap.messages.empty());
}

// The product of LU's diagonal keeps its power of two apart: only the end
// result meets the ends of the range. Diagonal cells take no row exchange.
TEST(RealDeterminant, RangeEndsSingularAndPivotSigns)
{
    const double INF = HUGE_VAL;
    struct Case {
        int n;
        std::vector<double> rows;  // row-major
        double det;
    } cases[] = {
        {1, {-3}, -3},
        {2, {0, 2, 3, 0}, -6},                                           // one exchange
        {3, {1, 2, 3, 2, 4, 6, 1, 1, 1}, 0},                             // singular: an exact zero pivot
        {3, {0x1p-600, 0, 0, 0, 0x1p-600, 0, 0, 0, 0x1p500}, 0x1p-700},  // below the range midway
        {3, {0x1p600, 0, 0, 0, 0x1p600, 0, 0, 0, 0x1p-500}, 0x1p700},    // beyond it midway
        {3, {0, 0x1p600, 0, 0x1p600, 0, 0, 0, 0, -0x1p-500}, 0x1p700},   // and an exchange
        {2, {3 * 0x1p-531, 0, 0, 5 * 0x1p-531}, 15 * 0x1p-1062},         // ends subnormal, exactly
        {2, {0x1p600, 0, 0, -0x1p600}, -INF},
        {2, {0x1p-600, 0, 0, 0x1p-600}, 0},
        {2, {INF, 0, 0, -1}, -INF},
    };
    for (const Case& c : cases) {
        const size_t cells = (size_t)c.n * c.n;
        // The buffer is padded by LapackPadding beyond the n * n cells.
        NumberVector a(cells + LapackPadding(cells, c.n), 0.0);
        for (int i = 0; i < c.n; i++)
            for (int j = 0; j < c.n; j++) a[(size_t)j * c.n + i] = c.rows[(size_t)i * c.n + j];
        // Worked case: 2^-600 * 2^-600 would underflow to 0 midway, but with the exponent kept
        // apart the result is 2^-1200 * 2^500 = 2^-700. Likewise 3 * 2^-531 times 5 * 2^-531 = 15
        // * 2^-1062 is subnormal and exact.
        const double det = RealDeterminant(a, c.n);
        EXPECT_EQ(det, c.det) << "n " << c.n << ", first cell " << c.rows[0];
        // The sign must match too, so the singular case must give +0, not -0.
        EXPECT_FALSE(std::signbit(det) != std::signbit(c.det)) << "n " << c.n;
    }
    NumberVector nan(4 + LapackPadding(4, 2), 0.0);
    nan[0] = 1;
    // Column-major index 3 is cell (1,1), so a NaN on the diagonal must make the determinant NaN.
    nan[3] = NAN;
    EXPECT_TRUE(std::isnan(RealDeterminant(nan, 2)));
}

TEST(LapackSchur, FactorisationAndShapeError)
{
    // Schur: Q T Q^H must rebuild A, Q must be unitary, and every cell below T's diagonal must be
    // exactly zero.
    const CComplexMatrix A = RealMat(3, 3, {1, 2, 0, -2, 1, 3, 0, 1, 4});
    CComplexMatrix Q, T;
    ASSERT_EQ(LapackSchur(A, Q, T), 0);
    EXPECT_LT(DiffNorm(Q * T * ConjT(Q), A), 1e-13 * Frob(A));
    EXPECT_LT(DiffNorm(ConjT(Q) * Q, Identity(3)), 1e-14);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < i; j++) EXPECT_EQ(CAbs(T.Cell(i, j)), 0.0);

    CCaptureStream cap;
    // A 1 x 2 input gives status 69 and the square-matrix error.
    EXPECT_EQ(LapackSchur(RealMat(1, 2, {1, 2}), Q, T), 69);
    ASSERT_EQ(cap.messages.size(), 1u);
    EXPECT_EQ(cap.messages[0], "Error: Argument must be a square matrix");
}

TEST(SchurMatrixFunction, LogOfRealPositiveSpectrumIsExactlyReal)
{
    // A is symmetric and its eigenvalues are positive, so its log must have imaginary parts
    // exactly 0, and exponentiating the log must give A back.
    const CComplexMatrix A = RealMat(3, 3, {4, 1, 0, 1, 3, 1, 0, 1, 2});
    CComplexMatrix L, back;
    double est = -1;
    ASSERT_EQ(SchurMatrixFunction(A, L, ComplexLog, &est), 0);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(L.Cell(i, j).im, 0.0);
    // The estimate, when asked for, comes back within (0, 1].
    EXPECT_GT(est, 0.0);
    EXPECT_LE(est, 1.0);
    ASSERT_EQ(L.Expm(back), 0);
    EXPECT_LT(DiffNorm(back, A), 1e-12 * Frob(A));

    CComplexMatrix S;
    // A null pointer asks for no estimate; the square root of diag(4, 9) must be diag(2, 3).
    ASSERT_EQ(SchurMatrixFunction(RealMat(2, 2, {4, 0, 0, 9}), S, ComplexSqrt, nullptr), 0);
    EXPECT_LT(DiffNorm(S, RealMat(2, 2, {2, 0, 0, 3})), 1e-14);
}

// Our xerbla_ must be the one LAPACK reaches: an argument error comes back as
// info < 0 with the routine recorded, and the process goes on.
TEST(LapackArguments, ErrorsComeBackInsteadOfStopping)
{
    // lda = 1 is less than m = 2, which LAPACK rejects as an error in argument 6 of zgesvd.
    int m = 2, n = 2, lda = 1, ldu = 2, ldvt = 2, lwork = 10, info = 0;
    std::vector<Complex> a(4), u(4), vt(4), work(10);
    std::vector<double> s(2), rwork(10);
    // Clears any error already recorded, so the take below sees only this call.
    TakeLapackArgumentError(nullptr, nullptr);
    zgesvd_("S", "S", &m, &n, a.data(), &lda, s.data(), u.data(), &ldu, vt.data(), &ldvt, work.data(), &lwork,
            rwork.data(), &info, 1, 1);
    EXPECT_EQ(info, -6);
    std::string routine;
    int position = 0;
    // A take returns the recorded routine and position once, then clears them, so the second take
    // finds nothing.
    ASSERT_TRUE(TakeLapackArgumentError(&routine, &position));
    EXPECT_EQ(routine, "ZGESVD");
    EXPECT_EQ(position, 6);
    EXPECT_FALSE(TakeLapackArgumentError(&routine, &position));
}

TEST(RandomMatrix, ModesAndRanges)
{
    // A fixed seed makes the sequence the same on every run.
    SeedRand15(7);
    CValueMatrix M(4, 5);
    // Mode (1, 1) must give Real cells strictly between 0 and 1.
    ASSERT_EQ(RandomMatrix(M, 1, 1), 0);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 5; j++) {
            ASSERT_EQ(M.Cell(i, j).Type(), (uint32_t)VT_REAL);
            EXPECT_GT(M.Cell(i, j).Real(), 0.0);
            EXPECT_LT(M.Cell(i, j).Real(), 1.0);
        }
    // Mode (2, 2) must give Complex cells with real parts within [-1, 1].
    ASSERT_EQ(RandomMatrix(M, 2, 2), 0);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 5; j++) {
            ASSERT_EQ(M.Cell(i, j).Type(), (uint32_t)VT_COMPLEX);
            EXPECT_LE(std::fabs(M.Cell(i, j).ComplexRef().re), 1.0);
        }
    Complex before = M.Cell(2, 3).ComplexRef();
    // Mode (3, 1) must leave the real part of cell (2,3) as it was.
    ASSERT_EQ(RandomMatrix(M, 3, 1), 0);
    EXPECT_EQ(M.Cell(2, 3).ComplexRef().re, before.re);
    // No LAPACK argument error may be left recorded by these calls.
    EXPECT_FALSE(TakeLapackArgumentError(nullptr, nullptr));
    for (int k = 0; k < 1000; k++) {
        // Rand15 must stay within 0 to 32767 over 1000 draws.
        int r = Rand15();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

// Coefficients run from the constant term upward, so {2, -3, 1} is 2 - 3x + x^2, with roots 1 and
// 2. Zero top coefficients are dropped first.
TEST(PolyRoots, RootsAndFailures)
{
    struct Case {
        std::vector<Complex> coeffs;
        std::vector<Complex> roots;  // sorted by real, then imaginary part
    } cases[] = {
        {{{2, 0}, {-3, 0}, {1, 0}}, {{1, 0}, {2, 0}}},
        {{{2, 0}, {-3, 0}, {1, 0}, {0, 0}, {0, 0}}, {{1, 0}, {2, 0}}},  // zero leading coefficients
        {{{1, 0}, {0, 0}, {1, 0}}, {{0, -1}, {0, 1}}},
        {{{-6, 0}, {11, 0}, {-6, 0}, {1, 0}}, {{1, 0}, {2, 0}, {3, 0}}},
        {{{0, 0}, {2, 0}}, {{0, 0}}},
        {{{0, -1}, {0, 0}, {1, 0}}, {{-std::sqrt(0.5), -std::sqrt(0.5)}, {std::sqrt(0.5), std::sqrt(0.5)}}},
    };
    for (auto& c : cases) {
        std::vector<Complex> roots;
        ASSERT_EQ(PolyRoots(c.coeffs.data(), (int)c.coeffs.size(), roots), 0);
        ASSERT_EQ(roots.size(), c.roots.size());
        std::sort(roots.begin(), roots.end(), [](const Complex& a, const Complex& b) {
            // Real parts within 1e-9 of each other are treated as equal, so conjugate pairs are
            // ordered by imaginary part.
            return std::fabs(a.re - b.re) > 1e-9 ? a.re < b.re : a.im < b.im;
        });
        for (size_t i = 0; i < roots.size(); i++) {
            EXPECT_NEAR(roots[i].re, c.roots[i].re, 1e-12);
            EXPECT_NEAR(roots[i].im, c.roots[i].im, 1e-12);
        }
    }
    // A constant, a constant with a zero top coefficient, and an empty list each give -1 and one
    // error message.
    for (std::vector<Complex> bad : {std::vector<Complex>{{5, 0}}, std::vector<Complex>{{5, 0}, {0, 0}},
                                     std::vector<Complex>{}}) {
        CCaptureStream cap;
        std::vector<Complex> roots;
        EXPECT_EQ(PolyRoots(bad.data(), (int)bad.size(), roots), -1);
        ASSERT_EQ(cap.messages.size(), 1u);
        EXPECT_EQ(cap.messages[0], "Error: Failed to find a roots of a polynomial");
    }
}

namespace {

// Each expected root paired with the nearest computed root not yet taken;
// the largest distance.
double LargestRootError(const std::vector<Complex>& expected, std::vector<Complex> found)
{
    auto distance = [](const Complex& a, const Complex& b) { return CAbs(Complex(a.re - b.re, a.im - b.im)); };
    double worst = 0.0;
    for (const Complex& e : expected) {
        // Fewer computed roots than expected counts as an infinite error.
        if (found.empty()) return INFINITY;
        size_t best = 0;
        for (size_t i = 1; i < found.size(); i++)
            if (distance(found[i], e) < distance(found[best], e)) best = i;
        worst = std::max(worst, distance(found[best], e));
        // Each computed root is used once, so two expected roots cannot both pair with the same
        // computed root.
        found.erase(found.begin() + (long)best);
    }
    return worst;
}

}  // namespace

// Roots far from 1 (or far apart) come out right to the last digits of the
// largest: a cell of 1e20 beside the 1s of the companion matrix made those
// negligible, and the roots wrong or not found at all.
TEST(PolyRoots, RootsFarFromOneAreRightToTheLastDigits)
{
    // c and h are cos 30 and cos 45 degrees, which place the roots of x^3 = a and x^4 = -a.
    const double c = 0.5 * std::sqrt(3.0), h = std::sqrt(0.5);
    struct Case {
        std::vector<Complex> coeffs;
        std::vector<Complex> roots;
    } cases[] = {
        {{{-6000, 0}, {1100, 0}, {-60, 0}, {1, 0}}, {{10, 0}, {20, 0}, {30, 0}}},
        {{{-1e6, 0}, {0, 0}, {0, 0}, {1, 0}}, {{100, 0}, {-50, 100 * c}, {-50, -100 * c}}},
        {{{1e8, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}},
         {{100 * h, 100 * h}, {100 * h, -100 * h}, {-100 * h, 100 * h}, {-100 * h, -100 * h}}},
        {{{-1e9, 0}, {0, 0}, {0, 0}, {1, 0}}, {{1000, 0}, {-500, 1000 * c}, {-500, -1000 * c}}},
        {{{1e20, 0}, {1, 0}, {1e-20, 0}}, {{-0.5e20, 1e20 * c}, {-0.5e20, -1e20 * c}}},
        {{{1e12, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}},
         {{1000 * h, 1000 * h}, {1000 * h, -1000 * h}, {-1000 * h, 1000 * h}, {-1000 * h, -1000 * h}}},
        {{{1e300, 0}, {0, 0}, {1e-300, 0}}, {{0, 1e300}, {0, -1e300}}},  // c(0) / c(2) is beyond the range
    };
    for (const auto& k : cases) {
        CCaptureStream cap;
        std::vector<Complex> roots;
        ASSERT_EQ(PolyRoots(k.coeffs.data(), (int)k.coeffs.size(), roots), 0) << k.coeffs[0].re;
        EXPECT_TRUE(cap.messages.empty());
        ASSERT_EQ(roots.size(), k.roots.size());
        double size = 0.0;
        for (const Complex& r : k.roots) size = std::max(size, CAbs(r));
        // Each root must be within four machine epsilons of the largest root's magnitude.
        EXPECT_LE(LargestRootError(k.roots, roots), 4 * 2.220446049250313e-16 * size) << k.coeffs[0].re;
    }
}

// (x - 1) (x - 2) ... (x - 20) with its coefficients rounded: its roots are
// very sensitive, yet each integer keeps a root of its own nearby.
TEST(PolyRoots, SensitiveRootsStayApart)
{
    // Multiplies by (x - r) for r = 1 to 20: each coefficient moves up one power and r times it is
    // subtracted in place. The large coefficients round in double.
    std::vector<Complex> coeffs = {{1, 0}};
    for (int r = 1; r <= 20; r++) {
        std::vector<Complex> next(coeffs.size() + 1);
        for (size_t i = 0; i < coeffs.size(); i++) {
            next[i + 1].re += coeffs[i].re;
            next[i].re -= r * coeffs[i].re;
        }
        coeffs = next;
    }
    std::vector<Complex> roots, integers;
    ASSERT_EQ(PolyRoots(coeffs.data(), (int)coeffs.size(), roots), 0);
    for (int r = 1; r <= 20; r++) integers.push_back(Complex(r, 0));
    // Each integer 1 to 20 must get its own root within 0.1.
    EXPECT_LT(LargestRootError(integers, roots), 0.1);
}

// Exactly zero low coefficients are exact roots 0, after the other roots.
TEST(PolyRoots, ZeroLowCoefficientsAreExactRoots)
{
    struct Case {
        std::vector<Complex> coeffs;
        std::vector<Complex> others;  // the roots besides the zeros
        int zeros;
    } cases[] = {
        {{{0, 0}, {0, 0}, {1, 0}, {1, 0}}, {{-1, 0}}, 2},         // x^2 + x^3
        {{{0, 0}, {2, 0}}, {}, 1},                                // 2x
        {{{0, 0}, {0, 0}, {0, 0}, {-8, 0}, {0, 0}, {2, 0}}, {{-2, 0}, {2, 0}}, 3},
        {{{0, 0}, {0, 1}, {1, 0}, {0, 0}}, {{0, -1}}, 1},          // i x + x^2, zero top too
    };
    for (auto& c : cases) {
        std::vector<Complex> roots;
        ASSERT_EQ(PolyRoots(c.coeffs.data(), (int)c.coeffs.size(), roots), 0);
        // The nonzero roots come first, and then one exact zero for each zero low coefficient.
        ASSERT_EQ(roots.size(), c.others.size() + c.zeros);
        std::vector<Complex> others(roots.begin(), roots.begin() + c.others.size());
        std::sort(others.begin(), others.end(), [](const Complex& a, const Complex& b) { return a.re < b.re; });
        for (size_t i = 0; i < others.size(); i++) {
            EXPECT_NEAR(others[i].re, c.others[i].re, 1e-14);
            EXPECT_NEAR(others[i].im, c.others[i].im, 1e-14);
        }
        for (size_t i = c.others.size(); i < roots.size(); i++) {
            EXPECT_EQ(roots[i].re, 0.0);
            EXPECT_EQ(roots[i].im, 0.0);
        }
    }
    // Failures keep the zero-filled size of the whole polynomial.
    CCaptureStream cap;
    std::vector<Complex> coeffs = {{0, 0}, {1, 0}, {std::nan(""), 0}, {2, 0}, {1, 0}}, roots;
    // A NaN coefficient gives -2, yet roots still holds 4 entries, the degree of the whole
    // polynomial.
    EXPECT_EQ(PolyRoots(coeffs.data(), 5, roots), -2);
    EXPECT_EQ(roots.size(), 4u);
    EXPECT_EQ(cap.messages, (std::vector<std::string>{"Error: Failed to find a roots of a polynomial"}));
}

TEST(PolyInterpolate, CoefficientsThroughPoints)
{
    std::vector<Complex> out;
    Complex x2[] = {{0, 0}, {1, 0}}, y2[] = {{1, 0}, {3, 0}};
    // Points (0, 1) and (1, 3) give coefficients lowest power first: 1 + 2x.
    ASSERT_EQ(PolyInterpolate(out, x2, y2, 2), 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0].re, 1, 1e-15);
    EXPECT_NEAR(out[1].re, 2, 1e-15);
    // y = 1 - x + 2x^2 through three points.
    Complex x3[] = {{-1, 0}, {0.5, 0}, {2, 0}}, y3[3];
    for (int i = 0; i < 3; i++) y3[i] = Complex(1 - x3[i].re + 2 * x3[i].re * x3[i].re, 0);
    ASSERT_EQ(PolyInterpolate(out, x3, y3, 3), 0);
    EXPECT_NEAR(out[0].re, 1, 1e-14);
    EXPECT_NEAR(out[1].re, -1, 1e-14);
    EXPECT_NEAR(out[2].re, 2, 1e-14);
    // A single point gives -1.
    EXPECT_EQ(PolyInterpolate(out, x2, y2, 1), -1);
}

TEST(PolyRoots, NaNCoefficientFailsWithZeroRoots)
{
    CCaptureStream cap;
    std::vector<Complex> coeffs = {{1, 0}, {std::nan(""), 0}, {2, 0}, {1, 0}}, roots;
    // A NaN coefficient gives -2, three roots that are all zero, and one error message.
    EXPECT_EQ(PolyRoots(coeffs.data(), 4, roots), -2);
    ASSERT_EQ(roots.size(), 3u);
    for (auto& r : roots) EXPECT_EQ(CAbs(r), 0.0);
    ASSERT_EQ(cap.messages.size(), 1u);
    EXPECT_EQ(cap.messages[0], "Error: Failed to find a roots of a polynomial");
}
